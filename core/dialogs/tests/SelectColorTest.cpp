/*
 * Drives the colour dialog by its buttons and its galleries and checks which colours end up where.
 * A pick in galFondo sets the background of the preview panel pnlColor and a pick in galTexto sets
 * its font colour, while the caller's panel waits for the dialog to be accepted. The modal tests
 * install a handler in ModalScript and then call Selecciona, which runs that handler in place of a
 * user.
 */
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/dialogs/SelectColor.h"
#include "testing/ModalScript.h"
#include "testing/QtPrinters.h"

namespace {
using velora::ColorGallery;

TEST(SelectColor, GalleriesCycleThroughSixSets) {
  TfrmSelectColor w;
  EXPECT_EQ(w.windowTitle(), "Seleccionar Color");
  EXPECT_EQ(w.pnlColor->text(), "Color");
  for (ColorGallery* g : {w.galFondo, w.galTexto}) {
    std::vector<int> forward, back;
    for (int i = 0; i < 6; ++i) {
      QTest::mouseClick(g->btnSiguiente, Qt::LeftButton);
      forward.push_back(g->set());
    }
    for (int i = 0; i < 6; ++i) {
      QTest::mouseClick(g->btnAnterior, Qt::LeftButton);
      back.push_back(g->set());
    }
    // Both galleries open on set 0. Five clicks forward reach set 5 and the sixth wraps to 0; the
    // first click back then wraps from 0 to 5.
    EXPECT_EQ(forward, std::vector<int>({1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(back, std::vector<int>({5, 4, 3, 2, 1, 0}));
  }
  // Each set is its own.
  for (int a = 0; a < ColorGallery::kSets; ++a)
    for (int b = a + 1; b < ColorGallery::kSets; ++b) EXPECT_NE(ColorGallery::colorSet(a), ColorGallery::colorSet(b));
}

TEST(SelectColor, PicksGoToThePreviewAndAceptarToTheCallersPanel) {
  velora::ui::ColorPanel caller;
  caller.setColor(Qt::white);
  caller.setFontColor(Qt::black);
  velora::testing::ModalScript modal;
  QColor background, text;
  // The handler runs inside Selecciona, so the variables it captures by reference must be declared
  // before that call and outlive it.
  modal.onShow([&](QDialog& d) {
    auto& w = static_cast<TfrmSelectColor&>(d);
    EXPECT_EQ(w.pnlC, &caller);
    EXPECT_EQ(w.pnlColor->color(), QColor(Qt::white));  // starts from the caller's colours
    // Moves the background gallery alone: its pick 7 then comes from set 1, while the text gallery
    // is still on set 0 for pick 16.
    w.galFondo->next();
    w.galFondo->pick(7);
    w.galTexto->pick(16);
    background = w.pnlColor->color();
    text = w.pnlColor->fontColor();
    EXPECT_EQ(background, ColorGallery::colorSet(1)[7]);
    EXPECT_EQ(text, ColorGallery::colorSet(0)[16]);
    EXPECT_EQ(caller.color(), QColor(Qt::white));  // nothing reaches the caller before "Aceptar"
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    // The button has already closed the dialog with its result; handing that on is what lets
    // Selecciona tell "Aceptar" from "Cancelar".
    return d.result();
  });
  EXPECT_TRUE(TfrmSelectColor::Selecciona(&caller));
  ASSERT_EQ(modal.shown.size(), 1u);
  EXPECT_EQ(modal.shown[0].className, "TfrmSelectColor");
  EXPECT_EQ(caller.color(), background);
  EXPECT_EQ(caller.fontColor(), text);
}

TEST(SelectColor, CancelarAfterPicksLeavesThePanel) {
  velora::ui::ColorPanel caller;
  // Two different colours, so that a changed panel or a swap of background and font would show.
  caller.setColor(QColor(0x12, 0x34, 0x56));
  caller.setFontColor(QColor(0xAB, 0xCD, 0xEF));
  velora::testing::ModalScript modal;
  modal.onShow([&](QDialog& d) {
    auto& w = static_cast<TfrmSelectColor&>(d);
    w.galFondo->pick(0);
    w.galTexto->pick(39);
    QTest::mouseClick(w.btnCancelar, Qt::LeftButton);
    return d.result();
  });
  EXPECT_FALSE(TfrmSelectColor::Selecciona(&caller));
  EXPECT_EQ(caller.color(), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(caller.fontColor(), QColor(0xAB, 0xCD, 0xEF));
}

}  // namespace

// The grid's banded and card views: the same records as the table, one
// focused record and counter for all, the exports of the view shown, and
// pictures asked for only by the cards painted.
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"

namespace {

using velora::grid::BandCell;
using velora::grid::CardField;
using velora::grid::CardMode;
using velora::grid::Grid;

// Three records loaded out of key order; the table sorts by nothing, so the
// grid's order is the load order.
std::unique_ptr<Grid> personas(int extra = 0) {
  auto g = std::make_unique<Grid>();
  g->model().setFields({"Clave", "Nombre", "Depto"});
  g->setColumns({{"Clave", "Clave"}, {"Nombre", "Nombre"}, {"Depto", "Depto"}});
  // Loaded with keys 7, 3, 5, these become records 0, 1, 2, so a test that mixes up key and record
  // number fails. Eva's Depto is a null QVariant, which lets the exports show how an empty value
  // is written.
  std::vector<velora::grid::GridModel::Row> rows{{{7, "Ana", "Ventas"}, {}, {}},
                                                 {{3, "Luis", "Almacén"}, {}, {}},
                                                 {{5, "Eva", QVariant()}, {}, {}}};
  // Extra keys start at 100, clear of the three fixed ones, and the rows go after them, so records
  // 0 to 2 stay the same whatever the count.
  for (int i = 0; i < extra; ++i) rows.push_back({{100 + i, QStringLiteral("P%1").arg(i), "X"}, {}, {}});
  g->model().setRows(std::move(rows));
  // The second band stacks two lines and the first has one. Clave is used in both bands, under
  // different captions, so a field may appear more than once.
  g->setBands({{"Generales", {{BandCell{"Núm.", "Clave", 40}, BandCell{"Persona", "Nombre", 120}}}},
               {"Ubicación", {{BandCell{"Departamento", "Depto", 100}}, {BandCell{"Clave otra vez", "Clave", 100}}}}});
  // Foto is not among the model's fields: its image comes from the callback given to
  // setCardPicture.
  g->setCardFields({{"Clave", "Clave", CardField::Kind::Top},
                    {"", "Foto", CardField::Kind::Picture},
                    {"Nombre", "Nombre", CardField::Kind::Line},
                    {"Depto.", "Depto", CardField::Kind::Line}});
  g->resize(600, 400);
  return g;
}

// Reads the record number each row carries under Qt::UserRole, in row order, so views with
// different layouts can be compared by the records they hold.
std::vector<int> registrosDe(QAbstractItemView* list) {
  std::vector<int> r;
  for (int i = 0; i < list->model()->rowCount(); ++i) r.push_back(list->model()->index(i, 0).data(Qt::UserRole).toInt());
  return r;
}

TEST(GridViews, BandedAndCardViewsShowTheTablesRecordsAndShareItsFocus) {
  auto g = personas();
  EXPECT_EQ(g->shownView(), Grid::View::Table);
  g->showView(Grid::View::Banded);
  EXPECT_TRUE(g->bandedView()->isVisibleTo(g.get()));
  EXPECT_FALSE(g->tableView()->isVisibleTo(g.get()));
  EXPECT_EQ(registrosDe(g->bandedView()), (std::vector<int>{0, 1, 2}));
  // The tallest band decides: Generales has one line, Ubicación has two.
  EXPECT_EQ(g->bandedView()->lineCount(), 2);
  // Captions band by band, line by line.
  QStringList captions;
  for (const auto& [cell, rect] : g->bandedView()->cellRects(true)) captions << cell->caption;
  EXPECT_EQ(captions, (QStringList{"Núm.", "Persona", "Departamento", "Clave otra vez"}));

  // Focus moved in the banded view reaches the grid and its counter, and the
  // other views follow.
  g->bandedView()->setCurrentIndex(g->bandedView()->model()->index(2, 0));
  EXPECT_EQ(g->focusedRecord(), 2);
  // The counter is one-based while records are zero-based, so record 2 of three reads "3 de 3".
  EXPECT_EQ(g->recordCounterText(), "3 de 3");
  // Carousel has to come last: the checks after the loop work on the carousel it leaves on screen.
  for (CardMode mode : {CardMode::Columns, CardMode::Rows, CardMode::Carousel}) {
    SCOPED_TRACE(int(mode));
    g->setCardMode(mode);
    g->showView(Grid::View::Cards);
    EXPECT_EQ(registrosDe(g->cardView()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g->focusedRecord(), 2);
    EXPECT_TRUE(g->shownWidget()->isVisibleTo(g.get()));
  }
  EXPECT_EQ(g->cardView()->flow(), QListView::LeftToRight);  // set by "Rows", kept
  EXPECT_EQ(g->shownWidget(), g->carouselView());
  // The focused record comes first, then its neighbours. With record 1 focused the list becomes 1,
  // 0, 2, the earlier neighbour ahead of the later one.
  EXPECT_EQ(g->carouselView()->shownRecords(), (std::vector<int>{2, 1, 0}));
  // Keys and the wheel move through the records.
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(g->carouselView(), &left);
  EXPECT_EQ(g->focusedRecord(), 1);
  EXPECT_EQ(g->carouselView()->shownRecords(), (std::vector<int>{1, 0, 2}));
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
  QApplication::sendEvent(g->carouselView(), &home);
  EXPECT_EQ(g->focusedRecord(), 0);
  // An angle delta of -120 is one wheel notch towards the user; it moves one record forward, from
  // 0 to 1.
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(g->carouselView(), &down);
  EXPECT_EQ(g->focusedRecord(), 1);
  EXPECT_EQ(g->recordCounterText(), "2 de 3");
  // A new load: every view shows the new records.
  g->model().removeRow(0);
  // The two records left are numbered again from 0, so 0 and 1 now stand for Luis and Eva.
  EXPECT_EQ(registrosDe(g->cardView()), (std::vector<int>{0, 1}));
  EXPECT_EQ(registrosDe(g->bandedView()), (std::vector<int>{0, 1}));
  g->showView(Grid::View::Table);
  EXPECT_TRUE(g->tableView()->isVisibleTo(g.get()));
}

TEST(GridViews, ExportsWriteTheViewShownALinePerRecord) {
  velora::testing::TestEnv env;
  velora::testing::DialogScript script;
  auto g = personas();
  // Exports whichever view is shown and returns the file's text. The file choice must be scripted
  // before ExportaTXT runs, since the export takes its path from it. A file that can't be opened
  // gives a null string, which fails the comparison in the caller.
  const auto texto = [&](const QString& nombre) {
    const QString ruta = env.programFolder() + "Exportaciones/" + nombre;
    script.chooseFile(ruta);
    ExportaTXT(*g, "Velora Prueba");
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  // Eva's missing Depto still keeps its tab, so every line has the same number of columns.
  EXPECT_EQ(texto("tabla.txt"), "Clave\tNombre\tDepto\r\n7\tAna\tVentas\r\n3\tLuis\tAlmacén\r\n5\tEva\t\r\n");
  g->showView(Grid::View::Banded);
  // One line of captions plus three records. The second line of the Ubicación band adds a column,
  // not a line.
  EXPECT_EQ(g->exportLineCount(), 4);
  EXPECT_EQ(texto("bandas.txt"), "Núm.\tPersona\tDepartamento\tClave otra vez\r\n7\tAna\tVentas\t7\r\n"
                                  "3\tLuis\tAlmacén\t3\r\n5\tEva\t\t5\r\n");
  g->showView(Grid::View::Cards);
  // Captions come from the card fields, as "Depto." with its full stop shows, and the picture
  // field gets no column.
  EXPECT_EQ(texto("tarjetas.txt"), "Clave\tNombre\tDepto.\r\n7\tAna\tVentas\r\n3\tLuis\tAlmacén\r\n5\tEva\t\r\n");
}

TEST(GridViews, PicturesAreAskedForOnlyByTheCardsPainted) {
  auto g = personas(200);
  std::vector<int> pedidas;
  // Notes each record asked for, in order. The list is captured by reference, so it is declared
  // after the grid but used only while both are alive.
  g->setCardPicture([&](int record) {
    pedidas.push_back(record);
    QImage i(600, 300, QImage::Format_RGB32);
    i.fill(Qt::red);
    return i;
  });
  EXPECT_TRUE(pedidas.empty());  // loading asks for none
  g->setCardMode(CardMode::Rows);
  g->showView(Grid::View::Cards);
  // grab() renders the grid into a pixmap, which forces painting without a window on screen.
  g->grab();
  EXPECT_FALSE(pedidas.empty());
  // Of 203 records only those fitting in a 600 by 400 grid may be asked for; a view that fetched
  // them all would fail here.
  EXPECT_LT(pedidas.size(), 20u);
  EXPECT_EQ(g->cardView()->cardSize().width(), 252 + 16);
  // Drops the requests of the Rows view so that the counts below cover the carousel alone.
  pedidas.clear();
  g->setCardMode(CardMode::Carousel);
  g->showView(Grid::View::Cards);
  g->grab();
  EXPECT_LE(pedidas.size(), 5u);
  // The focused card is the last to ask for its picture. The -1 avoids calling back() on an empty
  // vector, which is undefined.
  EXPECT_EQ(pedidas.empty() ? -1 : pedidas.back(), g->focusedRecord());
}

}  // namespace

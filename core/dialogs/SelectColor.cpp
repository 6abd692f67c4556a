/*
 * Lets the user pick a background and a text colour from two paged galleries, with a preview
 * between choice and result. A click on a swatch goes through pick, which emits picked, and the
 * dialog's connections pass that colour to the preview panel. The caller's panel is read when the
 * dialog opens and written when it is accepted, so cancelling needs no undo. The colour sets are
 * built once and shared by both galleries, while the set on display belongs to the gallery.
 */
#include "core/dialogs/SelectColor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Dialogs.h"

namespace velora {
namespace {

std::vector<QColor> standardColors() {
  static const unsigned rgb[] = {
      0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
      0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
      0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x969696,
      0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
      0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF};
  std::vector<QColor> out;
  // This form of fromRgb ignores the alpha byte, so 0x993300 becomes an opaque colour although its
  // top byte is zero.
  for (unsigned c : rgb) out.push_back(QColor::fromRgb(c));
  return out;
}

// Eight hues across, five steps down, within a saturation and value range.
std::vector<QColor> hueSet(double s0, double s1, double v0, double v1, int hueStart, int hueStep) {
  std::vector<QColor> out;
  for (int r = 0; r < ColorGallery::kRows; ++r) {
    // Runs 0, 0.25, 0.5, 0.75, 1 from the top row to the bottom one. The pastel set, from 0.25 to
    // 0.10, therefore has saturations 0.25, 0.2125, 0.175, 0.1375 and 0.10. With a single row this
    // would divide by zero.
    const double t = r / double(ColorGallery::kRows - 1);
    for (int c = 0; c < ColorGallery::kColumns; ++c)
      out.push_back(QColor::fromHsvF(((hueStart + c * hueStep) % 360) / 360.0, s0 + (s1 - s0) * t, v0 + (v1 - v0) * t));
  }
  return out;
}

std::vector<QColor> greys() {
  std::vector<QColor> out;
  const int n = ColorGallery::kRows * ColorGallery::kColumns;
  // Multiplying before dividing keeps the integer steps even over the 40 swatches: position 1
  // gives 6, position 20 gives 130, and the last, 39, gives exactly 255.
  for (int i = 0; i < n; ++i) out.push_back(QColor::fromRgb(qRgb(i * 255 / (n - 1), i * 255 / (n - 1), i * 255 / (n - 1))));
  return out;
}

}  // namespace

const std::vector<QColor>& ColorGallery::colorSet(int set) {
  // Built on the first call and kept until the program ends, so the returned references stay
  // valid. The order must match the names in setName, and refresh reads kRows * kColumns (40)
  // colours from a set.
  static const std::vector<QColor> sets[kSets] = {
      standardColors(),
      greys(),
      hueSet(0.25, 0.10, 1.0, 1.0, 0, 45),   // pastel
      hueSet(1.0, 1.0, 1.0, 0.45, 0, 45),    // intense to dark
      hueSet(0.85, 0.35, 0.45, 0.95, 15, 6), // earth
      hueSet(0.60, 0.60, 0.95, 0.55, 180, 15),  // sea and sky
  };
  // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 5 and
  // 7 becomes 1, so no value indexes outside the sets.
  return sets[((set % kSets) + kSets) % kSets];
}

QString ColorGallery::setName(int set) {
  static const char* names[kSets] = {"Estándar", "Grises", "Pastel", "Intensos", "Tierra", "Mar"};
  return QString::fromUtf8(names[((set % kSets) + kSets) % kSets]);
}

ColorGallery::ColorGallery(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  auto* bar = new QHBoxLayout;
  auto* label = new QLabel(caption, this);
  label->setStyleSheet(QStringLiteral("font-weight: bold"));
  title_ = new QLabel(this);
  btnAnterior = new QToolButton(this);
  btnAnterior->setArrowType(Qt::LeftArrow);
  btnAnterior->setAutoRaise(true);
  btnSiguiente = new QToolButton(this);
  btnSiguiente->setArrowType(Qt::RightArrow);
  btnSiguiente->setAutoRaise(true);
  bar->addWidget(label);
  bar->addStretch(1);
  bar->addWidget(title_);
  bar->addWidget(btnAnterior);
  bar->addWidget(btnSiguiente);
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  for (int i = 0; i < kRows * kColumns; ++i) {
    auto* swatch = new QToolButton(this);
    swatch->setFixedSize(20, 20);
    // The position is captured, not the colour: pick looks the colour up in the set shown at the
    // time of the click, so paging needs no new connections.
    connect(swatch, &QToolButton::clicked, this, [this, i] { pick(i); });
    // Fills row by row, the order of the colour sets: position 11 lands in row 1, column 3.
    grid->addWidget(swatch, i / kColumns, i % kColumns);
    swatches_.push_back(swatch);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addLayout(grid);
  connect(btnAnterior, &QToolButton::clicked, this, &ColorGallery::previous);
  connect(btnSiguiente, &QToolButton::clicked, this, &ColorGallery::next);
  // Has to come after the title and the swatches exist, since it writes to both.
  refresh();
}

const std::vector<QColor>& ColorGallery::colors() const { return colorSet(set_); }

void ColorGallery::setSet(int set) {
  set_ = ((set % kSets) + kSets) % kSets;
  refresh();
}

void ColorGallery::pick(int index) {
  // Positions such as -1 or 40 emit nothing. The sign is tested before the cast, which would turn
  // -1 into a huge number.
  if (index >= 0 && size_t(index) < colors().size()) emit picked(colors()[size_t(index)]);
}

void ColorGallery::refresh() {
  title_->setText(setName(set_));
  const auto& set = colors();
  for (size_t i = 0; i < swatches_.size(); ++i) {
    // A sheet of its own, so the skin's sheet does not paint over the swatch.
    swatches_[i]->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: 1px solid #808080; }").arg(set[i].name()));
    swatches_[i]->setToolTip(set[i].name(QColor::HexRgb).toUpper());
  }
}

}  // namespace velora

TfrmSelectColor::TfrmSelectColor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("frmSelectColor"));
  setWindowTitle(QStringLiteral("Seleccionar Color"));
  pnlColor = new velora::ui::ColorPanel(QStringLiteral("Color"), this);
  pnlColor->setObjectName(QStringLiteral("pnlColor"));
  pnlColor->setMinimumHeight(40);
  galFondo = new velora::ColorGallery(QStringLiteral("Color de Fondo"), this);
  galFondo->setObjectName(QStringLiteral("galFondo"));
  galTexto = new velora::ColorGallery(QStringLiteral("Color del Texto"), this);
  galTexto->setObjectName(QStringLiteral("galTexto"));
  btnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
  btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  auto* galleries = new QHBoxLayout;
  galleries->addWidget(galFondo);
  galleries->addWidget(galTexto);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnAceptar);
  buttons->addWidget(btnCancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnlColor);
  layout->addLayout(galleries);
  layout->addLayout(buttons);
  // A pick changes the preview alone; the caller's panel keeps its colours until btnAceptarClick.
  connect(galFondo, &velora::ColorGallery::picked, pnlColor, &velora::ui::ColorPanel::setColor);
  connect(galTexto, &velora::ColorGallery::picked, pnlColor, &velora::ui::ColorPanel::setFontColor);
  connect(btnAceptar, &QPushButton::clicked, this, &TfrmSelectColor::btnAceptarClick);
  connect(btnCancelar, &QPushButton::clicked, this, &TfrmSelectColor::btnCancelarClick);
  btnAceptar->setDefault(true);
}

void TfrmSelectColor::btnAceptarClick() {
  // Stays null when the dialog is created without Selecciona and no panel is assigned; accepting
  // then just closes it.
  if (pnlC) {
    pnlC->setColor(pnlColor->color());
    pnlC->setFontColor(pnlColor->fontColor());
  }
  accept();
}

void TfrmSelectColor::btnCancelarClick() { reject(); }

bool TfrmSelectColor::Selecciona(velora::ui::ColorPanel* panel, QWidget* parent) {
  TfrmSelectColor dialog(parent);
  dialog.pnlC = panel;
  // With a null panel the preview keeps its initial colours, and the result still tells whether
  // the user accepted.
  if (panel) {
    dialog.pnlColor->setColor(panel->color());
    dialog.pnlColor->setFontColor(panel->fontColor());
  }
  return velora::ui::execDialog(dialog) == QDialog::Accepted;
}

#pragma once
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <vector>

#include "platform/ColorPanel.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace velora {

// A gallery of colour swatches with six sets to page through, forward
// 0 → 1 … 5 → 0 and back 0 → 5 … 1 → 0.
class ColorGallery : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kSets = 6;
  static constexpr int kColumns = 8;
  static constexpr int kRows = 5;

  ColorGallery(const QString& caption, QWidget* parent = nullptr);

  int set() const { return set_; }
  void setSet(int set);
  void next() { setSet((set_ + 1) % kSets); }
  void previous() { setSet((set_ + kSets - 1) % kSets); }
  // The colours of the set shown, row by row.
  const std::vector<QColor>& colors() const;
  // As a click on the swatch at that position.
  void pick(int index);

  QToolButton* btnAnterior;
  QToolButton* btnSiguiente;

  static const std::vector<QColor>& colorSet(int set);
  static QString setName(int set);

 signals:
  void picked(const QColor& color);

 private:
  void refresh();
  int set_ = 0;
  QLabel* title_;
  std::vector<QToolButton*> swatches_;
};

}  // namespace velora

// The colour dialog of the catalogue windows: a background and a text colour
// for a row, previewed in pnlColor; "Aceptar" copies both into the caller's
// panel pnlC, "Cancelar" leaves it as it was.
class TfrmSelectColor : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSelectColor(QWidget* parent = nullptr);

  // The caller's panel, which receives the choice.
  velora::ui::ColorPanel* pnlC = nullptr;
  velora::ui::ColorPanel* pnlColor;  // the preview, caption "Color"
  velora::ColorGallery* galFondo;    // "Color de Fondo"
  velora::ColorGallery* galTexto;    // "Color del Texto"
  QPushButton* btnAceptar;
  QPushButton* btnCancelar;

  void btnAceptarClick();
  void btnCancelarClick();

  // The callers' whole use: the panel's colours into the preview, the dialog
  // shown modally and freed; true when the user accepted (the panel then
  // holds the new colours).
  static bool Selecciona(velora::ui::ColorPanel* panel, QWidget* parent = nullptr);
};

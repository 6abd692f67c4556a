#include "platform/ColorPanel.h"

namespace velora::ui {

ColorPanel::ColorPanel(QWidget* parent) : ColorPanel(QString(), parent) {}

ColorPanel::ColorPanel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setAutoFillBackground(true);
  apply();
}

void ColorPanel::setColor(const QColor& color) {
  if (color_ == color) return;
  color_ = color;
  apply();
}

void ColorPanel::setFontColor(const QColor& color) {
  if (fontColor_ == color) return;
  fontColor_ = color;
  apply();
}

void ColorPanel::apply() {
  // A palette, not a style sheet, so the application's skin cannot override it.
  QPalette p = palette();
  p.setColor(QPalette::Window, color_);
  p.setColor(QPalette::WindowText, fontColor_);
  setPalette(p);
  emit colorsChanged();
}

}  // namespace velora::ui

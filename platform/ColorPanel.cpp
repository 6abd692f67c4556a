/*
 * Draws a framed label from two stored colours. Construction and each setter that changes a value
 * end in one routine, which copies both colours to the palette and emits the change signal.
 * Painting reads the stored colours and not the palette.
 */
#include "platform/ColorPanel.h"

#include <QPainter>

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
  // An equal colour stops here without a signal, so two panels that copy each other's colours do
  // not loop.
  if (color_ == color) return;
  color_ = color;
  apply();
}

void ColorPanel::setFontColor(const QColor& color) {
  if (fontColor_ == color) return;
  fontColor_ = color;
  apply();
}

void ColorPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(contentsRect(), color_);
  painter.setPen(fontColor_);
  painter.setFont(font());
  painter.drawText(contentsRect(), int(alignment()), text());
  drawFrame(&painter);
}

void ColorPanel::apply() {
  // The palette too, for whoever reads it; what shows is painted above.
  QPalette p = palette();
  p.setColor(QPalette::Window, color_);
  p.setColor(QPalette::WindowText, fontColor_);
  setPalette(p);
  emit colorsChanged();
}

}  // namespace velora::ui

/*
 * Draws the two hands and turns a click into a finger number. Everything is laid out in a fixed
 * 330 x 190 drawing; escala() and origen() fit it into the widget, and painting and clicking share
 * them so that both agree on where a finger is. The colours are kept per finger and change through
 * pinta and pintaTodos, which ask for a repaint.
 */
#include "terminals/ManosHuellas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>


namespace velora::terminals {

namespace {

constexpr qreal kAncho = 330, kAlto = 190, kRadio = 11;

// Finger tips of the left hand as drawn on the left, thumb first (5..9 run
// from the thumb on the right of that hand to the little finger on its
// left); the right hand is its mirror image on the other side.
constexpr QPointF kPuntasIzquierda[5] = {{142, 112}, {118, 28}, {92, 18}, {66, 26}, {42, 48}};
// The palm of the left hand.
constexpr QRectF kPalma{38, 70, 96, 100};

}  // namespace

QColor ColorNeutro() { return QColor(0xA6, 0xCA, 0xF0); }
QColor ColorConHuella() { return QColor(0x80, 0x80, 0x80); }
QColor ColorEnrolando() { return QColor(0x80, 0x00, 0x00); }

ManosHuellas::ManosHuellas(QWidget* parent) : QWidget(parent) {
  colores_.fill(ColorNeutro());
  // Two thirds of the 330 x 190 drawing, so the proportions hold at the smallest size.
  setMinimumSize(220, 127);
  setCursor(Qt::PointingHandCursor);
}

void ManosHuellas::pinta(int dedo, const QColor& color) {
  if (dedo < 0 || dedo > 9) return;
  colores_[size_t(dedo)] = color;
  update();
}

void ManosHuellas::pintaTodos(const QColor& color) {
  colores_.fill(color);
  update();
}

QColor ManosHuellas::color(int dedo) const { return dedo >= 0 && dedo <= 9 ? colores_[size_t(dedo)] : QColor(); }

// Finger 7 takes entry 2, (92, 18); finger 2 takes the same entry mirrored, (238, 18). The caller
// must keep `dedo` within 0 to 9.
QPointF ManosHuellas::punta(int dedo) const {
  if (dedo >= 5) return kPuntasIzquierda[dedo - 5];
  const QPointF p = kPuntasIzquierda[dedo];
  return {kAncho - p.x(), p.y()};
}

// The smaller ratio keeps the drawing whole and undistorted. A 660 x 190 widget gives 1, and
// origen() leaves 165 pixels free on each side.
qreal ManosHuellas::escala() const { return std::min(width() / kAncho, height() / kAlto); }

QPointF ManosHuellas::origen() const {
  const qreal e = escala();
  return {(width() - kAncho * e) / 2, (height() - kAlto * e) / 2};
}

QPoint ManosHuellas::centro(int dedo) const { return (origen() + punta(dedo) * escala()).toPoint(); }

void ManosHuellas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(origen());
  p.scale(escala(), escala());
  const QColor piel(0xF3, 0xD9, 0xC1), borde(0x9A, 0x7B, 0x62);
  p.setPen(QPen(borde, 1.5));
  p.setBrush(piel);
  for (int mano = 0; mano < 2; ++mano) {
    // The palm and a finger from the palm to each tip.
    const QRectF palma = mano == 0 ? kPalma : QRectF(kAncho - kPalma.right(), kPalma.top(), kPalma.width(), kPalma.height());
    QPainterPath camino;
    camino.addRoundedRect(palma, 30, 30);
    for (int i = 0; i < 5; ++i) {
      const int dedo = mano == 0 ? 5 + i : i;
      const QPointF tip = punta(dedo);
      const QPointF base(palma.left() + palma.width() * (i == 0 ? (mano == 0 ? 0.85 : 0.15) : (mano == 0 ? 1.0 - 0.22 * i : 0.22 * i)),
                         palma.top() + (i == 0 ? 45 : 12));
      const QLineF eje(base, tip);
      // QLineF measures angles counterclockwise and the painter's rotation runs clockwise, hence
      // the minus sign below.
      const qreal angulo = eje.angle();
      QPainterPath d;
      // The finger reaches 12 units past the tip, so the circle of radius 11 lies inside it.
      d.addRoundedRect(QRectF(0, -13, eje.length() + 12, 26), 13, 13);
      QTransform t;
      t.translate(base.x(), base.y());
      t.rotate(-angulo);
      camino = camino.united(t.map(d));
    }
    p.drawPath(camino.simplified());
  }
  for (int dedo = 0; dedo < 10; ++dedo) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colores_[size_t(dedo)]);
    p.drawEllipse(punta(dedo), kRadio, kRadio);
  }
}

void ManosHuellas::mousePressEvent(QMouseEvent* event) {
  const QPointF en = (event->position() - origen()) / escala();
  for (int dedo = 0; dedo < 10; ++dedo) {
    // Two units of tolerance around the circle. Neighbouring tips are at least 27 units apart, so
    // these areas of 13 do not overlap.
    if (QLineF(en, punta(dedo)).length() <= kRadio + 2) {
      emit dedoPulsado(dedo);
      return;
    }
  }
  QWidget::mousePressEvent(event);
}

}  // namespace velora::terminals

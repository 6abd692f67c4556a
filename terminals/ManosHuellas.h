#pragma once
// Two hands seen from the palm side with a circle on each finger tip: finger
// n (0 right thumb .. 4 right little finger, 5 left thumb .. 9 left little
// finger) is circle n. Each circle has its own colour; a click on one
// reports its finger.

#include <QColor>
#include <QWidget>
#include <array>

namespace velora::terminals {

// The three colours of the fingers.
QColor ColorNeutro();     // sky blue: no template
QColor ColorConHuella();  // grey: has a template, or just chosen
QColor ColorEnrolando();  // maroon: being captured

class ManosHuellas : public QWidget {
  Q_OBJECT
 public:
  explicit ManosHuellas(QWidget* parent = nullptr);

  void pinta(int dedo, const QColor& color);
  void pintaTodos(const QColor& color);
  QColor color(int dedo) const;
  // The centre of a finger's circle (for tests and the tool tip).
  QPoint centro(int dedo) const;

  QSize sizeHint() const override { return {330, 190}; }

 signals:
  void dedoPulsado(int dedo);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPointF punta(int dedo) const;  // in the 330 x 190 drawing
  qreal escala() const;
  QPointF origen() const;

  std::array<QColor, 10> colores_;
};

}  // namespace velora::terminals

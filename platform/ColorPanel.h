#pragma once
#include <QColor>
#include <QLabel>

namespace velora::ui {

// A panel that shows a background colour and a text colour, as the
// catalogue windows keep a row's colours and the colour dialog previews them.
// It paints them itself: a skin's style sheet restores the palette a widget
// had when it was first polished whenever it is reparented (a window put into
// a tab), which would show stale colours.
class ColorPanel : public QLabel {
  Q_OBJECT
 public:
  explicit ColorPanel(QWidget* parent = nullptr);
  explicit ColorPanel(const QString& caption, QWidget* parent = nullptr);

  QColor color() const { return color_; }          // background
  QColor fontColor() const { return fontColor_; }  // text
  void setColor(const QColor& color);
  void setFontColor(const QColor& color);

 signals:
  void colorsChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();
  QColor color_ = Qt::white;
  QColor fontColor_ = Qt::black;
};

}  // namespace velora::ui

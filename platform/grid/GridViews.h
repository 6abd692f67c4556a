#pragma once
#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

// The grid's views beside its table: the banded view and the card views.
// They show the grid's records in its order and share its model, its focused
// record and its counter; Grid (Grid.h) creates them and switches between
// them.
namespace velora::grid {

class Grid;

// One cell of a band: its caption and the model's field it shows (as the
// grid's column for that field formats it, when there is one).
struct BandCell {
  QString caption;
  QString field;
  int width = 80;  // relative: a row's cells share the band's width by it
};

// A band: a caption over its rows of cells; each record takes as many lines
// as the band with the most rows.
struct GridBand {
  QString caption;
  std::vector<std::vector<BandCell>> rows;
};

// A field of a card: the first line holds the Top fields side by side, each
// caption above its value; then the picture; then a line per Line field,
// "caption: value".
struct CardField {
  enum class Kind { Top, Picture, Line };
  QString caption;
  QString field;
  Kind kind = Kind::Line;
};

enum class CardMode {
  Columns,   // cards flow top to bottom, then into the next column
  Rows,      // cards flow left to right, then onto the next row
  Carousel,  // the focused card in the middle, its neighbours smaller at its sides
};

// What the views read from the grid (kept apart so the views need nothing
// else of it).
struct RecordSource {
  std::function<int()> count;                                  // records in view order
  std::function<int(int position)> record;                     // the source row at a position
  std::function<QString(int record, const QString& field)> text;  // a field as shown
  std::function<QImage(int record)> picture;                   // a card's picture; null: none
};

// The records as list rows in the grid's order (the source row under
// Qt::UserRole); reset whenever the grid's order changes.
class RecordListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  RecordListModel(RecordSource source, QObject* parent);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void reload();

 private:
  RecordSource source_;
};

// The banded view: band captions over column captions above the records,
// each record in its bands' lines.
class BandedView : public QListView {
  Q_OBJECT
 public:
  BandedView(RecordSource source, QWidget* parent);
  void setBands(std::vector<GridBand> bands);
  const std::vector<GridBand>& bands() const { return bands_; }
  int lineCount() const;  // lines per record
  int lineHeight() const;
  // The cells' rectangles of a record at the origin (band by band, line by
  // line), and of the captions in the header.
  std::vector<std::pair<const BandCell*, QRect>> cellRects(bool header) const;
  int totalWidth() const;
  QWidget* header() const { return header_; }
  void reset() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  friend class BandedDelegate;
  friend class BandedHeader;
  RecordSource source_;
  std::vector<GridBand> bands_;
  QWidget* header_;
};

// The card view in its two flowing modes.
class CardView : public QListView {
  Q_OBJECT
 public:
  CardView(RecordSource source, QWidget* parent);
  void setFields(std::vector<CardField> fields, QSize picture);
  const std::vector<CardField>& fields() const { return fields_; }
  QSize cardSize() const;
  QSize pictureSize() const { return picture_; }
  void setMode(CardMode mode);  // Columns or Rows
  // Paints one card of a record into the rectangle (also the carousel's).
  void paintCard(QPainter& painter, const QRect& rect, int record, bool focused) const;

 private:
  RecordSource source_;
  std::vector<CardField> fields_;
  QSize picture_{252, 147};
};

// The carousel: the focused card in the middle at full size, two neighbours
// on each side smaller and behind it; Left, Right, Home, End and the wheel
// move through the records.
class CarouselView : public QWidget {
  Q_OBJECT
 public:
  CarouselView(const CardView& cards, RecordSource source, QWidget* parent);
  int position() const { return position_; }
  void setPosition(int position);
  // The records drawn, middle first, then the neighbours (tests).
  std::vector<int> shownRecords() const;

 signals:
  void positionChanged(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const CardView& cards_;
  RecordSource source_;
  int position_ = 0;
};

}  // namespace velora::grid

#pragma once
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <vector>

#include "platform/report/DataSet.h"
#include "platform/report/Layout.h"

namespace velora::report {

// What the designer edits: a layout, changed in place through checked
// operations only, so every state it can reach is one the loader accepts.
// The designer's widgets only call this class; tests drive it directly.
class DesignDocument : public QObject {
  Q_OBJECT
 public:
  struct Ref {
    int page = -1, band = -1, object = -1;
    bool isReport() const { return page < 0; }
    bool isPage() const { return page >= 0 && band < 0; }
    bool isBand() const { return band >= 0 && object < 0; }
    bool isObject() const { return object >= 0; }
    bool operator==(const Ref&) const = default;
  };

  explicit DesignDocument(Layout* layout, QObject* parent = nullptr);

  Layout& layout() { return *layout_; }
  const Layout& layout() const { return *layout_; }
  bool isModified() const { return modified_; }

  Ref selection() const { return selection_; }
  void select(const Ref& ref);
  bool isValid(const Ref& ref) const;

  // Structure. Bands go where their kind belongs (a group header just above
  // its data band, and so on); `anchor` names the data band a list band
  // belongs to. An arrangement the loader would refuse is not made.
  Ref addPage();
  Ref addBand(int page, BandKind kind, int anchor, QString* error);
  Ref addObject(const Ref& band, ObjectKind kind, QPointF position, QString* error);
  bool remove(const Ref& ref, QString* error);

  // Properties by name, in their text form, checked as the loader checks
  // them: a bad expression is refused here, where it is typed.
  QStringList propertyNames(const Ref& ref) const;
  PropType propertyType(const Ref& ref, const QString& name) const;
  QStringList propertyChoices(const Ref& ref, const QString& name) const;
  QString property(const Ref& ref, const QString& name) const;
  bool setProperty(const Ref& ref, const QString& name, const QString& value, QString* error);
  // Position and size in millimetres, on the 1 mm grid.
  bool setGeometry(const Ref& object, const QRectF& mm);
  bool setImage(const Ref& object, const QByteArray& bytes, QString* error);

  // The data a window prints, for the field list and the preview.
  void setDataSets(std::vector<DataSet*> sets) { dataSets_ = std::move(sets); }
  const std::vector<DataSet*>& dataSets() const { return dataSets_; }
  // Adds a text object showing DataSet."Field" under the band's last object.
  Ref insertField(const Ref& band, const QString& dataSet, const QString& field, QString* error);

  Band* band(const Ref& ref);
  ReportObject* object(const Ref& ref);
  const ReportObject* object(const Ref& ref) const;
  static QString displayName(const ReportObject& o);

 signals:
  void changed();
  void selectionChanged();

 private:
  void touch();
  QString uniqueName(ObjectKind kind) const;

  Layout* layout_;
  Ref selection_;
  bool modified_ = false;
  std::vector<DataSet*> dataSets_;
};

}  // namespace velora::report

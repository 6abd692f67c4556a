#pragma once
#include <QDialog>
#include <vector>

#include "platform/report/DataSet.h"
#include "platform/report/DesignDocument.h"
#include "platform/report/Layout.h"

class QComboBox;
class QGraphicsScene;
class QGraphicsView;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;

namespace velora::report {

// The report designer (modal): the tree of pages, bands and objects, a
// canvas where objects move and resize on a 1 mm grid, a typed property
// table, the data sets with their fields and the variables (a double click
// inserts a field), and a preview with the window's data. Every edit goes
// through the DesignDocument, which edits the layout in place.
class ReportDesigner : public QDialog {
  Q_OBJECT
 public:
  ReportDesigner(Layout* layout, std::vector<DataSet*> dataSets, QWidget* parent = nullptr);
  ~ReportDesigner() override;

  DesignDocument& document() { return document_; }
  QGraphicsView* canvas() const { return view_; }
  QTreeWidget* structureTree() const { return tree_; }
  QTableWidget* propertyTable() const { return properties_; }
  QTreeWidget* dataTree() const { return data_; }
  int currentPage() const { return page_; }
  void showPage(int page);

  // What the property editors call: sets a property of the selection; a
  // refused value shows why and leaves the layout as it was.
  bool commitProperty(const QString& name, const QString& value);
  // Inserts a field or variable into the selected band (double click).
  bool insertField(const QString& dataSet, const QString& field);
  bool addBand(BandKind kind);
  bool addObject(ObjectKind kind);
  bool removeSelection();
  bool loadPicture();
  void preview();

  // Called by the canvas items when a move or resize ends (millimetres,
  // relative to the band).
  void objectGeometryChanged(const DesignDocument::Ref& ref, const QRectF& mm);
  void canvasSelected(const DesignDocument::Ref& ref);

 private:
  void rebuildAll();
  void rebuildTree();
  void rebuildScene();
  void rebuildProperties();
  void rebuildData();
  void syncSelection();
  DesignDocument::Ref currentBand() const;
  void tell(const QString& text);

  DesignDocument document_;
  int page_ = 0;
  bool syncing_ = false;
  QTreeWidget* tree_ = nullptr;
  QGraphicsScene* scene_ = nullptr;
  QGraphicsView* view_ = nullptr;
  QTableWidget* properties_ = nullptr;
  QTreeWidget* data_ = nullptr;
  QComboBox* pages_ = nullptr;
  QAction* pictureAction_ = nullptr;
};

}  // namespace velora::report

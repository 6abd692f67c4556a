/*
 * Shows a layout on a millimetre canvas, in a tree and in a property table, and turns clicks,
 * drags and typed values into calls on a DesignDocument. The document holds the one selection, and
 * its selectionChanged signal updates all three views; edits to the layout are followed by
 * rebuildAll(), which recreates them. The syncing_ flag is set while code updates the tree or the
 * canvas, so that their signals are not taken for user input. Rebuilding deletes canvas items and
 * editors, so a rebuild set off by one of them waits until its event is over.
 */
#include "platform/report/Designer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/report/Preview.h"
#include "platform/report/PrintSeam.h"
#include "platform/report/Renderer.h"
#include "platform/widgets/DropDown.h"
#include "platform/widgets/TopBar.h"

namespace velora::report {

namespace {

using Ref = DesignDocument::Ref;
constexpr double kStrip = 4;       // mm above each band for its caption
constexpr double kGrip = 1.5;      // mm: the resize corner
// At 96 pixels per inch this is about 3.78. The view adds a zoom of 1.5, so a millimetre takes
// about 5.67 pixels.
constexpr double kPixelsPerMm = 96 / 25.4;

const char* bandLabel(BandKind k) {
  switch (k) {
    case BandKind::Title: return "Título";
    case BandKind::PageHeader: return "Encabezado de página";
    case BandKind::DataHeader: return "Encabezado de lista";
    case BandKind::Data: return "Datos";
    case BandKind::DataFooter: return "Pie de lista";
    case BandKind::GroupHeader: return "Encabezado de grupo";
    case BandKind::GroupFooter: return "Pie de grupo";
    case BandKind::Summary: return "Resumen";
    case BandKind::PageFooter: return "Pie de página";
  }
  return "";
}

QString bandCaption(const Band& b) {
  QString s = QString::fromUtf8(bandLabel(b.kind));
  if (b.kind == BandKind::Data) s += QStringLiteral(": ") + b.dataSet;
  if (!b.name.isEmpty()) s += QStringLiteral(" (") + b.name + ')';
  return s;
}

// One object on the canvas. Scene units are millimetres.
class ObjectItem final : public QGraphicsRectItem {
 public:
  // Works on its own copy of the object and reports changes through objectGeometryChanged()
  // instead of writing to the layout. The rectangle is at least 0.5 mm each way, so a flat line
  // can still be hit.
  ObjectItem(ReportDesigner* designer, Ref ref, const ReportObject& o, QPointF bandOrigin)
      : designer_(designer), ref_(ref), object_(o), origin_(bandOrigin) {
    setRect(0, 0, std::max(o.width, 0.5), std::max(o.height, 0.5));
    // Placed before ItemSendsGeometryChanges is set, so itemChange() does not round a position
    // that has a fraction: 12.3 stays 12.3 until the item is moved.
    setPos(bandOrigin + QPointF(o.x, o.y));
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    // A pen width of 0 means one pixel at any zoom.
    setPen(QPen(QColor(120, 120, 120), 0, Qt::DotLine));
    setAcceptHoverEvents(true);
  }
  const Ref& ref() const { return ref_; }

 protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
    if (change == ItemPositionChange) {
      // Moves snap to the 1 mm grid of the band.
      const QPointF p = value.toPointF() - origin_;
      // With a band origin of (10, 24) a proposed (13.4, 22) is (3.4, -2) within the band and
      // becomes (13, 24). An object cannot be dragged above or left of its band.
      return origin_ + QPointF(std::max(0.0, std::round(p.x())), std::max(0.0, std::round(p.y())));
    }
    return QGraphicsRectItem::itemChange(change, value);
  }

  void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
    const QPointF local = e->pos();
    // A left press within kGrip of the bottom right corner starts a resize instead of a move. The
    // base class still gets the press, which selects the item.
    resizing_ = e->button() == Qt::LeftButton && QLineF(local, rect().bottomRight()).length() <= kGrip;
    moved_ = false;
    QGraphicsRectItem::mousePressEvent(e);
  }

  void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override {
    moved_ = true;
    // The base class is left out while resizing, or the item would move as well.
    if (resizing_) {
      const QPointF local = e->pos();
      setRect(0, 0, std::max(0.0, std::round(local.x())), std::max(0.0, std::round(local.y())));
      return;
    }
    QGraphicsRectItem::mouseMoveEvent(e);
  }

  void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
    QGraphicsRectItem::mouseReleaseEvent(e);
    // A click without movement leaves the layout alone; otherwise merely selecting an object would
    // round its geometry.
    if (!moved_) return;
    const QPointF p = pos() - origin_;
    // A flat line has a rectangle 0.5 mm high, which would round up to 1 and tilt the line, so a
    // move passes on the object's own height.
    const double h = object_.kind == ObjectKind::Line && !resizing_ ? object_.height : rect().height();
    const QRectF mm(p.x(), p.y(), rect().width(), h);
    resizing_ = false;
    designer_->objectGeometryChanged(ref_, mm);
  }

  void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
    const QRectF r = rect();
    p->save();
    switch (object_.kind) {
      case ObjectKind::Text: {
        if (object_.background.isValid()) p->fillRect(r, object_.background);
        // Font pixel sizes are whole numbers, too coarse in millimetres, so text is drawn in
        // tenths: 10 pt gives 10 * 25.4 / 72 * 10 = 35.3, rounded to 35, which is 3.5 mm.
        p->scale(0.1, 0.1);
        QFont f(object_.fontFamily);
        f.setPixelSize(std::max(1, int(std::lround(object_.fontSize * 25.4 / 72 * 10))));
        f.setBold(object_.bold);
        f.setItalic(object_.italic);
        p->setFont(f);
        p->setPen(object_.color.isValid() ? object_.color : QColor(Qt::black));
        // Half a millimetre stays free at the left and right, and the clip cuts off text that runs
        // over.
        const QRectF big(r.left() * 10 + 5, r.top() * 10, r.width() * 10 - 10, r.height() * 10);
        p->setClipRect(big);
        p->drawText(big, Qt::TextWordWrap | Qt::AlignTop | Qt::AlignLeft, object_.text);
        break;
      }
      case ObjectKind::Line:
        p->setPen(QPen(object_.color, std::max(0.2, object_.lineWidth)));
        // Uses the object's own size, not the widened rectangle, so a height of 0 is drawn truly
        // horizontal.
        p->drawLine(QPointF(0, 0), QPointF(object_.width, object_.height));
        break;
      case ObjectKind::Shape:
        p->setPen(QPen(object_.color, std::max(0.2, object_.lineWidth)));
        p->setBrush(object_.fill.isValid() ? QBrush(object_.fill) : QBrush());
        if (object_.shape == QLatin1String("ellipse")) p->drawEllipse(r);
        else if (object_.shape == QLatin1String("rounded")) p->drawRoundedRect(r, object_.radius, object_.radius);
        else p->drawRect(r);
        break;
      case ObjectKind::Picture: {
        QImage image;
        // Without an image that can be decoded, a tinted box shows the field name, or a fixed
        // label when there is none.
        if (!object_.image.isEmpty() && image.loadFromData(object_.image)) {
          p->drawImage(r, image);
        } else {
          p->fillRect(r, QColor(230, 236, 245));
          p->scale(0.1, 0.1);
          QFont f;
          f.setPixelSize(28);
          p->setFont(f);
          p->drawText(QRectF(r.left() * 10, r.top() * 10, r.width() * 10, r.height() * 10), Qt::AlignCenter,
                      object_.field.isEmpty() ? QStringLiteral("Imagen") : object_.field);
        }
        break;
      }
      case ObjectKind::Barcode: {
        // The pattern depends on x alone, not on what the barcode holds: at x = 1, 7 % 3 + 1 = 2
        // gives a bar of 0.5 mm.
        for (double x = 1; x < r.width() - 1; x += 1.3) p->fillRect(QRectF(x, 0.5, (int(x * 7) % 3 + 1) * 0.25, r.height() * 0.7), Qt::black);
        break;
      }
    }
    // Undoes the scale and the clip, so the outline and the corner mark are drawn in millimetres
    // again.
    p->restore();
    p->setPen(isSelected() ? QPen(QColor(0, 90, 200), 0, Qt::SolidLine) : pen());
    p->setBrush(Qt::NoBrush);
    p->drawRect(r);
    if (isSelected()) p->fillRect(QRectF(r.bottomRight() - QPointF(1, 1), QSizeF(1, 1)), QColor(0, 90, 200));
  }

 private:
  ReportDesigner* designer_;
  Ref ref_;
  ReportObject object_;
  QPointF origin_;
  bool resizing_ = false;
  bool moved_ = false;
};

// A band's area on the canvas: clicking it selects the band.
class BandItem final : public QGraphicsRectItem {
 public:
  BandItem(ReportDesigner* designer, Ref ref, const QRectF& r) : QGraphicsRectItem(r), designer_(designer), ref_(ref) {
    setPen(QPen(QColor(170, 170, 170), 0));
    setBrush(QColor(255, 255, 255));
    // Below the objects, so a press on an object reaches that first and the band gets presses on
    // its free area.
    setZValue(-1);
  }

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
    designer_->canvasSelected(ref_);
    e->accept();
  }

 private:
  ReportDesigner* designer_;
  Ref ref_;
};

// Reads back the indexes stored by refData(). No item, or data of another shape, means the report.
Ref refOf(QTreeWidgetItem* item) {
  if (!item) return {};
  const QList<QVariant> v = item->data(0, Qt::UserRole).toList();
  if (v.size() != 3) return {};
  return Ref{v[0].toInt(), v[1].toInt(), v[2].toInt()};
}

QVariant refData(const Ref& r) { return QList<QVariant>{r.page, r.band, r.object}; }

}  // namespace

ReportDesigner::ReportDesigner(Layout* layout, std::vector<DataSet*> dataSets, QWidget* parent)
    : QDialog(parent), document_(layout) {
  document_.setDataSets(std::move(dataSets));
  // The canvas needs a page to show, so an empty layout gets one, which also marks the document
  // modified.
  if (document_.layout().pages.empty()) document_.addPage();
  setWindowTitle(QStringLiteral("Diseñador de reportes"));
  // Its designed size, within the screen.
  resize(ui::fitToScreen(QSize(1200, 800), *this));

  // Its commands stay reachable in a narrow window (the bar's overflow menu).
  auto* toolbar = new ui::TopBar(this);
  auto* bandButton = new QToolButton(toolbar);
  bandButton->setText(QStringLiteral("Agregar banda"));
  bandButton->setPopupMode(QToolButton::InstantPopup);
  auto* bandMenu = new QMenu(bandButton);
  // Counts through the enumerators, so BandKind must run without gaps and end with PageFooter for
  // each kind to get an entry. k is captured by value because each action needs its own.
  for (int k = 0; k <= int(BandKind::PageFooter); ++k)
    bandMenu->addAction(QString::fromUtf8(bandLabel(BandKind(k))), this, [this, k] { addBand(BandKind(k)); });
  bandButton->setMenu(bandMenu);
  toolbar->addCommand(bandButton);
  toolbar->addAction(QStringLiteral("Texto"), this, [this] { addObject(ObjectKind::Text); });
  toolbar->addAction(QStringLiteral("Imagen"), this, [this] { addObject(ObjectKind::Picture); });
  toolbar->addAction(QStringLiteral("Línea"), this, [this] { addObject(ObjectKind::Line); });
  toolbar->addAction(QStringLiteral("Figura"), this, [this] { addObject(ObjectKind::Shape); });
  toolbar->addAction(QStringLiteral("Código de barras"), this, [this] { addObject(ObjectKind::Barcode); });
  toolbar->addAction(QStringLiteral("Eliminar"), this, [this] { removeSelection(); });
  pictureAction_ = toolbar->addAction(QStringLiteral("Cargar imagen..."), this, [this] { loadPicture(); });
  toolbar->addSeparator();
  toolbar->addAction(QStringLiteral("Nueva página"), this, [this] {
    const Ref r = document_.addPage();
    // The page list must hold the new page before showPage() can make it current.
    rebuildAll();
    showPage(r.page);
  });
  pages_ = new QComboBox(toolbar);
  toolbar->addWidget(pages_);
  // activated comes only from the user, so setCurrentIndex() elsewhere does not lead back here.
  connect(pages_, &QComboBox::activated, this, [this](int i) { showPage(i); });
  toolbar->addSeparator();
  toolbar->addAction(QStringLiteral("Vista previa"), this, [this] { preview(); });
  toolbar->addAction(QStringLiteral("Cerrar"), this, &QDialog::accept);

  tree_ = new QTreeWidget(this);
  tree_->setHeaderLabel(QStringLiteral("Diseño"));
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (syncing_) return;
    const Ref r = refOf(item);
    // The page is shown first, so that the selection then finds its item on the canvas. The report
    // entry has page -1 and leaves the shown page as it is.
    if (r.page >= 0 && r.page != page_) showPage(r.page);
    document_.select(r);
  });

  data_ = new QTreeWidget(this);
  data_->setHeaderLabel(QStringLiteral("Datos"));
  connect(data_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && item->parent()) insertField(item->parent()->text(0), item->text(0));
  });

  scene_ = new QGraphicsScene(this);
  view_ = new QGraphicsView(scene_, this);
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setBackgroundBrush(QColor(150, 150, 150));
  view_->scale(kPixelsPerMm * 1.5, kPixelsPerMm * 1.5);
  connect(scene_, &QGraphicsScene::selectionChanged, this, [this] {
    if (syncing_) return;
    const auto items = scene_->selectedItems();
    // An empty canvas selection is ignored, so a band or page stays selected in the document.
    if (items.size() == 1)
      if (auto* o = dynamic_cast<ObjectItem*>(items.front())) document_.select(o->ref());
  });

  properties_ = new QTableWidget(0, 2, this);
  properties_->setHorizontalHeaderLabels({QStringLiteral("Propiedad"), QStringLiteral("Valor")});
  properties_->horizontalHeader()->setStretchLastSection(true);
  properties_->verticalHeader()->hide();

  // No panel can be dragged away to nothing.
  auto* left = new QSplitter(Qt::Vertical, this);
  left->setChildrenCollapsible(false);
  left->addWidget(tree_);
  left->addWidget(data_);
  auto* main = new QSplitter(Qt::Horizontal, this);
  main->setChildrenCollapsible(false);
  main->addWidget(left);
  main->addWidget(view_);
  main->addWidget(properties_);
  main->setStretchFactor(1, 1);
  auto* layoutBox = new QVBoxLayout(this);
  layoutBox->setContentsMargins(0, 0, 0, 0);
  layoutBox->addWidget(toolbar);
  layoutBox->addWidget(main, 1);

  // Connected only once the widgets exist, since both calls use them. A page added above is picked
  // up by rebuildAll() below.
  connect(&document_, &DesignDocument::selectionChanged, this, [this] {
    syncSelection();
    rebuildProperties();
  });
  rebuildAll();
  rebuildData();
}

ReportDesigner::~ReportDesigner() {
  // The scene dies with the dialog's children, after this class is gone.
  scene_->disconnect(this);
  // From here on the tree's handler returns at once.
  syncing_ = true;
}

void ReportDesigner::tell(const QString& text) { ui::showMessage(text, this); }

void ReportDesigner::rebuildAll() {
  // Comes first because the rebuilds below index by page_: with index 2 shown and one of three
  // pages removed, it falls back to 0.
  if (page_ >= int(document_.layout().pages.size())) page_ = 0;
  syncing_ = true;
  pages_->clear();
  for (size_t i = 0; i < document_.layout().pages.size(); ++i)
    pages_->addItem(QStringLiteral("Página %1").arg(i + 1));
  pages_->setCurrentIndex(page_);
  syncing_ = false;
  rebuildTree();
  rebuildScene();
  rebuildProperties();
}

void ReportDesigner::showPage(int page) {
  if (page < 0 || page >= int(document_.layout().pages.size())) return;
  page_ = page;
  pages_->setCurrentIndex(page);
  rebuildScene();
}

void ReportDesigner::rebuildTree() {
  syncing_ = true;
  tree_->clear();
  const Layout& l = document_.layout();
  auto* root = new QTreeWidgetItem(tree_, {l.title.isEmpty() ? QStringLiteral("Reporte") : l.title});
  // Entries store indexes, so the tree must be rebuilt whenever pages, bands or objects are added
  // or removed.
  root->setData(0, Qt::UserRole, refData(Ref{}));
  for (int p = 0; p < int(l.pages.size()); ++p) {
    const Page& page = l.pages[size_t(p)];
    auto* pi = new QTreeWidgetItem(root, {page.name.isEmpty() ? QStringLiteral("Página %1").arg(p + 1) : page.name});
    pi->setData(0, Qt::UserRole, refData(Ref{p}));
    for (int b = 0; b < int(page.bands.size()); ++b) {
      const Band& band = page.bands[size_t(b)];
      auto* bi = new QTreeWidgetItem(pi, {bandCaption(band)});
      bi->setData(0, Qt::UserRole, refData(Ref{p, b}));
      for (int o = 0; o < int(band.objects.size()); ++o) {
        auto* oi = new QTreeWidgetItem(bi, {DesignDocument::displayName(band.objects[size_t(o)])});
        oi->setData(0, Qt::UserRole, refData(Ref{p, b, o}));
      }
    }
  }
  tree_->expandAll();
  syncing_ = false;
  syncSelection();
}

// Deletes the canvas items, so it must not run inside an event of one of them. Bands are stacked
// with a caption strip above and a 2 mm gap below: with a top margin of 10 and a band height of
// 10, the caption is at 10, the band at 14 and the next caption at 26.
void ReportDesigner::rebuildScene() {
  syncing_ = true;
  scene_->clear();
  const Layout& l = document_.layout();
  if (page_ < int(l.pages.size())) {
    const Page& page = l.pages[size_t(page_)];
    const QSizeF size = page.size();
    double y = page.marginTop;
    const double width = size.width() - page.marginLeft - page.marginRight;
    for (int b = 0; b < int(page.bands.size()); ++b) {
      const Band& band = page.bands[size_t(b)];
      auto* caption = scene_->addSimpleText(bandCaption(band));
      // Fonts are sized for pixels, which the scene takes for millimetres, so the caption is
      // shrunk.
      caption->setScale(0.25);
      caption->setPos(page.marginLeft, y);
      y += kStrip;
      scene_->addItem(new BandItem(this, Ref{page_, b}, QRectF(page.marginLeft, y, width, band.height)));
      for (int o = 0; o < int(band.objects.size()); ++o)
        scene_->addItem(new ObjectItem(this, Ref{page_, b, o}, band.objects[size_t(o)], QPointF(page.marginLeft, y)));
      y += band.height + 2;
    }
    // Captions and gaps take room that the paper does not have, so the canvas may be taller than
    // the page.
    scene_->setSceneRect(QRectF(0, 0, size.width(), std::max(size.height(), y + page.marginBottom)));
  }
  syncing_ = false;
  syncSelection();
}

// Carries the document's selection to the canvas, the tree and the picture command. It leaves
// syncing_ false whatever it was before, so a caller that uses the flag must call this last.
void ReportDesigner::syncSelection() {
  syncing_ = true;
  const Ref sel = document_.selection();
  for (QGraphicsItem* item : scene_->items())
    if (auto* o = dynamic_cast<ObjectItem*>(item)) o->setSelected(o->ref() == sel);
  QTreeWidgetItemIterator it(tree_);
  while (*it) {
    if (refOf(*it) == sel) {
      tree_->setCurrentItem(*it);
      break;
    }
    ++it;
  }
  const ReportObject* o = document_.object(sel);
  pictureAction_->setEnabled(o && o->kind == ObjectKind::Picture);
  syncing_ = false;
}

// Deletes and recreates the editors, so an editor's own signal must not call it directly. The type
// picks the editor, and choices offered for a type other than Enum make an editable list.
void ReportDesigner::rebuildProperties() {
  properties_->setRowCount(0);
  const Ref sel = document_.selection();
  const QStringList names = document_.propertyNames(sel);
  properties_->setRowCount(int(names.size()));
  for (int row = 0; row < names.size(); ++row) {
    const QString name = names.at(row);
    auto* label = new QTableWidgetItem(name);
    label->setFlags(Qt::ItemIsEnabled);
    properties_->setItem(row, 0, label);
    const QString value = document_.property(sel, name);
    const PropType type = document_.propertyType(sel, name);
    const QStringList choices = document_.propertyChoices(sel, name);
    if (type == PropType::Bool) {
      auto* box = new QCheckBox(properties_);
      box->setChecked(value == QLatin1String("true"));
      connect(box, &QCheckBox::toggled, this, [this, name](bool on) {
        commitProperty(name, on ? QStringLiteral("true") : QStringLiteral("false"));
      });
      properties_->setCellWidget(row, 1, box);
    } else if (type == PropType::Enum || !choices.isEmpty()) {
      auto* combo = new QComboBox(properties_);
      combo->addItems(choices);
      // Must come before the text is set, because a list that is not editable ignores text missing
      // from its entries. This way a data set name that is not on offer is still shown.
      combo->setEditable(type != PropType::Enum);
      combo->setCurrentText(value);
      connect(combo, &QComboBox::textActivated, this, [this, name](const QString& v) { commitProperty(name, v); });
      properties_->setCellWidget(row, 1, combo);
    } else {
      auto* edit = new QLineEdit(value, properties_);
      connect(edit, &QLineEdit::editingFinished, this, [this, name, edit] {
        // editingFinished also comes when the focus merely leaves, and unchanged text must not
        // mark the document modified.
        if (edit->text() != document_.property(document_.selection(), name)) commitProperty(name, edit->text());
      });
      properties_->setCellWidget(row, 1, edit);
    }
  }
}

void ReportDesigner::rebuildData() {
  data_->clear();
  for (DataSet* d : document_.dataSets()) {
    auto* top = new QTreeWidgetItem(data_, {d->name()});
    for (const QString& f : d->fieldNames()) new QTreeWidgetItem(top, {f});
  }
  // insertField() recognises this heading by its text, so the two must stay the same.
  auto* vars = new QTreeWidgetItem(data_, {QStringLiteral("Variables")});
  for (const char* v : {"Page", "Page#", "TotalPages#", "Date", "Time", "Line"})
    new QTreeWidgetItem(vars, {QString::fromLatin1(v)});
  data_->expandAll();
}

// For a selected object this is its band. For a page or the report it is an empty Ref, which the
// document refuses with a message.
Ref ReportDesigner::currentBand() const {
  const Ref sel = document_.selection();
  if (sel.band < 0) return {};
  return Ref{sel.page, sel.band};
}

bool ReportDesigner::commitProperty(const QString& name, const QString& value) {
  QString error;
  if (!document_.setProperty(document_.selection(), name, value, &error)) {
    tell(QStringLiteral("Valor no válido: ") + error);
    // Puts the stored value back into the editor, once the editor's signal has returned.
    QTimer::singleShot(0, this, [this] { rebuildProperties(); });
    return false;
  }
  // Rebuilt after the editor's own signal has returned.
  QTimer::singleShot(0, this, [this] { rebuildAll(); });
  return true;
}

bool ReportDesigner::insertField(const QString& dataSet, const QString& field) {
  QString error;
  QString source = dataSet;
  QString name = field;
  if (dataSet == QLatin1String("Variables")) {
    // A variable goes in as it is, not as a field.
    const Ref band = currentBand();
    if (band.band < 0) {
      tell(QStringLiteral("Seleccione primero una banda"));
      return false;
    }
    const Ref r = document_.addObject(band, ObjectKind::Text, QPointF(0, 0), &error);
    if (r.object < 0 || !document_.setProperty(r, QStringLiteral("text"), '[' + field + ']', &error)) {
      tell(error);
      return false;
    }
    rebuildAll();
    return true;
  }
  const Ref r = document_.insertField(currentBand(), source, name, &error);
  if (r.object < 0) {
    tell(error);
    return false;
  }
  rebuildAll();
  return true;
}

bool ReportDesigner::addBand(BandKind kind) {
  QString error;
  const Ref sel = document_.selection();
  // A band index means something only on its own page, so a selection on another page does not
  // serve as the anchor.
  const int anchor = sel.band >= 0 && sel.page == page_ ? sel.band : -1;
  const Ref r = document_.addBand(page_, kind, anchor, &error);
  if (r.band < 0) {
    tell(error);
    return false;
  }
  // Needed although addBand() selects the band: a group header takes over the index of its
  // selected data band, so the Ref is unchanged and selectionChanged is not emitted.
  rebuildAll();
  return true;
}

bool ReportDesigner::addObject(ObjectKind kind) {
  QString error;
  const Ref r = document_.addObject(currentBand(), kind, QPointF(0, 0), &error);
  if (r.object < 0) {
    tell(error);
    return false;
  }
  rebuildAll();
  return true;
}

bool ReportDesigner::removeSelection() {
  QString error;
  if (!document_.remove(document_.selection(), &error)) {
    // With the report selected the document refuses without a text, and nothing is shown.
    if (!error.isEmpty()) tell(error);
    return false;
  }
  rebuildAll();
  return true;
}

bool ReportDesigner::loadPicture() {
  const Ref sel = document_.selection();
  const ReportObject* o = document_.object(sel);
  if (!o || o->kind != ObjectKind::Picture) return false;
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogRequest::Kind::Open;
  request.title = QStringLiteral("Cargar imagen");
  request.filter = QStringLiteral("Imágenes (*.png *.jpg *.jpeg)");
  const QString path = ui::fileDialog(request, this);
  if (path.isEmpty()) return false;
  // Checked before reading, so an oversized file is not loaded. setImage() then judges the bytes
  // themselves.
  if (QFileInfo(path).size() > kMaxImageBytes) {
    tell(QStringLiteral("La imagen pasa de 4 MB"));
    return false;
  }
  QFile file(path);
  QString error;
  if (!file.open(QIODevice::ReadOnly)) {
    tell(file.errorString());
    return false;
  }
  if (!document_.setImage(sel, file.readAll(), &error)) {
    tell(error);
    return false;
  }
  rebuildAll();
  return true;
}

void ReportDesigner::preview() {
  std::vector<DataSet*> sets = document_.dataSets();
  QString error;
  // Works on the layout as edited so far. The dialog takes over the prepared report.
  auto prepared = prepareReport(document_.layout(), sets, {}, &error);
  if (!prepared) return tell(error);
  ReportPreview dialog(std::move(prepared), {}, this);
  execModal(dialog);
}

// Called from the item's release event. setGeometry() snaps the values, and the later rebuild
// shows them in the table even when the selection did not change.
void ReportDesigner::objectGeometryChanged(const Ref& ref, const QRectF& mm) {
  document_.setGeometry(ref, mm);
  document_.select(ref);
  // The item that called is rebuilt only after its own event has finished.
  QTimer::singleShot(0, this, [this] { rebuildAll(); });
}

// Updates the selection without rebuilding the canvas, so the band item that called survives its
// own press event.
void ReportDesigner::canvasSelected(const Ref& ref) { document_.select(ref); }

}  // namespace velora::report

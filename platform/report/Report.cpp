/*
 * Holds one lazily loaded layout plus the data sets it reads, and hands both to the renderer, the
 * preview and the designer. Every access to the layout goes through layout(), which loads the
 * built-in one on first use. Preparing combines that layout with the caller's data sets and the
 * object's own variables. The preview re-renders from a changed copy, while the designer edits the
 * held layout itself.
 */
#include "platform/report/Report.h"

#include <QFile>

#include "platform/Bitacora.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/report/Designer.h"
#include "platform/report/LayoutIO.h"
#include "platform/report/Preview.h"
#include "platform/report/PrintSeam.h"
#include "platform/report/Renderer.h"

namespace velora::report {

namespace {

// One page is enough for the rest of the code to have something to show when the built-in layout
// cannot be read.
Layout emptyLayout() {
  Layout l;
  l.pages.emplace_back();
  l.pages.back().name = QStringLiteral("Pagina1");
  return l;
}

// The layout with the paper, orientation and margins of a page set-up.
Layout withPage(Layout l, const QPageLayout& pl) {
  // The page size carries no orientation, so width and height go in unturned and the orientation
  // is set separately below.
  const QSizeF size = pl.pageSize().size(QPageSize::Millimeter);
  const QMarginsF m = pl.margins(QPageLayout::Millimeter);
  for (Page& p : l.pages) {
    const QPageSize::PageSizeId id = pl.pageSize().id();
    if (id == QPageSize::A4) p.setPaper(QStringLiteral("A4"));
    else if (id == QPageSize::Letter) p.setPaper(QStringLiteral("Letter"));
    else {
      p.paper = QStringLiteral("Custom");
      p.paperWidth = size.width();
      p.paperHeight = size.height();
    }
    p.orientation = pl.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
    // Keep the layout's own margins unless the set-up gives wider ones.
    p.marginLeft = std::max(p.marginLeft, m.left());
    // With a layout margin of 10 mm, a set-up of 15 gives 15 and a set-up of 5 keeps 10.
    p.marginTop = std::max(p.marginTop, m.top());
    p.marginRight = std::max(p.marginRight, m.right());
    p.marginBottom = std::max(p.marginBottom, m.bottom());
  }
  return l;
}

}  // namespace

Report::Report(QString builtin) : builtin_(std::move(builtin)) {}
Report::~Report() = default;

void Report::ensureLoaded() {
  if (!layout_) loadBuiltin();
}

Layout& Report::layout() {
  ensureLoaded();
  return *layout_;
}

const Layout& Report::layout() const {
  const_cast<Report*>(this)->ensureLoaded();
  return *layout_;
}

bool Report::loadBuiltin(QString* error) {
  QString why;
  auto loaded = readLayoutFile(builtin_, &why);
  // Set before the outcome is known, so isBuiltin() is also true for the empty page that replaces
  // an unreadable layout.
  builtinLoaded_ = true;
  if (!loaded) {
    RegistraError(QStringLiteral("Reportes"), QStringLiteral("Diseño integrado %1").arg(builtin_), why);
    // layout_ must never stay null here, because layout() dereferences it right after
    // ensureLoaded().
    layout_ = std::make_unique<Layout>(emptyLayout());
    if (error) *error = why;
    return false;
  }
  layout_ = std::make_unique<Layout>(std::move(*loaded));
  return true;
}

bool Report::loadFromFile(const QString& path, QString* error) {
  auto loaded = readLayoutFile(path, error);
  if (!loaded) return false;
  // The old Layout is destroyed here, so a reference obtained earlier from layout() must not be
  // used after a successful load.
  layout_ = std::make_unique<Layout>(std::move(*loaded));
  builtinLoaded_ = false;
  return true;
}

// Going through layout() means that a report nobody has loaded yet writes its built-in layout.
bool Report::saveToFile(const QString& path, QString* error) const { return writeLayoutFile(layout(), path, error); }

void Report::addDataSet(DataSet* d) {
  // Null and repeated pointers are ignored; the others keep the order in which they were added.
  if (d && std::find(dataSets_.begin(), dataSets_.end(), d) == dataSets_.end()) dataSets_.push_back(d);
}

void Report::removeDataSet(DataSet* d) { dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), d), dataSets_.end()); }

std::vector<DataSet*> Report::dataSets() {
  // Works on a copy, so the variables never enter dataSets_ and clearDataSets() cannot drop them.
  std::vector<DataSet*> all = dataSets_;
  all.push_back(&variables_);
  return all;
}

std::unique_ptr<PreparedReport> Report::prepare(QString* error) {
  return prepareReport(layout(), dataSets(), {}, error);
}

bool Report::showReport(QWidget* parent) {
  QString error;
  auto prepared = prepare(&error);
  if (!prepared) {
    ui::messageBox(error, ui::messageCaption(), ui::Icon::Error, QMessageBox::Ok,
                   QMessageBox::NoButton, parent);
    return false;
  }
  ReportPreview preview(
      std::move(prepared),
      [this, parent](const QPageLayout& pl) {
        QString why;
        // Each page set-up starts again from the held layout, so margins widened by an earlier
        // choice do not pile up. The captured this and parent stay valid because the preview is
        // modal and ends within this call.
        auto again = prepareReport(withPage(layout(), pl), dataSets(), {}, &why);
        if (!again)
          ui::messageBox(why, ui::messageCaption(), ui::Icon::Error, QMessageBox::Ok,
                         QMessageBox::NoButton, parent);
        return again;
      },
      parent);
  execModal(preview);
  return true;
}

bool Report::designReport(QWidget* parent) {
  ReportDesigner designer(&layout(), dataSets(), parent);
  execModal(designer);
  return designer.document().isModified();
}

}  // namespace velora::report

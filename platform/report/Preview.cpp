/*
 * Shows a prepared report in a dialog and sends the same sheets to a printer or an export file.
 * The preview widget asks for its pages through paint, which redraws the whole report on printer_;
 * whatever changes the report or the marked text must therefore call updatePreview. Page numbers
 * are 1-based towards the widget and the user, and 0-based inside the report. Page set-up may
 * replace report_ by a newly made one, and the paper, view and label then follow it.
 */
#include "platform/report/Preview.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/report/Painter.h"
#include "platform/report/PrintSeam.h"
#include "platform/Application.h"
#include "platform/widgets/DropDown.h"
#include "platform/widgets/TopBar.h"

namespace velora::report {

namespace {

// The first sheet's paper (a letter sheet for an empty report); every
// further sheet sets its own before it starts.
QPageLayout layoutOf(const PreparedReport& r) {
  PreparedPage letter;
  letter.size = QSizeF(215.9, 279.4);
  return pageLayoutOf(r.pageCount() > 0 ? r.pages.front() : letter);
}

// The failure goes to the log first, so it is recorded before the message box waits for the user.
void showFailure(const QString& what, const QString& detail, QWidget* parent) {
  RegistraError(QStringLiteral("Reportes"), what, detail);
  ui::messageBox(what + QStringLiteral(" \r\r") + detail, ui::messageCaption(), ui::Icon::Error,
                 QMessageBox::Ok, QMessageBox::NoButton, parent);
}

}  // namespace

ReportPreview::ReportPreview(std::unique_ptr<PreparedReport> report, Reprepare reprepare, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), reprepare_(std::move(reprepare)), printer_(QPrinter::HighResolution) {
  // report_ is never null from here on; a missing report becomes one with no pages, which the
  // methods below can read without a test.
  if (!report_) report_ = std::make_unique<PreparedReport>();
  setWindowTitle(report_->title.isEmpty() ? QStringLiteral("Vista previa") : report_->title);
  // Its designed size, within the screen.
  resize(ui::fitToScreen(QSize(1000, 760), *this));
  // The view made below works on this printer, so the first sheet's paper is set before it exists.
  applyPageLayout(printer_);

  // Its commands stay reachable in a narrow window (the bar's overflow menu).
  auto* toolbar = new ui::TopBar(this);
  toolbar->addAction(QStringLiteral("Imprimir"), this, [this] { printReport(); });
  auto* exportButton = new QToolButton(toolbar);
  exportButton->setText(QStringLiteral("Exportar"));
  exportButton->setPopupMode(QToolButton::InstantPopup);
  auto* exportMenu = new QMenu(exportButton);
  for (const auto& f : exportFilters()) {
    // Copied because the action runs long after the loop's reference has ended.
    const ExportFormat format = f.format;
    exportMenu->addAction(f.name, this, [this, format] { exportReport(format); });
  }
  exportButton->setMenu(exportMenu);
  toolbar->addCommand(exportButton);
  toolbar->addSeparator();
  toolbar->addAction(QStringLiteral("Acercar"), this, &ReportPreview::zoomIn);
  toolbar->addAction(QStringLiteral("Alejar"), this, &ReportPreview::zoomOut);
  toolbar->addAction(QStringLiteral("Ancho de página"), this, &ReportPreview::fitWidth);
  toolbar->addAction(QStringLiteral("Página completa"), this, &ReportPreview::fitPage);
  toolbar->addSeparator();
  toolbar->addAction(QStringLiteral("|<"), this, &ReportPreview::firstPage);
  toolbar->addAction(QStringLiteral("<"), this, &ReportPreview::previousPage);
  pageLabel_ = new QLabel(toolbar);
  pageLabel_->setMinimumWidth(80);
  pageLabel_->setAlignment(Qt::AlignCenter);
  toolbar->addWidget(pageLabel_);
  toolbar->addAction(QStringLiteral(">"), this, &ReportPreview::nextPage);
  toolbar->addAction(QStringLiteral(">|"), this, &ReportPreview::lastPage);
  toolbar->addSeparator();
  search_ = new QLineEdit(toolbar);
  search_->setPlaceholderText(QStringLiteral("Buscar"));
  search_->setMaximumWidth(180);
  toolbar->addWidget(search_);
  // An empty search box makes find return false as well, but that only clears the marker, so no
  // "not found" message appears for it.
  auto findNext = [this] {
    if (!find(search_->text()) && !search_->text().isEmpty())
      ui::showMessage(QStringLiteral("No se encontró \"%1\"").arg(search_->text()), this);
  };
  connect(search_, &QLineEdit::returnPressed, this, findNext);
  toolbar->addAction(QStringLiteral("Buscar"), this, findNext);
  toolbar->addSeparator();
  toolbar->addAction(QStringLiteral("Configurar página"), this, [this] { pageSetup(); });
  toolbar->addAction(QStringLiteral("Cerrar"), this, &QDialog::accept);

  view_ = new QPrintPreviewWidget(&printer_, this);
  // Connected before updatePreview below, whose request for the pages would otherwise reach nobody
  // and leave the view empty.
  connect(view_, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::paint);
  connect(view_, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updateLabel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(toolbar);
  layout->addWidget(view_, 1);
  view_->updatePreview();
  view_->fitToWidth();
  updateLabel();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::applyPageLayout(QPrinter& printer) const {
  // Full page puts the origin at the corner of the paper, where the items' millimetres start.
  // Without it the printer's own margins would shift each sheet.
  printer.setFullPage(true);
  printer.setPageLayout(layoutOf(*report_));
  printer.setDocName(report_->title);
  printer.setCreator(QStringLiteral("Velora"));
}

void ReportPreview::paint(QPrinter* printer) {
  QPainter painter(printer);
  if (!painter.isActive()) return;
  for (int p = 0; p < report_->pageCount(); ++p) {
    if (p > 0) {
      // The paper must be set before newPage, because a sheet takes the layout in force when it
      // starts. The first sheet already has its own from applyPageLayout.
      printer->setPageLayout(pageLayoutOf(report_->pages[size_t(p)]));
      printer->newPage();
    }
    // The marker is passed only here; printTo paints without options, so a search never shows on
    // paper.
    paintPage(painter, *report_, p, PaintOptions{highlight_});
  }
  // The preview printer keeps the first sheet's paper for the next repaint.
  printer->setPageLayout(layoutOf(*report_));
}

int ReportPreview::currentPage() const { return view_->currentPage(); }
int ReportPreview::pageCount() const { return report_->pageCount(); }

QString ReportPreview::pageLabelText() const {
  // An empty report reads "0 de 0", although the view itself may still report a current page.
  return QStringLiteral("%1 de %2").arg(pageCount() > 0 ? currentPage() : 0).arg(pageCount());
}

void ReportPreview::updateLabel() { pageLabel_->setText(pageLabelText()); }

void ReportPreview::goToPage(int page) {
  // The upper limit is at least 1, since std::clamp needs a range that is not reversed. The
  // navigation commands rely on this: previousPage on page 1 asks for 0 and stays on 1, and
  // lastPage of an empty report asks for 0 and gets 1.
  view_->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())));
  updateLabel();
}
void ReportPreview::firstPage() { goToPage(1); }
void ReportPreview::previousPage() { goToPage(currentPage() - 1); }
void ReportPreview::nextPage() { goToPage(currentPage() + 1); }
void ReportPreview::lastPage() { goToPage(pageCount()); }
void ReportPreview::zoomIn() { view_->zoomIn(); }
void ReportPreview::zoomOut() { view_->zoomOut(); }
void ReportPreview::fitWidth() { view_->fitToWidth(); }
void ReportPreview::fitPage() { view_->fitInView(); }

bool ReportPreview::find(const QString& text) {
  highlight_ = text;
  const std::vector<int> pages = report_->findText(text);
  // Repainted even when nothing is found, so the markers of the preceding search disappear.
  view_->updatePreview();
  if (pages.empty()) {
    updateLabel();
    return false;
  }
  const int current = currentPage() - 1;
  // Starting from the first hit gives the wrap-around. With hits on indexes 1 and 4 and page 5
  // showing (index 4), a repeated search finds nothing beyond 4 and goes back to index 1, which is
  // page 2.
  int target = pages.front();
  for (int p : pages)
    if (p > current) {
      target = p;
      break;
    }
  // A search from a page that holds the text starts on that page first.
  if (text != lastSearch_) {
    for (int p : pages)
      if (p >= current) {
        target = p;
        break;
      }
  }
  lastSearch_ = text;
  goToPage(target + 1);
  return true;
}

bool ReportPreview::printTo(QPrinter& printer) {
  QPainter painter;
  // The first sheet starts with the painter, so its paper must already be on the printer;
  // printReport does that through applyPageLayout.
  if (!painter.begin(&printer)) {
    showFailure(QStringLiteral("Error al imprimir el reporte"), QStringLiteral("la impresora no está disponible"), this);
    return false;
  }
  for (int p = 0; p < report_->pageCount(); ++p) {
    // Each sheet on its own paper: a report may mix sizes and orientations.
    // A printer that refuses a paper prints the sheet on the one it has.
    if (p > 0) printer.setPageLayout(pageLayoutOf(report_->pages[size_t(p)]));
    if (p > 0 && !printer.newPage()) {
      // Ending the painter first closes the print job before the message box blocks.
      painter.end();
      showFailure(QStringLiteral("Error al imprimir el reporte"), QStringLiteral("no se pudo pasar a la página %1").arg(p + 1), this);
      return false;
    }
    paintPage(painter, *report_, p);
  }
  // Painting can go through while the job still fails, so both the end of the painter and the
  // printer's state decide the result.
  if (!painter.end() || printer.printerState() == QPrinter::Error) {
    showFailure(QStringLiteral("Error al imprimir el reporte"), QStringLiteral("la impresión no terminó"), this);
    return false;
  }
  return true;
}

bool ReportPreview::printReport() {
  // A printer of its own: what the user picks in the print dialog leaves the preview's printer_
  // unchanged.
  QPrinter printer(QPrinter::HighResolution);
  applyPageLayout(printer);
  if (!printDialog(printer, this)) return false;
  return printTo(printer);
}

bool ReportPreview::exportReport(ExportFormat format) {
  const ExportFilter& f = exportFilter(format);
  const QString folder = programPath(QStringLiteral("Exportaciones"));
  // The folder is made before the dialog opens, so the dialog can start in it.
  QDir().mkpath(folder);
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogRequest::Kind::Save;
  request.title = QStringLiteral("Exportar reporte");
  request.folder = folder;
  QString base = report_->title.isEmpty() ? QStringLiteral("Reporte") : report_->title;
  // Removes the characters Windows forbids in file names; a title "Ventas 1/2: Norte" proposes
  // "Ventas 12 Norte".
  base.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
  request.fileName = base + '.' + f.suffix;
  request.filter = f.filter;
  request.defaultSuffix = f.suffix;
  const QString path = ui::fileDialog(request, this);
  if (path.trimmed().isEmpty()) return false;
  QString error;
  // The qualified name is needed because the member of the same name hides the free function.
  if (!velora::report::exportReport(*report_, format, path, &error)) {
    showFailure(QStringLiteral("Error al exportar el reporte"), error, this);
    return false;
  }
  // As the grid exports: the file opens, or the user is told where it is.
  ui::openWithShell(path);
  return true;
}

bool ReportPreview::pageSetup() {
  if (!pageSetupDialog(printer_, this)) return false;
  // Without a callback, or when it returns null, the current report stays.
  if (reprepare_) {
    auto again = reprepare_(printer_.pageLayout());
    if (again) report_ = std::move(again);
  }
  // The paper is taken from the report again, so printer_ ends up with the first sheet's size and
  // not simply with what the dialog left in it.
  applyPageLayout(printer_);
  view_->updatePreview();
  // The new report may have fewer pages, so the view returns to the first one.
  goToPage(1);
  return true;
}

}  // namespace velora::report

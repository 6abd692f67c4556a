#pragma once
#include <QDialog>
#include <QPageLayout>
#include <QPrinter>
#include <functional>
#include <memory>

#include "platform/report/Exports.h"
#include "platform/report/Prepared.h"

class QLabel;
class QLineEdit;
class QPrintPreviewWidget;

namespace velora::report {

// The report preview: print, export, zoom, navigation "n de N", search with
// highlight and page set-up, over the prepared report it is given.
class ReportPreview : public QDialog {
  Q_OBJECT
 public:
  // Makes the report again for other page settings (page set-up).
  using Reprepare = std::function<std::unique_ptr<PreparedReport>(const QPageLayout&)>;

  ReportPreview(std::unique_ptr<PreparedReport> report, Reprepare reprepare, QWidget* parent = nullptr);
  ~ReportPreview() override;

  const PreparedReport& report() const { return *report_; }
  int currentPage() const;  // 1-based
  int pageCount() const;
  QString pageLabelText() const;
  QString highlight() const { return highlight_; }

  void goToPage(int page);
  void firstPage();
  void previousPage();
  void nextPage();
  void lastPage();
  void zoomIn();
  void zoomOut();
  void fitWidth();
  void fitPage();
  // Next page (after the current one, wrapping) holding the text; false when none.
  bool find(const QString& text);
  // Prints through the print dialog seam; false when cancelled or failed.
  bool printReport();
  // Prints every page on the printer; a failure shows "Error al imprimir el reporte".
  bool printTo(QPrinter& printer);
  // Asks for a file in Exportaciones and writes it; false when cancelled or failed.
  bool exportReport(ExportFormat format);
  // Page set-up through its seam; the report is made again for the new page.
  bool pageSetup();

 private:
  void paint(QPrinter* printer);
  void updateLabel();
  void applyPageLayout(QPrinter& printer) const;

  std::unique_ptr<PreparedReport> report_;
  Reprepare reprepare_;
  QPrinter printer_;
  QPrintPreviewWidget* view_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QLineEdit* search_ = nullptr;
  QString highlight_;
  QString lastSearch_;
};

}  // namespace velora::report

#pragma once
#include <QDateTime>
#include <QDialog>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/report/DataSet.h"
#include "platform/report/Layout.h"
#include "platform/report/PrintMenu.h"
#include "platform/report/Prepared.h"
#include "platform/report/Report.h"
#include "platform/report/ReportStore.h"

// Test kit of the report layer: layouts from XML text, rendering to the
// prepared model, PDF and text helpers over poppler and zbar, a scripted
// stand-in for the modal windows and a test window with a print menu.
namespace velora::testing::report {

using namespace velora::report;

// A whole layout from the bands of one Letter page (margins 10 mm).
QString reportXml(const QString& bands, const QString& pageAttributes = QString(), const QString& title = "Prueba");
// The layout read from XML; the test fails when it does not load.
Layout layoutFrom(const QString& xml);

// Renders with the clock fixed at 10 March 2024 12:30 unless told otherwise.
std::unique_ptr<PreparedReport> render(const Layout& layout, const std::vector<DataSet*>& sets,
                                       const QDateTime& now = QDateTime(QDate(2024, 3, 10), QTime(12, 30)));
// All texts of all pages, one string per page, items joined by "|".
QStringList pageTexts(const PreparedReport& report);
// The fixed captions of a layout (texts without an [expression]) that do not
// fit their boxes as the engine draws them: one line wider than the box, or
// more lines than its height holds. Empty when every caption shows whole.
QStringList cutCaptions(const Layout& layout);

// Text of a PDF (pdftotext -layout); empty when the tool fails.
QString pdfText(const QString& pdf);
// First page of a PDF as PNG at the resolution (pdftoppm); the PNG's path.
QString pdfPage(const QString& pdf, int dpi, int page = 1);
// Code 128 symbols found in an image (zbarimg).
QStringList decodeBarcodes(const QString& image);
// Runs a program, returns its standard output (empty and a failure when it
// cannot run).
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr);

// While it lives, modal windows of the report layer (preview, designer) and
// the print and page set-up dialogs do not wait for a person: each call goes
// to the given handler, or is answered "cancelled" when there is none.
class ReportScript {
 public:
  ReportScript();
  ~ReportScript();
  std::function<int(QDialog&)> onModal;       // preview or designer shown
  std::function<bool(QPrinter&)> onPrint;     // print dialog
  std::function<bool(QPrinter&)> onPageSetup; // page set-up dialog
  QStringList shown;                          // class names of the modal windows shown
};

// Stored layouts in memory, for tests of what calls the store.
class MemoryStore : public TemplateStore {
 public:
  QString TraeReporte(int AClaveReporte, bool* ok = nullptr) override;
  bool ActualizaReporte(int AClaveReporte, const QString& AReporte) override;
  std::map<int, QByteArray> rows;
  bool failReads = false;
  int reads = 0, writes = 0;
};

// A printable window as later subsystems build them: a report object on a
// built-in layout, memory data, the variables and a print menu.
class ReportTestWindow : public QWidget {
 public:
  ReportTestWindow(TemplateStore* store, const QString& builtin, int key, bool withArchivo = true);
  Report report;
  MemoryDataSet data;
  PrintMenu menu;
  int key;
  bool allowPrint = true;  // what prepare() answers
  int prepared = 0;
};

// A small built-in layout for the test window: a title "Diseño integrado"
// and one line per row of frxDBDataset (CLAVE, NOMBRE).
QString builtinLayoutPath();

}  // namespace velora::testing::report

/*
 * Supports report tests from layout text to printed result. Layout XML is read and rendered to a
 * prepared model whose texts can be compared, while PDF and barcode checks run external tools
 * through one process helper. Dialog hooks are global: they get cancelling defaults when the
 * program starts, ReportScript redirects them to a test's handlers, and its destructor restores
 * the defaults. An in-memory template store and a small window with a print menu serve tests of
 * the code around the layouts.
 */
#include "testing/report/ReportKit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/report/LayoutIO.h"
#include "platform/report/PrintSeam.h"
#include "platform/report/Renderer.h"
#include "platform/report/TextMetrics.h"

namespace velora::testing::report {

namespace {
// Nothing modal ever waits in a test program, with or without a script.
void installDefaults() {
  setModalHook([](QDialog&) { return int(QDialog::Rejected); });
  setPrintDialogHook([](QPrinter&) { return false; });
  setPageSetupHook([](QPrinter&) { return false; });
}
// The comma expression runs installDefaults during static initialization, before the tests start.
const bool defaultsInstalled = (installDefaults(), true);

// The data set name and both fields must match those ReportTestWindow gives its data.
const char* kBuiltin = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" title="Integrado">
  <page>
    <band type="title" height="10"><text width="100" height="6">Diseño integrado</text></band>
    <band type="data" dataSet="frxDBDataset" height="5">
      <text width="20" height="5">[frxDBDataset."CLAVE"]</text>
      <text x="20" width="80" height="5">[frxDBDataset."NOMBRE"]</text>
    </band>
    <band type="pageFooter" height="6"><text x="100" width="95" height="5">Pág.: [Page] de [TotalPages#]</text></band>
  </page>
</report>
)";
}  // namespace

// Only the title is escaped; bands and page attributes go in as raw XML. All three are replaced in
// one pass, so a "%1" inside a band stays as it is.
QString reportXml(const QString& bands, const QString& pageAttributes, const QString& title) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"1\" title=\"%1\">\n<page %2>\n%3\n</page>\n</report>\n")
      .arg(title.toHtmlEscaped(), pageAttributes, bands);
}

Layout layoutFrom(const QString& xml) {
  QString error;
  auto l = readLayout(xml.toUtf8(), &error);
  EXPECT_TRUE(l.has_value()) << error.toStdString();
  // The failed expectation does not stop the test, so an empty layout is returned for it to go on
  // with.
  return l ? *l : Layout{};
}

std::unique_ptr<PreparedReport> render(const Layout& layout, const std::vector<DataSet*>& sets, const QDateTime& now) {
  return prepareReport(layout, sets, RenderSettings{now});
}

QStringList pageTexts(const PreparedReport& r) {
  QStringList out;
  // A page without texts still adds an empty string, so list positions match page numbers counted
  // from 0.
  for (int p = 0; p < r.pageCount(); ++p) out << r.pageTexts(p).join('|');
  return out;
}

QStringList cutCaptions(const Layout& layout) {
  QStringList cut;
  for (const Page& page : layout.pages)
    for (const Band& band : page.bands)
      for (const ReportObject& o : band.objects) {
        if (o.kind != ObjectKind::Text || o.text.isEmpty() || o.text.contains(QLatin1Char('['))) continue;
        const QFont font = text::fontFor(o);
        // Laid out as the engine lays it out, wrapping allowed: a caption
        // that takes more lines in its box than on an endless line is wider
        // than the box.
        ReportObject probe = o;
        probe.wordWrap = true;
        const double lines = text::measureHeight(probe, font, o.text, o.width);
        // At this width only the caption's own line breaks count. If a line is 4 high and a
        // non-wrapping caption measures 8 in its box against 4 here, it is too wide. A wrapping
        // caption is compared with the box height instead: 12 in a box of 10 is too tall. The 0.01
        // absorbs rounding.
        const double line = text::measureHeight(probe, font, o.text, 10000);
        const bool tooWide = !o.wordWrap && lines > line + 0.01;
        const bool tooTall = o.wordWrap && lines > o.height + 0.01;
        if (tooWide || tooTall) cut << o.text;
      }
  return cut;
}

QString run(const QString& program, const QStringList& args, int* exitCode) {
  QProcess p;
  p.start(program, args);
  // False covers both a program that did not start and one still running after 60 seconds. A
  // non-zero exit code is no failure here; callers that care pass exitCode.
  if (!p.waitForFinished(60000)) {
    ADD_FAILURE() << "cannot run " << program.toStdString();
    if (exitCode) *exitCode = -1;
    return {};
  }
  if (exitCode) *exitCode = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& pdf) { return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}); }

QString pdfPage(const QString& pdf, int dpi, int page) {
  // With -singlefile pdftoppm adds no page number, so a.pdf gives a.pdf.page.png, and rendering
  // another page of the same PDF overwrites it.
  const QString base = pdf + QStringLiteral(".page");
  run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                   QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                   QStringLiteral("-png"), pdf, base});
  return base + QStringLiteral(".png");
}

QStringList decodeBarcodes(const QString& image) {
  int code = 0;
  // Order matters: all symbologies are switched off first, then Code 128 alone is switched on.
  const QString out = run(QStringLiteral("zbarimg"),
                          {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("--set"), QStringLiteral("*.enable=0"),
                           QStringLiteral("--set"), QStringLiteral("code128.enable=1"), image},
                          &code);
  return out.split('\n', Qt::SkipEmptyParts);
}

// The hooks look at the handlers when a dialog comes up, so a test may set them after
// construction. A second script alive at once would take over the hooks, and destroying either one
// restores the defaults.
ReportScript::ReportScript() {
  setModalHook([this](QDialog& d) {
    shown << QString::fromLatin1(d.metaObject()->className());
    return onModal ? onModal(d) : int(QDialog::Rejected);
  });
  setPrintDialogHook([this](QPrinter& p) { return onPrint ? onPrint(p) : false; });
  setPageSetupHook([this](QPrinter& p) { return onPageSetup ? onPageSetup(p) : false; });
}

ReportScript::~ReportScript() { installDefaults(); }

QString MemoryStore::TraeReporte(int key, bool* ok) {
  ++reads;
  if (ok) *ok = !failReads;
  // Key 0 and an unknown key give an empty path with ok true; only failReads reports a failed
  // read.
  if (failReads || key == 0) return {};
  const auto it = rows.find(key);
  if (it == rows.end()) return {};
  // Shared by all stores and kept until the program ends, so returned paths outlive the store.
  // Reading key 5 again rewrites the same Temp5.vrl.
  static QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/Temp%1.vrl").arg(key);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(it->second);
  return path;
}

// A blank file name deletes the row, and key 0 succeeds without storing anything. An unreadable
// file returns false and leaves the old row, though the call still counts in writes.
bool MemoryStore::ActualizaReporte(int key, const QString& file) {
  ++writes;
  if (key == 0) return true;
  if (file.trimmed().isEmpty()) {
    rows.erase(key);
    return true;
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  rows[key] = f.readAll();
  return true;
}

QString builtinLayoutPath() {
  static QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/integrado.vrl");
  if (!QFile::exists(path)) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(kBuiltin);
  }
  return path;
}

ReportTestWindow::ReportTestWindow(TemplateStore* store, const QString& builtin, int k, bool withArchivo)
    : report(builtin), data(QStringLiteral("frxDBDataset"), {QStringLiteral("CLAVE"), QStringLiteral("NOMBRE")}),
      menu(store, this), key(k) {
  report.addDataSet(&data);
  report.variables().setValue(QStringLiteral("Empresa"), Value(QStringLiteral("Empresa de Prueba")));
  report.variables().declare(QStringLiteral("Password"));
  // The callback reads allowPrint on each call, so a test can change the answer after the window
  // is built.
  menu.addLayout({QStringLiteral("Reporte"), key, &report,
                  [this] {
                    ++prepared;
                    return allowPrint;
                  },
                  withArchivo});
}

}  // namespace velora::testing::report

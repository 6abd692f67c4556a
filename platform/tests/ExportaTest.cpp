/*
 * Exports grids to Excel, HTML, XML and plain text and checks the files by reading them back. Most
 * tests queue an answer for the save dialog, call one of the Exporta functions on a small grouped
 * grid and compare the result with one shared table of expected rows. The tests on large grids
 * call exportGrid directly, with no dialog, to reach the row limit of a sheet and a failing disk.
 * The scripted dialogs also record what was asked, shown and opened, so each test can tell a
 * silent cancel from a message.
 */
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "XlsReader.h"
#include "platform/grid/Exporta.h"
#include "testing/DialogScript.h"
#include "testing/GridFixture.h"
#include "testing/QtPrinters.h"
#include "testing/TestEnv.h"

namespace {
using velora::grid::ExportError;
using velora::grid::ExportFormat;

// An unreadable file gives empty bytes, which can't pass for an export, since the texts looked for
// are not empty.
QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture's view, every group expanded, as the exports must give it.
const std::vector<QStringList> kExpected = {
    {"Nombre", "Tiempo"},
    {"Departamento: Almacén"},
    {"=1+1", "01:01"},
    {"", "01:01"},
    {"Departamento: Ventas"},
    {"Peña", "01:30"},
    {"<b>x</b> & y", "00:30"},
    {"", "02:00"},
    {"", "03:01"},
};

// SetUp runs once the members exist, so the environment and the script are in place before the
// grid is made.
class Exporta : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears exports left from before, because several tests compare the full list of files in
    // this folder.
    QDir(env.programFolder() + "Exportaciones").removeRecursively();
    grid = velora::testing::groupedGrid();
    // Rows count from 0 without the heading: 0 is the Almacén group, 1 its row, 2 its subtotal and
    // 3 the Ventas group.
    grid->setExpanded(3, false);  // "Ventas" collapsed in the view: the exports still show its rows
  }
  // An empty name gives the folder itself, which is how the tests create and list it.
  QString target(const QString& name) const { return env.programFolder() + "Exportaciones/" + name; }

  velora::testing::TestEnv env;
  velora::testing::DialogScript script;
  std::unique_ptr<velora::grid::Grid> grid;
};

TEST_F(Exporta, ExcelReadsBackTheWholeView) {
  script.chooseFile(target("lista.xls"));
  ExportaExcel(*grid, "Velora Prueba");
  ASSERT_EQ(script.fileDialogs.size(), 1u);
  const auto& d = script.fileDialogs[0];
  EXPECT_EQ(d.title, "Velora Prueba");
  EXPECT_EQ(QDir(d.folder), QDir(env.programFolder() + "Exportaciones"));
  EXPECT_TRUE(QFileInfo(d.folder).isDir());  // created for the dialog
  EXPECT_EQ(d.fileName, "Velora Prueba.xls");  // the window's name, proposed
  EXPECT_EQ(d.filter, "Excel (*.xls)");
  EXPECT_EQ(d.defaultSuffix, "xls");
  EXPECT_EQ(script.opened, QStringList({target("lista.xls")}));
  EXPECT_TRUE(script.messages.empty());

  const XlsBook book = readXls(target("lista.xls"));
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.sheets.size(), 1u);
  std::vector<QStringList> rows = book.sheets[0].rows;
  // Every row of a sheet is read back at the same width, so a group row carries empty cells after
  // its text. Trimming them turns {"Departamento: Ventas", ""} into the single text of the
  // expected table.
  for (QStringList& r : rows)
    while (!r.isEmpty() && r.last().isEmpty()) r.removeLast();  // group rows use one cell
  for (size_t i = 0; i < kExpected.size(); ++i)
    if (kExpected[i].size() == 2 && kExpected[i][0].isEmpty()) rows[i].resize(2);
  EXPECT_EQ(rows, kExpected);
  // Exactly one file: nothing temporary stays beside the export.
  EXPECT_EQ(QDir(env.programFolder() + "Exportaciones").entryList(QDir::Files), QStringList({"lista.xls"}));
}

TEST_F(Exporta, HtmlEscapesEveryText) {
  script.chooseFile(target("lista.html"));
  ExportaHTML(*grid, "Velora <Prueba>");
  const QString html = QString::fromUtf8(contents(target("lista.html")));
  EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
  EXPECT_TRUE(html.contains("<title>Velora &lt;Prueba&gt;</title>"));
  EXPECT_TRUE(html.contains("&lt;b&gt;x&lt;/b&gt; &amp; y"));
  EXPECT_FALSE(html.contains("<b>x"));
  EXPECT_TRUE(html.contains("Peña"));
  EXPECT_TRUE(html.contains("Departamento: Almacén"));
  EXPECT_EQ(html.count("<table"), 1);
  // One table row for each expected row, nine in all with the heading, group and total rows.
  EXPECT_EQ(html.count("<tr"), int(kExpected.size()));
  EXPECT_EQ(script.fileDialogs[0].filter, "*.html");
  EXPECT_EQ(script.opened.size(), 1);
}

TEST_F(Exporta, XmlIsWellFormedAndHoldsTheTexts) {
  script.chooseFile(target("lista.xml"));
  ExportaXML(*grid, "Velora Prueba");
  QXmlStreamReader xml(contents(target("lista.xml")));
  std::vector<QStringList> rows;
  QStringList groups;
  // Rebuilds the rows from the start tags. A grupo opens a row holding just its text, a celda adds
  // its text to the latest row, and any other element except the root opens an empty row. So the
  // Ventas group gives {"Departamento: Ventas"}, and the element after it, with its two cells,
  // gives {"Peña", "01:30"}.
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("grupo")) {
      groups << xml.attributes().value("texto").toString();
      rows.push_back({groups.last()});
    } else if (xml.name() == QLatin1String("celda")) {
      rows.back() << xml.readElementText();
    } else if (xml.name() != QLatin1String("exportacion")) {
      rows.emplace_back();
    }
  }
  // The loop also ends at the first syntax error, since atEnd() is then true; without this check a
  // broken file would only look short.
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(rows, kExpected);
  EXPECT_EQ(groups, QStringList({"Departamento: Almacén", "Departamento: Ventas"}));
}

TEST_F(Exporta, TextLinesAreExact) {
  script.chooseFile(target("lista.txt"));
  ExportaTXT(*grid, "Velora Prueba");
  QByteArray expected;
  // Tabs stand between cells only, so a group line has none, while a total line starts with one
  // because its first cell is empty. The last line ends in CR LF too.
  for (const QStringList& r : kExpected) expected += r.join('\t').toUtf8() + "\r\n";
  EXPECT_EQ(contents(target("lista.txt")), expected);
}

TEST_F(Exporta, CancelAndBlankNames) {
  const struct {
    void (*exporta)(const velora::grid::Grid&, const QString&);
    const char* answer;
    bool message;
  } cases[] = {
      {ExportaExcel, "", false},  // cancelled: silent
      {ExportaExcel, "   ", true},
      {ExportaHTML, "", true},
      {ExportaXML, "  ", true},
      {ExportaTXT, "", true},
  };
  // An empty answer is a cancel for Excel alone; the other three formats answer it with the
  // message. A name of spaces brings the message in both formats tried with it.
  for (const auto& c : cases) {
    // A new script for each case, so its messages and opened files are those of that case alone.
    velora::testing::DialogScript local;
    local.chooseFile(c.answer);
    c.exporta(*grid, "Velora Prueba");
    EXPECT_EQ(local.texts(), c.message ? QStringList({"Seleccione un Nombre de Archivo"}) : QStringList()) << c.answer;
    EXPECT_TRUE(local.opened.isEmpty());
  }
  EXPECT_TRUE(QDir(env.programFolder() + "Exportaciones").entryList(QDir::Files).isEmpty());
}

TEST_F(Exporta, SeventyThousandRowsGoOnInASecondSheet) {
  velora::grid::Grid big;
  big.model().setFields({"Clave", "Nombre"});
  std::vector<velora::grid::GridModel::Row> rows;
  for (int i = 0; i < 70000; ++i) rows.push_back({{i, QStringLiteral("Empleado %1").arg(i)}, {}, {}});
  big.model().setRows(std::move(rows));
  velora::grid::GridColumn key{.caption = "Clave", .field = "Clave"};
  velora::grid::GridColumn name{.caption = "Nombre", .field = "Nombre"};
  big.setColumns({key, name});
  // exportGrid is called without the dialog step that creates the folder, so the test creates it.
  QDir().mkpath(target(""));
  velora::grid::exportGrid(big, ExportFormat::Excel, target("grande.xls"));

  const XlsBook book = readXls(target("grande.xls"));
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.sheets.size(), 2u);
  ASSERT_EQ(book.sheets[0].rows.size(), 65536u);
  // A sheet holds 65536 rows and the heading takes one, leaving 65535 for data. The other 4465 go
  // to the second sheet under a repeated heading, 4466 rows in all.
  ASSERT_EQ(book.sheets[1].rows.size(), size_t(70000 - 65535 + 1));
  int next = 0;
  for (const XlsSheet& sheet : book.sheets) {
    EXPECT_EQ(sheet.rows[0], QStringList({"Clave", "Nombre"}));
    // The counter runs on across the sheets while r starts again after each heading, so the first
    // data row of the second sheet must be number 65535. A row lost or doubled at the break would
    // shift all that follow.
    for (size_t r = 1; r < sheet.rows.size(); ++r, ++next)
      ASSERT_EQ(sheet.rows[r], QStringList({QString::number(next), QStringLiteral("Empleado %1").arg(next)}));
  }
  EXPECT_EQ(next, 70000);
}

TEST_F(Exporta, FailedWriteReachesTheCallerAndLeavesNoFile) {
  QDir().mkpath(target(""));
  // A folder in the file's place.
  QDir().mkpath(target("ocupado.xls"));
  script.chooseFile(target("ocupado.xls"));
  // The direct call throws and shows nothing: the single message counted further down comes from
  // the button.
  EXPECT_THROW(ExportaExcel(*grid, "Velora Prueba"), ExportError);
  EXPECT_TRUE(QFileInfo(target("ocupado.xls")).isDir());
  EXPECT_TRUE(script.opened.isEmpty());
  // From a window's button the error reaches the general error display.
  QPushButton excel("Excel");
  QObject::connect(&excel, &QPushButton::clicked, [&] { ExportaExcel(*grid, "Velora Prueba"); });
  script.chooseFile(target("ocupado.xls"));
  QTest::mouseClick(&excel, Qt::LeftButton);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].text.startsWith("No se pudo escribir el archivo " + target("ocupado.xls")));
  EXPECT_EQ(script.messages[0].icon, velora::ui::Icon::Error);

  // A full disk: the file may not grow past 64 KiB.
  velora::grid::Grid big;
  big.model().setFields({"Texto"});
  // Twenty thousand texts of 40 letters make 800,000 bytes as plain text, far beyond the 65,536
  // allowed below.
  std::vector<velora::grid::GridModel::Row> rows(20000, {{QString(40, QChar('z'))}, {}, {}});
  big.model().setRows(std::move(rows));
  big.setColumns({velora::grid::GridColumn{.caption = "Texto", .field = "Texto"}});
  for (ExportFormat format : {ExportFormat::Excel, ExportFormat::Html, ExportFormat::Xml, ExportFormat::Text}) {
    // Passing the size limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that the export can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    bool thrown = false;
    try {
      velora::grid::exportGrid(big, format, target("lleno"));
    } catch (const ExportError&) {
      thrown = true;
    }
    // Restored before the check, since the limit holds for every file the process writes,
    // including a test report. Catching the exception first makes sure this line is reached when
    // the export fails.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(thrown) << int(format);
  }
  // Hidden files are listed too, so a partial or temporary file left by any of the four failed
  // exports would show. The folder ocupado.xls is not a file and does not count.
  EXPECT_EQ(QDir(target("")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace

namespace {

// The same script serves all four exports, so its list of opened files grows to four. The names in
// the folder come back in alphabetical order, not in the order of writing.
TEST_F(Exporta, FourFormatsLeaveFourFiles) {
  const std::pair<void (*)(const velora::grid::Grid&, const QString&), const char*> formats[] = {
      {ExportaExcel, "lista.xls"}, {ExportaHTML, "lista.html"}, {ExportaXML, "lista.xml"}, {ExportaTXT, "lista.txt"}};
  for (const auto& [exporta, name] : formats) {
    script.chooseFile(target(name));
    exporta(*grid, "Velora Prueba");
  }
  EXPECT_EQ(QDir(target("")).entryList(QDir::Files, QDir::Name),
            QStringList({"lista.html", "lista.txt", "lista.xls", "lista.xml"}));
  EXPECT_EQ(script.opened.size(), 4);
}

}  // namespace

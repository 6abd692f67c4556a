/*
 * Drives the commands of the print menu as a user would, with scripted message boxes, file
 * choosers and modal windows in place of real ones. Layouts are kept as bytes in the table
 * Reportes under a numeric key; a test puts a row there, runs a command, and then looks at the
 * row, the messages shown and the text of the previews. Where the database does not matter, an
 * in-memory store counts reads and writes or fails on demand.
 */
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/report/Designer.h"
#include "platform/report/LayoutIO.h"
#include "platform/report/Preview.h"
#include "platform/report/WorkingFolder.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"
#include "testing/report/ReportKit.h"

using namespace velora::report;
using namespace velora::testing::report;
using velora::testing::DialogScript;
using velora::testing::TestEnv;

// Fixture for the menu tests. The window is bound to key -4 in the test database; every preview
// that opens adds its text to previews, and a test that wants to edit in the designer sets
// onDesigner before it runs the command.
class Menu : public ::testing::Test {
 protected:
  // The single row is what shows up as "1|Ana" in the expected text of the built-in layout.
  void SetUp() override {
    window.data.addRow({Value(qint64(1)), Value("Ana")});
    // What every preview showed, page by page.
    script.onModal = [this](QDialog& d) {
      // Previews and designers arrive through the same hook and are told apart by type. A preview
      // is recorded as one string: pages are joined with '#', while texts within a page are
      // separated by '|'.
      if (auto* p = dynamic_cast<ReportPreview*>(&d)) previews << pageTexts(p->report()).join('#');
      // An empty onDesigner is skipped, so a designer opened without one closes as accepted with
      // nothing edited.
      if (auto* designer = dynamic_cast<ReportDesigner*>(&d); designer && onDesigner) onDesigner(*designer);
      return int(QDialog::Accepted);
    };
  }
  // A failed assertion here leaves only this helper; the calling test is marked as failed but runs
  // on.
  void store(int key, const QByteArray& bytes) {
    QSqlQuery q(env.database());
    q.prepare("Insert Into Reportes (ClaveReporte, Reporte) Values (:k, :r)");
    q.bindValue(":k", key);
    q.bindValue(":r", bytes);
    ASSERT_TRUE(q.exec());
  }
  // The marker "<ninguno>" means that no row was found, which keeps a missing row distinct from
  // one whose bytes are empty.
  QByteArray stored(int key) {
    QSqlQuery q(env.database());
    q.prepare("Select Reporte From Reportes Where ClaveReporte = :k");
    q.bindValue(":k", key);
    q.exec();
    return q.next() ? q.value(0).toByteArray() : QByteArray("<ninguno>");
  }
  // The text goes into the XML as it is, so callers must not pass characters such as & or <. With
  // a single text object, the preview of this layout reads exactly as the text given.
  QByteArray layoutSaying(const QString& text) {
    return reportXml("<band type=\"title\" height=\"6\"><text width=\"80\" height=\"5\">" + text + "</text></band>").toUtf8();
  }
  // Entries end in CRLF; skipping empty parts avoids a blank last entry. A log that was never
  // written counts as having no entries.
  QStringList log() {
    QFile f(env.programFolder() + "Bitacora/Bitacora.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts) : QStringList();
  }

  // The order of these members matters: they are built from top to bottom, and reportStore needs
  // the database of env just as window needs the address of reportStore. They are destroyed in the
  // opposite order.
  TestEnv env;
  DialogScript dialogs;
  ReportScript script;
  ReportStore reportStore{env.database()};
  ReportTestWindow window{&reportStore, builtinLayoutPath(), -4};
  QStringList previews;
  std::function<void(ReportDesigner&)> onDesigner;
};

TEST_F(Menu, ItemsFollowTheWindowKind) {
  QStringList items;
  for (QAction* a : window.menu.menu()->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Imprimir", "Diseñar", "Original", "Archivo"}));
  MemoryStore memory;
  ReportTestWindow card(&memory, builtinLayoutPath(), -27, false);
  Report other(builtinLayoutPath());
  card.menu.addLayout({"Tarjeta de asistencia sin foto", -28, &other, {}, false});
  // With submenus the top level has one entry per layout, in the order they were added, so top[1]
  // is the one added above. This window is created with false as its last argument, and its
  // submenu has no "Archivo".
  card.menu.setGrouping(PrintMenu::Grouping::SubMenus);
  const auto top = card.menu.menu()->actions();
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[1]->text(), "Tarjeta de asistencia sin foto");
  QStringList sub;
  for (QAction* a : top[1]->menu()->actions()) sub << a->text();
  EXPECT_EQ(sub, (QStringList{"Imprimir", "Diseñar", "Original"}));
}

TEST_F(Menu, ImprimirUsesTheBuiltInLayoutUntilOneIsStored) {
  ASSERT_TRUE(window.menu.imprimir(0));
  store(-4, layoutSaying("Diseño guardado"));
  ASSERT_TRUE(window.menu.imprimir(0));
  EXPECT_EQ(previews, (QStringList{"Diseño integrado|1|Ana|Pág.: 1 de 1", "Diseño guardado"}));
  // After "Original" the object keeps what it loaded until the window opens anew...
  ASSERT_TRUE(window.menu.original(0));
  ASSERT_TRUE(window.menu.imprimir(0));
  EXPECT_EQ(previews.last(), "Diseño guardado");
  // ...unless the layout asks for the built-in one whenever nothing is stored.
  window.report.setBuiltinWhenNothingStored(true);
  ASSERT_TRUE(window.menu.imprimir(0));
  EXPECT_EQ(previews.last(), "Diseño integrado|1|Ana|Pág.: 1 de 1");
  // Neither a missing row nor the removal done by original is worth a message, unlike a stored row
  // that cannot be read.
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Menu, StoredRowsThatAreNoLayoutFallBackToTheBuiltInOne) {
  // The first row is not XML at all; the second is well-formed XML with a foreign root element.
  // Both must end in the same fallback.
  const QByteArray rows[] = {
      QByteArray::fromHex("00ff13a7c4e29b0d5f6e81"),  // random bytes
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9\"><TfrxReportPage Name=\"Page1\"/></TfrxReport>",
  };
  int n = 0;
  for (const QByteArray& row : rows) {
    SCOPED_TRACE(n);
    // Clears the row of the previous round, so that key -4 holds just the bytes under test.
    QSqlQuery(env.database()).exec("Delete From Reportes");
    store(-4, row);
    ASSERT_TRUE(window.menu.imprimir(0));
    EXPECT_EQ(previews.last(), "Diseño integrado|1|Ana|Pág.: 1 de 1");
    // Messages and log entries pile up over the rounds, and n is raised here: one of each after
    // the first row, two after the second. The log check below relies on the new value.
    ASSERT_EQ(dialogs.messages.size(), size_t(++n));
    EXPECT_TRUE(dialogs.messages.back().text.contains("no es un diseño de reporte válido"));
    EXPECT_EQ(log().size(), n);
  }
}

TEST_F(Menu, DisenarAsksAndOnlyYesStoresTheEditedLayout) {
  // Runs while the designer is open. The three zeros pick page, band and object, which is the same
  // object that is read back from the saved layout further down.
  onDesigner = [](ReportDesigner& d) {
    DesignDocument& doc = d.document();
    doc.select({0, 0, 0});
    ASSERT_TRUE(d.commitProperty("text", "Editado en el diseñador"));
  };
  // The answer has to be queued before the command, which asks its question before it returns.
  // After No the command reports false and the edit is dropped.
  dialogs.answer(QMessageBox::No);
  EXPECT_FALSE(window.menu.disenar(0));
  EXPECT_EQ(stored(-4), "<ninguno>");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "¿Desea guardar los cambios?");
  EXPECT_EQ(dialogs.messages[0].icon, velora::ui::Icon::Information);
  EXPECT_EQ(dialogs.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);

  // Nothing was stored in the first round, so the designer starts from the built-in layout again
  // and the same edit is made anew.
  dialogs.answer(QMessageBox::Yes);
  EXPECT_TRUE(window.menu.disenar(0));
  QString error;
  const auto saved = readLayout(stored(-4), &error);
  ASSERT_TRUE(saved) << error.toStdString();
  EXPECT_EQ(saved->pages[0].bands[0].objects[0].text, "Editado en el diseñador");
  // Exactly one designer per round. The question about saving is recorded in dialogs.messages and
  // does not appear in this list.
  EXPECT_EQ(script.shown, (QStringList{"velora::report::ReportDesigner", "velora::report::ReportDesigner"}));
  // Neither printing nor designing leaves a file in the program folder; the
  // working folder is private.
  ASSERT_TRUE(window.menu.imprimir(0));
  EXPECT_TRUE(QDir(env.programFolder()).entryList({"*.vrl", "*.fr3"}, QDir::Files).isEmpty());
  // The owner may read, write and enter the folder, and group and others may do nothing, which is
  // mode 0700 in Unix terms.
  const auto perms = QFileInfo(workingFolder()).permissions();
  EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther | QFileDevice::ExeOther));
}

TEST_F(Menu, ArchivoRefusesCancelAndInvalidFilesAndStoresAValidOne) {
  QTemporaryDir dir;
  const QString bad = dir.path() + "/viejo.vrl", good = dir.path() + "/nuevo.vrl";
  QFile b(bad), g(good);
  ASSERT_TRUE(b.open(QIODevice::WriteOnly) && g.open(QIODevice::WriteOnly));
  b.write("<TfrxReport Version=\"6.9\"/>");
  g.write(layoutSaying("Desde archivo"));
  // Closing flushes the contents to disk before the menu reads the files through their paths.
  b.close();
  g.close();
  // An empty path is how the script plays a cancelled file chooser.
  dialogs.chooseFile("");
  EXPECT_FALSE(window.menu.archivo(0));
  EXPECT_EQ(dialogs.texts().last(), "Seleccione un archivo válido");
  EXPECT_EQ(dialogs.fileDialogs[0].filter, "*.vrl");
  EXPECT_EQ(dialogs.fileDialogs[0].defaultSuffix, "vrl");
  dialogs.chooseFile(bad);
  EXPECT_FALSE(window.menu.archivo(0));
  // What follows the two carriage returns is left open; only the fixed start of the message is
  // checked.
  EXPECT_TRUE(dialogs.texts().last().startsWith("El archivo no es un diseño de reporte válido\r\r"));
  EXPECT_EQ(stored(-4), "<ninguno>");
  dialogs.chooseFile(good);
  EXPECT_TRUE(window.menu.archivo(0));
  // The row equals the file byte for byte, so importing does not reformat what it stores.
  EXPECT_EQ(stored(-4), layoutSaying("Desde archivo"));
}

TEST_F(Menu, OriginalRemovesOnlyItsOwnKey) {
  store(-14, layoutSaying("Tiempo laborado"));
  store(-8, layoutSaying("Tiempo extra"));
  // Both rows sit in the same table, and this window is bound to -14 alone.
  ReportTestWindow worked(&reportStore, builtinLayoutPath(), -14);
  ASSERT_TRUE(worked.menu.original(0));
  EXPECT_EQ(stored(-14), "<ninguno>");
  EXPECT_EQ(stored(-8), layoutSaying("Tiempo extra"));
}

TEST_F(Menu, APrepareThatSaysNoStopsBeforeAnythingShows) {
  MemoryStore memory;
  ReportTestWindow guarded(&memory, builtinLayoutPath(), -1, false);
  guarded.allowPrint = false;
  EXPECT_FALSE(guarded.menu.imprimir(0));
  EXPECT_FALSE(guarded.menu.disenar(0));
  // The prepare step runs once for each command and comes before the store is touched, hence two
  // calls and no reads.
  EXPECT_EQ(guarded.prepared, 2);
  EXPECT_EQ(memory.reads, 0);
  EXPECT_TRUE(script.shown.isEmpty());
  // A store that cannot be read stops the command too.
  memory.failReads = true;
  guarded.allowPrint = true;
  // The prepare step now agrees, so the refusal comes from the store. A failed read does not fall
  // back to the built-in layout as an unreadable row does, since a stored layout might exist.
  EXPECT_FALSE(guarded.menu.imprimir(0));
  EXPECT_TRUE(script.shown.isEmpty());
}

TEST_F(Menu, NoWorkingFolderMeansAMessageAndNothingStored) {
  MemoryStore memory;
  ReportTestWindow w(&memory, builtinLayoutPath(), -30, false);
  // Folders cannot be created under /proc, not even by root, so making the working folder is sure
  // to fail.
  setWorkingFolderBase("/proc/no-se-puede");
  // Yes is queued so that a designer that did open would go on to store its layout, which the
  // count of writes would reveal.
  dialogs.answer(QMessageBox::Yes);
  EXPECT_FALSE(w.menu.disenar(0));
  // Put back before the checks, because this setting lives outside the fixture and would carry
  // over into later tests of the same process.
  setWorkingFolderBase(QString());
  EXPECT_EQ(memory.writes, 0);
  EXPECT_TRUE(dialogs.texts().last().startsWith("No se pudo crear la carpeta de trabajo"));
}

TEST_F(Menu, AReportThatCannotBeLaidOutSaysWhyUnderTheProgramsCaption) {
  QTemporaryDir dir;
  const QString path = dir.filePath("lleno.vrl");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Header and footer take the whole sheet.
  f.write(reportXml(R"(
      <band type="pageHeader" height="150"><text width="50" height="5">Encabezado</text></band>
      <band type="data" name="Renglon" dataSet="frxDBDataset" height="20"><text width="30" height="5">x</text></band>
      <band type="pageFooter" height="100"><text width="50" height="5">Pie</text></band>)")
              .toUtf8());
  f.close();
  MemoryStore memory;
  // The store is empty, so the file written above, passed as the built-in layout, is the one that
  // gets used. Its bands take 150 + 100 of the 259.4 mm between the margins; the 9.4 mm left
  // cannot hold a 20 mm row.
  ReportTestWindow lleno(&memory, path, -2, false);
  lleno.data.addRow({Value(qint64(1)), Value("Ana")});
  EXPECT_FALSE(lleno.report.showReport(nullptr));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "El encabezado y el pie de página no dejan lugar para la banda de datos \"Renglon\"");
  EXPECT_EQ(dialogs.messages[0].caption, "Velora");
  EXPECT_TRUE(script.shown.isEmpty());
}

TEST_F(Menu, ThePreviewsExportOpensTheFileOrSaysWhereItIs) {
  QString error;
  auto prepared = window.report.prepare(&error);
  ASSERT_NE(prepared, nullptr) << error.toStdString();
  // The preview takes over the prepared report, and the local pointer is empty from here on.
  ReportPreview preview(std::move(prepared), {});
  QTemporaryDir dir;
  const QString pdf = dir.filePath("reporte.pdf");
  dialogs.chooseFile(pdf);
  // The preview asks for the path through the scripted file chooser and then has the system open
  // the finished file, which dialogs.opened records.
  EXPECT_TRUE(preview.exportReport(ExportFormat::Pdf));
  EXPECT_TRUE(QFile::exists(pdf));
  EXPECT_EQ(dialogs.opened, QStringList{pdf});
  EXPECT_TRUE(dialogs.messages.empty());

  // A machine without a program for it: the same word the grid exports give.
  dialogs.shellSucceeds(false);
  const QString otro = dir.filePath("otro.pdf");
  dialogs.chooseFile(otro);
  // Still a success, because the file was written and only opening it failed; the message tells
  // the user where to find it.
  EXPECT_TRUE(preview.exportReport(ExportFormat::Pdf));
  EXPECT_TRUE(QFile::exists(otro));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Se guardó el archivo " + QDir::toNativeSeparators(otro) +
                                          ", pero este equipo no tiene un programa para abrirlo.");
  EXPECT_EQ(dialogs.messages[0].caption, "Velora");
  EXPECT_EQ(dialogs.messages[0].icon, velora::ui::Icon::Information);
}

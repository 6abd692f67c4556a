// The dialog seams and Qt's own dialogs in the programs' Spanish, on a
// machine whose own locale is English.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/MexicanSpanish.h"
#include "testing/DialogScript.h"

namespace {

// Every text a file dialog shows: its labels, buttons and list entries.
QStringList textsOf(QFileDialog& dialog) {
  // findChildren goes down through nested widgets, so labels and buttons inside inner panels count
  // too. List entries are not widgets of their own and are read by index.
  QStringList out;
  for (const QLabel* l : dialog.findChildren<QLabel*>()) out << l->text();
  for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) out << b->text();
  for (const QComboBox* c : dialog.findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

TEST(QtTexts, FileDialogsSayArchivoInTheProgramsSpanishAndFicheroInSpains) {
  const struct {
    QLocale locale;
    const char* fileName;
    const char* word;
    const char* notWord;
  } cases[] = {
      {QLocale(QLocale::Spanish, QLocale::Mexico), "&Nombre de archivo:", "archivo", "ichero"},
      {QLocale(QLocale::Spanish, QLocale::Spain), "&Nombre de fichero:", "fichero", "archivo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    // The locale goes in before the dialog is built, because the dialog takes its texts from the
    // translations in force at that time.
    velora::ui::applyProgramLocale(c.locale);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QString::fromUtf8(c.fileName));
    QFileDialog dialog(nullptr, "Abrir", QDir::tempPath(), "Todo (*)");
    // Only Qt's own dialog has child widgets to read; a native one would leave textsOf with
    // nothing to check.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The title and filter given above hold neither word, so they can't decide the result. Joining
    // with a bar lets one search cover every text.
    const QString all = textsOf(dialog).join('|');
    EXPECT_TRUE(all.contains(QLatin1String(c.word), Qt::CaseInsensitive)) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String(c.notWord), Qt::CaseInsensitive)) << all.toStdString();
  }
  // The locale is set for the whole process, so the one left by the last case, Spain's, would
  // otherwise reach the tests that run afterwards.
  velora::ui::applyProgramLocale(QLocale(QLocale::Spanish, QLocale::Mexico));
}

// The replacement keeps the capital, the plural and the %1 mark, and a text without the word comes
// back unchanged.
TEST(QtTexts, OnlyTheWordChanges) {
  using velora::ui::MexicanSpanish;
  EXPECT_EQ(MexicanSpanish::mexican("Ficheros de tipo:"), "Archivos de tipo:");
  EXPECT_EQ(MexicanSpanish::mexican("El fichero %1 ya existe."), "El archivo %1 ya existe.");
  EXPECT_EQ(MexicanSpanish::mexican("Todos los ficheros (*)"), "Todos los archivos (*)");
  EXPECT_EQ(MexicanSpanish::mexican("Carpeta"), "Carpeta");
}

TEST(Shell, AFileNoProgramOpensIsSaidToBeSaved) {
  velora::testing::DialogScript script;
  EXPECT_TRUE(velora::ui::openWithShell("/tmp/a.xls"));
  EXPECT_TRUE(script.messages.empty());
  // From here the scripted shell refuses to open files; until now it accepted them.
  script.shellSucceeds(false);
  EXPECT_FALSE(velora::ui::openWithShell("/tmp/b.pdf"));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, "Se guardó el archivo /tmp/b.pdf, pero este equipo no tiene un programa para abrirlo.");
  EXPECT_EQ(script.messages[0].caption, "Velora");
  // Both paths are listed: the attempt is recorded even when it fails, so the message comes after
  // a real try and not in place of it.
  EXPECT_EQ(script.opened, QStringList({"/tmp/a.xls", "/tmp/b.pdf"}));
}

}  // namespace

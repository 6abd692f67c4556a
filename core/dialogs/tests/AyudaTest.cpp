/*
 * Opens the help window on pages written into the test environment's program folder and reads back
 * what its browser shows. Each test first puts its pages in the Ayuda folder, if it needs them,
 * and then builds a TfrmAyuda, which has loaded Ayuda.html by the time its constructor returns.
 * From there the tests follow links through LocalBrowser, and the DialogScript holds the messages
 * shown on the way. The last test copies the installed help pages in and walks from the index to
 * each listed topic.
 */
#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "core/dialogs/Ayuda.h"
#include "testing/DialogScript.h"
#include "testing/ModalScript.h"
#include "testing/QtPrinters.h"
#include "testing/TestEnv.h"

namespace {

class Ayuda : public ::testing::Test {
 protected:
  // Must run before TfrmAyuda is built. The file is closed when f goes out of scope, so the page
  // is complete on disk by then. A failed ASSERT leaves this helper but not the calling test.
  void page(const QString& name, const QString& html) {
    QDir().mkpath(env.programFolder() + "Ayuda");
    QFile f(env.programFolder() + "Ayuda/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(html.toUtf8());
  }
  velora::testing::TestEnv env;
  velora::testing::DialogScript script;
};

TEST_F(Ayuda, ShowsTheLocalPage) {
  page("Ayuda.html", "<html><body><h1>Ayuda de Velora</h1><a href=\"otra.html\">otra</a></body></html>");
  page("otra.html", "<html><body><p>Segunda página</p></body></html>");
  TfrmAyuda w;
  // The space at the end belongs to the title.
  EXPECT_EQ(w.windowTitle(), "Velora Ombrix Ayuda ");
  EXPECT_EQ(w.size(), QSize(621, 400));
  // Equal minimum and maximum sizes mean that the user cannot resize the window.
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_TRUE(w.wbAyuda->toPlainText().contains("Ayuda de Velora"));
  EXPECT_TRUE(script.messages.empty());
  // A local link is followed.
  static_cast<velora::LocalBrowser*>(w.wbAyuda)->follow(QUrl("otra.html"));
  EXPECT_TRUE(w.wbAyuda->toPlainText().contains("Segunda página"));
}

TEST_F(Ayuda, MissingPageShowsTheMessageAndAnEmptyWindow) {
  TfrmAyuda w;
  const QString path = env.programFolder() + "Ayuda/Ayuda.html";
  // The message carries the full path. programFolder() has to end with a separator, because
  // "Ayuda/" is appended to it directly.
  EXPECT_EQ(script.texts(), QStringList({"¡El Archivo de ayuda " + path + " ha sido borrado!"}));
  EXPECT_TRUE(w.wbAyuda->toPlainText().isEmpty());
}

TEST_F(Ayuda, NothingLoadsFromTheNetwork) {
  page("Ayuda.html", "<html><body><img src=\"http://127.0.0.1:9/x.png\"><a href=\"http://127.0.0.1:9/\">web</a>"
                     "<p>local</p></body></html>");
  TfrmAyuda w;
  auto* browser = static_cast<velora::LocalBrowser*>(w.wbAyuda);
  // Remembered so that a refused link can be told from a followed one: after follow() the source
  // must be this same page.
  const QUrl before = browser->source();
  // An invalid QVariant means that no data was handed to the document. An image over http and a
  // page over ftp are both tried, so the refusal is not tied to one scheme or one resource type.
  EXPECT_FALSE(browser->loadResource(QTextDocument::ImageResource, QUrl("http://127.0.0.1:9/x.png")).isValid());
  EXPECT_FALSE(browser->loadResource(QTextDocument::HtmlResource, QUrl("ftp://127.0.0.1/y.html")).isValid());
  browser->follow(QUrl("http://127.0.0.1:9/"));
  EXPECT_EQ(browser->source(), before);
  EXPECT_TRUE(browser->openExternalLinks() == false);
}

TEST_F(Ayuda, MuestraShowsItModally) {
  page("Ayuda.html", "<p>x</p>");
  velora::testing::ModalScript modal;
  TfrmAyuda::Muestra();
  ASSERT_EQ(modal.shown.size(), 1u);
  EXPECT_EQ(modal.shown[0].className, "TfrmAyuda");
  EXPECT_EQ(modal.shown[0].title, "Velora Ombrix Ayuda ");
}

}  // namespace

// The page the build installs beside the programs: every topic it links
// opens, in Spanish, with its style sheet, and each page leads back.
TEST_F(Ayuda, TheInstalledPageLeadsToEveryTopic) {
  const QDir installed(QStringLiteral(VELORA_HELP_FOLDER));
  ASSERT_TRUE(installed.exists("Ayuda.html")) << installed.path().toStdString();
  QDir().mkpath(env.programFolder() + "Ayuda");
  // QFile::copy does not overwrite, so a name already present in the target folder would fail the
  // test. QDir::Files leaves subfolders out.
  for (const QString& name : installed.entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(installed.filePath(name), env.programFolder() + "Ayuda/" + name));

  TfrmAyuda w;
  EXPECT_TRUE(script.messages.empty());
  auto* browser = static_cast<velora::LocalBrowser*>(w.wbAyuda);
  EXPECT_TRUE(browser->toPlainText().contains("Ayuda de Velora"));
  const QUrl index = browser->source();
  const struct {
    const char* page;
    const char* text;
  } topics[] = {{"ingreso.html", "Entrar al sistema"},         {"ventana.html", "La ventana principal"},
                {"empleados.html", "Registro de Empleados"},   {"catalogos.html", "Catálogos"},
                {"empresa.html", "Datos de la Empresa"},       {"usuarios.html", "Usuarios del Sistema"}};
  for (const auto& t : topics) {
    // Back to the index before each topic, so that the toHtml() check below reads the index and
    // the relative link is resolved from there, not from the previous topic.
    browser->setSource(index);
    EXPECT_TRUE(browser->toHtml().contains(t.page)) << t.page;  // linked from the index
    browser->follow(QUrl(QString::fromLatin1(t.page)));
    EXPECT_EQ(browser->source().fileName(), QString::fromLatin1(t.page));
    EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8(t.text))) << t.page;
    EXPECT_TRUE(browser->toHtml().contains("Ayuda.html")) << t.page;  // back to the index
  }
  // The style sheet is found where the pages name it.
  EXPECT_TRUE(browser->loadResource(QTextDocument::StyleSheetResource, QUrl("estilo.css")).isValid());
}

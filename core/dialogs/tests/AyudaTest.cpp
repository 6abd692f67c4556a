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
  EXPECT_EQ(w.windowTitle(), "Velora Ombrix Ayuda ");
  EXPECT_EQ(w.size(), QSize(621, 400));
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
  EXPECT_EQ(script.texts(), QStringList({"¡El Archivo de ayuda " + path + " ha sido borrado!"}));
  EXPECT_TRUE(w.wbAyuda->toPlainText().isEmpty());
}

TEST_F(Ayuda, NothingLoadsFromTheNetwork) {
  page("Ayuda.html", "<html><body><img src=\"http://127.0.0.1:9/x.png\"><a href=\"http://127.0.0.1:9/\">web</a>"
                     "<p>local</p></body></html>");
  TfrmAyuda w;
  auto* browser = static_cast<velora::LocalBrowser*>(w.wbAyuda);
  const QUrl before = browser->source();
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

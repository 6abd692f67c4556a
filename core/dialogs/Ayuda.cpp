/*
 * Shows a local HTML page in a fixed-size window and keeps navigation on this machine. Images and
 * other resources the page asks for pass through loadResource, and clicked links reach follow
 * through anchorClicked. Both resolve an address against the current page before testing it, so
 * relative addresses are judged by where they really lead.
 */
#include "core/dialogs/Ayuda.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

namespace velora {

LocalBrowser::LocalBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenExternalLinks(false);
  // QTextBrowser would otherwise open the clicked link itself, before follow could refuse it.
  setOpenLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &LocalBrowser::follow);
}

QVariant LocalBrowser::loadResource(int type, const QUrl& name) {
  const QUrl resolved = source().isValid() ? source().resolved(name) : name;
  if (!resolved.isLocalFile() && !(resolved.isRelative() && resolved.scheme().isEmpty())) return {};
  return QTextBrowser::loadResource(type, name);
}

void LocalBrowser::follow(const QUrl& link) {
  // A bare fragment such as "#tema" scrolls within the page, while "otra.html#tema" has a path and
  // goes on to the file test.
  if (link.hasFragment() && (link.isRelative() && link.path().isEmpty())) return scrollToAnchor(link.fragment());
  const QUrl resolved = source().resolved(link);
  if (resolved.isLocalFile() && QFile::exists(resolved.toLocalFile())) setSource(resolved);
}

}  // namespace velora

TfrmAyuda::TfrmAyuda(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("frmAyuda"));
  setWindowTitle(QStringLiteral("Velora Ombrix Ayuda "));
  setFixedSize(621, 400);
  wbAyuda = new velora::LocalBrowser(this);
  wbAyuda->setObjectName(QStringLiteral("wbAyuda"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(wbAyuda);
  if (!parent)
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  const QString page = velora::programPath(QStringLiteral("Ayuda/Ayuda.html"));
  // The message comes from the constructor, so Muestra still opens the window afterwards, with no
  // page in it.
  if (QFile::exists(page))
    wbAyuda->setSource(QUrl::fromLocalFile(page));
  else
    velora::ui::showMessage(QStringLiteral("¡El Archivo de ayuda %1 ha sido borrado!").arg(page), this);
}

void TfrmAyuda::Muestra(QWidget* parent) {
  TfrmAyuda window(parent);
  velora::ui::execDialog(window);
}

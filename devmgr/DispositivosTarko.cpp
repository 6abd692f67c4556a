// DispositivosTarko: finds terminals on the local network and keeps the
// table of terminals that Velora3 works with.
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

#include "devmgr/MainDispositivosTarko.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  // Must run before the application object exists, because Qt ends the process itself when it
  // cannot open a display. Naming a platform in QT_QPA_PLATFORM is enough to pass.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "DispositivosTarko necesita una pantalla gráfica: no hay DISPLAY ni WAYLAND_DISPLAY.\n");
    return 1;
  }
  velora::ui::Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DispositivosTarko"));
  velora::ui::setMessageCaption(QStringLiteral("Velora"));
  QApplication::setApplicationVersion(QStringLiteral(VELORA_VERSION_TEXT));
  TfrmMainDispositivosTarko ventana;
  ventana.show();
  // The zero timer fires only once exec() runs the event loop, so Inicia starts after show().
  QTimer::singleShot(0, &ventana, &TfrmMainDispositivosTarko::Inicia);
  return app.exec();
}

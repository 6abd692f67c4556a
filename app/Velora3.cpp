// Velora3: time and attendance, personnel records and door access.
#include <QGuiApplication>
#include <cstdio>

#include "app/Modulos.h"
#include "core/Arranque.h"
#include "core/MainVelora.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  // Without a display the platform would abort with a message about its own
  // plugin; say what is missing instead.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "Velora3 necesita una pantalla gráfica: no hay DISPLAY ni WAYLAND_DISPLAY.\n");
    return 1;
  }
  velora::ui::Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velora3"));
  // No display name: the platform would append it to every window caption.
  velora::ui::setMessageCaption(QStringLiteral("Velora"));
  QApplication::setApplicationVersion(QStringLiteral(VELORA_VERSION_TEXT));
  // A platform that shows nothing would leave the login waiting for ever.
  const QString plataforma = QGuiApplication::platformName();
  if (plataforma == QLatin1String("offscreen") || plataforma == QLatin1String("minimal")) {
    std::fprintf(stderr, "Velora3 necesita una pantalla gráfica (plataforma \"%s\").\n", qPrintable(plataforma));
    return 1;
  }
  // Every module registers its windows with the launcher before the main
  // window exists (see core/Launcher.h).
  RegistraModulos();
  setPreparaVentanaPrincipal([](TfrmMainVelora& ventana) { ventana.PreparaInicio(); });
  return IniciaVelora();
}

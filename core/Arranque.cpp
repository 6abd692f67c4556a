/*
 * Shows the main window, runs the registered preparation on it, opens the login and enters the
 * message loop; setPreparaVentanaPrincipal therefore has to be called before IniciaVelora.
 */
#include "core/Arranque.h"

#include <QApplication>
#include <memory>

#include "platform/Bitacora.h"
#include "core/MainVelora.h"
#include "core/Password.h"
#include "platform/Dialogs.h"
#include "platform/ProgramExit.h"

namespace {
PreparaVentanaPrincipal preparaVentana;
}

void setPreparaVentanaPrincipal(PreparaVentanaPrincipal paso) { preparaVentana = std::move(paso); }

int IniciaVelora() {
  try {
    auto main = std::make_unique<TfrmMainVelora>();
    main->show();
    if (preparaVentana) preparaVentana(*main);

    TfrmPassword::Muestra(main.get());
    return QApplication::exec();
  } catch (const std::exception& e) {
    // By now unwinding has destroyed the main window, so the message box gets no parent.
    const QString texto = QString::fromUtf8(e.what());
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Velora|Inicio de Sistema|Error: |") + texto);
    velora::ui::showMessage(texto);
    velora::endProgram(1);
  }
}

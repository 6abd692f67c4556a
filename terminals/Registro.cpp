#include "terminals/Registro.h"

#include "core/Launcher.h"
#include "platform/DialogRegistry.h"
#include "terminals/SeleccionarAcceso.h"
#include "terminals/SeleccionarEstaciones.h"
#include "terminals/Terminales.h"
#include "terminals/UsuariosTerminal.h"

void RegistraVentanasTerminales() {
  velora::launcher::registerWindow<TfraTerminales>("TfraTerminales");
  velora::launcher::registerWindow<TfrmUsuariosTerminal>("TfrmUsuariosTerminal");
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarEstaciones"), frmSeleccionarEstaciones);
  velora::terminals::RegistraSeleccionAcceso();
}

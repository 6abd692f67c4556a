#include "terminals/Registro.h"

#include "core/Launcher.h"
#include "platform/DialogRegistry.h"
#include "terminals/ConfiguraTeclas.h"
#include "terminals/EstableceClaves.h"
#include "terminals/Grupos.h"
#include "terminals/SeleccionarAcceso.h"
#include "terminals/SeleccionarEstaciones.h"
#include "terminals/Terminales.h"
#include "terminals/ZonasHorarias.h"

void RegistraVentanasTerminales() {
  velora::launcher::registerWindow<TfraTerminales>("TfraTerminales");
  velora::launcher::registerWindow<TfraZonasHorarias>("TfraZonasHorarias");
  velora::launcher::registerWindow<TfraGrupos>("TfraGrupos");
  velora::launcher::registerWindow<TfrmClavesTerminales>("TfrmClavesTerminales");
  velora::launcher::registerWindow<TfrmTeclasDeFuncion>("TfrmTeclasDeFuncion");
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarEstaciones"), frmSeleccionarEstaciones);
  velora::terminals::RegistraSeleccionAcceso();
}

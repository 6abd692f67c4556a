/*
 * Fills two registries with the terminal windows under their class names. Most entries go to the
 * launcher by window type, while the station picker and the zone and group lists go to the dialog
 * registry, where openers look them up by name.
 */
#include "terminals/Registro.h"

#include "core/Launcher.h"
#include "platform/DialogRegistry.h"
#include "terminals/ConfiguraTeclas.h"
#include "terminals/EstableceClaves.h"
#include "terminals/Grupos.h"
#include "terminals/LeerAcceso.h"
#include "terminals/LeerUserInfo.h"
#include "terminals/Logs.h"
#include "terminals/SeleccionarAcceso.h"
#include "terminals/SeleccionarEstaciones.h"
#include "terminals/Terminales.h"
#include "terminals/UsuariosTerminal.h"
#include "terminals/ZonasHorarias.h"

void RegistraVentanasTerminales() {
  velora::launcher::registerWindow<TfraTerminales>("TfraTerminales");
  velora::launcher::registerWindow<TfraZonasHorarias>("TfraZonasHorarias");
  velora::launcher::registerWindow<TfraGrupos>("TfraGrupos");
  velora::launcher::registerWindow<TfrmClavesTerminales>("TfrmClavesTerminales");
  velora::launcher::registerWindow<TfrmTeclasDeFuncion>("TfrmTeclasDeFuncion");
  velora::launcher::registerWindow<TfrmUsuariosTerminal>("TfrmUsuariosTerminal");
  velora::launcher::registerWindow<TfrmLeerUserInfo>("TfrmLeerUserInfo");
  velora::launcher::registerWindow<TfrmLeerZonasHorarias>("TfrmLeerZonasHorarias");
  velora::launcher::registerWindow<TfrmLeerGrupos>("TfrmLeerGrupos");
  velora::launcher::registerWindow<TfrmLogs>("TfrmLogs");
  // The picker is registered along with its global pointer frmSeleccionarEstaciones, not by type
  // as the windows above are. RegistraSeleccionAcceso adds the zone and group lists in the same
  // way.
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarEstaciones"), frmSeleccionarEstaciones);
  velora::terminals::RegistraSeleccionAcceso();
}

/*
 * Enters the employee windows and dialogs in the program's registries in a single pass. Launcher
 * windows are registered by class and name, while the hand-off dialogs are registered by name
 * together with their global pointer. Two helpers from other units add the personnel file's
 * deletes and the pick lists.
 */
#include "employees/Registro.h"

#include "core/Launcher.h"
#include "employees/CentrosDeCosto.h"
#include "employees/DatosPersonales.h"
#include "employees/Departamentos.h"
#include "employees/Escolaridad.h"
#include "employees/ExpedienteDatos.h"
#include "employees/Expedientes.h"
#include "employees/FichaMedica.h"
#include "employees/FiltrarEmpleados.h"
#include "employees/FiltrarPorEmpleado.h"
#include "employees/HerramientasEmpleados.h"
#include "employees/HistoriaLaboral.h"
#include "employees/PickLists.h"
#include "employees/Puestos.h"
#include "employees/ReporteExpedientePorEmpleado.h"
#include "employees/SeleccionarEmpleados.h"
#include "employees/Sucursales.h"
#include "platform/DialogRegistry.h"

void RegistraVentanasEmpleados() {
  // The template argument gives the class and the string gives the name it is looked up by. The
  // compiler does not compare the two, so renaming a class means changing both, along with whoever
  // asks for the name.
  velora::launcher::registerWindow<TfrmExpedientes>("TfrmExpedientes");
  velora::launcher::registerWindow<TfrmHerramientasEmpleados>("TfrmHerramientasEmpleados");
  velora::launcher::registerWindow<TfraDepartamentos>("TfraDepartamentos");
  velora::launcher::registerWindow<TfraPuestos>("TfraPuestos");
  velora::launcher::registerWindow<TfraSucursales>("TfraSucursales");
  velora::launcher::registerWindow<TfraCentrosDeCosto>("TfraCentrosDeCosto");
  velora::launcher::registerWindow<TfrmDatosPersonales>("TfrmDatosPersonales");
  velora::launcher::registerWindow<TfrmFichaMedica>("TfrmFichaMedica");
  velora::launcher::registerWindow<TfrmEscolaridad>("TfrmEscolaridad");
  velora::launcher::registerWindow<TfrmHistoriaLaboral>("TfrmHistoriaLaboral");
  velora::launcher::registerWindow<TfrmReporteExpedientePorEmpleado>("TfrmReporteExpedientePorEmpleado");
  // An employee's delete takes his personnel file with him.
  velora::employees::AgregaBorradosExpediente();
  velora::employees::RegistraListasDeSeleccion();
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), frmFiltrarPorEmpleado);
  // This dialog's constructor does not set frmSeleccionarEmpleados; the variable is handed over
  // here.
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarEmpleados"), frmSeleccionarEmpleados);
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmFiltrarEmpleados"), frmFiltrarEmpleados);
}

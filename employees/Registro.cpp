#include "employees/Registro.h"

#include "core/Launcher.h"
#include "employees/CentrosDeCosto.h"
#include "employees/Departamentos.h"
#include "employees/Expedientes.h"
#include "employees/FiltrarEmpleados.h"
#include "employees/FiltrarPorEmpleado.h"
#include "employees/HerramientasEmpleados.h"
#include "employees/PickLists.h"
#include "employees/Puestos.h"
#include "employees/SeleccionarEmpleados.h"
#include "employees/Sucursales.h"
#include "platform/DialogRegistry.h"

void RegistraVentanasEmpleados() {
  velora::launcher::registerWindow<TfrmExpedientes>("TfrmExpedientes");
  velora::launcher::registerWindow<TfrmHerramientasEmpleados>("TfrmHerramientasEmpleados");
  velora::launcher::registerWindow<TfraDepartamentos>("TfraDepartamentos");
  velora::launcher::registerWindow<TfraPuestos>("TfraPuestos");
  velora::launcher::registerWindow<TfraSucursales>("TfraSucursales");
  velora::launcher::registerWindow<TfraCentrosDeCosto>("TfraCentrosDeCosto");
  velora::employees::RegistraListasDeSeleccion();
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), frmFiltrarPorEmpleado);
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarEmpleados"), frmSeleccionarEmpleados);
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmFiltrarEmpleados"), frmFiltrarEmpleados);
}

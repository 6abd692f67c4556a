#include "employees/Registro.h"

#include "core/Launcher.h"
#include "employees/CentrosDeCosto.h"
#include "employees/Departamentos.h"
#include "employees/PickLists.h"
#include "employees/Puestos.h"
#include "employees/Sucursales.h"

void RegistraVentanasEmpleados() {
  velora::launcher::registerWindow<TfraDepartamentos>("TfraDepartamentos");
  velora::launcher::registerWindow<TfraPuestos>("TfraPuestos");
  velora::launcher::registerWindow<TfraSucursales>("TfraSucursales");
  velora::launcher::registerWindow<TfraCentrosDeCosto>("TfraCentrosDeCosto");
  velora::employees::RegistraListasDeSeleccion();
}

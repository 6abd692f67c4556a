#include "app/Modulos.h"

#include "core/RegistroNucleo.h"
#include "employees/Registro.h"
#include "payroll/Registro.h"

void RegistraModulos() {
  RegistraVentanasEmpleados();
  RegistraVentanasNucleo();
  RegistraVentanasNomina();
}

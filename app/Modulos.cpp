#include "app/Modulos.h"

#include "core/RegistroNucleo.h"
#include "employees/Registro.h"

void RegistraModulos() {
  RegistraVentanasEmpleados();
  RegistraVentanasNucleo();
}

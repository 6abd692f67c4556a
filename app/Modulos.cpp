#include "app/Modulos.h"

#include "attendance/Registro.h"
#include "core/RegistroNucleo.h"
#include "employees/Registro.h"

void RegistraModulos() {
  RegistraVentanasEmpleados();
  RegistraVentanasAsistencia();
  RegistraVentanasNucleo();
}

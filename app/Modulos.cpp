/*
 * Hands control to the modules' registration functions one after another and looks at no result.
 * Some test fixtures run the whole list again before each test, so a call added here must bear
 * being repeated within one process.
 */
#include "app/Modulos.h"

#include "attendance/Registro.h"
#include "core/RegistroNucleo.h"
#include "employees/Registro.h"
#include "payroll/Registro.h"
#include "terminals/Enroll.h"
#include "terminals/EnrollUSB.h"
#include "terminals/EscribirAcceso.h"
#include "terminals/EscribirUserInfo.h"
#include "terminals/Registro.h"
#include "reports/Registro.h"
#include "terminals/RegistroLectura.h"
#include "terminals/RegistroMantenimiento.h"

void RegistraModulos() {
  RegistraVentanasEmpleados();
  RegistraVentanasAsistencia();
  RegistraVentanasNucleo();
  RegistraVentanasNomina();
  RegistraVentanasTerminales();
  RegistraEnrolamiento();
  RegistraEnrolamientoUSB();
  RegistraPropagacionUsuarios();
  RegistraEscrituraAcceso();
  RegistraVentanasReportes();
  RegistraVentanasLectura();
  RegistraVentanasMantenimiento();
}

#include "employees/Registro.h"

#include "employees/PickLists.h"

void RegistraVentanasEmpleados() { velora::employees::RegistraListasDeSeleccion(); }

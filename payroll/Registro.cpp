#include "payroll/Registro.h"

#include "core/Launcher.h"
#include "payroll/Importar.h"

void RegistraVentanasNomina() { velora::launcher::registerWindow<TfrmImportar>("TfrmImportar"); }

/*
 * Registers the three payroll window classes with the launcher, each under a string equal to its
 * class name.
 */
#include "payroll/Registro.h"

#include "core/Launcher.h"
#include "payroll/ContPAQi.h"
#include "payroll/Importar.h"
#include "payroll/NOI.h"

void RegistraVentanasNomina() {
  velora::launcher::registerWindow<TfraNOI>("TfraNOI");
  velora::launcher::registerWindow<TfrmContPAQiNominas>("TfrmContPAQiNominas");
  velora::launcher::registerWindow<TfrmImportar>("TfrmImportar");
}

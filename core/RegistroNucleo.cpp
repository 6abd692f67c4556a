/*
 * Registers three core window classes with the launcher, each under its own class name as the text
 * key.
 */
#include "core/RegistroNucleo.h"

#include "core/Empresa.h"
#include "core/Launcher.h"
#include "core/Organigrama.h"
#include "core/UsuariosSistema.h"

void RegistraVentanasNucleo() {
  velora::launcher::registerWindow<TfrmOrganigrama>("TfrmOrganigrama");
  velora::launcher::registerWindow<TfrmEmpresa>("TfrmEmpresa");
  velora::launcher::registerWindow<TfrmUsuariosSistema>("TfrmUsuariosSistema");
}

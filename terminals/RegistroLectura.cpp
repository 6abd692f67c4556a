/*
 * Pairs two window names with their creator functions, which the launcher receives instead of a
 * window type.
 */
#include "terminals/RegistroLectura.h"

#include "core/Launcher.h"
#include "terminals/LecturaArchivoTarko.h"
#include "terminals/LecturaDeRegistros.h"

void RegistraVentanasLectura() {
  velora::launcher::registerWindow(QStringLiteral("TfrmLecturaArchivoTarko"), CreaLecturaArchivoTarko);
  velora::launcher::registerWindow(QStringLiteral("TfrmLecturaDeRegistros"), CreaLecturaDeRegistros);
}

#include "terminals/RegistroLectura.h"

#include "core/Launcher.h"
#include "terminals/LecturaArchivoTarko.h"

void RegistraVentanasLectura() {
  velora::launcher::registerWindow(QStringLiteral("TfrmLecturaArchivoTarko"), CreaLecturaArchivoTarko);
}

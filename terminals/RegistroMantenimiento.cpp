/*
 * Gives the launcher two window names, each with the function that creates the window.
 */
#include "terminals/RegistroMantenimiento.h"

#include "core/Launcher.h"
#include "terminals/Informacion.h"
#include "terminals/Mantenimiento.h"

void RegistraVentanasMantenimiento() {
  velora::launcher::registerWindow(QStringLiteral("TfrmInformacion"), CreaInformacion);
  velora::launcher::registerWindow(QStringLiteral("TfrmMantenimiento"), CreaMantenimiento);
}

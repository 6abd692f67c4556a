#pragma once
#include <QString>

namespace velora {

// The folder of the running program, with a trailing separator. Velora.ini,
// Bitacora/, DB/, Exportaciones/ ... live there. Tests point it elsewhere.
QString programFolder();
void setProgramFolder(const QString& folder);

// programFolder() + relative path.
QString programPath(const QString& relative);

}  // namespace velora

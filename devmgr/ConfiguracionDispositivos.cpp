/*
 * Takes the connection settings from the shared reader and adapts them to the device manager. When
 * that reader throws because the stored password cannot be deciphered, the remaining keys are read
 * again straight from the ini file. Both routes then pass through the same closing steps, which
 * settle the database for a missing file and the port.
 */
#include "devmgr/ConfiguracionDispositivos.h"

#include "core/Cifrado.h"
#include "platform/Bitacora.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace velora::devmgr {

namespace {

// Trimming serves only the test: "  " gives the default, while " host " comes back with its
// spaces.
QString porOmision(const QString& valor, const QString& omision) { return valor.trimmed().isEmpty() ? omision : valor; }

}  // namespace

ConfiguracionFirebird LeeConfiguracionDispositivos() {
  const QString dbPorOmision = velora::programPath(QStringLiteral("DB/VeloraDB.fdb"));
  ConfiguracionFirebird c;
  try {
    c = LeeConfiguracionFirebird(LecturaPassword::SegunGP);
  } catch (const InvalidFormatError&) {
    RegistraEvento(QStringLiteral("DispositivosTarko"), QStringLiteral("Error al descifrar el Password de Velora.ini"));
    // Everything but the password, as the shared reader takes it.
    const velora::IniFile ini(RutaVeloraIni());
    const QString seccion = QStringLiteral("Firebird");
    c.existeIni = true;
    c.servidor = porOmision(ini.readString(seccion, QStringLiteral("Server")), QStringLiteral("localhost"));
    c.baseDeDatos = porOmision(ini.readString(seccion, QStringLiteral("DataBase")), dbPorOmision);
    c.usuario = porOmision(ini.readString(seccion, QStringLiteral("UserName")), QStringLiteral("sysdba"));
    c.guardaPassword = ini.readString(seccion, QStringLiteral("GP")).trimmed().toInt() > 0;
    c.password.clear();
    bool ok = false;
    c.puerto = ini.readString(seccion, QStringLiteral("Port")).trimmed().toInt(&ok);
    if (!ok) c.puerto = 0;
  }
  if (!c.existeIni) {
    c.baseDeDatos = dbPorOmision;
    c.password.clear();
  }
  // Also catches the 0 set above for text such as "abc"; 70000 parses, but ends as 3050 too.
  if (c.puerto < 1 || c.puerto > 65535) c.puerto = 3050;
  return c;
}

}  // namespace velora::devmgr

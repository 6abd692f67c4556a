/*
 * Loads the [Firebird] connection settings from Velora.ini and saves them back. The password is
 * enciphered in the file with LlaveBaseDeDatos, so reading and saving must keep using the same key
 * text. The port is kept as the number read, and PuertoEfectivo turns 0 or less into a usable one.
 */
#include "core/ConfiguracionFirebird.h"

#include <QFileInfo>

#include "core/Cifrado.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace {

const QString kSeccion = QStringLiteral("Firebird");

// A value trimmed empty takes the default; any other is kept as read.
QString valorOPorOmision(const velora::IniFile& ini, const QString& clave, const QString& porOmision) {
  const QString valor = ini.readString(kSeccion, clave);
  return valor.trimmed().isEmpty() ? porOmision : valor;
}

// Empty or non-numeric text gives 0 and sets ok to false.
int numeroEntero(const QString& texto, bool* ok) { return texto.trimmed().toInt(ok); }

}  // namespace

QString RutaVeloraIni() { return velora::programPath(QStringLiteral("Velora.ini")); }

int PuertoEfectivo(int puerto) { return puerto > 0 ? puerto : 3050; }

ConfiguracionFirebird LeeConfiguracionFirebird(LecturaPassword lectura) {
  ConfiguracionFirebird c;
  c.password = PasswordPorOmision();
  if (!QFileInfo(RutaVeloraIni()).isFile()) return c;

  const velora::IniFile ini(RutaVeloraIni());
  c.existeIni = true;
  c.servidor = valorOPorOmision(ini, QStringLiteral("Server"), QStringLiteral("localhost"));
  c.baseDeDatos = valorOPorOmision(ini, QStringLiteral("DataBase"), velora::programPath(QStringLiteral("DB/VeloraDB.fdb")));
  c.usuario = valorOPorOmision(ini, QStringLiteral("UserName"), QStringLiteral("sysdba"));

  bool ok = false;
  const int gp = numeroEntero(ini.readString(kSeccion, QStringLiteral("GP")), &ok);
  // "1" turns the flag on; "0", "-1", "yes" and an empty value leave it off.
  c.guardaPassword = ok && gp > 0;

  if (c.guardaPassword || lectura == LecturaPassword::Siempre) {
    const QString guardado = ini.readString(kSeccion, QStringLiteral("Password"));
    c.password = guardado.trimmed().isEmpty() ? PasswordPorOmision() : Desencripta(guardado, LlaveBaseDeDatos());
  } else {
    // Drops the default password set at the top, which serves the case without Velora.ini.
    c.password.clear();
  }

  const QString puerto = ini.readString(kSeccion, QStringLiteral("Port"));
  const int numero = numeroEntero(puerto, &ok);
  // "abc" gives 3050 here, while "0" stays 0 and becomes 3050 in PuertoEfectivo.
  c.puerto = ok ? numero : 3050;
  return c;
}

bool GuardaConfiguracionFirebird(const ConfiguracionFirebird& c) {
  if (!QFileInfo(RutaVeloraIni()).isFile()) return false;
  velora::IniFile ini(RutaVeloraIni());
  // The six keys reach the file together or not at all.
  ini.hold();
  ini.writeString(kSeccion, QStringLiteral("Server"), c.servidor);
  ini.writeString(kSeccion, QStringLiteral("DataBase"), c.baseDeDatos);
  ini.writeString(kSeccion, QStringLiteral("UserName"), c.usuario);
  // Written whatever GP says, because LecturaPassword::Siempre reads it even with GP at 0. An
  // empty password still makes one cipher block, so it reads back as empty and not as the default.
  ini.writeString(kSeccion, QStringLiteral("Password"), Encripta(c.password, LlaveBaseDeDatos()));
  ini.writeString(kSeccion, QStringLiteral("GP"), c.guardaPassword ? QStringLiteral("1") : QStringLiteral("0"));
  ini.writeInteger(kSeccion, QStringLiteral("Port"), c.puerto);
  return ini.commit();
}

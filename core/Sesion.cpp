/*
 * Opens the database connection from the login's parameters, then reads the user's permissions and
 * the company record over it. Failures are reported through return values and output parameters,
 * and the two readers also log them. Permissions travel as a string of '1' and '0' flags, and
 * every path that cannot read a full string falls back to all zeros.
 */
#include "core/Sesion.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "platform/Bitacora.h"
#include "core/Cifrado.h"
#include "core/ConfiguracionFirebird.h"
#include "core/LoginState.h"

namespace {

constexpr int kOpciones = 80;

QString textoError(const QSqlError& error) { return error.text().trimmed(); }

// Expects the server and port after defaults are applied, since those are the values AbreConexion
// stores in the handle.
bool mismaConexion(const QSqlDatabase& db, const QString& servidor, int puerto, const ParametrosConexion& p) {
  return db.hostName() == servidor && db.port() == puerto && db.databaseName() == p.baseDeDatos &&
         db.userName() == p.usuario && db.password() == p.password;
}

// The attachment is still there: the server may have dropped it (shut down,
// killed from MON$ATTACHMENTS) while the handle still says "open".
bool responde(const QSqlDatabase& db) {
  QSqlQuery q(db);
  return q.exec(QStringLiteral("select 1 from rdb$database")) && q.next();
}

}  // namespace

ParametrosConexion ParametrosDelLogin() {
  return {ServidorDB, PuertoDB, BaseDeDatos, LoginUsuario.trimmed(), PasswordUsuario.trimmed()};
}

// Reuses an open handle only if all five parameters match and the server still answers a query;
// otherwise it closes and reopens it. The fallo pointer may be null. Its second value is false
// when the driver is missing and true when the open itself failed.
bool AbreConexion(QSqlDatabase& db, const ParametrosConexion& p, FalloConexion* fallo) {
  if (!db.isValid() || !db.isDriverAvailable(QStringLiteral("QIBASE"))) {
    if (fallo) *fallo = {QStringLiteral("El controlador QIBASE de Firebird no está disponible"), false};
    return false;
  }
  const QString servidor = p.servidor.trimmed().isEmpty() ? QStringLiteral("localhost") : p.servidor;
  const int puerto = PuertoEfectivo(p.puerto);
  if (db.isOpen() && mismaConexion(db, servidor, puerto, p) && responde(db)) return true;

  // The new settings take effect only on the next open, so the old connection is closed first.
  if (db.isOpen()) db.close();
  db.setHostName(servidor);
  db.setPort(puerto);
  db.setDatabaseName(p.baseDeDatos);
  db.setUserName(p.usuario);
  db.setPassword(p.password);
  db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
  if (db.open()) return true;
  if (fallo) {
    const QString texto = textoError(db.lastError());
    *fallo = {texto, true, EsLoginRechazado(texto)};
  }
  return false;
}

bool EsLoginRechazado(const QString& texto) {
  // The server says it in its own (English) words, whatever the password
  // or the user that was wrong.
  return texto.contains(QStringLiteral("user name and password are not defined"), Qt::CaseInsensitive);
}

QString PermisosCompletos() { return QString(kOpciones, QLatin1Char('1')); }
QString PermisosDenegados() { return QString(kOpciones, QLatin1Char('0')); }

// The sysdba login gets every permission without a query. A login with no row gets all zeros but
// still reports Leidos, because the read itself worked. A deciphered text under 80 characters
// after trimming, say 79, is refused whole as Incompletos rather than padded.
Permisos LeePermisos(QSqlDatabase db, const QString& login) {
  if (login.toLower() == QLatin1String("sysdba")) return {PermisosCompletos(), LecturaPermisos::Leidos};
  Permisos permisos{PermisosDenegados(), LecturaPermisos::Leidos};
  try {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("Select Accesos From UsuariosSistema Where Lower(Login) = Lower(:Login)")))
      throw std::runtime_error(textoError(q.lastError()).toStdString());
    q.bindValue(QStringLiteral(":Login"), login);
    if (!q.exec()) throw std::runtime_error(textoError(q.lastError()).toStdString());
    if (!q.next()) return permisos;
    const QString texto = Desencripta(q.value(0).toString(), LlaveUsuarios());
    if (texto.trimmed().size() < kOpciones) return {PermisosDenegados(), LecturaPermisos::Incompletos};
    return {texto, LecturaPermisos::Leidos};
  } catch (const std::exception& e) {
    // Standard exceptions from the query or the deciphering end here, so the caller sees denied
    // permissions and Error instead of a throw.
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Usuarios del Sistema|Error") + QString::fromUtf8(e.what()));
    return {PermisosDenegados(), LecturaPermisos::Error};
  }
}

// An empty result has two meanings: with error true the query failed, with error false there is no
// row with ID 1. The pointer is written unconditionally, so it must not be null.
std::optional<DatosEmpresa> LeeEmpresa(QSqlDatabase db, bool* error) {
  *error = false;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("Select RFC, RazonSocial From Empresa Where ID = 1"))) {
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Empresa|Error") + textoError(q.lastError()));
    *error = true;
    return std::nullopt;
  }
  if (!q.next()) return std::nullopt;
  return DatosEmpresa{q.value(0).toString(), q.value(1).toString()};
}

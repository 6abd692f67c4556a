#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/Sesion.h"

// The data side of the system users, without widgets: the permission
// string, the checks a login passes before any statement, the rows of
// UsuariosSistema, and the server users with their rights on the program's
// tables. Every routine writes one log line on failure (context "Usuarios del
// Sistema"), rolls back what it wrote and returns false; none shows a message
// and no log line holds a password or a statement.
namespace velora::usuarios {

constexpr int kOpciones = 66;         // options 1 to 66 are used
constexpr int kLargoPermisos = 80;    // characters of the permission string

// Option n is element n - 1.
using Opciones = std::array<bool, kOpciones>;

// 80 characters: "1" at n for every option n allowed, "0" elsewhere.
QString CodificaAccesos(const Opciones& opciones);
// The options of a permission string; positions beyond its end are "0".
Opciones DecodificaAccesos(const QString& accesos);

// The logins this window never creates, changes or deletes (in any case):
// the database administrator, names the program reserves, and PUBLIC, whose
// rights the server gives every user.
const QStringList& LoginsReservados();
enum class ValidacionLogin {
  Valido,
  Reservado,  // one of LoginsReservados
  Invalido,   // not a regular identifier of the server (a letter, then
              // letters, digits, "_" or "$"; at most 31 characters)
};
ValidacionLogin ValidaLogin(const QString& login);

enum class Existencia { Existe, NoExiste, Error };

// A row of UsuariosSistema as the window writes it.
struct FilaUsuario {
  QString login;
  QString nombre, apellidoPaterno, apellidoMaterno;
  int nivel = 0;
  QString accesos;  // enciphered
};

// Logins are compared without regard to case, as the server compares its
// user names; a row keeps the case it was last saved with.
Existencia ExisteLogin(QSqlDatabase db, const QString& login);
// The row of a login; empty when there is none. A read error is logged and
// reported through *error.
std::optional<FilaUsuario> LeeUsuario(QSqlDatabase db, const QString& login, bool* error);
// Inserts the row, or updates the row of the same login (its login takes
// the new case). No password is stored: the column is written empty.
bool InsertaUsuario(QSqlDatabase db, const FilaUsuario& fila);
bool ActualizaUsuario(QSqlDatabase db, const FilaUsuario& fila);
bool SuprimeUsuario(QSqlDatabase db, const QString& login);

// The server user of that name exists (SEC$USERS, read on db).
Existencia ExisteUsuarioServidor(QSqlDatabase db, const QString& login);

// Statements on the server, run on a second connection opened with the
// given parameters for the call and closed after it, so the main connection
// and the queries other windows hold on it stay open. A login ValidaLogin
// refuses fails without a statement; the password goes in as a literal.
bool CreaUsuarioServidor(const ParametrosConexion& conexion, const QString& login, const QString& password);
bool CambiaPasswordServidor(const ParametrosConexion& conexion, const QString& login, const QString& password);
// Takes back every right the user holds in this database, then drops the
// server user (the server would keep the rights for a later user of that
// name).
bool BorraUsuarioServidor(const ParametrosConexion& conexion, const QString& login);
// Takes back every right the user holds in this database (a user whose
// server account is already gone).
bool RevocaDerechos(const ParametrosConexion& conexion, const QString& login);

// Gives the user the rights of every row of the rights table
// (core/Derechos.h) whose object the database has (a missing one is skipped
// with a log line), without the right to pass them on. Rights the user held
// before on those objects are replaced. All in one transaction: on failure
// the user keeps the rights he had.
bool OtorgaDerechos(const ParametrosConexion& conexion, const QString& login);

}  // namespace velora::usuarios

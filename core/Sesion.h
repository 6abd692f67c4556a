#pragma once
#include <QSqlDatabase>
#include <QString>
#include <optional>

// Plain routines of the login that both programs use: the attachment of the
// main connection, the user's permission string and the company record.

struct ParametrosConexion {
  QString servidor;
  int puerto = 0;  // 0 or less: 3050
  QString baseDeDatos;
  QString usuario;
  QString password;
};

// The login state's parameters, as the main connection attaches with them
// (login and password trimmed).
ParametrosConexion ParametrosDelLogin();

struct FalloConexion {
  QString texto;
  bool deBaseDeDatos = true;  // false: the driver or the program, not the server
  bool credenciales = false;  // the server refused the user or the password
};

// Whether the server's text says it refused the user or the password.
bool EsLoginRechazado(const QString& textoDelServidor);

// Attaches db (a QIBASE connection) through the server with UTF8 as the
// connection's character set. An attachment that is open with the same five
// settings and still answers is kept, so the queries other windows hold on
// it stay valid; anything else is closed and attached anew. The database
// path is passed unchanged; an empty server means "localhost", since the
// connection never uses the embedded engine (which would not check the
// password). False with the reason on failure.
bool AbreConexion(QSqlDatabase& db, const ParametrosConexion& parametros, FalloConexion* fallo);

// The 80-character permission strings.
QString PermisosCompletos();
QString PermisosDenegados();

enum class LecturaPermisos { Leidos, Incompletos, Error };
struct Permisos {
  QString texto;  // always 80 characters or more
  LecturaPermisos resultado = LecturaPermisos::Leidos;
};

// The permission string of a login: everything for "sysdba" in any case
// (the server has just checked its password), else the deciphered Accesos
// of the UsuariosSistema row whose login matches without regard to case;
// nothing for a missing row, a short text or an error. An error is logged.
Permisos LeePermisos(QSqlDatabase db, const QString& login);

struct DatosEmpresa {
  QString rfc;
  QString razonSocial;
};
// Row 1 of Empresa: the record, an empty optional when there is no row 1.
// A read error is logged and reported through *error.
std::optional<DatosEmpresa> LeeEmpresa(QSqlDatabase db, bool* error);

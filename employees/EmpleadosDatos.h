#pragma once
#include <QImage>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The data side of the employee record, the finders and the mass-update
// tool, without widgets. Writes run in their own transaction, rolled back
// unless committed; a failed write logs one line and returns false. The reads
// of a record load, of the catalogue lookups and the key check have no guard
// of their own: a database error throws std::runtime_error for the program's
// general error display, and nothing is logged.
namespace velora::employees {

// The 57 columns of Empleados in the order of the record's insert.
const QStringList& ColumnasEmpleado();
// A record to write, by column name (every name of ColumnasEmpleado but
// FechaAlta and FechaUltimaModificacion, which take the server's time).
using RegistroEmpleado = QVariantMap;

// The employee's row with its state's Estado and EstadoAbreviado (empty when
// no state); nothing when no row has the key. Throws on a database error.
std::optional<QSqlRecord> LeeEmpleado(QSqlDatabase db, int clave);
// The largest key plus 1 (1 for an empty table); -1 after logging a failure.
int MaxEmpleado(QSqlDatabase db);
// A row has the key. Throws on a database error.
bool ExisteClaveEmpleado(QSqlDatabase db, int clave);
// The employee has a terminal-user row; false also after logging a failure.
bool ExisteID(QSqlDatabase db, int id);
// The employee's terminal-user row (FotoActiva 1); false on failure (the
// caller logs).
bool InsertUsuario(QSqlDatabase db, int id, int claveDepartamento, const QString& nombre, const QString& password,
                   const QString& rfid, int claveRol);
// A new row with every column; an existing one with every column but the key
// and the creation's time and login. FechaUltimaModificacion (and FechaAlta
// of a new row) is the server's current time. False after logging a failure.
bool InsertEmpleado(QSqlDatabase db, const RegistroEmpleado& registro);
bool UpdateEmpleado(QSqlDatabase db, int clave, const RegistroEmpleado& registro);

// Deleting an employee deletes his rows of every table on this list, in one
// transaction, in this order: Empleados, Asistencia, Checadas, Incidencias,
// UsuariosTerminal, then what other parts of the program added. Each
// statement takes the key as :ClaveEmpleado.
void AgregaBorradoDeEmpleado(const QString& sentencia);
const QStringList& BorradosDeEmpleado();
// False after logging a failure; then no table lost a row.
bool DeleteEmpleado(QSqlDatabase db, int clave);

// The catalogues an employee refers to.
enum class Catalogo { Departamento, Puesto, Sucursal, CentroDeCosto, Estado, Plan };
struct FilaCatalogo {
  QString descripcion;  // DescripcionDepartamento ... DescripcionPlan; Estado
  QString abreviado;    // EstadoAbreviado (states only)
};
// The catalogue's row of that key, or nothing. Throws on a database error.
std::optional<FilaCatalogo> LeeCatalogo(QSqlDatabase db, Catalogo catalogo, int clave);

// The vacation rule (its first row with the detail joined): its
// description; nothing when no rule has the key. A failure is logged, and
// then `fallo` is set.
std::optional<QString> LeeRegla(QSqlDatabase db, int clave, bool* fallo);

// The employee's active photo (FotoActiva 1, 2 or 3; Foto1 for any other
// value) decoded as JPEG; a null image without a row or with a null photo.
// A blob that is no JPEG, or a failed read, logs
// "|<contexto>|Formato de foto no soportado. Use JPG|ID: <id>|Error<text>"
// and gives a null image.
QImage LeeFoto(QSqlDatabase db, int id, const QString& contexto = QStringLiteral("Enroll"));

// Sets one column of one employee, in its own transaction; a failure logs
// the time stamp and `contexto` followed by the error's text.
bool ActualizaColumnaEmpleado(QSqlDatabase db, const QString& columna, int clave, const QVariant& valor,
                              const QString& contexto);

}  // namespace velora::employees

/*
 * Reads and updates the company row (Empresa, ID 1) and looks up states. The table kColumnas
 * drives it: ColumnasDeTexto feeds the SELECT list, the reading by position, the UPDATE and its
 * bindings, so a column added there reaches them together. Read failures are logged here and
 * reported through the error flag; a failed update is logged and returns false.
 */
#include "core/EmpresaDatos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

#include "platform/Bitacora.h"
#include "platform/Transaccion.h"

namespace velora::empresa {
namespace {

const QString kContexto = QStringLiteral("Empresa");

struct Columna {
  const char* nombre;
  int largo;
};

// The order of the window, with the widths the database creator gives.
const Columna kColumnas[] = {
    {"RazonSocial", 100}, {"RFC", 30},          {"Solicitante", 100},    {"Telefono1", 30},
    {"eMail", 100},       {"Calle", 100},       {"NumeroExterior", 30},  {"NumeroInterior", 30},
    {"Colonia", 100},     {"CP", 30},           {"Localidad", 100},      {"Municipio", 100},
    {"Entidad", 100},     {"Ciudad", 100},
};

QString textoError(const QSqlQuery& q) { return q.lastError().text().trimmed(); }

void registraLectura(const QString& error) { Bitacora(MarcaDeTiempo() + QStringLiteral("|Empresa|Error") + error); }

}  // namespace

// Built once on first use; its order is the order of the values LeeRegistro reads.
const QStringList& ColumnasDeTexto() {
  static const QStringList columnas = [] {
    QStringList out;
    for (const Columna& c : kColumnas) out << QString::fromLatin1(c.nombre);
    return out;
  }();
  return columnas;
}

// The comparison is case-sensitive: "eMail" gives 100, "EMail" gives 0 like an unknown column.
int LargoDe(const QString& columna) {
  for (const Columna& c : kColumnas)
    if (columna == QLatin1String(c.nombre)) return c.largo;
  return 0;
}

// "Jalisco" with "JAL" gives "Jalisco (JAL)".
QString Estado::texto() const { return estado + QStringLiteral(" (") + estadoAbreviado + QLatin1Char(')'); }

// An empty result has two meanings, told apart by error: true for a failed query, false for a
// missing row. The flag is written at once, so the pointer must not be null.
std::optional<Registro> LeeRegistro(QSqlDatabase db, bool* error) {
  *error = false;
  QStringList columnas;
  for (const QString& c : ColumnasDeTexto()) columnas << QStringLiteral("EM.") + c;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT %1, EM.ClaveEstado, ES.ClaveEstado, ES.Estado, ES.EstadoAbreviado "
                             "FROM Empresa EM LEFT JOIN Estados ES ON (EM.ClaveEstado = ES.ClaveEstado) "
                             "WHERE EM.ID = 1")
                  .arg(columnas.join(QStringLiteral(", "))))) {
    registraLectura(textoError(q));
    *error = true;
    return std::nullopt;
  }
  if (!q.next()) return std::nullopt;
  Registro r;
  int i = 0;
  for (const QString& c : ColumnasDeTexto()) r.textos.insert(c, q.value(i++).toString());
  // With 14 text columns (0 to 13), this reads EM.ClaveEstado at 14 and leaves i at 15. A NULL key
  // becomes 0.
  r.claveEstado = q.value(i++).toInt();
  // Column 15 is the key from Estados, NULL when the LEFT JOIN found no state; name and
  // abbreviation follow at 16 and 17. The company's own key is kept either way.
  if (!q.isNull(i)) r.estado = Estado{q.value(i + 1).toString(), q.value(i + 2).toString()};
  return r;
}

// Reports failure and absence the same way as LeeRegistro.
std::optional<Estado> LeeEstado(QSqlDatabase db, int claveEstado, bool* error) {
  *error = false;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  bool ok = q.prepare(QStringLiteral("SELECT Estado, EstadoAbreviado FROM Estados WHERE ClaveEstado = :ClaveEstado"));
  if (ok) {
    q.bindValue(QStringLiteral(":ClaveEstado"), claveEstado);
    ok = q.exec();
  }
  if (!ok) {
    registraLectura(textoError(q));
    *error = true;
    return std::nullopt;
  }
  if (!q.next()) return std::nullopt;
  return Estado{q.value(0).toString(), q.value(1).toString()};
}

// Updates the row inside a transaction. Each failing step throws, so that one handler logs the
// cause and the commit is not reached.
bool ActualizaRegistro(QSqlDatabase db, const Registro& registro) {
  try {
    ScopedTransaction transaccion(db);
    if (!transaccion.started()) throw std::runtime_error(db.lastError().text().trimmed().toStdString());
    QStringList asignaciones;
    // Each placeholder is named after its column ("RFC = :RFC"), which lets the binding loop below
    // use the same list.
    for (const QString& c : ColumnasDeTexto()) asignaciones << c + QStringLiteral(" = :") + c;
    asignaciones << QStringLiteral("ClaveEstado = :ClaveEstado");
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE Empresa SET %1 WHERE ID = 1").arg(asignaciones.join(QStringLiteral(", ")))))
      throw std::runtime_error(textoError(q).toStdString());
    for (const QString& c : ColumnasDeTexto()) q.bindValue(QLatin1Char(':') + c, registro.textos.value(c));
    q.bindValue(QStringLiteral(":ClaveEstado"), registro.claveEstado);
    if (!q.exec()) throw std::runtime_error(textoError(q).toStdString());
    // The row is never inserted by the program: without it nothing is saved.
    if (q.numRowsAffected() < 1) throw std::runtime_error("No existe el registro 1 de la tabla Empresa");
    if (!transaccion.commit()) throw std::runtime_error(db.lastError().text().trimmed().toStdString());
    return true;
  } catch (const std::exception& e) {
    RegistraError(kContexto, QStringLiteral("Error al actualizar datos de la empresa"), QString::fromUtf8(e.what()));
    return false;
  }
}

}  // namespace velora::empresa

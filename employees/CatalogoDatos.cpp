/*
 * Builds the SQL of a catalogue from its description, runs it and copies the results into plain
 * rows, so that no query stays open behind a window. Catalogue writes pass through escribe to
 * EscribeEnTransaccion, which hands back an error text for escribe to log. Reads fail in two ways:
 * those built on LeeFilas return false, those built on PrimeraFila throw. Table and column names
 * become part of the statement text, while values are bound as parameters.
 */
#include "employees/CatalogoDatos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <climits>
#include <map>
#include <stdexcept>

#include "platform/Bitacora.h"
#include "platform/Transaccion.h"

namespace velora::employees {
namespace {

void registra(const TextoBitacora& t, const QString& error) { RegistraError(t.contexto, t.mensaje, error); }

// One write in its own transaction, committed only when the statement ran.
bool escribe(QSqlDatabase db, const QString& sentencia, const QStringList& nombres, const QVariantList& valores,
             const TextoBitacora& bitacora, bool unaFila = false) {
  Sentencia s{sentencia, {}, unaFila};
  // Names and values are paired by position. If there are fewer values than names, value(i) gives
  // an invalid QVariant and that parameter is bound as null.
  for (int i = 0; i < nombres.size(); ++i) s.parametros.emplace_back(QLatin1Char(':') + nombres[i], valores.value(i));
  QString error;
  if (EscribeEnTransaccion(db, {s}, &error)) return true;
  registra(bitacora, error);
  return false;
}

}  // namespace

QString TextoError(const QSqlQuery& query) { return query.lastError().text().trimmed(); }

bool EscribeEnTransaccion(QSqlDatabase db, const std::vector<Sentencia>& sentencias, QString* error) {
  ScopedTransaction transaccion(db);
  if (!transaccion.started()) {
    if (error) *error = db.lastError().text().trimmed();
    return false;
  }
  {
    // The rows of a record repeat one statement: prepared once, bound per row.
    std::map<QString, QSqlQuery> preparadas;
    for (const Sentencia& s : sentencias) {
      auto it = preparadas.find(s.texto);
      // A text already in the map was prepared without error, since a failed prepare returns from
      // the function at once.
      bool ok = true;
      if (it == preparadas.end()) {
        it = preparadas.emplace(s.texto, QSqlQuery(db)).first;
        ok = it->second.prepare(s.texto);
      }
      QSqlQuery& q = it->second;
      if (ok) {
        // The query is reused without being cleared, so each statement of the same text must give
        // all of its parameters.
        for (const auto& [nombre, valor] : s.parametros) q.bindValue(nombre, valor);
        ok = q.exec();
      }
      if (!ok) {
        if (error) *error = TextoError(q);
        // Leaving here ends the transaction without a commit, so the statements that already ran
        // are undone too.
        return false;
      }
      // A count of 0 means no row matched, and -1 that the driver cannot tell; both fail the
      // write.
      if (s.unaFila && q.numRowsAffected() < 1) {
        if (error) *error = QStringLiteral("El registro ya no existe en la DB");
        return false;
      }
    }
  }
  // The block above has destroyed the prepared queries by now, so none is still open on the
  // connection at the commit.
  if (!transaccion.commit()) {
    if (error) *error = db.lastError().text().trimmed();
    // A failed commit leaves the transaction open: nothing of it stays.
    db.rollback();
    return false;
  }
  return true;
}

// Flattens the batches in order: two rows for A, none for B and one for C run as A, A, C, with two
// prepares. A statement that touches no row is not a failure here.
bool EscribeLotes(QSqlDatabase db, const std::vector<Lote>& lotes, QString* error) {
  std::vector<Sentencia> sentencias;
  for (const Lote& l : lotes)
    for (const Parametros& fila : l.filas) sentencias.push_back({l.texto, fila, false});
  return EscribeEnTransaccion(db, sentencias, error);
}

bool LeeSentencia(QSqlDatabase db, const QString& sentencia, const Parametros& parametros, Filas* out,
                  QString* error) {
  QSqlQuery q(db);
  // If this fails, out keeps its earlier content, as LeeFilas is what empties it. Callers must go
  // by the result, not by the rows.
  if (!q.prepare(sentencia)) {
    if (error) *error = TextoError(q);
    return false;
  }
  for (const auto& [nombre, valor] : parametros) q.bindValue(nombre, valor);
  return LeeFilas(q, out, error);
}

std::optional<QSqlRecord> PrimeraFila(QSqlDatabase db, const QString& sentencia, const Parametros& parametros) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sentencia)) throw std::runtime_error(TextoError(q).toStdString());
  for (const auto& [nombre, valor] : parametros) q.bindValue(nombre, valor);
  if (!q.exec()) throw std::runtime_error(TextoError(q).toStdString());
  if (!q.next()) {
    // next() is false both for an empty result and for a failed fetch; only the error tells them
    // apart.
    if (q.lastError().isValid()) throw std::runtime_error(TextoError(q).toStdString());
    return std::nullopt;
  }
  // The record is a copy that carries the values, so it outlives the query.
  return q.record();
}

// In "DescripciÃ³n" the characters Ã and ³ are the bytes C3 B3, which decode to ó. A name that is
// already right survives: its ó is the single byte F3, which is not valid UTF-8 before an n, so
// the name is returned as reported. A character above FF cannot be such a byte, so that name is
// left alone too.
QString NombreDeCampo(const QString& reported) {
  for (QChar c : reported)
    if (c.unicode() > 0xFF) return reported;
  const QByteArray bytes = reported.toLatin1();
  const QString decoded = QString::fromUtf8(bytes);
  return decoded.contains(QChar::ReplacementCharacter) ? reported : decoded;
}

bool LeeFilas(QSqlQuery& query, Filas* out, QString* error) {
  out->campos.clear();
  out->filas.clear();
  // Has to be set before exec. The rows are walked once and copied, so the query need not keep
  // them for going back.
  query.setForwardOnly(true);
  if (!query.exec()) {
    if (error) *error = TextoError(query);
    return false;
  }
  const QSqlRecord record = query.record();
  for (int i = 0; i < record.count(); ++i) out->campos << NombreDeCampo(record.fieldName(i));
  while (query.next()) {
    QVariantList fila;
    fila.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) fila << query.value(i);
    out->filas.push_back(std::move(fila));
  }
  // The loop also ends when a fetch fails halfway. The rows read so far are dropped, as a partial
  // list would look complete.
  if (query.lastError().isValid()) {
    if (error) *error = TextoError(query);
    out->filas.clear();
    return false;
  }
  return true;
}

bool LeeCatalogo(QSqlDatabase db, const TablaCatalogo& t, Filas* out) {
  QSqlQuery q(db);
  QString error;
  if (!q.prepare(t.consulta) || !LeeFilas(q, out, &error)) {
    // When prepare fails LeeFilas does not run and error stays empty, so the text is taken from
    // the query itself.
    registra(t.lectura, error.isEmpty() ? TextoError(q) : error);
    return false;
  }
  return true;
}

int MaxClave(QSqlDatabase db, const TablaCatalogo& t) {
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("SELECT MAX(%1) FROM %2").arg(t.clave, t.tabla)) || !q.next()) {
    registra(t.maximo, TextoError(q));
    return -1;
  }
  // A missing maximum (an empty table) reads as 0.
  const qint64 maximo = q.value(0).isNull() ? 0 : q.value(0).toLongLong();
  // The maximum is read as 64 bits, so a larger stored key is not cut short before this test.
  // 2147483646 still gives 2147483647, but from 2147483647 on adding 1 would not fit in an int.
  if (maximo >= INT_MAX) {
    registra(t.maximo, QStringLiteral("La clave %1 es la mayor posible").arg(maximo));
    return -1;
  }
  return int(maximo) + 1;
}

bool ExisteClave(QSqlDatabase db, const TablaCatalogo& t, int clave) {
  QSqlQuery q(db);
  if (!q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :Clave").arg(t.tabla, t.clave))) {
    registra(t.existe, TextoError(q));
    return false;
  }
  q.bindValue(QStringLiteral(":Clave"), clave);
  // COUNT(*) returns a row even for an empty table, so having none means that the read failed.
  if (!q.exec() || !q.next()) {
    registra(t.existe, TextoError(q));
    return false;
  }
  return q.value(0).toLongLong() > 0;
}

bool InsertaFila(QSqlDatabase db, const TablaCatalogo& t, int clave, const QVariantList& valores) {
  const QStringList nombres = QStringList{t.clave} + t.columnas;
  // The template supplies the first colon and the join the others: key K with columns A and B
  // gives "(K, A, B) VALUES (:K, :A, :B)".
  const QString sentencia = QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                                .arg(t.tabla, nombres.join(QStringLiteral(", ")), nombres.join(QStringLiteral(", :")));
  return escribe(db, sentencia, nombres, QVariantList{clave} + valores, t.inserta);
}

bool ModificaFila(QSqlDatabase db, const TablaCatalogo& t, int clave, const QVariantList& valores) {
  return ModificaColumnas(db, t, clave, t.columnas, valores, t.modifica);
}

bool ModificaColumnas(QSqlDatabase db, const TablaCatalogo& t, int clave, const QStringList& columnas,
                      const QVariantList& valores, const TextoBitacora& bitacora) {
  QStringList asignaciones;
  for (const QString& c : columnas) asignaciones << c + QStringLiteral(" = :") + c;
  // The key column also names the WHERE parameter, so it must not be among columnas. The key is
  // appended last to both lists below, so valores needs exactly one value per column; one too few
  // would shift the key into the last column's place.
  const QString sentencia = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :%3")
                                .arg(t.tabla, asignaciones.join(QStringLiteral(", ")), t.clave);
  // A row deleted meanwhile is a failure, not a save.
  return escribe(db, sentencia, columnas + QStringList{t.clave}, valores + QVariantList{clave}, bitacora, true);
}

// Does not ask for an affected row, so deleting a row that is already gone counts as success.
bool SuprimeFila(QSqlDatabase db, const TablaCatalogo& t, int clave) {
  return escribe(db, QStringLiteral("DELETE FROM %1 WHERE %2 = :Clave").arg(t.tabla, t.clave), {QStringLiteral("Clave")},
                 {clave}, t.suprime);
}

namespace {
// One row by key, or nothing; a database error throws.
std::optional<QVariantList> leeFila(QSqlDatabase db, const QString& sentencia, int clave) {
  const auto registro = PrimeraFila(db, sentencia, {{QStringLiteral(":Clave"), clave}});
  if (!registro) return std::nullopt;
  QVariantList fila;
  // Values keep the order of the select, and the callers below pick them by number.
  for (int i = 0; i < registro->count(); ++i) fila << registro->value(i);
  return fila;
}
}  // namespace

std::optional<DatosDepartamento> TraeDatosDepartamento(QSqlDatabase db, int clave) {
  const auto fila = leeFila(db,
                            QStringLiteral("SELECT DescripcionDepartamento, Jerarquia, Red, Green, Blue, FontRed, "
                                           "FontGreen, FontBlue FROM Departamentos WHERE ClaveDepartamento = :Clave"),
                            clave);
  if (!fila) return std::nullopt;
  const QVariantList& f = *fila;
  // The positions follow the select above, so the two must change together. A null colour reads as
  // 0; the defaults of the struct, such as 255, do not apply to a row that was found.
  return DatosDepartamento{f[0].toString(), f[1].toInt(), f[2].toInt(), f[3].toInt(),
                           f[4].toInt(),    f[5].toInt(), f[6].toInt(), f[7].toInt()};
}

std::optional<NombreEmpleado> TraeNombreEmpleado(QSqlDatabase db, int clave) {
  const auto fila = leeFila(db,
                            QStringLiteral("SELECT Nombre, ApellidoPaterno, ApellidoMaterno FROM Empleados "
                                           "WHERE ClaveEmpleado = :Clave"),
                            clave);
  if (!fila) return std::nullopt;
  // A null name part becomes an empty string.
  return NombreEmpleado{(*fila)[0].toString(), (*fila)[1].toString(), (*fila)[2].toString()};
}

}  // namespace velora::employees

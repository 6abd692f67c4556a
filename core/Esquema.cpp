/*
 * Builds the DDL text of a Firebird schema upgrade, probes what the connected database holds, and
 * repairs the data that new tables and keys depend on. The Crea functions, ConcedeATodos and
 * AgregaCampo only return text and touch no connection; Ejecuta runs one such statement.
 * InsertaFechasFaltantes, AseguraLlaveChecadas and SiembraTipoChecada change rows, so each opens
 * its own ScopedTransaction and reports success only after the commit. The last two run their SQL
 * through the local ejecuta, which throws FallaSql, so a failure at any step skips the commit and
 * ends in one catch that logs it.
 */
#include "core/Esquema.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

#include "platform/Bitacora.h"
#include "platform/Transaccion.h"

namespace esquema {
namespace {

QString textoError(const QSqlError& error) { return error.text().trimmed(); }

// Table and column names cannot be bound as parameters, so AgregaCampo and Campos splice them into
// the SQL and test them here first. The pattern wants an ASCII letter, then letters, digits, _ or
// $: "Checadas" passes, while "", "2Tabla" and "Mi Tabla" do not.
bool esIdentificador(const QString& nombre) {
  static const QRegularExpression identificador(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
  return identificador.match(nombre).hasMatch();
}

}  // namespace

QString CreaReportes() { return QStringLiteral("Create Table Reportes ( ClaveReporte SmallInt NOT NULL, Reporte blob ); "); }

// NumChecada is the primary key yet defaults to 0, so at most one row can leave it out and inserts
// must supply it. The two timestamps take the server's time when omitted, but lacking NOT NULL
// they also accept an explicit null.
QString CreaChecadasRep() {
  return QStringLiteral(
      "Create Table ChecadasRep ("
      " NumChecada INTEGER Default 0 NOT NULL,"
      " ID INTEGER Default 0 NOT NULL,"
      " Status INTEGER Default 0 NOT NULL,"
      " Fecha TIMESTAMP Default CURRENT_TIMESTAMP,"
      " TipoChecada INTEGER Default 0 NOT NULL,"
      " Verificacion INTEGER Default 0 NOT NULL,"
      " WorkCode INTEGER Default 0 NOT NULL,"
      " ID_Programa INTEGER Default 0 NOT NULL,"
      " ID_ProgramaDia INTEGER Default 0 NOT NULL,"
      " ID_Proceso INTEGER Default 0 NOT NULL,"
      " Envios INTEGER Default 0 NOT NULL,"
      " FechaEnvio TIMESTAMP Default CURRENT_TIMESTAMP,"
      " TipoEnvio INTEGER Default 0 NOT NULL,"
      " Estacion INTEGER Default 0 NOT NULL,"
      " Serial VARCHAR(60) Default '' NOT NULL,"
      " Modelo VARCHAR(80) Default '' NOT NULL,"
      " IP VARCHAR(200) Default '' NOT NULL,"
      " Primary Key (NumChecada) )");
}

// The key is the employee alone, so an employee has at most one pending range and a second insert
// for the same one fails. FechaINI and FechaFIN have no default: an insert must give both.
QString CreaReprocesoPendiente() {
  return QStringLiteral(
      "Create Table ReprocesoPendiente ("
      " ClaveEmpleado INTEGER Default 0 NOT NULL,"
      " FechaINI TIMESTAMP NOT NULL,"
      " FechaFIN TIMESTAMP NOT NULL,"
      " Fecha TIMESTAMP Default CURRENT_TIMESTAMP NOT NULL,"
      " Primary Key (ClaveEmpleado) )");
}

// ID has to be unique only within its plan: ID 1 may exist under plan 1 and again under plan 2.
QString CreaGrupoCalendario() {
  return QStringLiteral(
      "Create Table GrupoCalendario ("
      " ID integer Default 0 NOT NULL,"
      " ClavePlan integer Default 0 NOT NULL,"
      " ClaveCalendario integer Default 0 NOT NULL,"
      " Fecha date Default 'NOW' NOT NULL,"
      " Primary Key (ClavePlan, ID) )");
}

QString ConcedeATodos(const QString& tabla) { return QStringLiteral("GRANT All on %1 TO PUBLIC").arg(tabla); }

// The meaning of n depends on the type code: the default value for 2 and 3, the length for text,
// and unused for the others. With tabla "T1", campo "C1", n 5 and tipo 3 the result is "Alter
// Table T1 Add C1 integer Default 5 NOT NULL"; with n 40 and tipo 1 the clause is VarChar(40)
// Default ''.
QString AgregaCampo(const QString& tabla, const QString& campo, int n, int tipo) {
  if (!esIdentificador(tabla) || !esIdentificador(campo)) return {};
  const QString numero = QString::number(n);
  QString clausula;
  switch (tipo) {
    case 2: clausula = " smallint Default " + numero + " NOT NULL"; break;
    case 3: clausula = " integer Default " + numero + " NOT NULL"; break;
    case 6:
    case 7: clausula = QStringLiteral(" Decimal(12,4) Default 0 NOT NULL"); break;
    case 9: clausula = QStringLiteral(" Date Default 'Now' NOT NULL"); break;
    case 10: clausula = QStringLiteral(" Time Default 'Now' NOT NULL"); break;
    case 11:
    case 36: clausula = QStringLiteral(" timestamp Default 'Now' NOT NULL"); break;
    // The one clause with neither a default nor NOT NULL: rows already in the table hold null in
    // the new blob column.
    case 15:
    case 16:
    case 17: clausula = QStringLiteral(" Blob "); break;
    // Any code not listed above becomes text instead of an error, so n must then be a length the
    // database accepts for VarChar.
    default: clausula = " VarChar(" + numero + ") Default '' NOT NULL"; break;
  }
  return "Alter Table " + tabla + " Add " + campo + clausula;
}

// Opens no transaction of its own, so the statement belongs to whatever transaction the connection
// is in. The error pointer may be null, and its text is left alone on success.
bool Ejecuta(QSqlDatabase db, const QString& sentencia, const QString& parametro, bool esProcedure, QString* error) {
  QSqlQuery q(db);
  bool ok;
  if (esProcedure) {
    ok = q.exec(sentencia);  // sent as written: no parameter parsing
  } else {
    ok = q.prepare(sentencia);
    // A value of nothing but spaces counts as no parameter and is not bound. Any other value is
    // bound untrimmed, so " 12 " keeps its spaces.
    if (ok && !parametro.trimmed().isEmpty()) q.bindValue(QStringLiteral(":Parametro"), parametro);
    // Skipped when the prepare or its parsing failed, so that lastError() below still describes
    // that first failure.
    ok = ok && q.exec();
  }
  if (!ok && error) *error = textoError(q.lastError());
  return ok;
}

// Callers must compare against lower-case names: a catalogue entry "CHECADAS" comes out as
// "checadas".
QStringList Tablas(QSqlDatabase db) {
  QStringList nombres;
  for (const QString& tabla : db.tables(QSql::TableType(QSql::Tables | QSql::Views))) nombres << tabla.trimmed().toLower();
  if (nombres.isEmpty()) {
    // The driver answers a failed catalogue read with an empty list; find
    // out whether the database is really empty.
    QSqlQuery q(db);
    // The read itself is the test and its count is not looked at. If it works, the empty list
    // stands as the answer; if it fails, the exception carries the query's error, or the
    // connection's when the query has none.
    if (!q.exec(QStringLiteral("select count(*) from rdb$relations")) || !q.next())
      throw std::runtime_error(textoError(q.lastError().isValid() ? q.lastError() : db.lastError()).toStdString());
  }
  return nombres;
}

std::optional<QSqlRecord> Campos(QSqlDatabase db, const QString& tabla, QString* error) {
  if (!esIdentificador(tabla)) {
    if (error) *error = QStringLiteral("Nombre de tabla no válido: ") + tabla;
    return std::nullopt;
  }
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec("Select First 1 * From " + tabla)) {
    if (error) *error = textoError(q.lastError());
    return std::nullopt;
  }
  // The column descriptions come with the executed select, so no row has to be fetched first.
  return q.record();
}

// MIN over an empty table still returns one row, holding null. So next() succeeds there and
// toDate() gives the null date, and a failing next() means a real read error.
QDate PrimeraFecha(QSqlDatabase db) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("Select Min(Fecha) as Fecha From Fechas")) || !q.next())
    throw std::runtime_error(textoError(q.lastError()).toStdString());
  return q.value(0).toDate();
}

QDate InicioDeFechas() { return QDate(2016, 1, 1); }

// With an earliest date of 2016-01-04 the loop inserts January 1, 2 and 3 and stops when d reaches
// hasta. If the earliest date is 2016-01-01 or before, nothing is inserted. In an empty table
// hasta is null, the comparison is not true, and the call succeeds without adding rows. Gaps after
// the earliest date are not filled.
bool InsertaFechasFaltantes(QSqlDatabase db, QString* error) {
  ScopedTransaction transaccion(db);
  // The block goes through exec() directly, because prepare() would take :hasta and :d for
  // placeholders.
  QSqlQuery q(db);
  // One statement for every missing date: the loop runs on the server. The
  // block reads its own bound so that no value has to be written into it.
  const bool ok = transaccion.started() &&
                  q.exec(QStringLiteral("EXECUTE BLOCK AS"
                                        " DECLARE d DATE = '%1';"
                                        " DECLARE hasta DATE;"
                                        " BEGIN"
                                        "  SELECT MIN(Fecha) FROM Fechas INTO :hasta;"
                                        "  WHILE (d < hasta) DO"
                                        "  BEGIN"
                                        "   INSERT INTO Fechas (Fecha) VALUES (:d);"
                                        "   d = d + 1;"
                                        "  END"
                                        " END")
                             .arg(InicioDeFechas().toString(Qt::ISODate))) &&
                  transaccion.commit();
  // When the transaction could not start or commit, the query has no error of its own and the
  // connection's text is reported.
  if (!ok && error) *error = textoError(q.lastError().isValid() ? q.lastError() : db.lastError());
  return ok;
}

namespace {

// Carries the database's error text up to the catch blocks below. It does not derive from
// std::exception, so a handler has to name this type.
struct FallaSql {
  QString texto;
};

// Binds the values to the ? marks by position, so their order and number must match the SQL.
// Unlike the public Ejecuta it throws on failure. The returned query has run but stands before its
// first row: call next() before reading.
QSqlQuery ejecuta(QSqlDatabase db, const QString& sql, const QVariantList& valores = {}) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw FallaSql{textoError(q.lastError())};
  for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
  if (!q.exec()) throw FallaSql{textoError(q.lastError())};
  return q;
}

// A wall-clock moment as the punch tables keep it.
QVariant momento(const QDateTime& v) { return QDateTime(v.date(), v.time(), Qt::UTC); }
// Relabels date and time as UTC without converting them, so a stored 08:00 stays 08:00. momento()
// does the same on the way in; both must agree, or the "Fecha = ?" comparisons would miss rows.
QDateTime leeMomento(const QVariant& v) {
  const QDateTime d = v.toDateTime();
  return QDateTime(d.date(), d.time(), Qt::UTC);
}

// The slot codes whose registered moment on the employee's day rows is `f`.
QList<int> slotsEnAsistencia(QSqlDatabase db, int id, const QDateTime& f) {
  // Each name is a column suffix: "Entrada" selects RegistroEntrada and StatusEntrada. A moment
  // filed in several slots yields several codes.
  static const std::pair<int, const char*> kSlots[] = {{1, "Entrada"}, {2, "EntradaComida"}, {3, "Salida"},
                                                       {4, "SalidaComida"}};
  QList<int> codigos;
  for (const auto& [codigo, slot] : kSlots) {
    QSqlQuery q = ejecuta(db,
                          QStringLiteral("SELECT COUNT(*) FROM Asistencia WHERE ClaveEmpleado = ? AND Registro%1 = ? "
                                         "AND Status%1 = 'S'")
                              .arg(QLatin1String(slot)),
                          {id, momento(f)});
    if (q.next() && q.value(0).toInt() > 0) codigos << codigo;
  }
  return codigos;
}

}  // namespace

// Once the key exists a call costs one catalogue read and changes nothing. Otherwise the order is
// fixed: duplicates go first, because CREATE UNIQUE INDEX fails while any (ID, Fecha) pair
// repeats.
bool AseguraLlaveChecadas(QSqlDatabase db, QString* error) {
  try {
    // A unique index of exactly (ID, FECHA) is the key, whatever its name.
    bool noUnica = false;
    {
      // Ordering by segment position makes each column list come out in key order, so an index on
      // (FECHA, ID) does not match the test below.
      QSqlQuery q = ejecuta(db, QStringLiteral(
                                    "SELECT TRIM(I.RDB$INDEX_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                                    "TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON "
                                    "S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = 'CHECADAS' "
                                    "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION"));
      QMap<QString, QStringList> campos;
      QMap<QString, bool> unicos;
      while (q.next()) {
        campos[q.value(0).toString()] << q.value(2).toString();
        unicos[q.value(0).toString()] = q.value(1).toInt() == 1;
      }
      for (auto it = campos.cbegin(); it != campos.cend(); ++it)
        if (unicos[it.key()] && it.value() == QStringList({"ID", "FECHA"})) return true;
      // No index has qualified at this point, so one with this name is either not unique or covers
      // other columns, and it must give up the name.
      noUnica = campos.contains(QStringLiteral("IX_CHECADAS_FECHA"));
    }

    ScopedTransaction tx(db);
    if (!tx.started()) throw FallaSql{textoError(db.lastError())};
    QStringList eliminadas;
    // All groups are read before the first delete, so no cursor stays open over the grouping while
    // its table changes.
    std::vector<std::pair<int, QDateTime>> grupos;
    {
      QSqlQuery q = ejecuta(db, QStringLiteral("SELECT ID, Fecha FROM Checadas GROUP BY ID, Fecha HAVING COUNT(*) > 1"));
      while (q.next()) grupos.push_back({q.value(0).toInt(), leeMomento(q.value(1))});
    }
    for (const auto& [id, fecha] : grupos) {
      // The text for the log is composed while the row can still be read.
      struct Fila {
        int numero, tipo;
        QString texto;
      };
      std::vector<Fila> filas;
      QSqlQuery q = ejecuta(db,
                            QStringLiteral("SELECT NumChecada, TipoChecada, Estacion, Serial, ID_Proceso FROM Checadas "
                                           "WHERE ID = ? AND Fecha = ? ORDER BY NumChecada"),
                            {id, momento(fecha)});
      while (q.next())
        filas.push_back({q.value(0).toInt(), q.value(1).toInt(),
                         QStringLiteral("NumChecada: %1 TipoChecada: %2 Estacion: %3 Serial: %4 ID_Proceso: %5")
                             .arg(q.value(0).toInt())
                             .arg(q.value(1).toInt())
                             .arg(q.value(2).toInt())
                             .arg(q.value(3).toString())
                             .arg(q.value(4).toInt())});
      const QList<int> archivadas = slotsEnAsistencia(db, id, fecha);
      // Rows come in NumChecada order, so 0 means the lowest number is kept unless a filed type is
      // found. For rows 10, 14 and 15 of types 0, 3 and 1 with type 3 filed, queda becomes 1: row
      // 14 stays, 10 and 15 go.
      size_t queda = 0;
      for (size_t i = 0; i < filas.size(); ++i)
        if (archivadas.contains(filas[i].tipo)) {
          queda = i;
          break;
        }
      for (size_t i = 0; i < filas.size(); ++i) {
        if (i == queda) continue;
        ejecuta(db, QStringLiteral("DELETE FROM Checadas WHERE NumChecada = ?"), {filas[i].numero});
        eliminadas << QStringLiteral("Empleado: %1 Fecha: %2 %3 (se conserva NumChecada: %4)")
                          .arg(id)
                          .arg(fecha.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz")))
                          .arg(filas[i].texto)
                          .arg(filas[queda].numero);
      }
    }
    // Index names are unique in the database, so the old one has to be dropped before the create.
    // Both statements share the transaction of the deletes.
    if (noUnica) ejecuta(db, QStringLiteral("DROP INDEX IX_Checadas_Fecha"));
    ejecuta(db, QStringLiteral("CREATE UNIQUE INDEX IX_Checadas_Fecha ON Checadas (ID, Fecha)"));
    if (!tx.commit()) throw FallaSql{textoError(db.lastError())};
    // Logged after the commit, since a rollback would make these lines untrue.
    for (const QString& e : eliminadas)
      RegistraEvento(QStringLiteral("Actualiza DB"), QStringLiteral("Checada duplicada eliminada|") + e);
    RegistraEvento(QStringLiteral("Actualiza DB"),
                   QStringLiteral("Llave única IX_Checadas_Fecha agregada; checadas duplicadas eliminadas: %1")
                       .arg(eliminadas.size()));
    return true;
  } catch (const FallaSql& e) {
    RegistraError(QStringLiteral("Actualiza DB"), QStringLiteral("Error al agregar la llave única de Checadas"),
                  e.texto);
    if (error) *error = e.texto;
    return false;
  }
}

// SiembraTipoChecada inserts exactly these pairs. The vector is built once, so the reference stays
// valid while the program runs.
const std::vector<std::pair<int, QString>>& TiposDeChecada() {
  static const std::vector<std::pair<int, QString>> tipos{
      {0, QStringLiteral("Entrada")},
      {1, QStringLiteral("Salida")},
      {2, QStringLiteral("Salida a comer")},
      {3, QStringLiteral("Regreso de comer")},
      {4, QStringLiteral("Entrada tiempo extra")},
      {5, QStringLiteral("Salida tiempo extra")}};
  return tipos;
}

// The count and the inserts share one transaction. Any existing row stops the seeding: a table
// holding only code 0 does not receive 1 to 5. That early return skips the commit because nothing
// was written.
bool SiembraTipoChecada(QSqlDatabase db) {
  try {
    ScopedTransaction tx(db);
    if (!tx.started()) throw FallaSql{textoError(db.lastError())};
    QSqlQuery q = ejecuta(db, QStringLiteral("SELECT COUNT(*) FROM TipoChecada"));
    if (q.next() && q.value(0).toInt() > 0) return true;
    for (const auto& [codigo, nombre] : TiposDeChecada())
      ejecuta(db, QStringLiteral("INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (?, ?)"),
              {codigo, nombre});
    if (!tx.commit()) throw FallaSql{textoError(db.lastError())};
    return true;
  } catch (const FallaSql& e) {
    RegistraError(QStringLiteral("Actualiza DB"), QStringLiteral("Error al llenar la tabla TipoChecada"), e.texto);
    return false;
  }
}

}  // namespace esquema

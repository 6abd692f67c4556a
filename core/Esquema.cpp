#include "core/Esquema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

#include "platform/Transaccion.h"

namespace esquema {
namespace {

QString textoError(const QSqlError& error) { return error.text().trimmed(); }

bool esIdentificador(const QString& nombre) {
  static const QRegularExpression identificador(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
  return identificador.match(nombre).hasMatch();
}

}  // namespace

QString CreaReportes() { return QStringLiteral("Create Table Reportes ( ClaveReporte SmallInt NOT NULL, Reporte blob ); "); }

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

QString CreaReprocesoPendiente() {
  return QStringLiteral(
      "Create Table ReprocesoPendiente ("
      " ClaveEmpleado INTEGER Default 0 NOT NULL,"
      " FechaINI TIMESTAMP NOT NULL,"
      " FechaFIN TIMESTAMP NOT NULL,"
      " Fecha TIMESTAMP Default CURRENT_TIMESTAMP NOT NULL,"
      " Primary Key (ClaveEmpleado) )");
}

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
    case 15:
    case 16:
    case 17: clausula = QStringLiteral(" Blob "); break;
    default: clausula = " VarChar(" + numero + ") Default '' NOT NULL"; break;
  }
  return "Alter Table " + tabla + " Add " + campo + clausula;
}

bool Ejecuta(QSqlDatabase db, const QString& sentencia, const QString& parametro, bool esProcedure, QString* error) {
  QSqlQuery q(db);
  bool ok;
  if (esProcedure) {
    ok = q.exec(sentencia);  // sent as written: no parameter parsing
  } else {
    ok = q.prepare(sentencia);
    if (ok && !parametro.trimmed().isEmpty()) q.bindValue(QStringLiteral(":Parametro"), parametro);
    ok = ok && q.exec();
  }
  if (!ok && error) *error = textoError(q.lastError());
  return ok;
}

QStringList Tablas(QSqlDatabase db) {
  QStringList nombres;
  for (const QString& tabla : db.tables(QSql::TableType(QSql::Tables | QSql::Views))) nombres << tabla.trimmed().toLower();
  if (nombres.isEmpty()) {
    // The driver answers a failed catalogue read with an empty list; find
    // out whether the database is really empty.
    QSqlQuery q(db);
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
  return q.record();
}

QDate PrimeraFecha(QSqlDatabase db) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("Select Min(Fecha) as Fecha From Fechas")) || !q.next())
    throw std::runtime_error(textoError(q.lastError()).toStdString());
  return q.value(0).toDate();
}

QDate InicioDeFechas() { return QDate(2016, 1, 1); }

bool InsertaFechasFaltantes(QSqlDatabase db, QString* error) {
  ScopedTransaction transaccion(db);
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
  if (!ok && error) *error = textoError(q.lastError().isValid() ? q.lastError() : db.lastError());
  return ok;
}

}  // namespace esquema

/*
 * Replaces or clears the incidence an employee holds in one slot of one day, and converts the
 * percentages that go with it between text and whole ten-thousandths. Each public write opens its
 * own transaction, deletes through the same helper, and commits last. SQL failures travel as a
 * local exception from the statement helpers up to the method that opened the transaction, which
 * logs them and turns them into a result, so callers test a state or a count. The percentages are
 * handled as integers and decimal text from end to end.
 */
#include "attendance/EscrituraIncidencias.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "attendance/DayMinutes.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/Transaccion.h"

namespace velora::attendance {
namespace {

// Prefers the server's own message and falls back to Qt's general text when the server gave none,
// so a log line has something to show.
QString textoError(const QSqlError& e) { return e.databaseText().isEmpty() ? e.text() : e.databaseText(); }

// Carries the text of a failed statement or transaction to the catch in apply or borra; it is
// local to this file and does not reach callers.
struct FallaSql {
  QString texto;
};

// Prepares, binds and runs one statement, throwing on the first failure. Values are bound by name,
// colon included, so their order in the list does not matter. The query belongs to the caller, who
// can still read its results afterwards.
void ejecuta(QSqlQuery& q, const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores) {
  if (!q.prepare(sql)) throw FallaSql{textoError(q.lastError())};
  for (const auto& [nombre, valor] : valores) q.bindValue(nombre, valor);
  if (!q.exec()) throw FallaSql{textoError(q.lastError())};
}

// The day as the half-open range of its time stamps, so the index on
// (ClaveEmpleado, FechaIncidencia) finds its rows.
std::vector<std::pair<QString, QVariant>> diaYSlot(int empleado, const QDate& dia, const QString& slot) {
  // For 5 March the range runs from 5 March 00:00 up to, but not including, 6 March 00:00: a row
  // stamped 23:59 on the 5th is found and one at midnight of the 6th is not.
  return {{QStringLiteral(":ClaveEmpleado"), empleado},
          {QStringLiteral(":Desde"), FechaSinZona(dia, {0, 0})},
          {QStringLiteral(":Hasta"), FechaSinZona(dia.addDays(1), {0, 0})},
          {QStringLiteral(":Incidencia"), slot}};
}

// Deletes the slot's rows of the day, or only those of one key; the number
// deleted.
int borraDelSlot(QSqlDatabase db, int empleado, const QDate& dia, const QString& slot, std::optional<int> clave) {
  auto valores = diaYSlot(empleado, dia, slot);
  QString sql = QStringLiteral(
      "DELETE FROM Incidencias WHERE ClaveEmpleado = :ClaveEmpleado AND FechaIncidencia >= :Desde "
      "AND FechaIncidencia < :Hasta AND Incidencia = :Incidencia");
  // The clause and its value are added together, so the statement never has a placeholder without
  // a binding.
  if (clave) {
    sql += QStringLiteral(" AND ClaveIncidencia = :ClaveIncidencia");
    valores.push_back({QStringLiteral(":ClaveIncidencia"), *clave});
  }
  QSqlQuery q(db);
  ejecuta(q, sql, valores);
  return q.numRowsAffected();
}

// The percentages reach the column as decimal text, converted by the server.
const char* const kDecimal = "CAST(CAST(%1 AS VARCHAR(24)) AS DECIMAL(12,4))";

}  // namespace

// Reads sign, integer digits and decimals as separate groups and joins them as integers. Both
// digit groups may be empty in the pattern, so a lone "-" or "." matches it and has to be turned
// away by the second test.
std::optional<Fijo4> Fijo4::deTexto(const QString& texto) {
  static const QRegularExpression forma(QStringLiteral("^([+-]?)(\\d{0,8})(?:[.,](\\d{0,4}))?$"));
  const QString t = texto.trimmed();
  if (t.isEmpty()) return Fijo4{};
  const auto m = forma.match(t);
  if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return std::nullopt;
  const qint64 enteros = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong();
  // Padding on the right gives each decimal its place: "-3.5" yields 3 and "5000", hence 3 * 10000
  // + 5000 = 35000, negated to -35000. Without it the "5" would count as 0.0005.
  const qint64 decimales = m.captured(3).leftJustified(4, QLatin1Char('0')).toLongLong();
  const qint64 v = enteros * 10000 + decimales;
  return deDiezmilesimos(m.captured(1) == QLatin1String("-") ? -v : v);
}

QString Fijo4::texto() const {
  // The sign is written apart because the integer division drops it for small values: -500 has
  // quotient 0 and remainder 500 once made positive, and comes out as "-0.0500".
  const qint64 a = valor_ < 0 ? -valor_ : valor_;
  return QStringLiteral("%1%2.%3")
      .arg(valor_ < 0 ? QStringLiteral("-") : QString())
      .arg(a / 10000)
      .arg(a % 10000, 4, 10, QLatin1Char('0'));
}

IncidenceSlotWriter::IncidenceSlotWriter(QSqlDatabase db, QString contexto)
    : db_(std::move(db)), contexto_(std::move(contexto)) {}

IncidenceSlotWriter::IncidenceSlotWriter(QSqlDatabase db, QString contexto, QString textoError)
    : db_(std::move(db)), contexto_(std::move(contexto)), textoError_(std::move(textoError)) {}

// The result starts as Error and becomes Escrita only after the commit succeeds. Only FallaSql is
// caught here, so any other exception thrown by `check` goes on to the caller.
ResultadoEscritura IncidenceSlotWriter::apply(int empleado, const QDate& dia, const QString& slot, int clave,
                                              const ValoresIncidencia& v, const VerificaDia& check) {
  ResultadoEscritura r;
  try {
    ScopedTransaction tx(db_);
    if (!tx.started()) throw FallaSql{textoError(db_.lastError())};
    borraDelSlot(db_, empleado, dia, slot, std::nullopt);
    if (check) {
      r.regla = check(FechaSinZona(dia, {0, 0}));
      if (!r.regla.Valida) {
        r.estado = ResultadoEscritura::Rechazada;
        return r;  // rolled back: the slot keeps its row
      }
    }
    const bool vacaciones = v.EjercicioVacaciones.has_value();
    // %1 and %6 are filled or left empty together, which keeps columns and values at 14 each, or
    // 15 with the vacation year. The four casts receive their placeholder names before they enter
    // the statement, so no stray %1 is left for the outer arg calls.
    QString sql = QStringLiteral(
        "INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, Tipo, ClaveEmpleado, FechaIncidencia, "
        "LoginAplico, FechaAplico, Observaciones, PorCienFalta, PagaEmpresa, PorCienEmpresa, PorCienIMSS, "
        "CertificadoIMSS%1) VALUES (GEN_ID(NumIncidencia, 1), :Incidencia, :ClaveIncidencia, :Tipo, :ClaveEmpleado, "
        ":FechaIncidencia, :LoginAplico, :FechaAplico, :Observaciones, %2, %3, %4, %5, :CertificadoIMSS%6)")
                      .arg(vacaciones ? QStringLiteral(", EjercicioVacaciones") : QString())
                      .arg(QString::fromLatin1(kDecimal).arg(QStringLiteral(":PorCienFalta")))
                      .arg(QString::fromLatin1(kDecimal).arg(QStringLiteral(":PagaEmpresa")))
                      .arg(QString::fromLatin1(kDecimal).arg(QStringLiteral(":PorCienEmpresa")))
                      .arg(QString::fromLatin1(kDecimal).arg(QStringLiteral(":PorCienIMSS")))
                      .arg(vacaciones ? QStringLiteral(", :EjercicioVacaciones") : QString());
    std::vector<std::pair<QString, QVariant>> valores{
        {QStringLiteral(":Incidencia"), slot},
        {QStringLiteral(":ClaveIncidencia"), clave},
        {QStringLiteral(":Tipo"), v.Tipo},
        {QStringLiteral(":ClaveEmpleado"), empleado},
        {QStringLiteral(":FechaIncidencia"), FechaSinZona(dia, {0, 0})},
        {QStringLiteral(":LoginAplico"), v.LoginAplico},
        {QStringLiteral(":FechaAplico"), FechaSinZona(velora::now().date(), velora::now().time())},
        {QStringLiteral(":Observaciones"), v.Observaciones},
        {QStringLiteral(":PorCienFalta"), v.PorCienFalta.texto()},
        {QStringLiteral(":PagaEmpresa"), v.PagaEmpresa.texto()},
        {QStringLiteral(":PorCienEmpresa"), v.PorCienEmpresa.texto()},
        {QStringLiteral(":PorCienIMSS"), v.PorCienIMSS.texto()},
        {QStringLiteral(":CertificadoIMSS"), v.CertificadoIMSS}};
    // Bound under the same flag that added the column above.
    if (vacaciones) valores.push_back({QStringLiteral(":EjercicioVacaciones"), *v.EjercicioVacaciones});
    {
      QSqlQuery q(db_);
      ejecuta(q, sql, valores);
    }
    if (!tx.commit()) throw FallaSql{textoError(db_.lastError())};
    r.estado = ResultadoEscritura::Escrita;
    return r;
  } catch (const FallaSql& e) {
    RegistraError(contexto_, textoError_.value_or(QStringLiteral("Error al actualizar las Incidencias en la DB")), e.texto);
    r.estado = ResultadoEscritura::Error;
    r.error = e.texto;
    return r;
  }
}

int IncidenceSlotWriter::remove(int empleado, const QDate& dia, const QString& slot, int clave) {
  return borra(empleado, dia, slot, clave);
}

int IncidenceSlotWriter::removeSlot(int empleado, const QDate& dia, const QString& slot) {
  return borra(empleado, dia, slot, std::nullopt);
}

// Shared by remove and removeSlot: with a key only the rows of that incidence go, without one the
// whole slot does. 0 means nothing matched, while -1 is kept for a failure.
int IncidenceSlotWriter::borra(int empleado, const QDate& dia, const QString& slot, std::optional<int> clave) {
  try {
    ScopedTransaction tx(db_);
    if (!tx.started()) throw FallaSql{textoError(db_.lastError())};
    const int n = borraDelSlot(db_, empleado, dia, slot, clave);
    if (!tx.commit()) throw FallaSql{textoError(db_.lastError())};
    return n;
  } catch (const FallaSql& e) {
    RegistraError(contexto_, textoError_.value_or(QStringLiteral("Error al actualizar Incidencias en la DB")), e.texto);
    return -1;
  }
}

}  // namespace velora::attendance

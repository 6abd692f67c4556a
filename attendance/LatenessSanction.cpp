/*
 * Rebuilds an employee's lateness sanctions for the period that holds a punch, out of the
 * attendance rows and not by adding to an earlier tally. AplicaControlDeRetardos finds the period
 * and counts its late rows; when there are enough, AplicaSancionesRetardo clears the old
 * sanctions, reads the late rows with their incidences into memory and writes the new sanctions
 * one by one. Incidencias and the two incidence columns of Asistencia hold the same sanction, so
 * the writes touch both. Database errors stop at the function where they occur, which reports them
 * and returns a fallback value.
 */
#include "attendance/LatenessSanction.h"

#include <QHash>
#include <QMultiHash>
#include <vector>

#include "attendance/DayMinutes.h"
#include "attendance/DbStep.h"
#include "platform/Bitacora.h"

using velora::attendance::DbError;
using velora::attendance::DbStep;

namespace {

// The SQL texts below spell this key out as 100, so the constant and those literals must change
// together.
constexpr int kSancion = 100;

QVariant fecha(const QDateTime& v) { return FechaSinZona(v); }

// The period runs through the whole of its last day: the stored FechaFIN is
// 00:00 of that day.
QVariant inicio(const TPeriodoRetardos& p) { return p.FechaINI.date(); }
// An exclusive bound keeps punches made late on the last day: with FechaFIN on the 15th this gives
// the 16th, and an entry on the 15th at 23:50 still passes "Entrada < :Fin".
QVariant finExclusivo(const TPeriodoRetardos& p) { return p.FechaFIN.date().addDays(1); }

// For failed reads: the log line takes the time stamp and contexto, the user's message takes
// mensaje, and both end in the database's error text.
void reportaLectura(TContextoChecada& ctx, const QString& contexto, const QString& mensaje, const QString& error) {
  Bitacora(MarcaDeTiempo() + '|' + contexto + QStringLiteral("|Error: ") + error);
  ctx.mensaje(mensaje + QStringLiteral("|Error: ") + error);
}

void reportaIncidencias(TContextoChecada& ctx, const QString& error) {
  RegistraError(QStringLiteral("Incidencias Retardo"), QStringLiteral("Error actualizar la tabla de incidencias"),
                error);
  ctx.mensaje(QStringLiteral("Error actualizar la tabla de incidencias: ") + error);
}

// Runs body as one write step and turns a failure into a report plus false. The bodies passed here
// don't commit, unlike the reading functions, which commit their own DbStep.
template <class Body>
bool escribeIncidencias(TContextoChecada& ctx, Body&& body) {
  return velora::attendance::writeStep(ctx, body, [&](const QString& error) { reportaIncidencias(ctx, error); });
}

// One late row of Asistencia, not one date: two late rows of the same date make two entries. The
// same incidence may appear twice in the list, which does no harm since one justifying key is
// enough.
struct DiaTarde {
  int numAsistencia;
  QDateTime entrada;
  QList<int> incidencias;  // every incidence of the day but the sanction
};

}  // namespace

// Compares whole days, so the time of the punch has no effect: for a punch on the 31st at 22:10
// the period must start before the 1st and end on the 31st or later. After an error the result has
// Encontrado false, the same as when no period matches, and the caller stops there.
TPeriodoRetardos TraePeriodoRetardos(TContextoChecada& ctx, int tipoPeriodo, const QDateTime& checada) {
  TPeriodoRetardos r;
  const QDate d = FechaSinZona(checada).date();
  try {
    DbStep paso(ctx);
    auto& q = paso.run(QStringLiteral("SELECT FIRST 1 FechaINI, FechaFIN FROM Periodos WHERE TipoPeriodo = :Tipo "
                                      "AND FechaINI < :Siguiente AND FechaFIN >= :Dia ORDER BY FechaINI, ID"),
                       {{":Tipo", tipoPeriodo}, {":Siguiente", d.addDays(1)}, {":Dia", d}});
    if (q.next()) {
      r.Encontrado = true;
      r.FechaINI = FechaSinZona(q.value(0).toDateTime());
      r.FechaFIN = FechaSinZona(q.value(1).toDateTime());
    }
    paso.commit();
  } catch (const DbError& e) {
    RegistraError(QStringLiteral("Control de Asistencia"), QStringLiteral("Error al leer la tabla Periodos"), e.text);
    return {};
  }
  return r;
}

// A row is late only above its own tolerance: with Tolerancia 10, a Retardo of 10 is not counted
// and 11 is. Justified rows are counted too, so the number can be higher than what
// AplicaSancionesRetardo arrives at.
int CuentaRetardos(TContextoChecada& ctx, int clave, const TPeriodoRetardos& periodo) {
  try {
    DbStep paso(ctx);
    const int n = paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Asistencia WHERE ClaveEmpleado = :Clave AND "
                                             "Entrada >= :Inicio AND Entrada < :Fin AND Retardo > Tolerancia"),
                              {{":Clave", clave}, {":Inicio", inicio(periodo)}, {":Fin", finExclusivo(periodo)}}, 0)
                      .toInt();
    paso.commit();
    return n;
  } catch (const DbError& e) {
    reportaLectura(ctx, QStringLiteral("Lectura de Registros|Error al consultar la tabla Asistencia"),
                   QStringLiteral("Error al calcular número de retardos"), e.text);
    return 0;
  }
}

bool BorraSancionesRetardo(TContextoChecada& ctx, int clave, const TPeriodoRetardos& periodo) {
  return escribeIncidencias(ctx, [&](DbStep& paso) {
    const std::vector<velora::attendance::Binding> rango = {
        {":Clave", clave}, {":Inicio", inicio(periodo)}, {":Fin", finExclusivo(periodo)}};
    paso.change(QStringLiteral("DELETE FROM Incidencias WHERE ClaveEmpleado = :Clave AND ClaveIncidencia = 100 AND "
                               "FechaIncidencia >= :Inicio AND FechaIncidencia < :Fin"),
                rango);
    // Either column may hold the sanction. Two separate updates reset just the one that does and
    // leave another incidence in the other column as it is.
    paso.change(QStringLiteral("UPDATE Asistencia SET ClaveIncidencia_1 = 0 WHERE ClaveEmpleado = :Clave AND "
                               "ClaveIncidencia_1 = 100 AND Entrada >= :Inicio AND Entrada < :Fin"),
                rango);
    paso.change(QStringLiteral("UPDATE Asistencia SET ClaveIncidencia_2 = 0 WHERE ClaveEmpleado = :Clave AND "
                               "ClaveIncidencia_2 = 100 AND Entrada >= :Inicio AND Entrada < :Fin"),
                rango);
  });
}

bool InsertaSancionRetardo(TContextoChecada& ctx, int clave, int numAsistencia, const QDateTime& entrada) {
  const QDate d = FechaSinZona(entrada).date();
  return escribeIncidencias(ctx, [&](DbStep& paso) {
    // Slot "A" holds one incidence a day: the sanction replaces what it held.
    paso.change(QStringLiteral("DELETE FROM Incidencias WHERE ClaveEmpleado = :Clave AND Incidencia = 'A' AND "
                               "FechaIncidencia >= :Dia AND FechaIncidencia < :Siguiente"),
                {{":Clave", clave}, {":Dia", d}, {":Siguiente", d.addDays(1)}});
    // FechaIncidencia gets the entry's timestamp, not the bare date in d, which is why the
    // statements here look incidences up by a day range and not by equality.
    paso.change(QStringLiteral("INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, Tipo, "
                               "ClaveEmpleado, FechaIncidencia, LoginAplico) VALUES (GEN_ID(NumIncidencia, 1), 'A', "
                               "100, 1, :Clave, :Fecha, CURRENT_USER)"),
                {{":Clave", clave}, {":Fecha", fecha(entrada)}});
    // Slot "A" is mirrored in ClaveIncidencia_1; NumAsistencia picks the one late row, as a date
    // may have several.
    paso.change(QStringLiteral("UPDATE Asistencia SET ClaveIncidencia_1 = 100 WHERE ClaveEmpleado = :Clave AND "
                               "NumAsistencia = :N"),
                {{":Clave", clave}, {":N", numAsistencia}});
  });
}

bool JustificaRetardo(TContextoChecada& ctx, int claveIncidencia) {
  try {
    DbStep paso(ctx);
    const QVariant tipo =
        paso.scalar(QStringLiteral("SELECT Tipo FROM CatalogoIncidencias WHERE ClaveIncidencia = :Clave"),
                    {{":Clave", claveIncidencia}});
    paso.commit();
    // A missing catalogue row leaves the value invalid, which counts as justifying. A failed read
    // goes the other way: it returns false, so the incidence doesn't excuse the day.
    return !tipo.isValid() || tipo.toInt() != 2;
  } catch (const DbError& e) {
    reportaLectura(ctx, QStringLiteral("Lectura de Registros|Error al consultar la tabla Asistencia"),
                   QStringLiteral("Error al calcular si justifica retardos"), e.text);
    return false;
  }
}

// Clearing comes first so that a second run over the same period doesn't pile new sanctions on the
// old ones. The dates and counts are then worked out again from the first late row.
void AplicaSancionesRetardo(TContextoChecada& ctx, int clave, const TPeriodoRetardos& periodo, int numero) {
  BorraSancionesRetardo(ctx, clave, periodo);

  // The late days and every incidence of their dates, read wholly before the
  // writes below end any transaction.
  std::vector<DiaTarde> dias;
  try {
    DbStep paso(ctx);
    const std::vector<velora::attendance::Binding> rango = {
        {":Clave", clave}, {":Inicio", inicio(periodo)}, {":Fin", finExclusivo(periodo)}};
    auto& q = paso.run(QStringLiteral("SELECT NumAsistencia, Entrada, ClaveIncidencia_1, ClaveIncidencia_2 FROM "
                                      "Asistencia WHERE ClaveEmpleado = :Clave AND Entrada >= :Inicio AND "
                                      "Entrada < :Fin AND Retardo > Tolerancia ORDER BY Entrada, NumAsistencia"),
                       rango);
    while (q.next()) {
      DiaTarde d{q.value(0).toInt(), FechaSinZona(q.value(1).toDateTime()), {}};
      // Columns 2 and 3 are the two incidence slots. An empty slot reads as 0 and is skipped; the
      // sanction is skipped so that it can't justify the very day it punishes.
      for (int c : {2, 3})
        if (const int k = q.value(c).toInt(); k > 0 && k != kSancion) d.incidencias << k;
      dias.push_back(d);
    }
    // Incidences are joined to late rows by calendar date, whatever their time, so each late row
    // of a date receives all those of that date.
    QMultiHash<QDate, int> porDia;
    auto& i = paso.run(QStringLiteral("SELECT FechaIncidencia, ClaveIncidencia FROM Incidencias WHERE "
                                      "ClaveEmpleado = :Clave AND FechaIncidencia >= :Inicio AND "
                                      "FechaIncidencia < :Fin AND ClaveIncidencia <> 100"),
                       rango);
    while (i.next()) porDia.insert(i.value(0).toDateTime().date(), i.value(1).toInt());
    for (DiaTarde& d : dias) d.incidencias += porDia.values(d.entrada.date());
    paso.commit();
  } catch (const DbError& e) {
    reportaLectura(ctx, QStringLiteral("Lectura de Periodo de Retardos|Error al consultar la tabla Asistencia"),
                   QStringLiteral("Error al leer Periodo de Retardos"), e.text);
    return;
  }

  // Verdicts are kept per incidence key for this run, so a key shared by many days is looked up in
  // the catalogue once. The first justifying key settles the day.
  QHash<int, bool> veredictos;
  const auto justificado = [&](const DiaTarde& d) {
    for (int k : d.incidencias) {
      if (!veredictos.contains(k)) veredictos.insert(k, JustificaRetardo(ctx, k));
      if (veredictos.value(k)) return true;
    }
    return false;
  };
  // Runs in entry order and puts the sanction on the late day that completes the group. With
  // numero 3 and late days on Monday, Tuesday (justified), Wednesday, Thursday and Friday, the
  // counter goes 1, 1, 2, 3: Thursday is sanctioned, the counter returns to 0 and Friday starts
  // the next group at 1.
  int contador = 0;
  for (const DiaTarde& d : dias) {
    if (!justificado(d)) ++contador;
    if (contador >= numero) {
      contador = 0;
      InsertaSancionRetardo(ctx, clave, d.numAsistencia, d.entrada);
    }
  }
}

void AplicaControlDeRetardos(TContextoChecada& ctx, int clave, const AjustesRetardos& ajustes,
                             const QDateTime& checada) {
  const TPeriodoRetardos periodo = TraePeriodoRetardos(ctx, ajustes.PeriodoRetardos, checada);
  if (!periodo.Encontrado) return;
  // A cheap gate before the rebuild. As the count includes justified days, passing it doesn't mean
  // that a sanction will follow.
  if (CuentaRetardos(ctx, clave, periodo) < ajustes.NumeroDeRetardos) return;
  AplicaSancionesRetardo(ctx, clave, periodo, ajustes.NumeroDeRetardos);
}

/*
 * Reads one employee and one date from the database and turns them into the lines of a time card.
 * LeeDiaTarjeta runs two queries, one for the planned shifts and one for the attendance rows, and
 * hands both lists to EmparejaDia, which pairs them in memory. ValoresTarjeta then flattens one
 * line into a list of values whose positions match the names from CamposTarjeta. The queries go
 * through corre, which throws on failure, so a reader returns either a complete result or none.
 * Nothing is kept between calls; the caller passes the connection each time.
 */
#include "attendance/TarjetaDatos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

#include "attendance/DayMinutes.h"

namespace velora::attendance {
namespace {

// Uses the driver's own error text; the fixed sentence steps in when that text is blank and the
// connection is closed. It does not return, so corre needs no error path after calling it.
[[noreturn]] void falla(const QSqlQuery& q, const QSqlDatabase& db) {
  QString texto = q.lastError().text().trimmed();
  if (texto.isEmpty() && !db.isOpen()) texto = QStringLiteral("La conexión con la base de datos no está abierta");
  throw std::runtime_error(texto.toStdString());
}

// Returns the query already executed but still before its first row, so a caller has to call
// next() before it reads a value.
QSqlQuery corre(QSqlDatabase db, const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores) {
  QSqlQuery q(db);
  // Has to be set before the query runs. The rows can then be read in one forward pass, which is
  // how the readers below use them.
  q.setForwardOnly(true);
  if (!q.prepare(sql)) falla(q, db);
  for (const auto& [n, v] : valores) q.bindValue(n, v);
  if (!q.exec()) falla(q, db);
  return q;
}

// Keeps the time of day and drops the date part. A null column becomes an invalid QTime, which
// enFecha later turns back into a null value.
QTime hora(const QVariant& v) { return v.isNull() ? QTime() : v.toDateTime().time(); }
QDateTime momento(const QVariant& v) { return v.isNull() ? QDateTime() : FechaSinZona(v.toDateTime()); }
// Trims the column so a padded "S " still matches the comparisons with "S"; null or blank counts
// as "N", the slot not filled.
QString status(const QVariant& v) {
  const QString s = v.toString().trimmed();
  return s.isEmpty() ? QStringLiteral("N") : s;
}
// UTC has no daylight-saving gap, so the time of day comes out as it went in on any date.
QVariant enFecha(const QDate& d, const QTime& t) { return t.isValid() ? QVariant(QDateTime(d, t, Qt::UTC)) : QVariant(); }
// Counts the minutes from 1899-12-30 00:00: 90 gives 01:30 of that day, while 1500 gives 01:00 of
// 1899-12-31, so a day or more moves the date part.
QVariant comoHora(int minutos) { return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).addSecs(qint64(minutos) * 60); }

}  // namespace

std::vector<LineaTarjeta> EmparejaDia(const QDate& fecha, const std::vector<FilaPlanDia>& plan,
                                      const std::vector<FilaAsistenciaDia>& asistencia) {
  std::vector<LineaTarjeta> out;
  // Also protects the fallback below, which puts unmatched day rows in bucket 0 and so needs at
  // least one plan row.
  if (plan.empty()) return out;
  // The buckets hold pointers into the caller's vector; the rows are copied into the lines before
  // the function returns.
  std::vector<std::vector<const FilaAsistenciaDia*>> de(plan.size());
  for (const FilaAsistenciaDia& a : asistencia) {
    size_t i = 0;
    for (size_t p = 0; p < plan.size(); ++p)
      if (plan[p].ClaveHorario == a.ClaveHorario) {
        i = p;
        break;
      }
    de[i].push_back(&a);
  }
  for (size_t p = 0; p < plan.size(); ++p) {
    if (de[p].empty()) out.push_back({fecha, plan[p], std::nullopt});
    // Two day rows of one shift make two lines, each with its own copy of the plan row.
    for (const FilaAsistenciaDia* a : de[p]) out.push_back({fecha, plan[p], *a});
  }
  return out;
}

std::optional<EmpleadoTarjeta> LeeEmpleadoTarjeta(QSqlDatabase db, int clave) {
  // The outer joins keep an employee whose department, post or plan has no matching row; only a
  // missing employee gives no result.
  QSqlQuery q = corre(
      db,
      QStringLiteral("Select E.ClaveEmpleado, E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno, "
                     "E.Referencia, E.RFC, E.CURP, E.ClaveDepartamento, D.DescripcionDepartamento, E.ClavePuesto, "
                     "P.DescripcionPuesto, E.ClavePlan, PM.DescripcionPlan, E.TiempoExtraAntes, E.TiempoExtraDespues "
                     "From Empleados E Left Outer Join Departamentos D On (D.ClaveDepartamento = E.ClaveDepartamento) "
                     "Left Outer Join Puestos P On (P.ClavePuesto = E.ClavePuesto) "
                     "Left Outer Join PlanAsistenciaMaestro PM On (PM.ClavePlan = E.ClavePlan) "
                     "Where E.ClaveEmpleado = :Clave"),
      {{QStringLiteral(":Clave"), clave}});
  if (!q.next()) return std::nullopt;
  EmpleadoTarjeta e;
  e.ClaveEmpleado = q.value(0).toInt();
  e.Nombre = q.value(1).toString();
  e.Referencia = q.value(2).toString(), e.RFC = q.value(3).toString(), e.CURP = q.value(4).toString();
  e.ClaveDepartamento = q.value(5).toInt(), e.DescripcionDepartamento = q.value(6).toString();
  e.ClavePuesto = q.value(7).toInt(), e.DescripcionPuesto = q.value(8).toString();
  // A null plan becomes -1, so it is not mistaken for a plan with key 0.
  e.ClavePlan = q.value(9).isNull() ? -1 : q.value(9).toInt();
  // Tests the joined description rather than the key, so a plan key without a master row shows
  // this text too.
  e.DescripcionPlan = q.value(10).isNull() ? QStringLiteral("Sin Plan de Asistencia") : q.value(10).toString();
  e.TiempoExtraAntes = q.value(11).toInt(), e.TiempoExtraDespues = q.value(12).toInt();
  return e;
}

std::vector<LineaTarjeta> LeeDiaTarjeta(QSqlDatabase db, int clave, int plan, const QDate& fecha) {
  std::vector<FilaPlanDia> planes;
  {
    // The order by D.ID matters beyond display: the first row read is the one that receives day
    // rows of an unplanned shift. The block ends this query before the next one starts.
    QSqlQuery q = corre(
        db,
        QStringLiteral("Select H.ClaveHorario, H.DescripcionHorario, H.Tipo, H.Tolerancia, H.Entrada, H.Salida, "
                       "H.EntradaComida, H.SalidaComida, H.MinutosParaComida, H.EntradaAntes, H.EntradaDespues, "
                       "H.SalidaAntes, H.SalidaDespues, H.EntradaComidaAntes, H.EntradaComidaDespues, "
                       "H.SalidaComidaAntes, H.SalidaComidaDespues From PlanAsistenciaDetalle D "
                       "Left Outer Join Horarios H On (H.ClaveHorario = D.ClaveHorario) "
                       "Where D.ClavePlan = :Plan and D.Fecha = :Fecha Order By D.ID"),
        {{QStringLiteral(":Plan"), plan}, {QStringLiteral(":Fecha"), fecha}});
    while (q.next()) {
      FilaPlanDia p;
      // The key is taken from the joined catalogue row, not from the plan row, so a shift deleted
      // from the catalogue reads as -1.
      p.ClaveHorario = q.value(0).isNull() ? -1 : q.value(0).toInt();
      p.DescripcionHorario = q.value(1).toString();
      // Without this test a missing shift would read as 0, which is the type "Normal".
      p.Tipo = q.value(2).isNull() ? -1 : q.value(2).toInt();
      p.Tolerancia = q.value(3).toInt();
      p.Entrada = hora(q.value(4)), p.Salida = hora(q.value(5));
      p.EntradaComida = hora(q.value(6)), p.SalidaComida = hora(q.value(7));
      p.MinutosParaComida = q.value(8).toInt();
      p.EntradaAntes = q.value(9).toInt(), p.EntradaDespues = q.value(10).toInt();
      p.SalidaAntes = q.value(11).toInt(), p.SalidaDespues = q.value(12).toInt();
      p.EntradaComidaAntes = q.value(13).toInt(), p.EntradaComidaDespues = q.value(14).toInt();
      p.SalidaComidaAntes = q.value(15).toInt(), p.SalidaComidaDespues = q.value(16).toInt();
      planes.push_back(p);
    }
  }
  std::vector<FilaAsistenciaDia> filas;
  {
    // The half-open range from midnight to the next midnight finds the date's rows even if A.Fecha
    // carries a time. Rows with equal entries are ordered by NumAsistencia, so the lines keep a
    // stable order.
    QSqlQuery q = corre(
        db,
        QStringLiteral("Select A.NumAsistencia, A.ClaveHorario, H.DescripcionHorario, A.Tipo, A.Tolerancia, "
                       "A.MinutosParaComida, A.Entrada, A.Salida, A.EntradaComida, A.SalidaComida, A.RegistroEntrada, "
                       "A.RegistroSalida, A.RegistroEntradaComida, A.RegistroSalidaComida, A.StatusEntrada, "
                       "A.StatusSalida, A.StatusEntradaComida, A.StatusSalidaComida, A.MinutosTrabajados, "
                       "A.TiempoExtra, A.TiempoExtraAutorizado From Asistencia A "
                       "Left Outer Join Horarios H On (H.ClaveHorario = A.ClaveHorario) "
                       "Where A.ClaveEmpleado = :Clave and A.Fecha >= :Desde and A.Fecha < :Hasta "
                       "Order By A.Entrada, A.NumAsistencia"),
        {{QStringLiteral(":Clave"), clave},
         {QStringLiteral(":Desde"), FechaSinZona(fecha, {0, 0})},
         {QStringLiteral(":Hasta"), FechaSinZona(fecha.addDays(1), {0, 0})}});
    while (q.next()) {
      FilaAsistenciaDia a;
      a.NumAsistencia = q.value(0).toInt();
      a.ClaveHorario = q.value(1).toInt();
      a.DescripcionHorario = q.value(2).toString();
      a.Tipo = q.value(3).toInt();
      a.Tolerancia = q.value(4).toInt();
      a.MinutosParaComida = q.value(5).toInt();
      a.Entrada = momento(q.value(6)), a.Salida = momento(q.value(7));
      a.EntradaComida = momento(q.value(8)), a.SalidaComida = momento(q.value(9));
      a.RegistroEntrada = momento(q.value(10)), a.RegistroSalida = momento(q.value(11));
      a.RegistroEntradaComida = momento(q.value(12)), a.RegistroSalidaComida = momento(q.value(13));
      a.StatusEntrada = status(q.value(14)), a.StatusSalida = status(q.value(15));
      a.StatusEntradaComida = status(q.value(16)), a.StatusSalidaComida = status(q.value(17));
      a.MinutosTrabajados = q.value(18).toInt(), a.TiempoExtra = q.value(19).toInt();
      a.TiempoExtraAutorizado = q.value(20).toInt();
      filas.push_back(a);
    }
  }
  return EmparejaDia(fecha, planes, filas);
}

// Returns 0 when no row is found; TraeIncidencia takes that 0 as "show nothing".
int LeeIncidenciaA(QSqlDatabase db, int clave, const QDate& fecha) {
  QSqlQuery q = corre(db,
                      QStringLiteral("Select ClaveIncidencia From Incidencias Where ClaveEmpleado = :Clave and "
                                     "Incidencia = 'A' and FechaIncidencia >= :Desde and FechaIncidencia < :Hasta"),
                      {{QStringLiteral(":Clave"), clave},
                       {QStringLiteral(":Desde"), FechaSinZona(fecha, {0, 0})},
                       {QStringLiteral(":Hasta"), FechaSinZona(fecha.addDays(1), {0, 0})}});
  return q.next() ? q.value(0).toInt() : 0;
}

// ValoresTarjeta fills these 29 names by position. A field added, removed or moved here needs the
// same change there, or the later values land under the wrong names.
QStringList CamposTarjeta() {
  return {"CLAVEEMPLEADO",      "NOMBRE",          "FOTO",           "CLAVEDEPARTAMENTO",   "DESCRIPCIONDEPARTAMENTO",
          "CLAVEPUESTO",        "DESCRIPCIONPUESTO", "NUMASISTENCIA", "DESCRIPCIONHORARIO", "FECHA",
          "ENTRADA",            "SALIDA",          "ENTRADACOMIDA",  "SALIDACOMIDA",        "REGISTROENTRADA",
          "REGISTROSALIDA",     "REGISTROENTRADACOMIDA", "REGISTROSALIDACOMIDA", "STATUSENTRADA", "STATUSSALIDA",
          "STATUSENTRADACOMIDA", "STATUSSALIDACOMIDA", "TIEMPOEXTRAANTES", "TIEMPOEXTRADESPUES", "MINUTOSPARACOMIDA",
          "MINUTOSTRABAJADOS",  "TIEMPOEXTRA",     "TIEMPOEXTRAAUTORIZADO", "TIPO"};
}

QVariantList ValoresTarjeta(const EmpleadoTarjeta& e, const LineaTarjeta& l, const QByteArray& foto) {
  const FilaAsistenciaDia* a = l.asistencia ? &*l.asistencia : nullptr;
  const FilaPlanDia* p = l.plan ? &*l.plan : nullptr;
  // A filled slot shows the day row's time, an open one the plan's.
  const auto slot = [&](QDateTime FilaAsistenciaDia::*fila, QTime FilaPlanDia::*planeada, QString FilaAsistenciaDia::*st) {
    // The value is the planned time stored in the day row; the punch itself goes out separately
    // through the REGISTRO fields.
    if (a && a->*st == QLatin1String("S")) return QVariant(a->*fila);
    return p ? enFecha(l.Fecha, p->*planeada) : QVariant();
  };
  // Copies the punch whatever the slot's status says; the STATUS fields tell the layout whether
  // the slot is filled.
  const auto registro = [&](QDateTime FilaAsistenciaDia::*r) { return a ? QVariant(a->*r) : QVariant(); };
  const auto st = [&](QString FilaAsistenciaDia::*s) { return a ? a->*s : QStringLiteral("N"); };
  // The day row's shift name wins, then the plan's. An empty name counts as missing, which covers
  // a shift that is no longer in the catalogue.
  QString horario = a && !a->DescripcionHorario.isEmpty() ? a->DescripcionHorario
                    : p && !p->DescripcionHorario.isEmpty() ? p->DescripcionHorario
                                                            : QStringLiteral("Sin Plan de Asistencia");
  // Without a day row the line still prints: NUMASISTENCIA is 0, the statuses are "N", the worked
  // and extra minutes are zero, and the lunch minutes and type come from the plan.
  return {e.ClaveEmpleado,
          e.Nombre,
          foto.isEmpty() ? QVariant() : QVariant(foto),
          e.ClaveDepartamento,
          e.DescripcionDepartamento,
          e.ClavePuesto,
          e.DescripcionPuesto,
          a ? a->NumAsistencia : 0,
          horario,
          QDateTime(l.Fecha, QTime(0, 0), Qt::UTC),
          slot(&FilaAsistenciaDia::Entrada, &FilaPlanDia::Entrada, &FilaAsistenciaDia::StatusEntrada),
          slot(&FilaAsistenciaDia::Salida, &FilaPlanDia::Salida, &FilaAsistenciaDia::StatusSalida),
          slot(&FilaAsistenciaDia::EntradaComida, &FilaPlanDia::EntradaComida, &FilaAsistenciaDia::StatusEntradaComida),
          slot(&FilaAsistenciaDia::SalidaComida, &FilaPlanDia::SalidaComida, &FilaAsistenciaDia::StatusSalidaComida),
          registro(&FilaAsistenciaDia::RegistroEntrada),
          registro(&FilaAsistenciaDia::RegistroSalida),
          registro(&FilaAsistenciaDia::RegistroEntradaComida),
          registro(&FilaAsistenciaDia::RegistroSalidaComida),
          st(&FilaAsistenciaDia::StatusEntrada),
          st(&FilaAsistenciaDia::StatusSalida),
          st(&FilaAsistenciaDia::StatusEntradaComida),
          st(&FilaAsistenciaDia::StatusSalidaComida),
          e.TiempoExtraAntes,
          e.TiempoExtraDespues,
          a ? a->MinutosParaComida : (p ? p->MinutosParaComida : 0),
          comoHora(a ? a->MinutosTrabajados : 0),
          comoHora(a ? a->TiempoExtra : 0),
          comoHora(a ? a->TiempoExtraAutorizado : 0),
          a ? a->Tipo : (p ? p->Tipo : -1)};
}

}  // namespace velora::attendance

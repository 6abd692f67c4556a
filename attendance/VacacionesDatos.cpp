/*
 * Reads and writes vacation rules and works out what they leave each employee. A rule is one row
 * in ReglaVacacionalMaestro plus one row per year of service in ReglaVacacionalDetalle;
 * Empleados.ClaveRegla ties an employee to it, and a vacation day is a row of Incidencias with
 * ClaveIncidencia 200, charged to the year in EjercicioVacaciones. Writes are built as lists of
 * Sentencia and handed to EscribeEnTransaccion, and their failures are logged here and returned as
 * false. The Sentencia... functions run nothing: they return SQL text whose parameters the caller
 * must bind. No state is kept between calls, as the connection comes in with each one.
 */
#include "attendance/VacacionesDatos.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <map>

#include "employees/CatalogoDatos.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"

namespace velora::attendance {
namespace {

using employees::Parametros;
using employees::Sentencia;

const QString kReglas = QStringLiteral("Reglas de Vacaciones");

// Relabels the local clock reading as UTC without converting it, so 14:30 stays 14:30 and a later
// conversion to UTC does not shift the hour. Calling toUTC() here instead would store another
// hour.
QVariant ahora() {
  const QDateTime n = velora::now();
  return QDateTime(n.date(), n.time(), Qt::UTC);
}

// One insert per year of the rule, keyed with r.ClaveRegla. A rule without years gives an empty
// list, so the callers then write the master row alone.
std::vector<Sentencia> filasDe(const DatosRegla& r) {
  std::vector<Sentencia> s;
  for (const FilaRegla& f : r.filas)
    s.push_back({QStringLiteral("Insert Into ReglaVacacionalDetalle (ClaveRegla, Antiguedad, Dias) Values "
                                "(:ClaveRegla, :Antiguedad, :Dias)"),
                 {{QStringLiteral(":ClaveRegla"), r.ClaveRegla},
                  {QStringLiteral(":Antiguedad"), f.Year},
                  {QStringLiteral(":Dias"), f.Dias}}});
  return s;
}

// A count or value of one row, or nothing when the statement failed.
std::optional<QVariant> escalar(QSqlDatabase db, const QString& sql, const Parametros& p, QString* error) {
  // Three results must be kept apart: nullopt means the statement failed and *error is set, a null
  // QVariant means there was no row or the value was NULL, and anything else is the first column
  // of the first row. On success *error is left untouched.
  QSqlQuery q(db);
  if (!q.prepare(sql)) {
    *error = employees::TextoError(q);
    return std::nullopt;
  }
  for (const auto& [n, v] : p) q.bindValue(n, v);
  if (!q.exec()) {
    *error = employees::TextoError(q);
    return std::nullopt;
  }
  return q.next() ? q.value(0) : QVariant();
}

QString nombre(const QString& alias) { return employees::NombreCompleto(alias); }

}  // namespace

// Returns the next key to use, not the highest one in use: with a maximum of 7 it gives 8. On an
// empty table Max is NULL, which toInt reads as 0, so the first key is 1. A failed read gives -1,
// which callers must check before using the key.
int MaxRegla(QSqlDatabase db) {
  QString error;
  const auto v = escalar(db, QStringLiteral("Select Max(ClaveRegla) From ReglaVacacionalMaestro"), {}, &error);
  if (!v) {
    RegistraError(QStringLiteral("Reglas Vacacionales"), QStringLiteral("Error al leer la tabla ReglaVacacionalMaestro"),
                  error);
    return -1;
  }
  return v->toInt() + 1;
}

// False means either that the key is not there or that the read failed; the log entry is the one
// thing that tells the two apart.
bool ExisteRegla(QSqlDatabase db, int clave) {
  QString error;
  const auto v = escalar(db, QStringLiteral("Select Count(*) From ReglaVacacionalMaestro Where ClaveRegla = :Clave"),
                         {{QStringLiteral(":Clave"), clave}}, &error);
  if (!v) {
    RegistraError(QStringLiteral("Reglas Vacacionales"),
                  QStringLiteral("Error al leer la tabla ReglaVacacionalesMaestro"), error);
    return false;
  }
  return v->toInt() > 0;
}

bool InsertRegla(QSqlDatabase db, const DatosRegla& r) {
  std::vector<Sentencia> s{
      {QStringLiteral("Insert Into ReglaVacacionalMaestro (ClaveRegla, DescripcionRegla, Fecha) Values (:ClaveRegla, "
                      ":DescripcionRegla, :Fecha)"),
       {{QStringLiteral(":ClaveRegla"), r.ClaveRegla},
        {QStringLiteral(":DescripcionRegla"), r.DescripcionRegla},
        {QStringLiteral(":Fecha"), ahora()}}}};
  // The year rows follow the master row in the same list, so the rule and its years are handed
  // over as one unit of work.
  for (Sentencia& f : filasDe(r)) s.push_back(std::move(f));
  QString error;
  if (employees::EscribeEnTransaccion(db, s, &error)) return true;
  RegistraError(kReglas, QStringLiteral("Error al actualizar la Regla de Vacaciones en la DB"), error);
  return false;
}

// The years are replaced as a whole rather than compared: a rule that had five years and is saved
// with three ends up with three.
bool UpdateRegla(QSqlDatabase db, const DatosRegla& r) {
  std::vector<Sentencia> s{
      {QStringLiteral("Update ReglaVacacionalMaestro Set DescripcionRegla = :DescripcionRegla, Fecha = :Fecha Where "
                      "ClaveRegla = :ClaveRegla"),
       {{QStringLiteral(":DescripcionRegla"), r.DescripcionRegla},
        {QStringLiteral(":Fecha"), ahora()},
        {QStringLiteral(":ClaveRegla"), r.ClaveRegla}},
       true,
       QStringLiteral("La Regla de Vacaciones ya no existe")},
      {QStringLiteral("Delete From ReglaVacacionalDetalle Where ClaveRegla = :ClaveRegla"),
       {{QStringLiteral(":ClaveRegla"), r.ClaveRegla}}}};
  // The inserts must come after the delete of the detail rows; the other way round, the delete
  // would also remove the new years.
  for (Sentencia& f : filasDe(r)) s.push_back(std::move(f));
  QString error;
  if (employees::EscribeEnTransaccion(db, s, &error)) return true;
  RegistraError(kReglas, QStringLiteral("Error al modificar la Regla de Vacaciones en la DB"), error);
  return false;
}

// The flag and the message about a missing rule go with the master row alone. Deleting no detail
// rows is a normal case, since a rule may have no years.
bool DeleteRegla(QSqlDatabase db, int clave) {
  const Parametros p{{QStringLiteral(":ClaveRegla"), clave}};
  QString error;
  if (employees::EscribeEnTransaccion(
          db,
          {{QStringLiteral("Delete From ReglaVacacionalMaestro Where ClaveRegla = :ClaveRegla"), p, true,
            QStringLiteral("La Regla de Vacaciones ya no existe")},
           {QStringLiteral("Delete From ReglaVacacionalDetalle Where ClaveRegla = :ClaveRegla"), p}},
          &error))
    return true;
  RegistraError(QStringLiteral("Regla Vacacional"), QStringLiteral("Error al suprimir la Regla Vacacional"), error);
  return false;
}

// True means that the read worked, not that the rule exists: for an unknown key the result is true
// with *out empty. The outer join keeps the master row, and so the description, of a rule that has
// no years.
bool LeeRegla(QSqlDatabase db, int clave, std::optional<DatosRegla>* out) {
  out->reset();
  employees::Filas f;
  QString error;
  if (!employees::LeeSentencia(db,
                               QStringLiteral("Select M.ClaveRegla, M.DescripcionRegla, D.Antiguedad, D.Dias From "
                                              "ReglaVacacionalMaestro M Left Outer Join ReglaVacacionalDetalle D On "
                                              "(D.ClaveRegla = M.ClaveRegla) Where M.ClaveRegla = :Clave Order By "
                                              "D.Antiguedad"),
                               {{QStringLiteral(":Clave"), clave}}, &f, &error)) {
    RegistraError(kReglas, QStringLiteral("Error al leer las Reglas de Vacaciones"), error);
    return false;
  }
  // The reset at the top has already emptied *out, so a value from an earlier call cannot pass for
  // this key.
  if (f.filas.empty()) return true;
  DatosRegla r;
  // Key and description repeat on each joined row, so the first row is enough for them; the year
  // and its days come from every row, in year order.
  r.ClaveRegla = f.filas.front().value(0).toInt();
  r.DescripcionRegla = f.filas.front().value(1).toString();
  for (const QVariantList& fila : f.filas) r.filas.push_back({fila.value(2).toInt(), fila.value(3).toInt()});
  *out = std::move(r);
  return true;
}

// Same contract as LeeRegla: false for a failed read, true with *out empty for an unknown key. A
// rule whose description is NULL still fills *out, with an empty text.
bool LeeDescripcionRegla(QSqlDatabase db, int clave, std::optional<QString>* out) {
  out->reset();
  employees::Filas f;
  QString error;
  if (!employees::LeeSentencia(
          db, QStringLiteral("Select DescripcionRegla From ReglaVacacionalMaestro Where ClaveRegla = :Clave"),
          {{QStringLiteral(":Clave"), clave}}, &f, &error)) {
    RegistraError(QStringLiteral("Asignar Reglas de Vacaciones"), QStringLiteral("Error al leer las Reglas de Vacaciones"),
                  error);
    return false;
  }
  if (!f.filas.empty()) *out = f.filas.front().value(0).toString();
  return true;
}

// The rule key is stored without looking it up here, so a caller that needs an existing rule must
// check it first.
bool AsignaRegla(QSqlDatabase db, int empleado, int regla) {
  QString error;
  if (employees::EscribeEnTransaccion(
          db,
          {{QStringLiteral("Update Empleados Set ClaveRegla = :ClaveRegla Where ClaveEmpleado = :ClaveEmpleado"),
            {{QStringLiteral(":ClaveRegla"), regla}, {QStringLiteral(":ClaveEmpleado"), empleado}},
            true,
            QStringLiteral("El Empleado ") + QString::number(empleado) + QStringLiteral(" ya no existe")}},
          &error))
    return true;
  Bitacora(MarcaDeTiempo() + QStringLiteral("|Asignar Reglas|Error: |") + error);
  return false;
}

// Tells whether one more day may be charged to the given year. The refusal is set up first and
// replaced only when the rule has room. With 12 days granted, 11 charged days pass (11 < 12) and
// 12 do not. Rows are counted whatever their date, so days planned ahead use up the year too. When
// several days are registered, ask again after each one is stored, because the count sees only
// stored rows.
TRegla ReglaVacacional(QSqlDatabase db, int empleado, int antiguedad) {
  TRegla r;
  r.Valida = false;
  r.Tipo = QStringLiteral("Vacaciones");
  r.Mensaje = QStringLiteral("regla no válida");
  const Parametros p{{QStringLiteral(":ClaveEmpleado"), empleado}, {QStringLiteral(":Antiguedad"), antiguedad}};
  QString error;
  const auto dias = escalar(db,
                            QStringLiteral("Select RD.Dias From Empleados E Join ReglaVacacionalDetalle RD On "
                                           "(RD.ClaveRegla = E.ClaveRegla) Where E.ClaveEmpleado = :ClaveEmpleado and "
                                           "RD.Antiguedad = :Antiguedad"),
                            p, &error);
  // Stays empty when the rule grants nothing for the year, as the count is then not needed. An
  // employee without a rule, or a year the rule lacks, ends up here as well: no row gives a null
  // value, read as 0 days.
  std::optional<QVariant> cuenta;
  if (dias && dias->toInt() > 0)
    cuenta = escalar(db,
                     QStringLiteral("Select Count(*) From Incidencias Where ClaveEmpleado = :ClaveEmpleado and "
                                    "ClaveIncidencia = 200 and EjercicioVacaciones = :Antiguedad"),
                     p, &error);
  // An empty cuenta is an error only if the count was really run, hence the repeated test on dias.
  if (!dias || (dias->toInt() > 0 && !cuenta)) {
    RegistraError(QStringLiteral("Aplicar Vacaciones"), QStringLiteral("Error al leer la tabla"), error);
    r.Tipo = QStringLiteral("Error");
    r.Mensaje = QStringLiteral("Error en la consulta de la tabla de incidencias");
    return r;
  }
  // The order of the tests matters: with 0 days cuenta holds no value, and the short circuit keeps
  // it from being dereferenced.
  if (dias->toInt() <= 0 || cuenta->isNull()) return r;
  if (cuenta->toInt() < dias->toInt()) r = TRegla{};
  return r;
}

QString SentenciaSaldoVacaciones() {
  // Counted per year of the rule; an employee without a rule keeps one row
  // of empty values, whose counts are 0 (no day is charged to no year).
  const QString cuenta = QStringLiteral(
      "(Select Count(*) From Incidencias I Where I.ClaveEmpleado = E.ClaveEmpleado and I.ClaveIncidencia = 200 and "
      "I.EjercicioVacaciones = RD.Antiguedad%1)");
  // Comparing with the start of tomorrow takes in all of today, even for a value that carries a
  // time of day.
  const QString hastaHoy = QStringLiteral(" and I.FechaIncidencia < DateAdd(1 Day To Current_Date)");
  // The same count is used without a date limit for Asignados and up to today for Disfrutados.
  // PorDisfrutar subtracts only the latter, so days already planned still count as pending: of 12
  // days with 5 past and 3 ahead, Asignados is 8, Disfrutados 5 and PorDisfrutar 7. Both texts go
  // into one arg call, which fills every %1 and %2 in a single pass.
  return QStringLiteral(
             "Select M.ClaveRegla, M.DescripcionRegla, RD.Antiguedad, RD.Dias, "
             "%1 as Asignados, %2 as Disfrutados, "
             "RD.Dias - %2 as PorDisfrutar "
             "From Empleados E Left Outer Join ReglaVacacionalMaestro M On (M.ClaveRegla = E.ClaveRegla) "
             "Left Outer Join ReglaVacacionalDetalle RD On (RD.ClaveRegla = E.ClaveRegla) "
             "Where E.ClaveEmpleado = :ClaveEmpleado Order By RD.Antiguedad")
      .arg(cuenta.arg(QString()), cuenta.arg(hastaHoy));
}

// The range is half open: :Desde is included and :Hasta is not, so to list 1 to 15 March the
// caller binds the 1st and the 16th. The outer joins keep a vacation row even when its employee or
// a catalogue entry is missing.
QString SentenciaVacaciones() {
  return QStringLiteral(
             "Select I.ClaveEmpleado, %1 as Nombre, I.FechaIncidencia, I.EjercicioVacaciones, I.Incidencia, "
             "I.ClaveIncidencia, CI.DescripcionIncidenciaCorta, CI.DescripcionIncidencia, P.DescripcionPlan, "
             "E.ClaveDepartamento, D.DescripcionDepartamento, E.ClavePuesto, PU.DescripcionPuesto, E.ClaveSucursal, "
             "S.DescripcionSucursal "
             "From Incidencias I Left Outer Join Empleados E On (E.ClaveEmpleado = I.ClaveEmpleado) "
             "Left Outer Join CatalogoIncidencias CI On (CI.ClaveIncidencia = I.ClaveIncidencia) "
             "Left Outer Join PlanAsistenciaMaestro P On (P.ClavePlan = E.ClavePlan) "
             "Left Outer Join Departamentos D On (D.ClaveDepartamento = E.ClaveDepartamento) "
             "Left Outer Join Puestos PU On (PU.ClavePuesto = E.ClavePuesto) "
             "Left Outer Join Sucursales S On (S.ClaveSucursal = E.ClaveSucursal) "
             "Where I.ClaveIncidencia = 200 and I.FechaIncidencia >= :Desde and I.FechaIncidencia < :Hasta "
             "Order By I.ClaveEmpleado, I.FechaIncidencia")
      .arg(nombre(QStringLiteral("E.")));
}

QString SentenciaReporteVacaciones(bool soloPorDisfrutar, bool porEmpleado) {
  QString s = QStringLiteral(
      "Select E.ClaveEmpleado, (E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno) as \"Nombre\", "
      "I.FechaIncidencia, I.EjercicioVacaciones From Incidencias I Left Outer Join Empleados E On(I.ClaveEmpleado = "
      "E.ClaveEmpleado) Where I.ClaveIncidencia = 200 ");
  // Today's vacation counts as already taken, hence the strict comparison.
  if (soloPorDisfrutar) s += QStringLiteral("and I.FechaIncidencia > current_date ");
  // The placeholder exists only in this case, so the caller binds :ClaveEmpleado only when
  // porEmpleado is true. Each piece ends in a space, which keeps the joined words apart.
  if (porEmpleado) s += QStringLiteral("and E.ClaveEmpleado = :ClaveEmpleado ");
  return s + QStringLiteral("Order By E.ClaveEmpleado, I.FechaIncidencia ");
}

// An empleado of 0 or less means all employees with a rule. Rows are added only after the three
// reads have succeeded, so on failure *out holds the column names and no rows. The error goes back
// to the caller and is not logged here.
bool LeeResumenVacaciones(QSqlDatabase db, int empleado, employees::Filas* out, QString* error) {
  // These names must stay in the same order as the values pushed into out->filas below.
  out->campos = {QStringLiteral("ClaveEmpleado"), QStringLiteral("Nombre"),     QStringLiteral("ClaveRegla"),
                 QStringLiteral("Antiguedad"),    QStringLiteral("Dias"),       QStringLiteral("Disfrutados"),
                 QStringLiteral("PorDisfrutar"),  QStringLiteral("Acumulado"),  QStringLiteral("Saldo")};
  out->filas.clear();
  // Three plain reads, in one transaction so that they agree: the employees
  // with a rule, the rules' years, and the vacation rows counted once per
  // employee and year; the balances are then added up here, year after year.
  const bool propia = db.transaction();
  // Ends the transaction on every return path, but only if it was started here. A rollback is
  // enough because nothing is written.
  const auto fin = qScopeGuard([&] {
    if (propia) db.rollback();
  });
  const QString uno = empleado > 0 ? QStringLiteral(" and ClaveEmpleado = :ClaveEmpleado") : QString();
  // Runs one statement and passes each row to fila. The query lives only inside this call, so it
  // is gone before the guard ends the transaction.
  const auto lee = [&](const QString& sql, const std::function<void(const QSqlQuery&)>& fila) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
      if (empleado > 0) q.bindValue(QStringLiteral(":ClaveEmpleado"), empleado);
      ok = q.exec();
    }
    while (ok && q.next()) fila(q);
    // next() also returns false when fetching fails halfway; without this check a partial list
    // would pass for a complete one and give wrong balances.
    if (ok && !q.lastError().isValid()) return true;
    *error = employees::TextoError(q);
    return false;
  };
  struct Empleado {
    QVariant clave, nombre;
    int regla;
  };
  // The days one employee has charged to one year: total takes every date, pasados only those up
  // to today. Saldo uses the first, Disfrutados the second.
  struct Cargo {
    int empleado, anio;
    qint64 total, pasados;
  };
  std::vector<Empleado> empleados;
  std::map<int, std::vector<std::pair<int, int>>> reglas;  // rule: (year, days) in year order
  std::vector<Cargo> cargos;
  if (!lee(QStringLiteral("Select ClaveEmpleado, (Cast(ClaveEmpleado as VarChar(12))|| ' ' || Nombre || ' ' || "
                          "ApellidoPaterno || ' ' || ApellidoMaterno), ClaveRegla From Empleados Where ClaveRegla > 0%1 "
                          "Order By ClaveEmpleado")
               .arg(uno),
           [&](const QSqlQuery& q) { empleados.push_back({q.value(0), q.value(1), q.value(2).toInt()}); }) ||
      !lee(QStringLiteral("Select ClaveRegla, Antiguedad, Dias From ReglaVacacionalDetalle Order By ClaveRegla, "
                          "Antiguedad"),
           [&](const QSqlQuery& q) { reglas[q.value(0).toInt()].push_back({q.value(1).toInt(), q.value(2).toInt()}); }) ||
      !lee(QStringLiteral("Select ClaveEmpleado, EjercicioVacaciones, Count(*), Sum(Case When FechaIncidencia <= "
                          "current_date Then 1 Else 0 End) From Incidencias Where ClaveIncidencia = 200%1 Group By "
                          "ClaveEmpleado, EjercicioVacaciones Order By ClaveEmpleado, EjercicioVacaciones")
               .arg(uno),
           [&](const QSqlQuery& q) {
             cargos.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toLongLong(), q.value(3).toLongLong()});
           }))
    return false;
  // One walk over both ordered lists.
  auto c = cargos.cbegin();
  // Relies on both lists being ordered by employee, so c only moves forward. Charges of employees
  // who are not in the list, or for years beyond the last one of the rule, are passed over when
  // the next employee comes up.
  for (const Empleado& e : empleados) {
    const int clave = e.clave.toInt();
    while (c != cargos.cend() && c->empleado < clave) ++c;
    const auto r = reglas.find(e.regla);
    if (r == reglas.end()) {  // a rule without years: one row, nothing counted against it
      out->filas.push_back({e.clave, e.nombre, QVariant(), QVariant(), QVariant(), qlonglong(0), QVariant(), QVariant(),
                            QVariant()});
      // The charges of this employee stay unread; the skip at the top of the loop drops them for
      // the next one.
      continue;
    }
    qint64 acumulado = 0, cargados = 0;
    // Example: a rule gives 12 days for year 1 and 14 for year 2; 12 past days are charged to year
    // 1, and 5 to year 2, 3 of them past. Year 1 gives Acumulado 12, PorDisfrutar 0 and Saldo 0.
    // Year 2 gives Acumulado 26, Disfrutados 3, PorDisfrutar 14 - 3 = 11 and Saldo 26 - 17 = 9.
    for (const auto& [anio, dias] : r->second) {
      acumulado += dias;
      qint64 disfrutados = 0;
      // Charges to a year the rule does not list are still added to cargados, so they lower the
      // Saldo of the later years without showing as Disfrutados. Each charge is consumed once,
      // which requires a year to appear only once per rule.
      for (; c != cargos.cend() && c->empleado == clave && c->anio <= anio; ++c) {
        cargados += c->total;
        if (c->anio == anio) disfrutados = c->pasados;
      }
      out->filas.push_back({e.clave, e.nombre, e.regla, anio, dias, qlonglong(disfrutados),
                            qlonglong(dias - disfrutados), qlonglong(acumulado), qlonglong(acumulado - cargados)});
    }
  }
  return true;
}

// Gives the nine columns of LeeResumenVacaciones, in the same order, from a single statement. The
// join pairs every year of the rule with every vacation row of the employee; the Case lets Count
// see only those of that year up to today, and the grouping folds the pairs back into one row per
// year.
QString SentenciaResumenVacacionesOriginal(bool porEmpleado) {
  QString s = QStringLiteral(
      "Select E.ClaveEmpleado, (Cast(E.ClaveEmpleado as VarChar(12))|| ' ' || E.Nombre || ' ' || E.ApellidoPaterno || "
      "' ' || E.ApellidoMaterno) as \"Nombre\", RD.ClaveRegla, RD.Antiguedad, RD.Dias, Count(Case When "
      "(RD.Antiguedad = I.EjercicioVacaciones and I.FechaIncidencia <= current_date and I.ClaveEmpleado = "
      "E.ClaveEmpleado) Then I.ClaveIncidencia end) as Disfrutados, RD.Dias - (Select Count(ClaveIncidencia) From "
      "Incidencias Where ClaveIncidencia=200 and EjercicioVacaciones = RD.Antiguedad and FechaIncidencia <= "
      "Current_Date  and ClaveEmpleado = E.ClaveEmpleado) as PorDisfrutar, (Select Sum(Dias)          From "
      "ReglaVacacionalDetalle as SRV Left          Outer Join Empleados as SE On (SRV.ClaveRegla = SE.ClaveRegla)     "
      "     Where SRV.Antiguedad <= RD.Antiguedad and SE.ClaveEmpleado = E.ClaveEmpleado) as Acumulado, (Select "
      "Sum(Dias)          From ReglaVacacionalDetalle as SRV Left          Outer Join Empleados as SE On "
      "(SRV.ClaveRegla = SE.ClaveRegla)          Where SRV.Antiguedad <= RD.Antiguedad and SE.ClaveEmpleado = "
      "E.ClaveEmpleado) - (Select Count(SI.EjercicioVacaciones) From Incidencias as SI Where SI.ClaveEmpleado = "
      "E.ClaveEmpleado and SI.ClaveIncidencia = 200 and SI.EjercicioVacaciones <= RD.Antiguedad)  as Saldo From "
      "Empleados E Left Outer Join ReglaVacacionalDetalle RD On (E.ClaveRegla = RD.ClaveRegla) Left Outer Join "
      "Incidencias I On (E.ClaveEmpleado = I.ClaveEmpleado and I.ClaveIncidencia = 200) Where E.ClaveRegla > 0  ");
  // Extends the Where clause, so it has to be added before the Group By.
  if (porEmpleado) s += QStringLiteral("and E.ClaveEmpleado = :ClaveEmpleado ");
  s += QStringLiteral(
      "Group By E.ClaveEmpleado, (Cast(E.ClaveEmpleado as VarChar(12))|| ' ' || E.Nombre || ' ' || E.ApellidoPaterno "
      "|| ' ' || E.ApellidoMaterno), RD.ClaveRegla, RD.Antiguedad, RD.Dias ");
  return s + QStringLiteral("Order By E.ClaveEmpleado, RD.Antiguedad ");
}

// The two variants split the days at today without overlap: today belongs to the days taken, and
// those still to come start tomorrow.
QString SentenciaVacacionesPorEmpleado(bool porDisfrutar) {
  return QStringLiteral(
             "Select FechaIncidencia From Incidencias Where ClaveEmpleado = :ClaveEmpleado and ClaveIncidencia = 200 "
             "and FechaIncidencia %1 current_date Order By FechaIncidencia")
      .arg(porDisfrutar ? QStringLiteral(">") : QStringLiteral("<="));
}

}  // namespace velora::attendance

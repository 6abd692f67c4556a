/*
 * Decides whether an incidence type may be given to an employee on a date, from the type's
 * catalogue limits and the rows already in Incidencias. ReglasIncidencia judges one day at a time
 * and counts with a query for each active limit. LimitesDeCorrida serves a run over a range of
 * days: it reads the catalogue row once, Empleado loads one employee's rows, ReglasValidas then
 * counts in memory, and Escrita must follow each row written so that later days count it. Both
 * reach their verdict through veredicto, and the run falls back to the day-by-day object wherever
 * its loaded rows don't apply.
 */
#include "attendance/ReglasIncidencia.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "attendance/DayMinutes.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"

namespace velora::attendance {
namespace {

const QString kVelora3 = QStringLiteral("Velora 3");

// Prefers the database's own message and falls back to Qt's full text when the driver gives none.
// It never returns, so callers go on without checking further.
[[noreturn]] void falla(const QSqlQuery& q) {
  throw std::runtime_error((q.lastError().databaseText().isEmpty() ? q.lastError().text()
                                                                   : q.lastError().databaseText())
                               .toStdString());
}

struct TextoRegla {
  const char* tipo;
  const char* mensaje;
};
// Indexed by rule number, so the rows must keep the order that limiteDe and ventanaDe use; a row
// out of place would refuse with another rule's text.
const TextoRegla kTextos[] = {
    {"Anual", "¡La regla anual no permite aplicar esta incidencia!"},
    {"Mensual", "¡La regla mensual no permite aplicar esta incidencia!"},
    {"Quincenal", "¡La regla quincenal no permite aplicar esta incidencia!"},
    {"Semanal", "¡La regla semanal no permite aplicar esta incidencia!"},
    {"Consecutivos", "¡La regla de días consecutivos no permite aplicar esta incidencia!"},
};

// The index isn't checked: it must be 0 to 4.
TRegla rechazo(int regla) {
  return {false, QString::fromUtf8(kTextos[regla].tipo), QString::fromUtf8(kTextos[regla].mensaje)};
}

using Limites = ReglasIncidencia::Limites;

// The catalogue row of a type; nothing when the catalogue lacks it. Throws
// std::runtime_error on a database error.
std::optional<Limites> leeFila(QSqlDatabase db, int clave) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral(
          "SELECT MaxAnual, MaxMensual, MaxQuincenal, MaxSemanal, MaxConsecutivos, AplicaLunes, AplicaMartes, "
          "AplicaMiercoles, AplicaJueves, AplicaViernes, AplicaSabado, AplicaDomingo FROM CatalogoIncidencias "
          "WHERE ClaveIncidencia = :ClaveIncidencia")))
    falla(q);
  q.bindValue(QStringLiteral(":ClaveIncidencia"), clave);
  if (!q.exec()) falla(q);
  if (!q.next()) return std::nullopt;
  Limites l;
  // Same order as the first five columns of the SELECT, since the loop below fills them by
  // position. A NULL column reads as 0, which for a maximum means no limit.
  int* maximos[] = {&l.MaxAnual, &l.MaxMensual, &l.MaxQuincenal, &l.MaxSemanal, &l.MaxConsecutivos};
  for (int i = 0; i < 5; ++i) *maximos[i] = q.value(i).toInt();
  // Columns 5 to 11 run from Monday to Sunday, so Aplica[0] is Monday. A NULL here also reads as
  // 0, but for a weekday that means not allowed.
  for (int i = 0; i < 7; ++i) l.Aplica[i] = q.value(5 + i).toInt();
  return l;
}

void avisaSinRegistro(int clave) {
  ui::messageBox(QStringLiteral("La clave de incidencia %1 no ha sido registrada").arg(clave), kVelora3,
                 ui::Icon::Information);
}

// The counting rules in their order: 0 yearly to 4 consecutive days.
constexpr int kReglasDeConteo = 5;

// A counting rule's limit, and its window around the day.
int limiteDe(int regla, const Limites& l) {
  const int limites[] = {l.MaxAnual, l.MaxMensual, l.MaxQuincenal, l.MaxSemanal, l.MaxConsecutivos};
  return limites[regla];
}
Ventana ventanaDe(int regla, const Limites& l, const QDate& dia) {
  switch (regla) {
    case 0: return VentanaAnual(dia);
    case 1: return VentanaMensual(dia);
    case 2: return VentanaQuincenal(dia);
    case 3: return VentanaSemanal(dia);
    // The only window whose length depends on the catalogue: it spans as many days as the limit
    // itself.
    default: return VentanaConsecutiva(dia, l.MaxConsecutivos);
  }
}

// The six rules in order, the first that refuses deciding; `cuenta` gives
// the rows stored in a rule's window, or nothing to refuse by that rule.
TRegla veredicto(const Limites& l, const QDate& dia,
                 const std::function<std::optional<qint64>(int regla, const Ventana&)>& cuenta) {
  for (int r = 0; r < kReglasDeConteo; ++r) {
    const int limite = limiteDe(r, l);
    // A limit of zero or less switches the rule off, so its window is neither built nor counted.
    if (limite <= 0) continue;
    const auto n = cuenta(r, ventanaDe(r, l, dia));
    // The count leaves out the incidence being judged, hence >=. With a limit of 3, two stored
    // rows let a third in and three stored rows refuse a fourth.
    if (!n || *n >= limite) return rechazo(r);
  }
  // Qt numbers Monday 1 to Sunday 7, while Aplica starts at 0. This rule comes last, so a day that
  // also breaks a counting rule is reported with that rule's message.
  if (l.Aplica[dia.dayOfWeek() - 1] == 0)
    return {false, QStringLiteral("Permitidos"),
            QStringLiteral("¡El día ") + LongDayName(dia.dayOfWeek()) +
                QStringLiteral(" no se puede aplicar esta incidencia!")};
  return {};
}

// Logs the database's text but hands the caller only the general error verdict, so the details are
// found in the log alone.
TRegla errorDeLectura(const QString& texto) {
  RegistraError(QStringLiteral("Reglas Validas"), QStringLiteral("Error al leer la tabla"), texto);
  return ReglaDeError();
}

// A date-time as wall-clock milliseconds: the stored date and time of day,
// whatever zone the driver labels them with.
constexpr qint64 kDia = 86400000;
qint64 inicioDe(const QDate& d) { return qint64(QDate(1970, 1, 1).daysTo(d)) * kDia; }
qint64 momentoDe(const QDateTime& t) { return inicioDe(t.date()) + t.time().msecsSinceStartOfDay(); }

}  // namespace

TRegla ReglaDeError() {
  return {false, QStringLiteral("Error"), QStringLiteral("Error en la consulta de la tabla de incidencias")};
}

// Like the other windows, half-open: it starts at midnight of the first day and ends at midnight
// after the last, so a row at any time of the last day still counts.
Ventana VentanaAnual(const QDate& d) {
  const QDate inicio(d.year(), 1, 1);
  return {FechaSinZona(inicio, {0, 0}), FechaSinZona(inicio.addYears(1), {0, 0})};
}

Ventana VentanaMensual(const QDate& d) {
  const QDate inicio(d.year(), d.month(), 1);
  return {FechaSinZona(inicio, {0, 0}), FechaSinZona(inicio.addMonths(1), {0, 0})};
}

// The month splits after day 15 whatever its length: 15 February gives 1 to 16 February, and 16
// February gives 16 February to 1 March, both ends excluded.
Ventana VentanaQuincenal(const QDate& d) {
  const QDate primero(d.year(), d.month(), 1);
  const QDate dieciseis(d.year(), d.month(), 16);
  if (d.day() <= 15) return {FechaSinZona(primero, {0, 0}), FechaSinZona(dieciseis, {0, 0})};
  return {FechaSinZona(dieciseis, {0, 0}), FechaSinZona(primero.addMonths(1), {0, 0})};
}

// Weeks start on Monday: for a Wednesday, dayOfWeek is 3 and 1 - 3 steps back two days.
Ventana VentanaSemanal(const QDate& d) {
  const QDate lunes = d.addDays(1 - d.dayOfWeek());
  return {FechaSinZona(lunes, {0, 0}), FechaSinZona(lunes.addDays(7), {0, 0})};
}

// The day itself is outside this window, unlike the others. For the 10th with a limit of 3 it
// covers the 7th, 8th and 9th, and three rows there refuse the 10th. Rows are counted, not
// distinct days.
Ventana VentanaConsecutiva(const QDate& d, int dias) {
  return {FechaSinZona(d.addDays(-dias), {0, 0}), FechaSinZona(d, {0, 0})};
}

ReglasIncidencia::ReglasIncidencia(QSqlDatabase db) : db_(std::move(db)) {}

// A type the catalogue lacks gives a dialog and an empty result; a database error is thrown
// instead.
std::optional<ReglasIncidencia::Limites> ReglasIncidencia::leeLimites(int clave) {
  auto l = leeFila(db_, clave);
  if (!l) avisaSinRegistro(clave);
  return l;
}

// True when one more row fits under the limit. A rule that is switched off passes without a query,
// and a failed query throws.
bool ReglasIncidencia::cuenta(Regla regla, const Limites& l, const QDate& dia, int clave, int empleado) {
  const int r = int(regla);
  if (limiteDe(r, l) <= 0) return true;
  const Ventana v = ventanaDe(r, l, dia);
  // A range on the stored time stamp, not its parts, so the index on
  // (ClaveEmpleado, ClaveIncidencia, FechaIncidencia) serves it.
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("SELECT COUNT(*) AS NumIncidencias FROM Incidencias WHERE ClaveEmpleado = :ClaveEmpleado "
                                "AND ClaveIncidencia = :ClaveIncidencia AND FechaIncidencia >= :FechaINI "
                                "AND FechaIncidencia < :FechaFIN")))
    falla(q);
  q.bindValue(QStringLiteral(":ClaveEmpleado"), empleado);
  q.bindValue(QStringLiteral(":ClaveIncidencia"), clave);
  q.bindValue(QStringLiteral(":FechaINI"), v.desde);
  q.bindValue(QStringLiteral(":FechaFIN"), v.hasta);
  if (!q.exec()) falla(q);
  if (!q.next()) {
    const QString texto = QStringLiteral("Error en la consulta de la tabla de incidencias");
    if (regla == Regla::Semanal)
      ui::showMessage(texto);
    else
      ui::messageBox(texto, kVelora3, regla == Regla::Quincenal ? ui::Icon::Information : ui::Icon::Error);
    return false;
  }
  return q.value(0).toInt() < limiteDe(r, l);
}

// Zero keys are refused silently, before any read. Database errors pass through to the caller of
// the single-rule methods; only ReglasValidas turns them into a verdict.
bool ReglasIncidencia::regla(Regla r, const QDateTime& AFecha, int clave, int empleado) {
  if (clave == 0 || empleado == 0) return false;
  const auto limites = leeLimites(clave);
  return limites && cuenta(r, *limites, AFecha.date(), clave, empleado);
}

bool ReglasIncidencia::ReglaAnual(const QDateTime& f, int c, int e) { return regla(Regla::Anual, f, c, e); }
bool ReglasIncidencia::ReglaMensual(const QDateTime& f, int c, int e) { return regla(Regla::Mensual, f, c, e); }
bool ReglasIncidencia::ReglaQuincenal(const QDateTime& f, int c, int e) { return regla(Regla::Quincenal, f, c, e); }
bool ReglasIncidencia::ReglaSemanal(const QDateTime& f, int c, int e) { return regla(Regla::Semanal, f, c, e); }
bool ReglasIncidencia::ReglaConsecutivos(const QDateTime& f, int c, int e) {
  return regla(Regla::Consecutivos, f, c, e);
}

bool ReglasIncidencia::ReglaDiasPermitidos(const QDateTime& AFecha, int clave) {
  if (clave == 0) return false;
  const auto limites = leeLimites(clave);
  return limites && limites->Aplica[AFecha.date().dayOfWeek() - 1] != 0;
}

// A zero key or a type missing from the catalogue is refused with the yearly rule's text, as no
// rule of its own exists for it. Exceptions from the reads end here as the error verdict.
TRegla ReglasIncidencia::ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) {
  try {
    // The catalogue row is read once for the six rules.
    if (AClaveIncidencia == 0 || AClaveEmpleado == 0) return rechazo(0);
    const auto limites = leeLimites(AClaveIncidencia);
    if (!limites) return rechazo(0);
    const QDate dia = AFecha.date();
    // Adapts cuenta's yes or no to veredicto: no value refuses, and 0 always passes because
    // veredicto asks only about limits above zero.
    return veredicto(*limites, dia, [&](int r, const Ventana&) -> std::optional<qint64> {
      if (!cuenta(Regla(r), *limites, dia, AClaveIncidencia, AClaveEmpleado)) return std::nullopt;
      return 0;  // within the limit: counted by the query already
    });
  } catch (const std::exception& e) {
    return errorDeLectura(QString::fromStdString(e.what()));
  }
}

// A failed catalogue read isn't thrown: its text is kept and each later ReglasValidas call for
// this type reports it.
LimitesDeCorrida::LimitesDeCorrida(QSqlDatabase db, int clave, QString slot, const QDate& desde, const QDate& hasta)
    : porDia_(db), db_(std::move(db)), clave_(clave), slot_(std::move(slot)), desde_(desde), hasta_(hasta) {
  if (clave_ == 0) return;
  try {
    const auto l = leeFila(db_, clave_);
    catalogo_ = l ? Catalogo::Leido : Catalogo::NoExiste;
    if (l) limites_ = *l;
  } catch (const std::exception& e) {
    error_ = QString::fromStdString(e.what());
  }
}

// Loads the employee's rows for the whole range. The old entry is dropped first, so after a
// failure (false) the employee counts as not loaded and ReglasValidas queries day by day instead
// of using stale rows.
bool LimitesDeCorrida::Empleado(int empleado) {
  filas_.erase(empleado);
  if (catalogo_ != Catalogo::Leido || empleado == 0) return true;
  // Every window a day of the range looks at, from the first day's earliest
  // start to the last day's latest end.
  std::optional<Ventana> todo;
  // Joins the windows of the active rules. For 1 to 5 May 2024 with monthly and weekly limits, the
  // month gives 1 May to 1 June and the week 29 April to 6 May, so rows from 29 April up to 1 June
  // are read.
  for (int r = 0; r < kReglasDeConteo; ++r) {
    if (limiteDe(r, limites_) <= 0) continue;
    const Ventana a = ventanaDe(r, limites_, desde_), b = ventanaDe(r, limites_, hasta_);
    if (!todo) todo = Ventana{a.desde, b.hasta};
    todo->desde = std::min(todo->desde, a.desde);
    todo->hasta = std::max(todo->hasta, b.hasta);
  }
  std::vector<Fila> filas;
  if (todo) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT FechaIncidencia, Incidencia FROM Incidencias WHERE ClaveEmpleado = "
                                  ":ClaveEmpleado AND ClaveIncidencia = :ClaveIncidencia AND FechaIncidencia >= "
                                  ":FechaINI AND FechaIncidencia < :FechaFIN")))
      return false;
    q.bindValue(QStringLiteral(":ClaveEmpleado"), empleado);
    q.bindValue(QStringLiteral(":ClaveIncidencia"), clave_);
    q.bindValue(QStringLiteral(":FechaINI"), todo->desde);
    q.bindValue(QStringLiteral(":FechaFIN"), todo->hasta);
    if (!q.exec()) return false;
    while (q.next()) filas.push_back({momentoDe(q.value(0).toDateTime()), q.value(1).toString().trimmed()});
    // next() returns false both at the end and on an error; without this check a broken read would
    // pass as a short list and undercount.
    if (q.lastError().isValid()) return false;
    // The query sets no order, and the binary searches in cuenta and Escrita need the rows sorted
    // by time.
    std::sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) { return a.momento < b.momento; });
  }
  // Stored even when empty: with no active limit or no rows, the employee still counts as loaded
  // and needs no further queries.
  filas_[empleado] = std::move(filas);
  return true;
}

// Two binary searches cut out the rows from desde up to but excluding hasta; the second starts at
// the first's result.
qint64 LimitesDeCorrida::cuenta(const std::vector<Fila>& filas, const Ventana& v, const QDate& dia) const {
  const qint64 desde = momentoDe(v.desde), hasta = momentoDe(v.hasta);
  const qint64 inicioDia = inicioDe(dia), finDia = inicioDia + kDia;
  const auto orden = [](const Fila& f, qint64 m) { return f.momento < m; };
  const auto a = std::lower_bound(filas.begin(), filas.end(), desde, orden);
  const auto b = std::lower_bound(a, filas.end(), hasta, orden);
  // The day's row of the run's slot is gone in the writer's transaction.
  return std::count_if(a, b, [&](const Fila& f) {
    // Only the judged day's row in this slot is left out, since the new one replaces it. Rows in
    // other slots that day, and this slot's rows on other days, still count. Loaded slots are
    // trimmed, so slot_ must carry no outer blanks to match.
    return !(f.slot == slot_ && f.momento >= inicioDia && f.momento < finDia);
  });
}

TRegla LimitesDeCorrida::ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) {
  if (AClaveIncidencia == 0 || AClaveEmpleado == 0) return rechazo(0);
  if (AClaveIncidencia != clave_) return porDia_.ReglasValidas(AFecha, AClaveIncidencia, AClaveEmpleado);
  switch (catalogo_) {
    case Catalogo::Error: return errorDeLectura(error_);
    case Catalogo::NoExiste: avisaSinRegistro(clave_); return rechazo(0);
    case Catalogo::Leido: break;
  }
  const QDate dia = AFecha.date();
  const auto it = filas_.find(AClaveEmpleado);
  // Outside the range the loaded rows may not cover the day's windows, so a count from them could
  // come out too low.
  if (it == filas_.end() || dia < desde_ || dia > hasta_)
    return porDia_.ReglasValidas(AFecha, AClaveIncidencia, AClaveEmpleado);
  return veredicto(limites_, dia, [&](int, const Ventana& v) -> std::optional<qint64> {
    return cuenta(it->second, v, dia);
  });
}

// Mirrors a written row in the loaded list: the day's row in this slot is replaced by one. With a
// yearly limit of 2 and nothing stored, the first two days pass and are recorded here, and the
// third is refused. An employee not loaded needs nothing, as the fallback reads the table.
void LimitesDeCorrida::Escrita(int empleado, const QDate& dia) {
  const auto it = filas_.find(empleado);
  if (it == filas_.end()) return;
  std::vector<Fila>& filas = it->second;
  const qint64 inicio = inicioDe(dia);
  std::erase_if(filas,
                [&](const Fila& f) { return f.slot == slot_ && f.momento >= inicio && f.momento < inicio + kDia; });
  // Midnight is precise enough, because window bounds are midnights too. Inserting at the lower
  // bound keeps the list sorted.
  const auto en = std::lower_bound(filas.begin(), filas.end(), inicio,
                                   [](const Fila& f, qint64 m) { return f.momento < m; });
  filas.insert(en, Fila{inicio, slot_});
}

}  // namespace velora::attendance

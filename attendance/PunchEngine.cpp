#include "attendance/PunchEngine.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "attendance/DbStep.h"
#include "attendance/LatenessSanction.h"
#include "platform/Bitacora.h"

using velora::attendance::DbError;
using velora::attendance::DbStep;
using velora::attendance::Rows;

namespace {

const QString kSinPlan = QStringLiteral("Sin Plan de Asistencia");
const QString kS = QStringLiteral("S");
const QString kN = QStringLiteral("N");

QVariant fecha(const QDateTime& valor) {
  if (!valor.isValid()) return QVariant(QMetaType::fromType<QDateTime>());
  // The wall-clock date and time are what is stored.
  return FechaSinZona(valor);
}
QVariant dia(const QDate& valor) { return valor; }

QDateTime leeFecha(const QVariant& v) { return v.isNull() ? QDateTime() : FechaSinZona(v.toDateTime()); }
QString leeStatus(const QVariant& v) {
  const QString s = v.toString().trimmed();
  return s.isEmpty() ? kN : s;
}

// Texts stored with the punch are cut to their columns, so an over-long
// origin never makes the insert fail and lose the punch.
QString corta(const QString& texto, int largo) { return texto.left(largo); }

// A failed write: the log line of the routine and the message-list line.
void reportaEscritura(TContextoChecada& ctx, const QString& contexto, const QString& mensaje, const QString& error) {
  RegistraError(contexto, mensaje, error);
  ctx.mensaje(QStringLiteral("Error actualizar la asistencia: ") + error);
}

void reportaLecturaPlan(TContextoChecada& ctx, const QString& error) {
  RegistraError(QStringLiteral("Registro Asistencia"), QStringLiteral("Error al leer el Plan de Asistencia"), error);
  ctx.mensaje(QStringLiteral("Error al leer el Plan de Asistencia: ") + error);
}

// The log and message lines of a failure: those of the routine it went
// through, or the given ones when it failed before reaching any.
void reporta(TContextoChecada& ctx, const DbError& e, const QString& contexto, const QString& mensaje) {
  if (e.lectura)
    reportaLecturaPlan(ctx, e.text);
  else
    reportaEscritura(ctx, e.contexto.isEmpty() ? contexto : e.contexto, e.contexto.isEmpty() ? mensaje : e.mensaje,
                     e.text);
}

// Statements of one routine inside a step: a failure leaves carrying the
// routine's log context and message, so whoever ends the step reports it.
template <class Body>
void enRutina(const QString& contexto, const QString& mensaje, Body&& body) {
  try {
    body();
  } catch (DbError& e) {
    if (e.contexto.isEmpty() && !e.lectura) {
      e.contexto = contexto;
      e.mensaje = mensaje;
    }
    throw;
  }
}

// One write of the engine in its own transaction, reported on failure.
template <class Body>
bool escribe(TContextoChecada& ctx, const QString& contexto, const QString& mensaje, Body&& body) {
  try {
    DbStep paso(ctx);
    enRutina(contexto, mensaje, [&] { body(paso); });
    paso.commit();
    return true;
  } catch (const DbError& e) {
    reporta(ctx, e, contexto, mensaje);
    return false;
  }
}

const QString kRegistroAsistencia = QStringLiteral("Registro Asistencia");
const QString kErrorAsistencia = QStringLiteral("Error actualizar la asistencia");
const QString kErrorHorarioAbierto = QStringLiteral("Error actualizar la asistencia en Horario Abierto");

// What a registration has to say, said once it is over: an attempt that is
// run again says nothing.
class Avisos {
 public:
  void agrega(std::function<void(TContextoChecada&)> aviso) { avisos_.push_back(std::move(aviso)); }
  void dice(TContextoChecada& ctx) {
    for (auto& aviso : avisos_) aviso(ctx);
    avisos_.clear();
  }

 private:
  std::vector<std::function<void(TContextoChecada&)>> avisos_;
};

// The lateness sanction an entry asks for; it runs after the registration
// committed, so its failure never undoes the entry.
struct SancionPendiente {
  int clave;
  AjustesRetardos ajustes;
  QDateTime checada;
};

// One registration in progress: its transaction, what it will say and the
// sanction it leaves for after the commit.
struct Registro {
  TContextoChecada& ctx;
  DbStep& paso;
  Avisos& avisos;
  std::optional<SancionPendiente>& sancion;
  // The punch being registered when it was not stored as the registration
  // began (invalid otherwise): it must be inserted, never merged.
  QDateTime nueva;
  // Every punch the registration stored (the punch, an automatic exit).
  std::vector<QDateTime> guardadas = {};
  velora::attendance::PlanCache* lote() const { return ctx.Lote.get(); }
  bool esNueva(const QDateTime& p) const { return nueva.isValid() && p == nueva; }
};

// A routine's failure inside a registration that does not end it (a moved
// lunch, a detected row): reported once the registration is over. A row
// another connection holds, or a punch it stored, still ends the attempt.
template <class Body>
bool tolera(Registro& r, const QString& contexto, const QString& mensaje, Body&& body) {
  try {
    enRutina(contexto, mensaje, body);
    return true;
  } catch (const DbError& e) {
    if (e.bloqueo || e.duplicado) throw;
    r.avisos.agrega([e, contexto, mensaje](TContextoChecada& ctx) { reporta(ctx, e, contexto, mensaje); });
    return false;
  }
}

// Stores the punch with the slot code, or rewrites the code of the stored
// punch of that moment (one statement, so the test and the write cannot
// part); inside the caller's step. A punch `nueva` was not stored when its
// registration began: it is inserted, and the unique key refuses it when
// another connection stored it meanwhile.
void guardaEnChecadas(DbStep& paso, int clave, int slot, const TRecordTerminal& o, const QDateTime& p,
                      bool nueva = false) {
  if (nueva) {
    paso.change(QStringLiteral("INSERT INTO Checadas (NumChecada, ID, Fecha, TipoChecada, Verificacion, WorkCode, "
                               "ID_Programa, ID_ProgramaDia, ID_Proceso, Estacion, Serial, Modelo, IP) VALUES "
                               "(GEN_ID(NumChecada, 1), :ID, :Fecha, :TipoChecada, :Verificacion, :WorkCode, "
                               ":ID_Programa, :ID_ProgramaDia, :ID_Proceso, :Estacion, :Serial, :Modelo, :IP)"),
                {{":ID", clave},
                 {":Fecha", fecha(p)},
                 {":TipoChecada", slot},
                 {":Verificacion", o.Verificacion},
                 {":WorkCode", o.WorkCode},
                 {":ID_Programa", o.ID_Programa},
                 {":ID_ProgramaDia", o.ID_ProgramaDia},
                 {":ID_Proceso", o.ID_Proceso},
                 {":Estacion", o.Estacion},
                 {":Serial", corta(o.Serial, 60)},
                 {":Modelo", corta(o.Modelo, 80)},
                 {":IP", corta(o.IP, 200)}});
    return;
  }
  paso.change(
      QStringLiteral(
          "MERGE INTO Checadas C USING (SELECT CAST(:ID AS INTEGER) AS ID, CAST(:Fecha AS TIMESTAMP) AS Fecha FROM "
          "RDB$DATABASE) S ON C.ID = S.ID AND C.Fecha = S.Fecha "
          "WHEN MATCHED THEN UPDATE SET TipoChecada = :Slot "
          "WHEN NOT MATCHED THEN INSERT (NumChecada, ID, Fecha, TipoChecada, Verificacion, WorkCode, ID_Programa, "
          "ID_ProgramaDia, ID_Proceso, Estacion, Serial, Modelo, IP) VALUES (GEN_ID(NumChecada, 1), S.ID, S.Fecha, "
          ":TipoChecada, :Verificacion, :WorkCode, :ID_Programa, :ID_ProgramaDia, :ID_Proceso, :Estacion, :Serial, "
          ":Modelo, :IP)"),
      {{":ID", clave},
       {":Fecha", fecha(p)},
       {":Slot", slot},
       {":TipoChecada", slot},
       {":Verificacion", o.Verificacion},
       {":WorkCode", o.WorkCode},
       {":ID_Programa", o.ID_Programa},
       {":ID_ProgramaDia", o.ID_ProgramaDia},
       {":ID_Proceso", o.ID_Proceso},
       {":Estacion", o.Estacion},
       {":Serial", corta(o.Serial, 60)},
       {":Modelo", corta(o.Modelo, 80)},
       {":IP", corta(o.IP, 200)}});
}

// The 22-column day row, with one slot filled at `f` (slot 0: none).
void insertaFila(DbStep& paso, int clave, const THorario& t, int slot, const QDateTime& f) {
  const auto registro = [&](int s) { return slot == s ? fecha(f) : fecha({}); };
  const auto status = [&](int s) { return slot == s ? kS : kN; };
  const int retardo = slot == SlotEntrada && f > t.Entrada ? MinutosEntre(t.Entrada, f) : 0;
  paso.change(
      QStringLiteral(
          "INSERT INTO Asistencia (NumAsistencia, ClaveEmpleado, Fecha, Tipo, ClavePlan, ClaveCalendario, "
          "ClaveHorario, Entrada, Salida, Tolerancia, MinutosPorTrabajar, MinutosParaComida, EntradaComida, "
          "SalidaComida, EntradaAntes, EntradaDespues, SalidaAntes, SalidaDespues, EntradaComidaAntes, "
          "EntradaComidaDespues, SalidaComidaAntes, SalidaComidaDespues, Retardo, RegistroEntrada, StatusEntrada, "
          "RegistroSalida, StatusSalida, RegistroEntradaComida, StatusEntradaComida, RegistroSalidaComida, "
          "StatusSalidaComida) VALUES (GEN_ID(NumAsistencia, 1), :ClaveEmpleado, :Fecha, :Tipo, :ClavePlan, "
          ":ClaveCalendario, :ClaveHorario, :Entrada, :Salida, :Tolerancia, :MinutosPorTrabajar, :MinutosParaComida, "
          ":EntradaComida, :SalidaComida, :EntradaAntes, :EntradaDespues, :SalidaAntes, :SalidaDespues, "
          ":EntradaComidaAntes, :EntradaComidaDespues, :SalidaComidaAntes, :SalidaComidaDespues, :Retardo, "
          ":RegistroEntrada, :StatusEntrada, :RegistroSalida, :StatusSalida, :RegistroEntradaComida, "
          ":StatusEntradaComida, :RegistroSalidaComida, :StatusSalidaComida)"),
      {{":ClaveEmpleado", clave},
       {":Fecha", fecha(f)},
       {":Tipo", t.TipoInt},
       {":ClavePlan", t.ClavePlan},
       {":ClaveCalendario", t.ClaveCalendario},
       {":ClaveHorario", t.ClaveHorario},
       {":Entrada", fecha(t.Entrada)},
       {":Salida", fecha(t.Salida)},
       {":Tolerancia", t.Tolerancia},
       {":MinutosPorTrabajar", t.MinutosPorTrabajar},
       {":MinutosParaComida", t.MinutosParaComida},
       {":EntradaComida", fecha(t.EntradaComida)},
       {":SalidaComida", fecha(t.SalidaComida)},
       {":EntradaAntes", t.EntradaAntes},
       {":EntradaDespues", t.EntradaDespues},
       {":SalidaAntes", t.SalidaAntes},
       {":SalidaDespues", t.SalidaDespues},
       {":EntradaComidaAntes", t.EntradaComidaAntes},
       {":EntradaComidaDespues", t.EntradaComidaDespues},
       {":SalidaComidaAntes", t.SalidaComidaAntes},
       {":SalidaComidaDespues", t.SalidaComidaDespues},
       {":Retardo", retardo},
       {":RegistroEntrada", registro(SlotEntrada)},
       {":StatusEntrada", status(SlotEntrada)},
       {":RegistroSalida", registro(SlotSalida)},
       {":StatusSalida", status(SlotSalida)},
       {":RegistroEntradaComida", registro(SlotEntradaComida)},
       {":StatusEntradaComida", status(SlotEntradaComida)},
       {":RegistroSalidaComida", registro(SlotSalidaComida)},
       {":StatusSalidaComida", status(SlotSalidaComida)}});
}

// A time of day placed on a date; one day later when its hour comes before
// the entry's hour (hours compared, not minutes).
QDateTime enFecha(const QDate& d, const QTime& hora, const QTime& horaEntrada) {
  QDateTime r = FechaSinZona(d, hora);
  if (hora.hour() < horaEntrada.hour()) r = r.addDays(1);
  return r;
}

// One row of the employee's plan for the two days, with its day row when it
// has one, as the registration visits it.
struct FilaPlan {
  AjustesTiempoExtra tiempoExtra;
  AjustesRetardos retardos;
  QDate fechaPlan;
  int tipo = -1;
  int salidaAutomatica = -1;
  int estanciaMinima = 5;
  int tipoFestivo = -1;
  int numAsistencia = 0;
  bool conHorario = false;
  bool detecta = false;  // the plan detects shifts and the employee has no row that day
  QTime hEntrada, hSalida, hEntradaComida, hSalidaComida;
  QDateTime aEntrada, aEntradaComida, aSalidaComida;
  THorario t;  // the row's values; planned times filled by planea()
  QDateTime orden;
};

// The plan's side of the employee's days, which the engine never changes:
// the employee's settings and, per plan row of the dates, its shift, plan,
// holiday and detection flag. A batch keeps it per employee and day.
const QString kLecturaPlan = QStringLiteral(
    "SELECT E.TiempoExtraAntes, E.TiempoExtraDespues, E.TiempoExtraEnCualquierDia, E.TiempoExtraAutomatico, "
    "E.RedondeoTiempoExtra, E.ControlDeRetardos, E.NumeroDeRetardos, E.PeriodoRetardos, PD.ClavePlan, "
    "COALESCE(PM.DescripcionPlan, 'Sin Plan de Asistencia'), COALESCE(PD.ClaveCalendario, 0), PD.Fecha, "
    "PD.ClaveHorario, H.ClaveHorario, H.Tipo, H.SalidaAutomatica, H.Entrada, H.Salida, H.EntradaComida, "
    "H.SalidaComida, H.EstanciaMinima, H.MinutosPorTrabajar, H.MinutosParaComida, H.EntradaAntes, "
    "H.EntradaDespues, H.SalidaAntes, H.SalidaDespues, H.EntradaComidaAntes, H.EntradaComidaDespues, "
    "H.SalidaComidaAntes, H.SalidaComidaDespues, H.HorarioDeComidaAbierto, H.HorarioDeComidaAbiertoHora, "
    "H.HorarioDeComidaAbiertoMinutos, H.Tolerancia, COALESCE(F.Tipo, -1), COALESCE(PM.DeteccionAutomatica, 0) "
    "FROM Empleados E "
    "JOIN PlanAsistenciaDetalle PD ON PD.ClavePlan = E.ClavePlan AND PD.Fecha >= :Desde AND PD.Fecha < :Hasta "
    "LEFT JOIN PlanAsistenciaMaestro PM ON PM.ClavePlan = E.ClavePlan "
    "LEFT JOIN Horarios H ON H.ClaveHorario = PD.ClaveHorario "
    "LEFT JOIN Festivos F ON F.Fecha = PD.Fecha "
    "WHERE E.ClaveEmpleado = :Clave");
enum ColPlan {
  cTiempoExtra = 0,  // five columns
  cRetardos = 5,     // three columns
  cClavePlan = 8, cDescripcionPlan, cCalendario, cFechaPlan, cHorarioPlan, cH, cHTipo, cHSalidaAutomatica,
  cHEntrada, cHSalida, cHEntradaComida, cHSalidaComida, cHEstanciaMinima, cHMinutosPorTrabajar,
  cHMinutosParaComida, cHVentanas,  // eight window columns, entry before to lunch end after
  cHComidaAbierta = cHVentanas + 8, cHComidaAbiertaHora, cHComidaAbiertaMinutos, cHTolerancia, cFestivo, cDeteccion
};

// The employee's day rows of the dates, with the settings of their own
// shift, and the rows whose planned entry falls on the punch's date.
const QString kLecturaDias = QStringLiteral(
    "SELECT A.Fecha, A.ClaveHorario, A.Tipo, A.Entrada, A.EntradaComida, A.SalidaComida, A.MinutosPorTrabajar, "
    "A.MinutosParaComida, A.NumAsistencia, A.RegistroEntrada, A.RegistroSalida, A.RegistroEntradaComida, "
    "A.RegistroSalidaComida, A.StatusEntrada, A.StatusSalida, A.StatusEntradaComida, A.StatusSalidaComida, "
    "A.EntradaAntes, A.EntradaDespues, A.SalidaAntes, A.SalidaDespues, A.EntradaComidaAntes, "
    "A.EntradaComidaDespues, A.SalidaComidaAntes, A.SalidaComidaDespues, A.Tolerancia, AH.Tipo, "
    "AH.SalidaAutomatica, AH.EstanciaMinima, AH.MinutosPorTrabajar, AH.MinutosParaComida, "
    "AH.HorarioDeComidaAbierto, AH.HorarioDeComidaAbiertoHora, AH.HorarioDeComidaAbiertoMinutos "
    "FROM Asistencia A LEFT JOIN Horarios AH ON AH.ClaveHorario = A.ClaveHorario "
    "WHERE A.ClaveEmpleado = :Clave AND ((A.Fecha >= :Desde AND A.Fecha < :Hasta) OR "
    "(A.Entrada >= :Dia AND A.Entrada < :Hasta))");
enum ColDia {
  aFecha = 0, aHorario, aTipo, aEntrada, aEntradaComida, aSalidaComida, aMinutosPorTrabajar, aMinutosParaComida,
  aNum, aRegistros,                  // four: entry, exit, lunch start, lunch end
  aStatus = aRegistros + 4,          // four, in the same order
  aVentanas = aStatus + 4,           // eight, as the shift's
  aTolerancia = aVentanas + 8, ahTipo, ahSalidaAutomatica, ahEstanciaMinima, ahMinutosPorTrabajar,
  ahMinutosParaComida, ahComidaAbierta, ahComidaAbiertaHora, ahComidaAbiertaMinutos
};

// The first value that is not null, as SQL's COALESCE.
QVariant primero(std::initializer_list<QVariant> valores) {
  for (const QVariant& v : valores)
    if (!v.isNull()) return v;
  return QVariant();
}

}  // namespace

// Plan rows read once per employee and day for the punches of a batch.
struct velora::attendance::PlanCache {
  QHash<QPair<int, QDate>, std::vector<QVariantList>> plan;
};

namespace {
using velora::attendance::PlanCache;

std::vector<QVariantList> leeFilasPlan(DbStep& paso, int clave, const QDate& d) {
  auto& q = paso.run(kLecturaPlan, {{":Desde", dia(d.addDays(-1))}, {":Hasta", dia(d.addDays(1))}, {":Clave", clave}});
  return q.all();
}

// Planned times of a Normal row: from the plan when the day row does not
// exist yet, else from the row itself.
void planea(FilaPlan& f) {
  THorario& t = f.t;
  if (f.numAsistencia == 0) {
    t.Entrada = FechaSinZona(f.fechaPlan, f.hEntrada);
    t.Salida = enFecha(f.fechaPlan, f.hSalida, f.hEntrada);
    t.EntradaComida = enFecha(f.fechaPlan, f.hEntradaComida, f.hEntrada);
    t.SalidaComida = enFecha(f.fechaPlan, f.hSalidaComida, f.hEntrada);
  } else {
    t.Entrada = f.aEntrada;
    t.Salida = f.aEntrada.isValid() ? f.aEntrada.addSecs(qint64(t.MinutosPorTrabajar) * 60) : QDateTime();
    t.EntradaComida = f.aEntradaComida;
    t.SalidaComida = f.aSalidaComida;
  }
}

// Reads the employee's plan rows of the day before and the day of the punch,
// wholly, with the day rows each pairs with, and orders them: plan date,
// planned entry, row key. A day row pairs with the plan row of its date that
// has its shift, and with every plan row of the date when its shift is on
// none of them (a detected shift, or one the day adjustment put in place).
std::vector<FilaPlan> leePlan(DbStep& paso, int clave, const QDateTime& p, PlanCache* lote) try {
  const QDate d = p.date();
  std::vector<QVariantList> leidas;
  const std::vector<QVariantList>* plan = nullptr;
  if (lote) {
    const auto clavePlan = qMakePair(clave, d);
    auto it = lote->plan.find(clavePlan);
    if (it == lote->plan.end()) it = lote->plan.insert(clavePlan, leeFilasPlan(paso, clave, d));
    plan = &*it;
  } else {
    leidas = leeFilasPlan(paso, clave, d);
    plan = &leidas;
  }
  std::vector<FilaPlan> filas;
  if (plan->empty()) return filas;
  std::vector<QVariantList> dias = paso.run(kLecturaDias, {{":Clave", clave},
                                                           {":Desde", dia(d.addDays(-1))},
                                                           {":Hasta", dia(d.addDays(1))},
                                                           {":Dia", dia(d)}})
                                       .all();
  int filasDelDia = 0;
  for (const QVariantList& a : dias) {
    const QDateTime entrada = leeFecha(a[aEntrada]);
    if (entrada.isValid() && entrada.date() == d) ++filasDelDia;
  }
  const QVariantList sinDia(ahComidaAbiertaMinutos + 1, QVariant());
  for (const QVariantList& pd : *plan) {
    const QDate fechaPlan = pd[cFechaPlan].toDate();
    // The shifts of the date's plan rows.
    QList<int> turnos;
    for (const QVariantList& otra : *plan)
      if (otra[cFechaPlan].toDate() == fechaPlan && !otra[cHorarioPlan].isNull())
        turnos << otra[cHorarioPlan].toInt();
    std::vector<const QVariantList*> suyos;
    for (const QVariantList& a : dias) {
      if (a[aFecha].isNull() || FechaSinZona(a[aFecha].toDateTime()).date() != fechaPlan) continue;
      const bool mismoTurno = !a[aHorario].isNull() && !pd[cHorarioPlan].isNull() &&
                              a[aHorario].toInt() == pd[cHorarioPlan].toInt();
      const bool turnoFuera = a[aHorario].isNull() || !turnos.contains(a[aHorario].toInt());
      if (mismoTurno || turnoFuera) suyos.push_back(&a);
    }
    if (suyos.empty()) suyos.push_back(&sinDia);
    for (const QVariantList* ap : suyos) {
      const QVariantList& a = *ap;
      FilaPlan f;
      const auto n = [](const QVariant& v) { return v.toInt(); };
      f.tiempoExtra = {n(pd[cTiempoExtra]), n(pd[cTiempoExtra + 1]), n(pd[cTiempoExtra + 2]), n(pd[cTiempoExtra + 3]),
                       n(pd[cTiempoExtra + 4])};
      f.retardos = {n(pd[cRetardos]), n(pd[cRetardos + 1]), n(pd[cRetardos + 2])};
      THorario& t = f.t;
      t.ID = clave;
      t.ClaveHorario = primero({a[aHorario], pd[cH], 0}).toInt();
      t.ClavePlan = n(pd[cClavePlan]);
      t.DescripcionPlan = pd[cDescripcionPlan].toString();
      t.ClaveCalendario = n(pd[cCalendario]);
      f.tipo = primero({a[aTipo], a[ahTipo], pd[cHTipo], -1}).toInt();
      t.TipoInt = f.tipo;
      f.salidaAutomatica = primero({a[ahSalidaAutomatica], pd[cHSalidaAutomatica], -1}).toInt();
      f.fechaPlan = fechaPlan;
      f.conHorario = !pd[cH].isNull();
      f.hEntrada = pd[cHEntrada].toDateTime().time();
      f.hSalida = pd[cHSalida].toDateTime().time();
      f.hEntradaComida = pd[cHEntradaComida].toDateTime().time();
      f.hSalidaComida = pd[cHSalidaComida].toDateTime().time();
      f.aEntrada = leeFecha(a[aEntrada]);
      f.aEntradaComida = leeFecha(a[aEntradaComida]);
      f.aSalidaComida = leeFecha(a[aSalidaComida]);
      f.estanciaMinima = primero({a[ahEstanciaMinima], pd[cHEstanciaMinima], 5}).toInt();
      t.MinutosPorTrabajar =
          primero({a[aMinutosPorTrabajar], a[ahMinutosPorTrabajar], pd[cHMinutosPorTrabajar], 0}).toInt();
      t.MinutosParaComida = primero({a[aMinutosParaComida], a[ahMinutosParaComida], pd[cHMinutosParaComida], 0}).toInt();
      f.numAsistencia = primero({a[aNum], 0}).toInt();
      t.RegistroEntrada = leeFecha(a[aRegistros]);
      t.RegistroSalida = leeFecha(a[aRegistros + 1]);
      t.RegistroEntradaComida = leeFecha(a[aRegistros + 2]);
      t.RegistroSalidaComida = leeFecha(a[aRegistros + 3]);
      t.StatusEntrada = leeStatus(a[aStatus]);
      t.StatusSalida = leeStatus(a[aStatus + 1]);
      t.StatusEntradaComida = leeStatus(a[aStatus + 2]);
      t.StatusSalidaComida = leeStatus(a[aStatus + 3]);
      int* ventanas[] = {&t.EntradaAntes,       &t.EntradaDespues,       &t.SalidaAntes,       &t.SalidaDespues,
                         &t.EntradaComidaAntes, &t.EntradaComidaDespues, &t.SalidaComidaAntes, &t.SalidaComidaDespues};
      for (int i = 0; i < 8; ++i) *ventanas[i] = primero({a[aVentanas + i], pd[cHVentanas + i], 0}).toInt();
      t.HorarioDeComidaAbierto = primero({a[ahComidaAbierta], pd[cHComidaAbierta], 0}).toInt();
      t.HorarioDeComidaAbiertoHora = primero({a[ahComidaAbiertaHora], pd[cHComidaAbiertaHora], 0}).toInt();
      t.HorarioDeComidaAbiertoMinutos = primero({a[ahComidaAbiertaMinutos], pd[cHComidaAbiertaMinutos], 0}).toInt();
      t.Tolerancia = primero({a[aTolerancia], pd[cHTolerancia], 0}).toInt();
      f.tipoFestivo = n(pd[cFestivo]);
      f.detecta = n(pd[cDeteccion]) != 0 && filasDelDia == 0;
      if (f.tipo == HorarioNormal) planea(f);
      if (f.numAsistencia > 0 && f.aEntrada.isValid())
        f.orden = f.aEntrada;
      else
        f.orden = FechaSinZona(f.fechaPlan, f.conHorario ? f.hEntrada : QTime(0, 0));
      filas.push_back(std::move(f));
    }
  }
  std::stable_sort(filas.begin(), filas.end(), [](const FilaPlan& a, const FilaPlan& b) {
    if (a.fechaPlan != b.fechaPlan) return a.fechaPlan < b.fechaPlan;
    if (a.orden != b.orden) return a.orden < b.orden;
    return a.numAsistencia < b.numAsistencia;
  });
  return filas;
} catch (DbError& e) {
  e.lectura = true;
  throw;
}

void sinPlan(Registro& r, int clave, const QDateTime& p) {
  const QString detalle =
      QStringLiteral(" Empleado: ") + QString::number(clave) + QStringLiteral(" Fecha: ") + TextoFecha(p);
  r.avisos.agrega([detalle](TContextoChecada& ctx) {
    ctx.estado(kSinPlan);
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Lectura de Registros Manual|") + kSinPlan + '|' + detalle);
    ctx.mensaje(kSinPlan + '|' + detalle);
  });
}

// The routines' statements, run in the caller's step; each failure carries
// the routine's log line.
void guardaChecadaEn(DbStep& paso, int clave, int slot, const THorario& t, int n, const TRecordTerminal& origen,
                     const AjustesTiempoExtra& tiempoExtra, const QDateTime& entradaProgramada, const QDateTime& checada,
                     bool nueva = false);
void actualizaComidaAbiertaEn(DbStep& paso, int n, const QDateTime& inicio, const QDateTime& fin);
void registraHorarioAbiertoEn(DbStep& paso, int clave, int n, const QDateTime& registroEntrada, int tipoHorario,
                              int tipoFestivo, const AjustesTiempoExtra& tiempoExtra, const TRecordTerminal& origen,
                              int modo, const QDateTime& checada, bool nueva = false);
void insertaAsistenciaAbiertaEn(DbStep& paso, int clave, int slot, int tipoHorario, const TRecordTerminal& origen,
                                int claveHorario, const QDateTime& checada, bool nueva = false);
void guardaChecadaNoValidaEn(DbStep& paso, int clave, const TRecordTerminal& origen, const QDateTime& checada,
                             bool nueva = false);

// A new day row and the punch that fills its slot: neither stands without
// the other.
void insertaFilaConChecada(DbStep& paso, int clave, const THorario& t, int slot, const TRecordTerminal& origen,
                           const QDateTime& p, bool nueva) {
  enRutina(kRegistroAsistencia, kErrorAsistencia, [&] {
    insertaFila(paso, clave, t, slot, p);
    guardaEnChecadas(paso, clave, slot, origen, p, nueva);
  });
}

void sancion(TContextoChecada& ctx, const SancionPendiente& s) {
  if (ctx.Sancion)
    ctx.Sancion(ctx, s.clave, s.ajustes, s.checada);
  else
    AplicaControlDeRetardos(ctx, s.clave, s.ajustes, s.checada);
}

enum class Resultado { Sigue, Guardada };
enum class Deteccion { Nada, Creada, FalloEscritura };
Deteccion detecta(Registro& r, int clave, const QDateTime& checada);

bool registraEn(Registro& r, int clave, const TRecordTerminal& origen, const QDateTime& p, bool salidaAutomatica);

// The rules of a Normal day, in order; Sigue when none applies.
Resultado visitaNormal(Registro& r, int clave, const TRecordTerminal& origen, const QDateTime& p, FilaPlan& f,
                       const AjustesRetardos& retardos, const AjustesTiempoExtra& tiempoExtra, bool salidaAutomatica) {
  THorario& t = f.t;
  const int n = f.numAsistencia;
  const auto llena = [&](int slot) {
    if (n == 0)
      insertaFilaConChecada(r.paso, clave, t, slot, origen, p, r.esNueva(p));
    else
      guardaChecadaEn(r.paso, clave, slot, t, n, origen, tiempoExtra, t.Entrada, p, r.esNueva(p));
    return Resultado::Guardada;
  };

  // Entry. While the automatic exit is being registered it does not apply:
  // a wide entry window would otherwise take the exit, or start another.
  // The automatic exit is part of the entry's registration: when it cannot
  // be stored, neither is the entry.
  if (!salidaAutomatica && t.StatusEntrada == kN && EnVentana(t.EntradaAntes, t.EntradaDespues, p, t.Entrada)) {
    if (n == 0) {
      insertaFilaConChecada(r.paso, clave, t, SlotEntrada, origen, p, r.esNueva(p));
      if (f.salidaAutomatica == 1) registraEn(r, clave, origen, t.Salida, true);
    } else {
      if (f.salidaAutomatica == 1) {
        registraEn(r, clave, origen, t.Salida, true);
        // The exit just filed must be seen when the entry completes the day.
        for (FilaPlan& g : leePlan(r.paso, clave, p, r.lote()))
          if (g.numAsistencia == n) {
            t = g.t;
            break;
          }
      }
      guardaChecadaEn(r.paso, clave, SlotEntrada, t, n, origen, tiempoExtra, t.Entrada, p, r.esNueva(p));
    }
    if (retardos.ControlDeRetardos > 0) r.sancion = SancionPendiente{clave, retardos, p};
    return Resultado::Guardada;
  }

  // Open lunch: a punch late enough after the entry moves the day's lunch to it.
  if (t.HorarioDeComidaAbierto == 1 && t.StatusEntrada == kS && t.StatusSalida == kN && t.StatusEntradaComida == kN &&
      t.Entrada.isValid() && t.Salida.isValid() &&
      MinutosEntre(t.Entrada, p) > t.HorarioDeComidaAbiertoHora * 60 + t.HorarioDeComidaAbiertoMinutos &&
      p < t.Salida.addSecs(-qint64(t.MinutosParaComida + t.EntradaComidaAntes) * 60)) {
    t.EntradaComida = p;
    t.SalidaComida = p.addSecs(qint64(t.MinutosParaComida) * 60);
    tolera(r, kRegistroAsistencia, QStringLiteral("Error actualizar el Horario Abierto de Comida"),
           [&] { actualizaComidaAbiertaEn(r.paso, n, t.EntradaComida, t.SalidaComida); });
  }

  if (t.StatusEntradaComida == kN && EnVentana(t.EntradaComidaAntes, t.EntradaComidaDespues, p, t.EntradaComida))
    return llena(SlotEntradaComida);
  if (t.StatusSalidaComida == kN && EnVentana(t.SalidaComidaAntes, t.SalidaComidaDespues, p, t.SalidaComida))
    return llena(SlotSalidaComida);
  if (t.StatusSalida == kN && EnVentana(t.SalidaAntes, t.SalidaDespues, p, t.Salida)) return llena(SlotSalida);
  return Resultado::Sigue;
}

// The rules of a day without windows (Abierto, Control de Asistencia, Descanso).
Resultado visitaAbierto(Registro& r, int clave, const TRecordTerminal& origen, const QDateTime& p, const FilaPlan& f,
                        const AjustesTiempoExtra& tiempoExtra) {
  const THorario& t = f.t;
  const int n = f.numAsistencia;
  const bool mismoDia = f.fechaPlan == p.date();
  const auto horarioAbierto = [&](int modo) {
    registraHorarioAbiertoEn(r.paso, clave, n, t.RegistroEntrada, f.tipo, f.tipoFestivo, tiempoExtra, origen, modo, p,
                             r.esNueva(p));
    return Resultado::Guardada;
  };
  if (t.StatusEntrada == kN && t.StatusSalida == kN && n > 0 && mismoDia) return horarioAbierto(SlotEntrada);
  const bool abierta = t.StatusEntrada == kS && t.StatusSalida == kN;
  const int estancia = abierta ? std::abs(MinutosEntre(t.RegistroEntrada, p)) : 0;
  if (abierta && estancia < f.estanciaMinima) {
    guardaChecadaNoValidaEn(r.paso, clave, origen, p, r.esNueva(p));
    const QString linea = QStringLiteral("El registro del empleado: ") + QString::number(clave) +
                          QStringLiteral(" del ") + TextoFecha(p) + QStringLiteral(" no cumple con la estancia mínima");
    r.avisos.agrega([linea](TContextoChecada& ctx) { ctx.mensaje(linea); });
    return Resultado::Guardada;
  }
  if (f.fechaPlan < p.date() && abierta && t.RegistroEntrada.time().hour() > 18 && estancia < 750)
    return horarioAbierto(SlotSalida);
  if (mismoDia) {
    if (t.StatusEntrada == kN && t.StatusSalida == kN) {
      insertaAsistenciaAbiertaEn(r.paso, clave, SlotEntrada, f.tipo, origen, t.ClaveHorario, p, r.esNueva(p));
      return Resultado::Guardada;
    }
    if (abierta) return horarioAbierto(SlotSalida);
  }
  return Resultado::Sigue;
}

bool registraCuerpo(Registro& r, int clave, const TRecordTerminal& origen, const QDateTime& p,
                    bool salidaAutomatica);

// The registration inside the step of `r`: the plan read, the detection of
// the shift, the punch and its slot, and an automatic exit. Every failure
// but a tolerated one leaves as a DbError and takes the whole step with it.
// Every way that returns has stored the punch.
bool registraEn(Registro& r, int clave, const TRecordTerminal& origen, const QDateTime& checada,
                bool salidaAutomatica) {
  const QDateTime p = FechaSinZona(checada);
  const bool ok = registraCuerpo(r, clave, origen, p, salidaAutomatica);
  r.guardadas.push_back(p);
  return ok;
}

bool registraCuerpo(Registro& r, int clave, const TRecordTerminal& origen, const QDateTime& p,
                    bool salidaAutomatica) {
  // The plan read tells whether the shift is to be detected first; a failed
  // read ends the registration, a failed insert of the detected row does not.
  std::vector<FilaPlan> filas = leePlan(r.paso, clave, p, r.lote());
  if (filas.empty() || filas.front().detecta) {
    if (detecta(r, clave, p) == Deteccion::Creada) filas = leePlan(r.paso, clave, p, r.lote());
  }
  if (filas.empty()) {
    sinPlan(r, clave, p);
    guardaChecadaNoValidaEn(r.paso, clave, origen, p, r.esNueva(p));
    return true;
  }

  const AjustesTiempoExtra tiempoExtra = filas.front().tiempoExtra;
  const AjustesRetardos retardos = filas.front().retardos;
  for (FilaPlan& f : filas) {
    Resultado resultado = Resultado::Sigue;
    if (f.tipo == HorarioNormal)
      resultado = visitaNormal(r, clave, origen, p, f, retardos, tiempoExtra, salidaAutomatica);
    else if (f.tipo >= HorarioAbierto && f.tipo <= HorarioDescanso)
      resultado = visitaAbierto(r, clave, origen, p, f, tiempoExtra);
    if (resultado != Resultado::Sigue) return true;
  }

  const FilaPlan& ultima = filas.back();
  if (ultima.tipo == HorarioNormal) {
    guardaChecadaEn(r.paso, clave, SlotNinguno, ultima.t, ultima.numAsistencia, origen, tiempoExtra, ultima.t.Entrada,
                    p, r.esNueva(p));
    return true;
  }
  if (ultima.tipo >= HorarioAbierto && ultima.tipo <= HorarioDescanso) {
    insertaAsistenciaAbiertaEn(r.paso, clave, SlotEntrada, ultima.tipo, origen, ultima.t.ClaveHorario, p,
                               r.esNueva(p));
    return true;
  }
  // No shift that day: kept unfiled, so reprocessing files it once the plan
  // is mended.
  sinPlan(r, clave, p);
  guardaChecadaNoValidaEn(r.paso, clave, origen, p, r.esNueva(p));
  return true;
}

bool existeEn(DbStep& paso, int clave, const QDateTime& p) {
  return paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Checadas WHERE ID = :ID AND Fecha = :Fecha"),
                     {{":ID", clave}, {":Fecha", fecha(p)}}, 0)
             .toInt() > 0;
}

constexpr int kIntentos = 3;

// One registration in one transaction. Another connection's lock on a row,
// or its storing the same punch, runs the whole registration again, a few
// times; a punch another connection stored meanwhile is already stored.
// The lines of the registration are said once it is over, and the
// lateness sanction runs after its commit.
bool registra(TContextoChecada& ctx, int clave, const TRecordTerminal& origen, const QDateTime& checada) {
  if (clave == 0) return false;
  const QDateTime p = FechaSinZona(checada);
  bool existia = false;
  for (int intento = 1;; ++intento) {
    Avisos avisos;
    std::optional<SancionPendiente> pendiente;
    try {
      // Until the plan is read, a failure is a failed read of the plan.
      std::optional<DbStep> paso;
      bool guardada = false;
      try {
        paso.emplace(ctx.Conexion, ctx.sentencias());
        guardada = existeEn(*paso, clave, p);
      } catch (DbError& e) {
        e.lectura = true;
        throw;
      }
      if (intento == 1)
        existia = guardada;
      else if (guardada && !existia)
        return true;
      Registro r{ctx, *paso, avisos, pendiente, guardada ? QDateTime() : p};
      const bool ok = registraEn(r, clave, origen, p, false);
      enRutina(kRegistroAsistencia, kErrorAsistencia, [&] { paso->commit(); });
      avisos.dice(ctx);
      if (pendiente) sancion(ctx, *pendiente);
      return ok;
    } catch (const DbError& e) {
      if ((e.bloqueo || e.duplicado) && intento < kIntentos) {
        QThread::msleep(200 * intento);
        continue;
      }
      avisos.dice(ctx);
      reporta(ctx, e, kRegistroAsistencia, kErrorAsistencia);
      return false;
    }
  }
}

}  // namespace

QString TextoFecha(const QDateTime& valor) {
  const QLocale locale;
  const QDateTime f = FechaSinZona(valor);
  return locale.toString(f.date(), QLocale::ShortFormat) + ' ' + locale.toString(f.time(), QLocale::ShortFormat);
}

TRecordTerminal TRecordTerminal::LecturaDeArchivo(int estacion, int tipoChecada) {
  TRecordTerminal r;
  r.Serial = r.Modelo = r.IP = QString::fromUtf8(kTextoArchivo);
  r.Estacion = estacion;
  r.TipoChecada = tipoChecada;
  return r;
}

namespace {
TRecordTerminal conTexto(const char* texto) {
  TRecordTerminal r;
  r.Serial = r.Modelo = r.IP = QString::fromUtf8(texto);
  return r;
}
}  // namespace

TRecordTerminal TRecordTerminal::RegistroManual() { return conTexto(kTextoManual); }
TRecordTerminal TRecordTerminal::AjusteDiaCapturado() { return conTexto(kTextoAjusteCapturado); }
TRecordTerminal TRecordTerminal::AjusteDiaRegistrado() { return conTexto(kTextoAjusteRegistrado); }

bool RegistraChecada(TContextoChecada& ctx, int clave, const TRecordTerminal& origen, int /*origenNumero*/,
                     const QDateTime& checada) {
  return registra(ctx, clave, origen, checada);
}

bool ExisteChecada(TContextoChecada& ctx, int clave, const QDateTime& valor) {
  try {
    DbStep paso(ctx);
    const int n = paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Checadas WHERE ID = :ID AND Fecha = :Fecha"),
                              {{":ID", clave}, {":Fecha", fecha(valor)}}, 0)
                      .toInt();
    paso.commit();
    return n > 0;
  } catch (const DbError& e) {
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Lectura de Registros|Error al consultar la tabla Checadas|Error: ") +
             e.text);
    ctx.mensaje(QStringLiteral("Error al consultar la tabla Checadas|Error: ") + e.text);
    return false;
  }
}

namespace {
// The shift the employee's plan detects for the punch's day, when it detects
// shifts, the employee has no row that day and a shift's entry window holds
// the punch. A failed read leaves as a failed read of the plan.
std::optional<THorario> horarioDetectado(DbStep& paso, int clave, const QDateTime& checada) try {
  const QDateTime p = FechaSinZona(checada);
  struct Candidato {
    int horario, calendario;
    QTime entrada;
    int antes, despues;
  };
  THorario t;
  {
    auto& e = paso.run(QStringLiteral("SELECT E.ClavePlan, PM.DeteccionAutomatica FROM Empleados E LEFT JOIN "
                                      "PlanAsistenciaMaestro PM ON PM.ClavePlan = E.ClavePlan WHERE "
                                      "E.ClaveEmpleado = :Clave"),
                       {{":Clave", clave}});
    if (!e.next()) return std::nullopt;
    const int plan = e.value(0).toInt();
    if (plan == 0 || e.value(1).toInt() == 0) return std::nullopt;
    const int filas =
        paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Asistencia WHERE ClaveEmpleado = :Clave AND "
                                   "Entrada >= :Dia AND Entrada < :Siguiente"),
                    {{":Clave", clave}, {":Dia", dia(p.date())}, {":Siguiente", dia(p.date().addDays(1))}}, 0)
            .toInt();
    if (filas > 0) return std::nullopt;

    std::vector<Candidato> candidatos;
    auto& c = paso.run(
        QStringLiteral("SELECT H.ClaveHorario, G.ClaveCalendario, H.Entrada, H.EntradaAntes, H.EntradaDespues FROM "
                       "GrupoCalendario G JOIN CalendarioDetalle CD ON CD.ClaveCalendario = G.ClaveCalendario AND "
                       "CD.Dia = :Dia JOIN Horarios H ON H.ClaveHorario = CD.ClaveHorario WHERE G.ClavePlan = :Plan "
                       "AND G.ClaveCalendario > 0"),
        {{":Dia", p.date().dayOfWeek()}, {":Plan", plan}});
    while (c.next())
      candidatos.push_back({c.value(0).toInt(), c.value(1).toInt(), c.value(2).toDateTime().time(), c.value(3).toInt(),
                            c.value(4).toInt()});
    // By the time of day of the entry; of equally near shifts the earlier wins.
    std::stable_sort(candidatos.begin(), candidatos.end(),
                     [](const Candidato& a, const Candidato& b) { return a.entrada < b.entrada; });
    const int minutos = p.time().hour() * 60 + p.time().minute();
    int mejor = 1000;
    const Candidato* elegido = nullptr;
    for (const Candidato& k : candidatos) {
      const int distancia = std::abs(minutos - (k.entrada.hour() * 60 + k.entrada.minute()));
      if (distancia < mejor) {
        mejor = distancia;
        elegido = &k;
      }
    }
    if (!elegido) return std::nullopt;
    const QTime hora(elegido->entrada.hour(), elegido->entrada.minute());
    const QDateTime entrada = FechaSinZona(p.date(), hora);
    if (!EnVentana(elegido->antes, elegido->despues, p, entrada)) return std::nullopt;

    auto& h = paso.run(
        QStringLiteral("SELECT Tipo, Salida, EntradaComida, SalidaComida, Tolerancia, EntradaAntes, EntradaDespues, "
                       "SalidaAntes, SalidaDespues, EntradaComidaAntes, EntradaComidaDespues, SalidaComidaAntes, "
                       "SalidaComidaDespues, MinutosPorTrabajar, MinutosParaComida FROM Horarios WHERE ClaveHorario "
                       "= :Horario"),
        {{":Horario", elegido->horario}});
    if (!h.next()) return std::nullopt;
    const auto hora2 = [&](int col) {
      const QTime x = h.value(col).toDateTime().time();
      return enFecha(p.date(), QTime(x.hour(), x.minute()), hora);
    };
    t.ID = clave;
    t.TipoInt = h.value(0).toInt();
    t.Entrada = entrada;
    t.Salida = hora2(1);
    t.EntradaComida = hora2(2);
    t.SalidaComida = hora2(3);
    t.Tolerancia = h.value(4).toInt();
    t.ClaveHorario = elegido->horario;
    t.ClaveCalendario = elegido->calendario;
    t.ClavePlan = plan;
    t.EntradaAntes = h.value(5).toInt();
    t.EntradaDespues = h.value(6).toInt();
    t.SalidaAntes = h.value(7).toInt();
    t.SalidaDespues = h.value(8).toInt();
    t.EntradaComidaAntes = h.value(9).toInt();
    t.EntradaComidaDespues = h.value(10).toInt();
    t.SalidaComidaAntes = h.value(11).toInt();
    t.SalidaComidaDespues = h.value(12).toInt();
    t.MinutosPorTrabajar = h.value(13).toInt();
    t.MinutosParaComida = h.value(14).toInt();
  }
  return t;
} catch (DbError& e) {
  e.lectura = true;
  throw;
}

const QString kInitAsistencia = QStringLiteral("Registro Asistencia (Init Asistencia)");

// Within a registration: the detected row, when there is one to make. Its
// failed insert is reported and the registration goes on without it.
Deteccion detecta(Registro& r, int clave, const QDateTime& checada) {
  const std::optional<THorario> t = horarioDetectado(r.paso, clave, checada);
  if (!t) return Deteccion::Nada;
  return tolera(r, kInitAsistencia, kErrorAsistencia,
                [&] { insertaFila(r.paso, clave, *t, SlotNinguno, FechaSinZona(checada)); })
             ? Deteccion::Creada
             : Deteccion::FalloEscritura;
}
}  // namespace

bool DetectaHorario(TContextoChecada& ctx, int clave, const QDateTime& checada) {
  std::optional<THorario> t;
  try {
    DbStep paso(ctx);
    t = horarioDetectado(paso, clave, checada);
    paso.commit();
  } catch (const DbError& e) {
    reportaLecturaPlan(ctx, e.text);
    return false;
  }
  return !t || InsertaAsistenciaInicial(ctx, clave, *t, FechaSinZona(checada));
}

bool InsertaAsistenciaInicial(TContextoChecada& ctx, int clave, const THorario& t, const QDateTime& checada) {
  return escribe(ctx, kInitAsistencia, kErrorAsistencia,
                 [&](DbStep& paso) { insertaFila(paso, clave, t, SlotNinguno, checada); });
}

bool InsertaAsistencia(TContextoChecada& ctx, int clave, const THorario& t, int slot, const TRecordTerminal&,
                       const QDateTime& f) {
  return escribe(ctx, QStringLiteral("Registro Asistencia"), QStringLiteral("Error actualizar la asistencia"),
                 [&](DbStep& paso) { insertaFila(paso, clave, t, slot, f); });
}

bool GuardaChecada(TContextoChecada& ctx, int clave, int slot, int, const THorario& t, int n,
                   const TRecordTerminal& origen, const AjustesRetardos&, const AjustesTiempoExtra& tiempoExtra,
                   const QDateTime& entradaProgramada, const QDateTime& checada) {
  return escribe(ctx, kRegistroAsistencia, kErrorAsistencia, [&](DbStep& paso) {
    guardaChecadaEn(paso, clave, slot, t, n, origen, tiempoExtra, entradaProgramada, checada);
  });
}

namespace {
void guardaChecadaEn(DbStep& paso, int clave, int slot, const THorario& t, int n, const TRecordTerminal& origen,
                     const AjustesTiempoExtra& tiempoExtra, const QDateTime& entradaProgramada,
                     const QDateTime& checada, bool nueva) {
  const QDateTime p = FechaSinZona(checada);
  enRutina(kRegistroAsistencia, kErrorAsistencia, [&] {
        guardaEnChecadas(paso, clave, slot, origen, p, nueva);
        if (slot != SlotNinguno && n > 0) {
          // The slot and, when the pair of entry and exit is complete, the day's
          // minutes, in one statement.
          static const char* const columnas[] = {
              nullptr, "RegistroEntrada = :P, StatusEntrada = 'S', Retardo = :Retardo",
              "RegistroEntradaComida = :P, StatusEntradaComida = 'S'", "RegistroSalida = :P, StatusSalida = 'S'",
              "RegistroSalidaComida = :P, StatusSalidaComida = 'S'"};
          if (slot < SlotEntrada || slot > SlotSalidaComida) throw DbError{QStringLiteral("Tipo de checada inválido")};
          const QDateTime e = FechaSinZona(entradaProgramada);
          const bool entrada = t.StatusEntrada == kS, salida = t.StatusSalida == kS;
          const bool recalcula =
              (slot == SlotSalida && entrada) || (slot == SlotEntrada && salida) || (entrada && salida);
          MinutosJornada m;
          m.Retardo = p > e ? MinutosEntre(e, p) : 0;
          if (recalcula) {
            const QDateTime re = slot == SlotEntrada ? p : t.RegistroEntrada;
            const QDateTime rx = slot == SlotSalida ? p : t.RegistroSalida;
            const bool comida = t.StatusEntradaComida == kS && t.StatusSalidaComida == kS;
            m = CalculaMinutosJornada(tiempoExtra, t.MinutosPorTrabajar, t.Entrada, t.Salida, re, rx,
                                      comida ? t.RegistroEntradaComida : QDateTime(),
                                      comida ? t.RegistroSalidaComida : QDateTime());
          }
          QString sql = QStringLiteral("UPDATE Asistencia SET ") + QLatin1String(columnas[slot]);
          if (recalcula) {
            sql += QStringLiteral(
                ", MinutosDeComida = :Comida, MinutosTrabajados = :W, TiempoExtra = :TE, "
                "TiempoExtraAutorizado = :TEA");
            if (slot != SlotEntrada) sql += QStringLiteral(", Retardo = :Retardo");
          }
          sql += QStringLiteral(" WHERE NumAsistencia = :N");
          std::vector<velora::attendance::Binding> valores{{":P", fecha(p)}, {":N", n}};
          if (slot == SlotEntrada || recalcula) valores.push_back({":Retardo", m.Retardo});
          if (recalcula) {
            valores.push_back({":Comida", m.MinutosDeComida});
            valores.push_back({":W", m.MinutosTrabajados});
            valores.push_back({":TE", m.TiempoExtra});
            valores.push_back({":TEA", m.TiempoExtraAutorizado});
          }
          paso.change(sql, valores);
        }
      });
}

void actualizaComidaAbiertaEn(DbStep& paso, int n, const QDateTime& inicio, const QDateTime& fin) {
  paso.change(QStringLiteral("UPDATE Asistencia SET EntradaComida = :Inicio, SalidaComida = :Fin WHERE "
                             "NumAsistencia = :N"),
              {{":Inicio", fecha(inicio)}, {":Fin", fecha(fin)}, {":N", n}});
}

void registraHorarioAbiertoEn(DbStep& paso, int clave, int n, const QDateTime& registroEntrada, int tipoHorario,
                              int tipoFestivo, const AjustesTiempoExtra& tiempoExtra, const TRecordTerminal& origen,
                              int modo, const QDateTime& checada, bool nueva) {
  const QDateTime p = FechaSinZona(checada);
  enRutina(kRegistroAsistencia, kErrorHorarioAbierto, [&] {
        guardaEnChecadas(paso, clave, modo, origen, p, nueva);
        if (modo == SlotEntrada)
          paso.change(QStringLiteral("UPDATE Asistencia SET RegistroEntrada = :P, Entrada = :E, StatusEntrada = 'S' "
                                     "WHERE NumAsistencia = :N"),
                      {{":P", fecha(p)}, {":E", fecha(p)}, {":N", n}});
        else
          paso.change(QStringLiteral("UPDATE Asistencia SET RegistroSalida = :P, Salida = :X, StatusSalida = 'S' WHERE "
                                     "NumAsistencia = :N"),
                      {{":P", fecha(p)}, {":X", fecha(p)}, {":N", n}});
        if (modo == SlotSalida && (tipoFestivo > -1 || tipoHorario == HorarioDescanso) &&
            tiempoExtra.TiempoExtraEnCualquierDia == 1) {
          const MinutosJornada m = MinutosDiaDescanso(tiempoExtra, registroEntrada, p);
          paso.change(
              QStringLiteral("UPDATE Asistencia SET MinutosTrabajados = :W, TiempoExtra = :TE, "
                             "TiempoExtraAutorizado = :TEA WHERE NumAsistencia = :N"),
              {{":W", m.MinutosTrabajados}, {":TE", m.TiempoExtra}, {":TEA", m.TiempoExtraAutorizado}, {":N", n}});
        } else {
          // Whole minutes between the two punches, truncated.
          paso.change(
              QStringLiteral("UPDATE Asistencia SET MinutosTrabajados = CASE WHEN StatusEntrada = 'S' AND "
                             "StatusSalida = 'S' THEN DATEDIFF(SECOND FROM RegistroEntrada TO RegistroSalida) / "
                             "60 ELSE 0 END WHERE NumAsistencia = :N"),
              {{":N", n}});
        }
      });
}

void insertaAsistenciaAbiertaEn(DbStep& paso, int clave, int slot, int tipoHorario, const TRecordTerminal& origen,
                                int claveHorario, const QDateTime& checada, bool nueva) {
  const QDateTime p = FechaSinZona(checada);
  enRutina(kRegistroAsistencia, kErrorHorarioAbierto, [&] {
        guardaEnChecadas(paso, clave, slot, origen, p, nueva);
        paso.change(QStringLiteral("INSERT INTO Asistencia (NumAsistencia, ClaveEmpleado, Fecha, Tipo, ClaveHorario, "
                                   "Entrada, RegistroEntrada, StatusEntrada) VALUES (GEN_ID(NumAsistencia, 1), :Clave, "
                                   ":Fecha, :Tipo, :Horario, :Entrada, :Registro, 'S')"),
                    {{":Clave", clave},
                     {":Fecha", fecha(p)},
                     {":Tipo", tipoHorario},
                     {":Horario", claveHorario},
                     {":Entrada", fecha(p)},
                     {":Registro", fecha(p)}});
      });
}

const QString kRegistroManual = QStringLiteral("Registro Manual");
const QString kErrorNoValido = QStringLiteral("Error actualizar registro No Válido");

void guardaChecadaNoValidaEn(DbStep& paso, int clave, const TRecordTerminal& origen, const QDateTime& checada,
                             bool nueva) {
  enRutina(kRegistroManual, kErrorNoValido,
           [&] { guardaEnChecadas(paso, clave, SlotNinguno, origen, FechaSinZona(checada), nueva); });
}
}  // namespace

bool ActualizaComidaAbierta(TContextoChecada& ctx, int n, const QDateTime& inicio, const QDateTime& fin) {
  return escribe(ctx, kRegistroAsistencia, QStringLiteral("Error actualizar el Horario Abierto de Comida"),
                 [&](DbStep& paso) { actualizaComidaAbiertaEn(paso, n, inicio, fin); });
}

bool RegistraHorarioAbierto(TContextoChecada& ctx, int clave, int n, int, const QDateTime& registroEntrada,
                            int tipoHorario, int tipoFestivo, const AjustesTiempoExtra& tiempoExtra,
                            const TRecordTerminal& origen, int modo, const QDateTime& checada) {
  return escribe(ctx, kRegistroAsistencia, kErrorHorarioAbierto, [&](DbStep& paso) {
    registraHorarioAbiertoEn(paso, clave, n, registroEntrada, tipoHorario, tipoFestivo, tiempoExtra, origen, modo,
                             checada);
  });
}

bool InsertaAsistenciaAbierta(TContextoChecada& ctx, int clave, int slot, int tipoHorario,
                              const TRecordTerminal& origen, int claveHorario, const QDateTime& checada) {
  return escribe(ctx, kRegistroAsistencia, kErrorHorarioAbierto, [&](DbStep& paso) {
    insertaAsistenciaAbiertaEn(paso, clave, slot, tipoHorario, origen, claveHorario, checada);
  });
}

bool GuardaChecadaNoValida(TContextoChecada& ctx, int clave, const TRecordTerminal& origen, int,
                           const QDateTime& checada) {
  return escribe(ctx, kRegistroManual, kErrorNoValido,
                 [&](DbStep& paso) { guardaChecadaNoValidaEn(paso, clave, origen, checada); });
}

bool InsertaAsistenciaSinHorario(TContextoChecada& ctx, int clave, int claveHorario, const TRecordTerminal&,
                                 int tipoHorario, const QDateTime& f) {
  const QVariant medianoche = fecha(FechaSinZona(f.date()));
  return escribe(
      ctx, QStringLiteral("Registro Asistencia"), QStringLiteral("Error actualizar la asistencia en Horario Abierto"),
      [&](DbStep& paso) {
        paso.change(
            QStringLiteral("INSERT INTO Asistencia (NumAsistencia, ClaveEmpleado, Fecha, ClaveHorario, Entrada, "
                           "Salida, EntradaComida, SalidaComida, Tipo) VALUES (GEN_ID(NumAsistencia, 1), :Clave, "
                           ":Fecha, :Horario, :Entrada, :Salida, :EntradaComida, :SalidaComida, :Tipo)"),
            {{":Clave", clave},
             {":Fecha", fecha(f)},
             {":Horario", claveHorario},
             {":Entrada", medianoche},
             {":Salida", medianoche},
             {":EntradaComida", medianoche},
             {":SalidaComida", medianoche},
             {":Tipo", tipoHorario}});
      });
}

bool MarcaDiaModificado(TContextoChecada& ctx, int clave, const QDateTime& f) {
  return escribe(
      ctx, QStringLiteral("Registro Asistencia"), QStringLiteral("Error actualizar \"Registro Modificado\""),
      [&](DbStep& paso) {
        paso.change(
            QStringLiteral("UPDATE Asistencia SET Modificado = 1 WHERE ClaveEmpleado = :Clave AND Fecha = :Fecha"),
            {{":Clave", clave}, {":Fecha", fecha(f)}});
      });
}

namespace {
class StandardPunchEngine : public PunchEngine {
 public:
  bool registraChecada(TContextoChecada& contexto, int clave, const TRecordTerminal& origen, int origenNumero,
                       const QDateTime& checada) override {
    return RegistraChecada(contexto, clave, origen, origenNumero, checada);
  }
  bool existeChecada(TContextoChecada& contexto, int clave, const QDateTime& fecha) override {
    return ExisteChecada(contexto, clave, fecha);
  }
};
}  // namespace

PunchEngine& standardPunchEngine() {
  static StandardPunchEngine engine;
  return engine;
}

LoteChecadas::LoteChecadas(TContextoChecada& contexto) : contexto_(contexto), anterior_(contexto.Lote) {
  contexto_.Lote = std::make_shared<velora::attendance::PlanCache>();
}

LoteChecadas::~LoteChecadas() { contexto_.Lote = anterior_; }

namespace {
// A punch as the existence test compares it: the employee and the stored
// moment to the millisecond (the engine stores whole seconds).
using ClaveChecada = std::pair<int, qint64>;
ClaveChecada claveDe(int clave, const QDateTime& momento) {
  return {clave, FechaSinZona(momento).toMSecsSinceEpoch()};
}

// The punches Checadas holds of the batch's employees around its moments:
// one read per date, from the first to the last moment of that date.
QSet<ClaveChecada> leeGuardadas(DbStep& paso, const std::deque<ChecadaPorRegistrar>& cola, size_t n) {
  QHash<QDate, std::pair<QDateTime, QDateTime>> dias;
  QSet<int> claves;
  for (size_t i = 0; i < n; ++i) {
    const QDateTime p = FechaSinZona(cola[i].fecha);
    if (!p.isValid()) continue;
    claves.insert(cola[i].clave);
    auto it = dias.find(p.date());
    if (it == dias.end())
      dias.insert(p.date(), {p, p});
    else
      *it = {std::min(it->first, p), std::max(it->second, p)};
  }
  QSet<ClaveChecada> guardadas;
  for (auto it = dias.cbegin(); it != dias.cend(); ++it) {
    Rows& q = paso.run(QStringLiteral("SELECT ID, Fecha FROM Checadas WHERE Fecha >= :Desde AND Fecha <= :Hasta"),
                       {{":Desde", fecha(it->first)}, {":Hasta", fecha(it->second)}});
    for (const QVariantList& fila : q.all()) {
      const int id = fila[0].toInt();
      if (!fila[1].isNull() && claves.contains(id)) guardadas.insert({id, leeFecha(fila[1]).toMSecsSinceEpoch()});
    }
  }
  return guardadas;
}

// While a batch runs its transaction is the context's; put back however it ends.
class TransaccionDelLote {
 public:
  TransaccionDelLote(TContextoChecada& ctx, DbStep* paso) : ctx_(ctx), antes_(ctx.Transaccion) {
    ctx_.Transaccion = paso;
  }
  ~TransaccionDelLote() { ctx_.Transaccion = antes_; }
  TransaccionDelLote(const TransaccionDelLote&) = delete;
  TransaccionDelLote& operator=(const TransaccionDelLote&) = delete;

 private:
  TContextoChecada& ctx_;
  DbStep* antes_;
};
}  // namespace

RegistroEnLotes::RegistroEnLotes(TContextoChecada& contexto, PunchEngine& engine)
    : RegistroEnLotes(contexto, engine, Opciones{}) {}

RegistroEnLotes::RegistroEnLotes(TContextoChecada& contexto, PunchEngine& engine, Opciones opciones)
    : contexto_(contexto), engine_(engine), opciones_(opciones), planes_(contexto) {
  opciones_.tamano = std::max(1, opciones_.tamano);
}

RegistroEnLotes::~RegistroEnLotes() = default;

bool RegistroEnLotes::pideCancelar() {
  // The caller's events run outside the batch: whatever they register goes
  // through transactions of their own.
  TransaccionDelLote fuera(contexto_, nullptr);
  if (avance && intervalo_.vencido()) avance(hechas_);
  if (cancelar && cancelar()) cancelado_ = true;
  return cancelado_;
}

bool RegistroEnLotes::agrega(ChecadaPorRegistrar checada) {
  if (!activo()) return false;
  cola_.push_back(std::move(checada));
  corre(false);
  return activo();
}

bool RegistroEnLotes::termina() {
  corre(true);
  return activo();
}

void RegistroEnLotes::corre(bool todo) {
  const bool lotes = opciones_.lotes && &engine_ == &standardPunchEngine();
  const size_t tamano = size_t(opciones_.tamano);
  while (activo() && !cola_.empty() && (todo || !lotes || cola_.size() >= tamano)) {
    if (!lotes) {
      unaPorUna(cola_.size());
      continue;
    }
    const size_t n = std::min(cola_.size(), tamano);
    const int hechas = enLote();
    if (hechas < 0)
      unaPorUna(n);
    else
      cola_.erase(cola_.begin(), cola_.begin() + hechas);
  }
  if (!activo()) cola_.clear();
}

int RegistroEnLotes::enLote() {
  const size_t n = std::min(cola_.size(), size_t(opciones_.tamano));
  QElapsedTimer duracion;
  duracion.start();
  // What the batch says, in the punches' order, once it is committed.
  std::vector<std::function<void()>> dichos;
  size_t i = 0;
  try {
    DbStep paso(contexto_.Conexion, contexto_.sentencias());
    paso.terminaLoteAlFallar();
    TransaccionDelLote lote(contexto_, &paso);
    QSet<ClaveChecada> guardadas = leeGuardadas(paso, cola_, n);
    for (; i < n; ++i) {
      if (i > 0 && duracion.elapsed() >= opciones_.milisegundos) break;
      if (pideCancelar()) break;
      const ChecadaPorRegistrar& c = cola_[i];
      DestinoChecada d = DestinoChecada::Existente;
      if (!guardadas.contains(claveDe(c.clave, c.fecha))) {
        auto avisos = std::make_shared<Avisos>();
        std::optional<SancionPendiente> pendiente;
        Registro r{contexto_, paso, *avisos, pendiente, FechaSinZona(c.fecha)};
        const bool ok = c.clave != 0 && registraEn(r, c.clave, c.origen, c.fecha, false);
        if (pendiente) sancion(contexto_, *pendiente);
        for (const QDateTime& g : r.guardadas) guardadas.insert(claveDe(c.clave, g));
        d = ok ? DestinoChecada::Registrada : DestinoChecada::NoRegistrada;
        dichos.push_back([this, avisos] { avisos->dice(contexto_); });
      }
      dichos.push_back([this, c, d] {
        if (destino) destino(c, d);
      });
      ++hechas_;
      if (trasChecada && !trasChecada(hechas_)) {
        detenido_ = true;
        return 0;  // rolled back with the step, as if the program had ended
      }
    }
    paso.commit();
  } catch (const velora::attendance::LoteFallido&) {
    hechas_ -= int(i);
    return -1;
  } catch (const DbError&) {
    hechas_ -= int(i);
    return -1;
  }
  for (auto& d : dichos) d();
  return int(i);
}

void RegistroEnLotes::unaPorUna(size_t cuantas) {
  for (size_t k = 0; k < cuantas && activo() && !cola_.empty(); ++k) {
    if (pideCancelar()) break;
    const ChecadaPorRegistrar c = std::move(cola_.front());
    cola_.pop_front();
    bool fallo = false;
    const bool existe = this->existe ? this->existe(c.clave, c.fecha, &fallo)
                                     : engine_.existeChecada(contexto_, c.clave, c.fecha);
    DestinoChecada d = DestinoChecada::Existente;
    if (!existe)
      d = fallo ? DestinoChecada::SinPrueba
                : engine_.registraChecada(contexto_, c.clave, c.origen, c.origenNumero, c.fecha)
                      ? DestinoChecada::Registrada
                      : DestinoChecada::NoRegistrada;
    ++hechas_;
    if (destino) destino(c, d);
    if (trasChecada && !trasChecada(hechas_)) detenido_ = true;
  }
}

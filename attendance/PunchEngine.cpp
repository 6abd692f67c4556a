#include "attendance/PunchEngine.h"

#include <QLocale>
#include <algorithm>
#include <vector>

#include "attendance/DbStep.h"
#include "attendance/LatenessSanction.h"
#include "platform/Bitacora.h"

using velora::attendance::DbError;
using velora::attendance::DbStep;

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

// One write of the engine in its own transaction, reported on failure.
template <class Body>
bool escribe(TContextoChecada& ctx, const QString& contexto, const QString& mensaje, Body&& body) {
  return velora::attendance::writeStep(ctx.Conexion, ctx.sentencias(), body,
                                       [&](const QString& error) { reportaEscritura(ctx, contexto, mensaje, error); });
}

void reportaLecturaPlan(TContextoChecada& ctx, const QString& error) {
  RegistraError(QStringLiteral("Registro Asistencia"), QStringLiteral("Error al leer el Plan de Asistencia"), error);
  ctx.mensaje(QStringLiteral("Error al leer el Plan de Asistencia: ") + error);
}

// Stores the punch with the slot code, or rewrites the code of the stored
// punch of that moment (one statement, so the test and the write cannot
// part); inside the caller's step.
void guardaEnChecadas(DbStep& paso, int clave, int slot, const TRecordTerminal& o, const QDateTime& p) {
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

const QString kLecturaPlan = QStringLiteral(
    "SELECT E.TiempoExtraAntes, E.TiempoExtraDespues, E.TiempoExtraEnCualquierDia, E.TiempoExtraAutomatico, "
    "E.RedondeoTiempoExtra, E.ControlDeRetardos, E.NumeroDeRetardos, E.PeriodoRetardos, "
    "COALESCE(A.ClaveHorario, H.ClaveHorario, 0), PD.ClavePlan, COALESCE(PM.DescripcionPlan, 'Sin Plan de "
    "Asistencia'), COALESCE(PD.ClaveCalendario, 0), COALESCE(A.Tipo, AH.Tipo, H.Tipo, -1), "
    "COALESCE(AH.SalidaAutomatica, H.SalidaAutomatica, -1), PD.Fecha, H.ClaveHorario, H.Entrada, H.Salida, "
    "H.EntradaComida, H.SalidaComida, A.Entrada, A.EntradaComida, A.SalidaComida, "
    "COALESCE(AH.EstanciaMinima, H.EstanciaMinima, 5), COALESCE(A.MinutosPorTrabajar, AH.MinutosPorTrabajar, "
    "H.MinutosPorTrabajar, 0), COALESCE(A.MinutosParaComida, AH.MinutosParaComida, H.MinutosParaComida, 0), "
    "COALESCE(A.NumAsistencia, 0), A.RegistroEntrada, A.RegistroSalida, A.RegistroEntradaComida, "
    "A.RegistroSalidaComida, A.StatusEntrada, A.StatusSalida, A.StatusEntradaComida, A.StatusSalidaComida, "
    "COALESCE(A.EntradaAntes, H.EntradaAntes, 0), COALESCE(A.EntradaDespues, H.EntradaDespues, 0), "
    "COALESCE(A.SalidaAntes, H.SalidaAntes, 0), COALESCE(A.SalidaDespues, H.SalidaDespues, 0), "
    "COALESCE(A.EntradaComidaAntes, H.EntradaComidaAntes, 0), COALESCE(A.EntradaComidaDespues, "
    "H.EntradaComidaDespues, 0), COALESCE(A.SalidaComidaAntes, H.SalidaComidaAntes, 0), "
    "COALESCE(A.SalidaComidaDespues, H.SalidaComidaDespues, 0), COALESCE(AH.HorarioDeComidaAbierto, "
    "H.HorarioDeComidaAbierto, 0), COALESCE(AH.HorarioDeComidaAbiertoHora, H.HorarioDeComidaAbiertoHora, 0), "
    "COALESCE(AH.HorarioDeComidaAbiertoMinutos, H.HorarioDeComidaAbiertoMinutos, 0), COALESCE(A.Tolerancia, "
    "H.Tolerancia, 0), COALESCE(F.Tipo, -1), COALESCE(PM.DeteccionAutomatica, 0), (SELECT COUNT(*) FROM "
    "Asistencia X WHERE X.ClaveEmpleado = E.ClaveEmpleado AND X.Entrada >= :Dia AND X.Entrada < :Hasta2) "
    "FROM Empleados E "
    "JOIN PlanAsistenciaDetalle PD ON PD.ClavePlan = E.ClavePlan AND PD.Fecha >= :Desde AND PD.Fecha < :Hasta "
    "LEFT JOIN PlanAsistenciaMaestro PM ON PM.ClavePlan = E.ClavePlan "
    "LEFT JOIN Horarios H ON H.ClaveHorario = PD.ClaveHorario "
    // A day row pairs with the plan row of its date that has its shift, and
    // with every plan row of the date when its shift is on none of them (a
    // detected shift, or one the day adjustment put in place).
    "LEFT JOIN Asistencia A ON A.ClaveEmpleado = E.ClaveEmpleado AND A.Fecha >= PD.Fecha AND A.Fecha < PD.Fecha + 1 "
    "AND (A.ClaveHorario = PD.ClaveHorario OR NOT EXISTS (SELECT 1 FROM PlanAsistenciaDetalle P2 WHERE "
    "P2.ClavePlan = PD.ClavePlan AND P2.Fecha = PD.Fecha AND P2.ClaveHorario = A.ClaveHorario)) "
    "LEFT JOIN Horarios AH ON AH.ClaveHorario = A.ClaveHorario "
    "LEFT JOIN Festivos F ON F.Fecha = PD.Fecha "
    "WHERE E.ClaveEmpleado = :Clave");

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
// wholly, and orders them: plan date, planned entry, row key.
std::vector<FilaPlan> leePlan(TContextoChecada& ctx, int clave, const QDateTime& p) {
  std::vector<FilaPlan> filas;
  DbStep paso(ctx.Conexion, ctx.sentencias());
  auto& q = paso.run(kLecturaPlan, {{":Desde", dia(p.date().addDays(-1))},
                                    {":Hasta", dia(p.date().addDays(1))},
                                    {":Dia", dia(p.date())},
                                    {":Hasta2", dia(p.date().addDays(1))},
                                    {":Clave", clave}});
  while (q.next()) {
    FilaPlan f;
    int c = 0;
    const auto i = [&] { return q.value(c++).toInt(); };
    const auto v = [&] { return q.value(c++); };
    f.tiempoExtra = {i(), i(), i(), i(), i()};
    f.retardos = {i(), i(), i()};
    THorario& t = f.t;
    t.ID = clave;
    t.ClaveHorario = i();
    t.ClavePlan = i();
    t.DescripcionPlan = v().toString();
    t.ClaveCalendario = i();
    f.tipo = i();
    t.TipoInt = f.tipo;
    f.salidaAutomatica = i();
    f.fechaPlan = v().toDate();
    f.conHorario = !v().isNull();
    f.hEntrada = v().toDateTime().time();
    f.hSalida = v().toDateTime().time();
    f.hEntradaComida = v().toDateTime().time();
    f.hSalidaComida = v().toDateTime().time();
    f.aEntrada = leeFecha(v());
    f.aEntradaComida = leeFecha(v());
    f.aSalidaComida = leeFecha(v());
    f.estanciaMinima = i();
    t.MinutosPorTrabajar = i();
    t.MinutosParaComida = i();
    f.numAsistencia = i();
    t.RegistroEntrada = leeFecha(v());
    t.RegistroSalida = leeFecha(v());
    t.RegistroEntradaComida = leeFecha(v());
    t.RegistroSalidaComida = leeFecha(v());
    t.StatusEntrada = leeStatus(v());
    t.StatusSalida = leeStatus(v());
    t.StatusEntradaComida = leeStatus(v());
    t.StatusSalidaComida = leeStatus(v());
    t.EntradaAntes = i();
    t.EntradaDespues = i();
    t.SalidaAntes = i();
    t.SalidaDespues = i();
    t.EntradaComidaAntes = i();
    t.EntradaComidaDespues = i();
    t.SalidaComidaAntes = i();
    t.SalidaComidaDespues = i();
    t.HorarioDeComidaAbierto = i();
    t.HorarioDeComidaAbiertoHora = i();
    t.HorarioDeComidaAbiertoMinutos = i();
    t.Tolerancia = i();
    f.tipoFestivo = i();
    const int deteccion = i(), filasDelDia = i();
    f.detecta = deteccion != 0 && filasDelDia == 0;
    if (f.tipo == HorarioNormal) planea(f);
    if (f.numAsistencia > 0 && f.aEntrada.isValid())
      f.orden = f.aEntrada;
    else
      f.orden = FechaSinZona(f.fechaPlan, f.conHorario ? f.hEntrada : QTime(0, 0));
    filas.push_back(std::move(f));
  }
  paso.commit();
  std::stable_sort(filas.begin(), filas.end(), [](const FilaPlan& a, const FilaPlan& b) {
    if (a.fechaPlan != b.fechaPlan) return a.fechaPlan < b.fechaPlan;
    if (a.orden != b.orden) return a.orden < b.orden;
    return a.numAsistencia < b.numAsistencia;
  });
  return filas;
}

void sinPlan(TContextoChecada& ctx, int clave, const QDateTime& p) {
  const QString detalle =
      QStringLiteral(" Empleado: ") + QString::number(clave) + QStringLiteral(" Fecha: ") + TextoFecha(p);
  ctx.estado(kSinPlan);
  Bitacora(MarcaDeTiempo() + QStringLiteral("|Lectura de Registros Manual|") + kSinPlan + '|' + detalle);
  ctx.mensaje(kSinPlan + '|' + detalle);
}

// A new day row and the punch that fills its slot, in one transaction, so
// that neither stands without the other.
bool insertaFilaConChecada(TContextoChecada& ctx, int clave, const THorario& t, int slot, const TRecordTerminal& origen,
                           const QDateTime& p) {
  return escribe(ctx, QStringLiteral("Registro Asistencia"), QStringLiteral("Error actualizar la asistencia"),
                 [&](DbStep& paso) {
                   insertaFila(paso, clave, t, slot, p);
                   guardaEnChecadas(paso, clave, slot, origen, p);
                 });
}

void sancion(TContextoChecada& ctx, int clave, const AjustesRetardos& ajustes, const QDateTime& p) {
  if (ctx.Sancion)
    ctx.Sancion(ctx, clave, ajustes, p);
  else
    AplicaControlDeRetardos(ctx, clave, ajustes, p);
}

enum class Resultado { Sigue, Guardada, Fallo };
enum class Deteccion { Nada, Creada, FalloLectura, FalloEscritura };
Deteccion detecta(TContextoChecada& ctx, int clave, const QDateTime& checada);
Resultado comoResultado(bool ok) { return ok ? Resultado::Guardada : Resultado::Fallo; }

bool registra(TContextoChecada& ctx, int clave, const TRecordTerminal& origen, int o, const QDateTime& p,
              bool salidaAutomatica);

// The rules of a Normal day, in order; Sigue when none applies.
Resultado visitaNormal(TContextoChecada& ctx, int clave, const TRecordTerminal& origen, int o, const QDateTime& p,
                       FilaPlan& f, const AjustesRetardos& retardos, const AjustesTiempoExtra& tiempoExtra,
                       bool salidaAutomatica) {
  THorario& t = f.t;
  const int n = f.numAsistencia;
  const auto llena = [&](int slot) {
    if (n == 0) return comoResultado(insertaFilaConChecada(ctx, clave, t, slot, origen, p));
    return comoResultado(GuardaChecada(ctx, clave, slot, o, t, n, origen, retardos, tiempoExtra, t.Entrada, p));
  };

  // Entry. While the automatic exit is being registered it does not apply:
  // a wide entry window would otherwise take the exit, or start another.
  if (!salidaAutomatica && t.StatusEntrada == kN && EnVentana(t.EntradaAntes, t.EntradaDespues, p, t.Entrada)) {
    Resultado r;
    if (n == 0) {
      r = comoResultado(insertaFilaConChecada(ctx, clave, t, SlotEntrada, origen, p));
      if (r == Resultado::Guardada && f.salidaAutomatica == 1) registra(ctx, clave, origen, o, t.Salida, true);
    } else {
      if (f.salidaAutomatica == 1) {
        registra(ctx, clave, origen, o, t.Salida, true);
        // The exit just filed must be seen when the entry completes the day.
        try {
          for (FilaPlan& g : leePlan(ctx, clave, p))
            if (g.numAsistencia == n) {
              t = g.t;
              break;
            }
        } catch (const DbError& e) {
          reportaLecturaPlan(ctx, e.text);
        }
      }
      r = comoResultado(GuardaChecada(ctx, clave, SlotEntrada, o, t, n, origen, retardos, tiempoExtra, t.Entrada, p));
    }
    if (retardos.ControlDeRetardos > 0) sancion(ctx, clave, retardos, p);
    return r;
  }

  // Open lunch: a punch late enough after the entry moves the day's lunch to it.
  if (t.HorarioDeComidaAbierto == 1 && t.StatusEntrada == kS && t.StatusSalida == kN && t.StatusEntradaComida == kN &&
      t.Entrada.isValid() && t.Salida.isValid() &&
      MinutosEntre(t.Entrada, p) > t.HorarioDeComidaAbiertoHora * 60 + t.HorarioDeComidaAbiertoMinutos &&
      p < t.Salida.addSecs(-qint64(t.MinutosParaComida + t.EntradaComidaAntes) * 60)) {
    t.EntradaComida = p;
    t.SalidaComida = p.addSecs(qint64(t.MinutosParaComida) * 60);
    ActualizaComidaAbierta(ctx, n, t.EntradaComida, t.SalidaComida);
  }

  if (t.StatusEntradaComida == kN && EnVentana(t.EntradaComidaAntes, t.EntradaComidaDespues, p, t.EntradaComida))
    return llena(SlotEntradaComida);
  if (t.StatusSalidaComida == kN && EnVentana(t.SalidaComidaAntes, t.SalidaComidaDespues, p, t.SalidaComida))
    return llena(SlotSalidaComida);
  if (t.StatusSalida == kN && EnVentana(t.SalidaAntes, t.SalidaDespues, p, t.Salida)) return llena(SlotSalida);
  return Resultado::Sigue;
}

// The rules of a day without windows (Abierto, Control de Asistencia, Descanso).
Resultado visitaAbierto(TContextoChecada& ctx, int clave, const TRecordTerminal& origen, int o, const QDateTime& p,
                        const FilaPlan& f, const AjustesTiempoExtra& tiempoExtra) {
  const THorario& t = f.t;
  const int n = f.numAsistencia;
  const bool mismoDia = f.fechaPlan == p.date();
  const auto horarioAbierto = [&](int modo) {
    return comoResultado(RegistraHorarioAbierto(ctx, clave, n, o, t.RegistroEntrada, f.tipo, f.tipoFestivo, tiempoExtra,
                                                origen, modo, p));
  };
  if (t.StatusEntrada == kN && t.StatusSalida == kN && n > 0 && mismoDia) return horarioAbierto(SlotEntrada);
  const bool abierta = t.StatusEntrada == kS && t.StatusSalida == kN;
  const int estancia = abierta ? std::abs(MinutosEntre(t.RegistroEntrada, p)) : 0;
  if (abierta && estancia < f.estanciaMinima) {
    const bool ok = GuardaChecadaNoValida(ctx, clave, origen, o, p);
    ctx.mensaje(QStringLiteral("El registro del empleado: ") + QString::number(clave) + QStringLiteral(" del ") +
                TextoFecha(p) + QStringLiteral(" no cumple con la estancia mínima"));
    return comoResultado(ok);
  }
  if (f.fechaPlan < p.date() && abierta && t.RegistroEntrada.time().hour() > 18 && estancia < 750)
    return horarioAbierto(SlotSalida);
  if (mismoDia) {
    if (t.StatusEntrada == kN && t.StatusSalida == kN)
      return comoResultado(InsertaAsistenciaAbierta(ctx, clave, SlotEntrada, f.tipo, origen, t.ClaveHorario, p));
    if (abierta) return horarioAbierto(SlotSalida);
  }
  return Resultado::Sigue;
}

bool registra(TContextoChecada& ctx, int clave, const TRecordTerminal& origen, int o, const QDateTime& checada,
              bool salidaAutomatica) {
  if (clave == 0) return false;
  const QDateTime p = FechaSinZona(checada);
  // The plan read tells whether the shift is to be detected first; a failed
  // read ends the registration (it has been reported), a failed insert of
  // the detected row does not.
  std::vector<FilaPlan> filas;
  try {
    filas = leePlan(ctx, clave, p);
    if (filas.empty() || filas.front().detecta) {
      const Deteccion d = detecta(ctx, clave, p);
      if (d == Deteccion::FalloLectura) return false;
      if (d == Deteccion::Creada) filas = leePlan(ctx, clave, p);
    }
  } catch (const DbError& e) {
    reportaLecturaPlan(ctx, e.text);
    return false;
  }
  if (filas.empty()) {
    sinPlan(ctx, clave, p);
    return GuardaChecadaNoValida(ctx, clave, origen, o, p);
  }

  const AjustesTiempoExtra tiempoExtra = filas.front().tiempoExtra;
  const AjustesRetardos retardos = filas.front().retardos;
  for (FilaPlan& f : filas) {
    Resultado r = Resultado::Sigue;
    if (f.tipo == HorarioNormal)
      r = visitaNormal(ctx, clave, origen, o, p, f, retardos, tiempoExtra, salidaAutomatica);
    else if (f.tipo >= HorarioAbierto && f.tipo <= HorarioDescanso)
      r = visitaAbierto(ctx, clave, origen, o, p, f, tiempoExtra);
    if (r != Resultado::Sigue) return r == Resultado::Guardada;
  }

  const FilaPlan& ultima = filas.back();
  if (ultima.tipo == HorarioNormal)
    return GuardaChecada(ctx, clave, SlotNinguno, o, ultima.t, ultima.numAsistencia, origen, retardos, tiempoExtra,
                         ultima.t.Entrada, p);
  if (ultima.tipo >= HorarioAbierto && ultima.tipo <= HorarioDescanso)
    return InsertaAsistenciaAbierta(ctx, clave, SlotEntrada, ultima.tipo, origen, ultima.t.ClaveHorario, p);
  // No shift that day: kept unfiled, so reprocessing files it once the plan
  // is mended.
  sinPlan(ctx, clave, p);
  return GuardaChecadaNoValida(ctx, clave, origen, o, p);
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

bool RegistraChecada(TContextoChecada& ctx, int clave, const TRecordTerminal& origen, int origenNumero,
                     const QDateTime& checada) {
  return registra(ctx, clave, origen, origenNumero, checada, false);
}

bool ExisteChecada(TContextoChecada& ctx, int clave, const QDateTime& valor) {
  try {
    DbStep paso(ctx.Conexion, ctx.sentencias());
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
Deteccion detecta(TContextoChecada& ctx, int clave, const QDateTime& checada) {
  const QDateTime p = FechaSinZona(checada);
  struct Candidato {
    int horario, calendario;
    QTime entrada;
    int antes, despues;
  };
  THorario t;
  try {
    DbStep paso(ctx.Conexion, ctx.sentencias());
    auto& e = paso.run(QStringLiteral("SELECT E.ClavePlan, PM.DeteccionAutomatica FROM Empleados E LEFT JOIN "
                                      "PlanAsistenciaMaestro PM ON PM.ClavePlan = E.ClavePlan WHERE "
                                      "E.ClaveEmpleado = :Clave"),
                       {{":Clave", clave}});
    if (!e.next()) return Deteccion::Nada;
    const int plan = e.value(0).toInt();
    if (plan == 0 || e.value(1).toInt() == 0) return Deteccion::Nada;
    const int filas =
        paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Asistencia WHERE ClaveEmpleado = :Clave AND "
                                   "Entrada >= :Dia AND Entrada < :Siguiente"),
                    {{":Clave", clave}, {":Dia", dia(p.date())}, {":Siguiente", dia(p.date().addDays(1))}}, 0)
            .toInt();
    if (filas > 0) return Deteccion::Nada;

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
    if (!elegido) return Deteccion::Nada;
    const QTime hora(elegido->entrada.hour(), elegido->entrada.minute());
    const QDateTime entrada = FechaSinZona(p.date(), hora);
    if (!EnVentana(elegido->antes, elegido->despues, p, entrada)) return Deteccion::Nada;

    auto& h = paso.run(
        QStringLiteral("SELECT Tipo, Salida, EntradaComida, SalidaComida, Tolerancia, EntradaAntes, EntradaDespues, "
                       "SalidaAntes, SalidaDespues, EntradaComidaAntes, EntradaComidaDespues, SalidaComidaAntes, "
                       "SalidaComidaDespues, MinutosPorTrabajar, MinutosParaComida FROM Horarios WHERE ClaveHorario "
                       "= :Horario"),
        {{":Horario", elegido->horario}});
    if (!h.next()) return Deteccion::Nada;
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
    paso.commit();
  } catch (const DbError& e) {
    reportaLecturaPlan(ctx, e.text);
    return Deteccion::FalloLectura;
  }
  return InsertaAsistenciaInicial(ctx, clave, t, p) ? Deteccion::Creada : Deteccion::FalloEscritura;
}
}  // namespace

bool DetectaHorario(TContextoChecada& ctx, int clave, const QDateTime& checada) {
  const Deteccion d = detecta(ctx, clave, checada);
  return d == Deteccion::Nada || d == Deteccion::Creada;
}

bool InsertaAsistenciaInicial(TContextoChecada& ctx, int clave, const THorario& t, const QDateTime& checada) {
  return escribe(ctx, QStringLiteral("Registro Asistencia (Init Asistencia)"),
                 QStringLiteral("Error actualizar la asistencia"),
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
  const QDateTime p = FechaSinZona(checada);
  return escribe(
      ctx, QStringLiteral("Registro Asistencia"), QStringLiteral("Error actualizar la asistencia"), [&](DbStep& paso) {
        guardaEnChecadas(paso, clave, slot, origen, p);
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

bool ActualizaComidaAbierta(TContextoChecada& ctx, int n, const QDateTime& inicio, const QDateTime& fin) {
  return escribe(ctx, QStringLiteral("Registro Asistencia"),
                 QStringLiteral("Error actualizar el Horario Abierto de Comida"), [&](DbStep& paso) {
                   paso.change(
                       QStringLiteral("UPDATE Asistencia SET EntradaComida = :Inicio, SalidaComida = :Fin WHERE "
                                      "NumAsistencia = :N"),
                       {{":Inicio", fecha(inicio)}, {":Fin", fecha(fin)}, {":N", n}});
                 });
}

bool RegistraHorarioAbierto(TContextoChecada& ctx, int clave, int n, int, const QDateTime& registroEntrada,
                            int tipoHorario, int tipoFestivo, const AjustesTiempoExtra& tiempoExtra,
                            const TRecordTerminal& origen, int modo, const QDateTime& checada) {
  const QDateTime p = FechaSinZona(checada);
  return escribe(
      ctx, QStringLiteral("Registro Asistencia"), QStringLiteral("Error actualizar la asistencia en Horario Abierto"),
      [&](DbStep& paso) {
        guardaEnChecadas(paso, clave, modo, origen, p);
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

bool InsertaAsistenciaAbierta(TContextoChecada& ctx, int clave, int slot, int tipoHorario,
                              const TRecordTerminal& origen, int claveHorario, const QDateTime& checada) {
  const QDateTime p = FechaSinZona(checada);
  return escribe(
      ctx, QStringLiteral("Registro Asistencia"), QStringLiteral("Error actualizar la asistencia en Horario Abierto"),
      [&](DbStep& paso) {
        guardaEnChecadas(paso, clave, slot, origen, p);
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

bool GuardaChecadaNoValida(TContextoChecada& ctx, int clave, const TRecordTerminal& origen, int,
                           const QDateTime& checada) {
  return escribe(ctx, QStringLiteral("Registro Manual"), QStringLiteral("Error actualizar registro No Válido"),
                 [&](DbStep& paso) { guardaEnChecadas(paso, clave, SlotNinguno, origen, FechaSinZona(checada)); });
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

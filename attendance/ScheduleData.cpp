/*
 * Reads and writes the shifts, calendars and attendance plans of the database, and converts shift
 * rows into the THorario and PlanShift forms. Reads of calendars and plans go through recorre,
 * which hands joined rows to a lambda that builds the object; the first row also supplies the
 * master's fields. Writes build a list of Sentencia, master first and detail rows after, which
 * escribe runs through EscribeEnTransaccion, logging a failure. Date-times pass through
 * ValorFechaHora on the way in and FechaHoraDe on the way out, so that the stored clock time
 * survives whatever the local time zone does. The Tabla functions describe the same tables to the
 * catalogue code and share their log texts with the writers here.
 */
#include "attendance/ScheduleData.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

#include "attendance/DayMinutes.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"

namespace velora::attendance {

using employees::Parametros;
using employees::Sentencia;
using employees::TablaCatalogo;
using employees::TextoBitacora;

namespace {

void registra(const TextoBitacora& t, const QString& error) { RegistraError(t.contexto, t.mensaje, error); }

// Cuts the value to whole seconds: 08:30:15.250 becomes 08:30:15. A null gives 00:00:00, which the
// caller cannot tell from a stored midnight.
QTime horaDe(const QVariant& v) {
  const QDateTime dt = FechaHoraDe(v);
  return dt.isValid() ? QTime(dt.time().hour(), dt.time().minute(), dt.time().second()) : QTime(0, 0);
}

// Runs a select with its parameters and hands each row to `fila`; false
// with the error text.
template <class F>
bool recorre(QSqlDatabase db, const QString& sentencia, const Parametros& parametros, QString* error, F fila) {
  QSqlQuery q(db);
  // Rows are visited once, in order, so the driver need not keep those already passed; `fila` must
  // not move the query backwards.
  q.setForwardOnly(true);
  bool ok = q.prepare(sentencia);
  if (ok) {
    for (const auto& [nombre, valor] : parametros) q.bindValue(nombre, valor);
    ok = q.exec();
  }
  while (ok && q.next()) fila(q);
  // next() answers false both at the end of the rows and on a failed fetch; only lastError tells
  // them apart. By then `fila` may have seen some rows, which is why the calendar and plan readers
  // collect into a local and hand it over only on success.
  if (ok && q.lastError().isValid()) ok = false;
  if (!ok && error) *error = employees::TextoError(q);
  return ok;
}

// The shift columns of the calendar and plan joins, from `desde` on:
// DescripcionHorario, Tipo, Entrada, Salida, EntradaComida, SalidaComida,
// Tolerancia, EntradaAntes, EntradaDespues, SalidaAntes, SalidaDespues.
const char* const kColumnasTurno =
    "H.DescripcionHorario, H.Tipo, H.Entrada, H.Salida, H.EntradaComida, H.SalidaComida, H.Tolerancia, "
    "H.EntradaAntes, H.EntradaDespues, H.SalidaAntes, H.SalidaDespues";

// Reads by position: the eleven columns must stay in the order of kColumnasTurno, with `desde` the
// index of the first. Adding a column there means extending the offsets here.
void leeTurno(const QSqlQuery& q, int desde, PlanShift& s) {
  s.DescripcionHorario = q.value(desde).toString();
  // A null comes from the left join when the shift does not exist. toInt would turn it into 0,
  // which is a real shift type, so it is kept apart as -1.
  s.Tipo = q.value(desde + 1).isNull() ? -1 : q.value(desde + 1).toInt();
  s.Entrada = horaDe(q.value(desde + 2));
  s.Salida = horaDe(q.value(desde + 3));
  s.EntradaComida = horaDe(q.value(desde + 4));
  s.SalidaComida = horaDe(q.value(desde + 5));
  s.Tolerancia = q.value(desde + 6).toInt();
  s.EntradaAntes = q.value(desde + 7).toInt();
  s.EntradaDespues = q.value(desde + 8).toInt();
  s.SalidaAntes = q.value(desde + 9).toInt();
  s.SalidaDespues = q.value(desde + 10).toInt();
}

// The error text goes to the log only; the caller just learns that the write failed.
bool escribe(QSqlDatabase db, const std::vector<Sentencia>& sentencias, const TextoBitacora& bitacora) {
  QString error;
  if (employees::EscribeEnTransaccion(db, sentencias, &error)) return true;
  registra(bitacora, error);
  return false;
}

TextoBitacora texto(const char* contexto, const char* mensaje) {
  return {QString::fromUtf8(contexto), QString::fromUtf8(mensaje)};
}

}  // namespace

// An invalid date-time becomes a null that still carries the date-time type, so it can be bound to
// a parameter. The value is labelled UTC because UTC has no daylight-saving gaps: 02:30 stays
// 02:30 even on a day when the local clock jumps from 02:00 to 03:00. No conversion takes place.
QVariant ValorFechaHora(const QDateTime& naive) {
  if (!naive.isValid()) return QVariant(QMetaType::fromType<QDateTime>());
  // The driver stores the date and time of day as they are.
  return QDateTime(naive.date(), naive.time(), Qt::UTC);
}

QDateTime FechaHoraDe(const QVariant& value) {
  if (value.isNull()) return {};
  // The driver makes a local date-time, which is invalid in the hour a
  // daylight-saving change skips; its date and time are still the stored ones.
  const QDateTime dt = value.toDateTime();
  // The date alone is tested, since dt.isValid() would reject a stored time that falls in the
  // skipped hour. A value that is no date-time at all has no valid date either and gives an
  // invalid result.
  return dt.date().isValid() ? FechaSinZona(dt.date(), dt.time()) : QDateTime();
}

// ---------------------------------------------------------------------------
// Shifts.

const TablaCatalogo& TablaHorarios() {
  // Built on the first call and shared from then on. The column list must match ValoresHorario
  // position by position: both have 25 entries, with Tolerancia the sixteenth in each. The key
  // column is named separately and is not part of the list.
  static const TablaCatalogo t{
      QStringLiteral("Horarios"),
      QStringLiteral("ClaveHorario"),
      {QStringLiteral("DescripcionHorario"), QStringLiteral("Tipo"), QStringLiteral("Fecha"),
       QStringLiteral("Entrada"), QStringLiteral("Salida"), QStringLiteral("EntradaComida"),
       QStringLiteral("SalidaComida"), QStringLiteral("EntradaAntes"), QStringLiteral("EntradaDespues"),
       QStringLiteral("SalidaAntes"), QStringLiteral("SalidaDespues"), QStringLiteral("EntradaComidaAntes"),
       QStringLiteral("EntradaComidaDespues"), QStringLiteral("SalidaComidaAntes"),
       QStringLiteral("SalidaComidaDespues"), QStringLiteral("Tolerancia"), QStringLiteral("ToleranciaSalida"),
       QStringLiteral("HorarioDeComidaAbierto"), QStringLiteral("HorarioDeComidaAbiertoHora"),
       QStringLiteral("HorarioDeComidaAbiertoMinutos"), QStringLiteral("MinutosPorTrabajar"),
       QStringLiteral("MinutosParaComida"), QStringLiteral("SalidaAutomatica"), QStringLiteral("EstanciaMinima"),
       QStringLiteral("Registros")},
      QString::fromUtf8("Select ClaveHorario as \"Clave Horario\", DescripcionHorario as \"Descripción\" "
                        "From Horarios Order By ClaveHorario "),
      texto("Velora", "Error al leer la tabla de Horarios"),
      texto("Horarios", "Error al leer la tabla Horarios"),
      texto("Horarios", "Error al leer la tabla Horarios"),
      texto("Horarios", "Error al actualizar el Horario en la DB"),
      texto("Horarios", "Error al modificar el Horario en la DB"),
      texto("Horarios", "Error al suprimir el Horario")};
  return t;
}

// The values for the columns of TablaHorarios, in that same order and without ClaveHorario.
// Swapping two entries here would go unnoticed by the compiler and store, say, an entry margin as
// an exit margin.
QVariantList ValoresHorario(const FilaHorario& f) {
  return {f.DescripcionHorario,
          f.Tipo,
          ValorFechaHora(f.Fecha),
          ValorFechaHora(f.Entrada),
          ValorFechaHora(f.Salida),
          ValorFechaHora(f.EntradaComida),
          ValorFechaHora(f.SalidaComida),
          f.EntradaAntes,
          f.EntradaDespues,
          f.SalidaAntes,
          f.SalidaDespues,
          f.EntradaComidaAntes,
          f.EntradaComidaDespues,
          f.SalidaComidaAntes,
          f.SalidaComidaDespues,
          f.Tolerancia,
          f.ToleranciaSalida,
          f.HorarioDeComidaAbierto,
          f.HorarioDeComidaAbiertoHora,
          f.HorarioDeComidaAbiertoMinutos,
          f.MinutosPorTrabajar,
          f.MinutosParaComida,
          f.SalidaAutomatica,
          f.EstanciaMinima,
          f.Registros};
}

// The whole shift row, or nullopt when PrimeraFila gives none; the caller gets no error text from
// here.
std::optional<FilaHorario> LeeHorario(QSqlDatabase db, int clave) {
  const auto r = employees::PrimeraFila(
      db, QStringLiteral("Select * From Horarios Where ClaveHorario = :ClaveHorario "),
      {{QStringLiteral(":ClaveHorario"), clave}});
  if (!r) return std::nullopt;
  // Columns are looked up by name, so the order that "Select *" returns does not matter. A null,
  // or a name the table lacks, reads as 0; a null Tipo is therefore 0 here, whereas leeTurno gives
  // -1.
  const auto i = [&](const char* c) { return r->value(QString::fromLatin1(c)).toInt(); };
  const auto d = [&](const char* c) { return FechaHoraDe(r->value(QString::fromLatin1(c))); };
  FilaHorario f;
  f.ClaveHorario = i("ClaveHorario");
  f.DescripcionHorario = r->value(QStringLiteral("DescripcionHorario")).toString();
  f.Tipo = i("Tipo");
  f.Fecha = d("Fecha");
  f.Entrada = d("Entrada");
  f.Salida = d("Salida");
  f.EntradaComida = d("EntradaComida");
  f.SalidaComida = d("SalidaComida");
  f.EntradaAntes = i("EntradaAntes");
  f.EntradaDespues = i("EntradaDespues");
  f.SalidaAntes = i("SalidaAntes");
  f.SalidaDespues = i("SalidaDespues");
  f.EntradaComidaAntes = i("EntradaComidaAntes");
  f.EntradaComidaDespues = i("EntradaComidaDespues");
  f.SalidaComidaAntes = i("SalidaComidaAntes");
  f.SalidaComidaDespues = i("SalidaComidaDespues");
  f.Tolerancia = i("Tolerancia");
  f.ToleranciaSalida = i("ToleranciaSalida");
  f.HorarioDeComidaAbierto = i("HorarioDeComidaAbierto");
  f.HorarioDeComidaAbiertoHora = i("HorarioDeComidaAbiertoHora");
  f.HorarioDeComidaAbiertoMinutos = i("HorarioDeComidaAbiertoMinutos");
  f.MinutosPorTrabajar = i("MinutosPorTrabajar");
  f.MinutosParaComida = i("MinutosParaComida");
  f.SalidaAutomatica = i("SalidaAutomatica");
  f.EstanciaMinima = i("EstanciaMinima");
  f.Registros = i("Registros");
  return f;
}

// Reduces a THorario to what a plan day needs. Dia is not set, because a THorario is tied to no
// day of a calendar.
PlanShift TurnoDeTHorario(const THorario& h) {
  PlanShift s;
  s.Tipo = h.TipoInt;
  // An unset time becomes midnight, as in horaDe, but the milliseconds of a set one are kept.
  const auto hora = [](const QDateTime& dt) { return dt.isValid() ? dt.time() : QTime(0, 0); };
  s.Entrada = hora(h.Entrada);
  s.Salida = hora(h.Salida);
  s.EntradaComida = hora(h.EntradaComida);
  s.SalidaComida = hora(h.SalidaComida);
  s.Tolerancia = h.Tolerancia;
  s.ClaveHorario = h.ClaveHorario;
  s.DescripcionHorario = h.DescripcionHorario;
  s.ClaveCalendario = h.ClaveCalendario;
  s.DescripcionCalendario = h.DescripcionCalendario;
  s.EntradaAntes = h.EntradaAntes;
  s.EntradaDespues = h.EntradaDespues;
  s.SalidaAntes = h.SalidaAntes;
  s.SalidaDespues = h.SalidaDespues;
  return s;
}

// Goes through LlenaTHorario so that a shift row is mapped in one place only; the result belongs
// to no calendar (key 0, empty description).
PlanShift TurnoDeHorario(const FilaHorario& f) {
  THorario h;
  LlenaTHorario(f, h);
  return TurnoDeTHorario(h);
}

// Overwrites the fields below in a THorario the caller owns. Fecha, ToleranciaSalida,
// SalidaAutomatica, EstanciaMinima and Registros of the row are not carried over, so code that
// needs them has to keep the FilaHorario.
void LlenaTHorario(const FilaHorario& f, THorario& h) {
  h.ID = 1;
  // The text and the number both come from f.Tipo and have to change together.
  h.Tipo = ShiftTypeText(f.Tipo);
  h.TipoInt = f.Tipo;
  h.Entrada = f.Entrada;
  h.Salida = f.Salida;
  h.EntradaComida = f.EntradaComida;
  h.SalidaComida = f.SalidaComida;
  h.Tolerancia = f.Tolerancia;
  h.ClaveHorario = f.ClaveHorario;
  h.DescripcionHorario = f.DescripcionHorario;
  // Cleared rather than left alone, so that a reused THorario does not keep the calendar of its
  // previous shift.
  h.ClaveCalendario = 0;
  h.DescripcionCalendario.clear();
  h.EntradaAntes = f.EntradaAntes;
  h.EntradaDespues = f.EntradaDespues;
  h.SalidaAntes = f.SalidaAntes;
  h.SalidaDespues = f.SalidaDespues;
  h.EntradaComidaAntes = f.EntradaComidaAntes;
  h.EntradaComidaDespues = f.EntradaComidaDespues;
  h.SalidaComidaAntes = f.SalidaComidaAntes;
  h.SalidaComidaDespues = f.SalidaComidaDespues;
  h.MinutosPorTrabajar = f.MinutosPorTrabajar;
  h.MinutosParaComida = f.MinutosParaComida;
  h.HorarioDeComidaAbierto = f.HorarioDeComidaAbierto;
  h.HorarioDeComidaAbiertoHora = f.HorarioDeComidaAbiertoHora;
  h.HorarioDeComidaAbiertoMinutos = f.HorarioDeComidaAbiertoMinutos;
}

// ---------------------------------------------------------------------------
// Calendars.

namespace {
// `cual` is 0 for insert, 1 for update and 2 for delete. It is not checked, and any other value
// would read outside the array.
const TextoBitacora& bitacoraCalendario(int cual) {
  static const TextoBitacora t[] = {texto("Calendarios", "Error al actualizar el Calendario en la DB"),
                                    texto("Calendarios", "Error al modificar el Calendario en la DB"),
                                    texto("Calendarios", "Error al suprimir el Calendario")};
  return t[cual];
}

// One insert per day, in the order given. Semana is always written as 1, so Dia alone places a day
// within the calendar. An empty list gives no statements and leaves a calendar with only its
// master row.
std::vector<Sentencia> diasDeCalendario(int clave, const std::vector<CalendarDay>& dias) {
  std::vector<Sentencia> out;
  out.reserve(dias.size());
  for (const CalendarDay& d : dias)
    out.push_back({QStringLiteral("Insert Into CalendarioDetalle (ClaveCalendario, ClaveHorario, Semana, Dia) "
                                  "Values (:ClaveCalendario, :ClaveHorario, 1, :Dia)"),
                   {{QStringLiteral(":ClaveCalendario"), clave},
                    {QStringLiteral(":ClaveHorario"), d.ClaveHorario},
                    {QStringLiteral(":Dia"), d.Dia}}});
  return out;
}
}  // namespace

const TablaCatalogo& TablaCalendarios() {
  // The last three texts are the ones InsertCalendario, UpdateCalendario and DeleteCalendario log,
  // so both routes report a failed write alike.
  static const TablaCatalogo t{QStringLiteral("CalendarioMaestro"),
                               QStringLiteral("ClaveCalendario"),
                               {QStringLiteral("DescripcionCalendario"), QStringLiteral("Fecha")},
                               {},
                               {},
                               texto("Calendarios", "Error al leer la tabla Calendarios"),
                               texto("Calendarios", "Error al leer la tabla Calendario"),
                               bitacoraCalendario(0),
                               bitacoraCalendario(1),
                               bitacoraCalendario(2)};
  return t;
}

// True with an empty `out` means that no such calendar exists; false means that the read failed,
// with the reason in `error`. Callers have to check both.
bool LeeCalendario(QSqlDatabase db, int clave, OrdenCalendario orden, std::optional<Calendario>* out,
                   QString* error) {
  out->reset();
  // The left joins keep a calendar that has no days and a day whose shift is missing. The two
  // orders agree while Dia is below 10: week 1 day 7 sorts as 17, ahead of week 2 day 1 as 21.
  // RDB$DB_KEY, Firebird's internal row key, settles the order of rows with the same week and day.
  const QString sentencia =
      QStringLiteral("Select CM.ClaveCalendario, CM.DescripcionCalendario, CD.ClaveHorario, CD.Semana, CD.Dia, %1 "
                     "From CalendarioMaestro CM "
                     "Left Join CalendarioDetalle CD On CD.ClaveCalendario = CM.ClaveCalendario "
                     "Left Join Horarios H On H.ClaveHorario = CD.ClaveHorario "
                     "Where CM.ClaveCalendario = :ClaveCalendario Order By %2, CD.RDB$DB_KEY")
          .arg(QLatin1String(kColumnasTurno),
               orden == OrdenCalendario::SemanaDia ? QStringLiteral("CD.Semana, CD.Dia")
                                                   : QStringLiteral("CD.Semana * 10 + CD.Dia"));
  std::optional<Calendario> leido;
  const bool ok = recorre(db, sentencia, {{QStringLiteral(":ClaveCalendario"), clave}}, error, [&](QSqlQuery& q) {
    // The master's columns repeat on every joined row, so they are taken from the first one only.
    // `leido` stays empty when there is no row at all.
    if (!leido) leido = Calendario{q.value(0).toInt(), q.value(1).toString(), {}};
    if (q.value(4).isNull()) return;  // the master without days
    PlanShift s;
    s.ClaveCalendario = leido->ClaveCalendario;
    s.DescripcionCalendario = leido->DescripcionCalendario;
    // Taken from the detail row, not from Horarios: a day whose shift is missing keeps its key,
    // with Tipo -1, an empty description and times at midnight.
    s.ClaveHorario = q.value(2).toInt();
    s.Dia = q.value(4).toInt();
    // Columns 0 to 4 are the fixed ones of the select; the shift columns start at 5.
    leeTurno(q, 5, s);
    leido->dias.push_back(std::move(s));
  });
  // Handed over only after a complete read, so a connection lost halfway never shows as a shorter
  // calendar.
  if (ok) *out = std::move(leido);
  return ok;
}

// Stamps the calendar with the current time and writes the master ahead of its days, all in one
// list, so that escribe reports them as one success or failure.
bool InsertCalendario(QSqlDatabase db, int clave, const QString& descripcion, const std::vector<CalendarDay>& dias) {
  std::vector<Sentencia> s{{QStringLiteral("Insert Into CalendarioMaestro (ClaveCalendario, DescripcionCalendario, "
                                           "Fecha) Values (:ClaveCalendario, :DescripcionCalendario, :Fecha)"),
                            {{QStringLiteral(":ClaveCalendario"), clave},
                             {QStringLiteral(":DescripcionCalendario"), descripcion},
                             {QStringLiteral(":Fecha"), ValorFechaHora(FechaSinZona(velora::now()))}}}};
  for (Sentencia& d : diasDeCalendario(clave, dias)) s.push_back(std::move(d));
  return escribe(db, s, bitacoraCalendario(0));
}

bool UpdateCalendario(QSqlDatabase db, int clave, const QString& descripcion, const std::vector<CalendarDay>& dias) {
  // The days are replaced, not compared: the delete has to stand before the new inserts, or it
  // would remove them as well. An empty `dias` therefore leaves the calendar without days.
  std::vector<Sentencia> s{
      {QStringLiteral("Update CalendarioMaestro Set DescripcionCalendario = :DescripcionCalendario, Fecha = :Fecha "
                      "Where ClaveCalendario = :ClaveCalendario"),
       {{QStringLiteral(":DescripcionCalendario"), descripcion},
        {QStringLiteral(":Fecha"), ValorFechaHora(FechaSinZona(velora::now()))},
        {QStringLiteral(":ClaveCalendario"), clave}},
       true},
      {QStringLiteral("Delete From CalendarioDetalle Where ClaveCalendario = :ClaveCalendario"),
       {{QStringLiteral(":ClaveCalendario"), clave}}}};
  for (Sentencia& d : diasDeCalendario(clave, dias)) s.push_back(std::move(d));
  return escribe(db, s, bitacoraCalendario(1));
}

// Removes the master and its days. Plan rows made from the calendar are not addressed here;
// BuscaPlan still returns them, with the calendar's key and an empty description.
bool DeleteCalendario(QSqlDatabase db, int clave) {
  const Parametros p{{QStringLiteral(":ClaveCalendario"), clave}};
  return escribe(db,
                 {{QStringLiteral("Delete From CalendarioMaestro Where ClaveCalendario = :ClaveCalendario"), p},
                  {QStringLiteral("Delete From CalendarioDetalle Where ClaveCalendario = :ClaveCalendario"), p}},
                 bitacoraCalendario(2));
}

// ---------------------------------------------------------------------------
// Plans.

namespace {
// Indexed like bitacoraCalendario: 0 insert, 1 update, 2 delete, without a range check.
const TextoBitacora& bitacoraPlan(int cual) {
  static const TextoBitacora t[] = {texto("PlanAsistencia", "Error al Insertar el Plan de Asistencia"),
                                    texto("PlanAsistencia", "Error al modificar el Plan en la DB"),
                                    texto("PlanAsistencia", "Error al suprimir el Plan")};
  return t[cual];
}

// Appends one insert per plan row to the statements already in `s`. When p.filas is not set
// nothing is added; UpdatePlan has its delete in the list by then, so such a plan ends up without
// rows.
void filasDePlan(const PlanAGuardar& p, std::vector<Sentencia>& s) {
  const QString detalle =
      QStringLiteral("Insert Into PlanAsistenciaDetalle (ClavePlan, ID, Fecha, ClaveHorario, ClaveCalendario) "
                     "Values (:ClavePlan, :ID, :Fecha, :ClaveHorario, :ClaveCalendario)");
  if (p.filas)
    for (const PlanRow& r : *p.filas)
      s.push_back({detalle,
                   {{QStringLiteral(":ClavePlan"), p.ClavePlan},
                    {QStringLiteral(":ID"), r.ID},
                    {QStringLiteral(":Fecha"), r.fecha()},
                    {QStringLiteral(":ClaveHorario"), r.ClaveHorario},
                    {QStringLiteral(":ClaveCalendario"), r.ClaveCalendario}}});
}

// Numbers the calendars from 1 in list order: a grupo of 7 and 3 is stored as (1, 7) and (2, 3).
// LeeGrupoCalendario sorts by that ID, so the order comes back as it was given.
void grupoDePlan(const PlanAGuardar& p, std::vector<Sentencia>& s) {
  int id = 0;
  for (int calendario : p.grupo)
    s.push_back({QStringLiteral("Insert Into GrupoCalendario (ID, ClavePlan, ClaveCalendario) "
                                "Values (:ID, :ClavePlan, :ClaveCalendario)"),
                 {{QStringLiteral(":ID"), ++id},
                  {QStringLiteral(":ClavePlan"), p.ClavePlan},
                  {QStringLiteral(":ClaveCalendario"), calendario}}});
}
}  // namespace

const TablaCatalogo& TablaPlanes() {
  // Shares its insert, update and delete texts with the three plan writers below.
  static const TablaCatalogo t{QStringLiteral("PlanAsistenciaMaestro"),
                               QStringLiteral("ClavePlan"),
                               {QStringLiteral("DescripcionPlan"), QStringLiteral("DeteccionAutomatica")},
                               {},
                               {},
                               texto("PlanAsistencia", "Error al leer la tabla PlanAsistenciaMaestro"),
                               texto("PlanAsistencia", "Error al leer la tabla PlanAsistenciaMaestro"),
                               bitacoraPlan(0),
                               bitacoraPlan(1),
                               bitacoraPlan(2)};
  return t;
}

// Answers as LeeCalendario does: true with an empty `out` for an unknown plan, false with `error`
// for a failed read. PD.ID serves only to sort the rows and is not returned.
bool BuscaPlan(QSqlDatabase db, int clave, std::optional<Plan>* out, QString* error) {
  out->reset();
  const QString sentencia =
      QStringLiteral("Select PM.ClavePlan, PM.DescripcionPlan, PM.DeteccionAutomatica, PD.ClaveCalendario, "
                     "CM.DescripcionCalendario, PD.ClaveHorario, PD.Fecha, %1 "
                     "From PlanAsistenciaMaestro PM "
                     "Left Join PlanAsistenciaDetalle PD On PD.ClavePlan = PM.ClavePlan "
                     "Left Join CalendarioMaestro CM On CM.ClaveCalendario = PD.ClaveCalendario "
                     "Left Join Horarios H On H.ClaveHorario = PD.ClaveHorario "
                     "Where PM.ClavePlan = :ClavePlan Order By PD.ID")
          .arg(QLatin1String(kColumnasTurno));
  std::optional<Plan> leido;
  const bool ok = recorre(db, sentencia, {{QStringLiteral(":ClavePlan"), clave}}, error, [&](QSqlQuery& q) {
    if (!leido) leido = Plan{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), {}};
    // Column 6 is the date of the detail row. It is null when the plan has no rows, and the plan
    // is then returned with an empty list.
    if (q.value(6).isNull()) return;  // the master without rows
    PlanShift s;
    s.ClaveCalendario = q.value(3).toInt();
    s.DescripcionCalendario = q.value(4).toString();
    s.ClaveHorario = q.value(5).toInt();
    // Seven fixed columns come first, so the shift columns start at 7 here, not at 5 as for a
    // calendar.
    leeTurno(q, 7, s);
    const QDate fecha = q.value(6).toDate();
    // A plan row whose shift is missing arrives with Tipo -1, so ShiftTypeText has to accept that
    // value.
    leido->filas.push_back(PlanRowOn(fecha, s, ShiftTypeText(s.Tipo)));
  });
  if (ok) *out = std::move(leido);
  return ok;
}

// The calendars of a plan's group as key and description; the description is empty when the
// calendar itself is missing. Rows go straight into `out` as they are read, so the list is
// complete only when the answer is true.
bool LeeGrupoCalendario(QSqlDatabase db, int clave, std::vector<std::pair<int, QString>>* out, QString* error) {
  out->clear();
  return recorre(db,
                 QStringLiteral("Select G.ClaveCalendario, CM.DescripcionCalendario From GrupoCalendario G "
                                "Left Join CalendarioMaestro CM On CM.ClaveCalendario = G.ClaveCalendario "
                                "Where G.ClavePlan = :ClavePlan Order By G.ID"),
                 {{QStringLiteral(":ClavePlan"), clave}}, error,
                 [&](QSqlQuery& q) { out->emplace_back(q.value(0).toInt(), q.value(1).toString()); });
}

bool InsertPlan(QSqlDatabase db, const PlanAGuardar& p) {
  std::vector<Sentencia> s{{QStringLiteral("Insert Into PlanAsistenciaMaestro (ClavePlan, DescripcionPlan, "
                                           "DeteccionAutomatica) Values (:ClavePlan, :DescripcionPlan, :Deteccion)"),
                            {{QStringLiteral(":ClavePlan"), p.ClavePlan},
                             {QStringLiteral(":DescripcionPlan"), p.DescripcionPlan},
                             {QStringLiteral(":Deteccion"), p.deteccion ? 1 : 0}}}};
  // Room for the master, the rows and the group: 365 rows and 2 calendars make 368 statements.
  // Without detection the group's share simply stays unused.
  s.reserve(1 + (p.filas ? p.filas->size() : 0) + p.grupo.size());
  filasDePlan(p, s);
  // The group is stored only for a plan with automatic detection; without it p.grupo is ignored.
  if (p.deteccion) grupoDePlan(p, s);
  return escribe(db, s, bitacoraPlan(0));
}

// Updates the master and replaces its rows by deleting and inserting again. The deletes stand
// ahead of the inserts in the list because the new rows carry the same ClavePlan.
bool UpdatePlan(QSqlDatabase db, const PlanAGuardar& p) {
  const Parametros clave{{QStringLiteral(":ClavePlan"), p.ClavePlan}};
  std::vector<Sentencia> s{
      {QStringLiteral("Update PlanAsistenciaMaestro Set DescripcionPlan = :DescripcionPlan, "
                      "DeteccionAutomatica = :Deteccion Where ClavePlan = :ClavePlan"),
       {{QStringLiteral(":DescripcionPlan"), p.DescripcionPlan},
        {QStringLiteral(":Deteccion"), p.deteccion ? 1 : 0},
        {QStringLiteral(":ClavePlan"), p.ClavePlan}},
       true},
      {QStringLiteral("Delete From PlanAsistenciaDetalle Where ClavePlan = :ClavePlan"), clave}};
  // 3 stands for the master update and the two deletes.
  s.reserve(3 + (p.filas ? p.filas->size() : 0) + p.grupo.size());
  filasDePlan(p, s);
  // With detection off the stored group is left as it is, neither deleted nor rewritten, and
  // LeeGrupoCalendario keeps returning it.
  if (p.deteccion) {
    s.push_back({QStringLiteral("Delete From GrupoCalendario Where ClavePlan = :ClavePlan"), clave});
    grupoDePlan(p, s);
  }
  return escribe(db, s, bitacoraPlan(1));
}

// Clears all three tables that hold the plan's key. The group is deleted whether or not detection
// is on, since UpdatePlan may have left one behind.
bool DeletePlan(QSqlDatabase db, int clave) {
  const Parametros p{{QStringLiteral(":ClavePlan"), clave}};
  return escribe(db,
                 {{QStringLiteral("Delete From PlanAsistenciaMaestro Where ClavePlan = :ClavePlan"), p},
                  {QStringLiteral("Delete From PlanAsistenciaDetalle Where ClavePlan = :ClavePlan"), p},
                  {QStringLiteral("Delete From GrupoCalendario Where ClavePlan = :ClavePlan"), p}},
                 bitacoraPlan(2));
}

}  // namespace velora::attendance

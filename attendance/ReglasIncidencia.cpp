#include "attendance/ReglasIncidencia.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

#include "attendance/DayMinutes.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"

namespace velora::attendance {
namespace {

const QString kVelora3 = QStringLiteral("Velora 3");

[[noreturn]] void falla(const QSqlQuery& q) {
  throw std::runtime_error((q.lastError().databaseText().isEmpty() ? q.lastError().text()
                                                                   : q.lastError().databaseText())
                               .toStdString());
}

struct TextoRegla {
  const char* tipo;
  const char* mensaje;
};
const TextoRegla kTextos[] = {
    {"Anual", "¡La regla anual no permite aplicar esta incidencia!"},
    {"Mensual", "¡La regla mensual no permite aplicar esta incidencia!"},
    {"Quincenal", "¡La regla quincenal no permite aplicar esta incidencia!"},
    {"Semanal", "¡La regla semanal no permite aplicar esta incidencia!"},
    {"Consecutivos", "¡La regla de días consecutivos no permite aplicar esta incidencia!"},
};

TRegla rechazo(int regla) {
  return {false, QString::fromUtf8(kTextos[regla].tipo), QString::fromUtf8(kTextos[regla].mensaje)};
}

}  // namespace

TRegla ReglaDeError() {
  return {false, QStringLiteral("Error"), QStringLiteral("Error en la consulta de la tabla de incidencias")};
}

Ventana VentanaAnual(const QDate& d) {
  const QDate inicio(d.year(), 1, 1);
  return {FechaSinZona(inicio, {0, 0}), FechaSinZona(inicio.addYears(1), {0, 0})};
}

Ventana VentanaMensual(const QDate& d) {
  const QDate inicio(d.year(), d.month(), 1);
  return {FechaSinZona(inicio, {0, 0}), FechaSinZona(inicio.addMonths(1), {0, 0})};
}

Ventana VentanaQuincenal(const QDate& d) {
  const QDate primero(d.year(), d.month(), 1);
  const QDate dieciseis(d.year(), d.month(), 16);
  if (d.day() <= 15) return {FechaSinZona(primero, {0, 0}), FechaSinZona(dieciseis, {0, 0})};
  return {FechaSinZona(dieciseis, {0, 0}), FechaSinZona(primero.addMonths(1), {0, 0})};
}

Ventana VentanaSemanal(const QDate& d) {
  const QDate lunes = d.addDays(1 - d.dayOfWeek());
  return {FechaSinZona(lunes, {0, 0}), FechaSinZona(lunes.addDays(7), {0, 0})};
}

Ventana VentanaConsecutiva(const QDate& d, int dias) {
  return {FechaSinZona(d.addDays(-dias), {0, 0}), FechaSinZona(d, {0, 0})};
}

ReglasIncidencia::ReglasIncidencia(QSqlDatabase db) : db_(std::move(db)) {}

std::optional<ReglasIncidencia::Limites> ReglasIncidencia::leeLimites(int clave) {
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral(
          "SELECT MaxAnual, MaxMensual, MaxQuincenal, MaxSemanal, MaxConsecutivos, AplicaLunes, AplicaMartes, "
          "AplicaMiercoles, AplicaJueves, AplicaViernes, AplicaSabado, AplicaDomingo FROM CatalogoIncidencias "
          "WHERE ClaveIncidencia = :ClaveIncidencia")))
    falla(q);
  q.bindValue(QStringLiteral(":ClaveIncidencia"), clave);
  if (!q.exec()) falla(q);
  if (!q.next()) {
    ui::messageBox(QStringLiteral("La clave de incidencia %1 no ha sido registrada").arg(clave), kVelora3,
                   ui::Icon::Information);
    return std::nullopt;
  }
  Limites l;
  int* maximos[] = {&l.MaxAnual, &l.MaxMensual, &l.MaxQuincenal, &l.MaxSemanal, &l.MaxConsecutivos};
  for (int i = 0; i < 5; ++i) *maximos[i] = q.value(i).toInt();
  for (int i = 0; i < 7; ++i) l.Aplica[i] = q.value(5 + i).toInt();
  return l;
}

bool ReglasIncidencia::cuenta(Regla regla, const Limites& l, const QDate& dia, int clave, int empleado) {
  Ventana v;
  int limite = 0;
  switch (regla) {
    case Regla::Anual: limite = l.MaxAnual, v = VentanaAnual(dia); break;
    case Regla::Mensual: limite = l.MaxMensual, v = VentanaMensual(dia); break;
    case Regla::Quincenal: limite = l.MaxQuincenal, v = VentanaQuincenal(dia); break;
    case Regla::Semanal: limite = l.MaxSemanal, v = VentanaSemanal(dia); break;
    case Regla::Consecutivos: limite = l.MaxConsecutivos, v = VentanaConsecutiva(dia, l.MaxConsecutivos); break;
  }
  if (limite <= 0) return true;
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
  return q.value(0).toInt() < limite;
}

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

TRegla ReglasIncidencia::ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) {
  try {
    // The catalogue row is read once for the six rules.
    if (AClaveIncidencia == 0 || AClaveEmpleado == 0) return rechazo(0);
    const auto limites = leeLimites(AClaveIncidencia);
    if (!limites) return rechazo(0);
    const QDate dia = AFecha.date();
    for (Regla r : {Regla::Anual, Regla::Mensual, Regla::Quincenal, Regla::Semanal, Regla::Consecutivos})
      if (!cuenta(r, *limites, dia, AClaveIncidencia, AClaveEmpleado)) return rechazo(int(r));
    if (limites->Aplica[dia.dayOfWeek() - 1] == 0)
      return {false, QStringLiteral("Permitidos"),
              QStringLiteral("¡El día ") + LongDayName(dia.dayOfWeek()) +
                  QStringLiteral(" no se puede aplicar esta incidencia!")};
    return {};
  } catch (const std::exception& e) {
    RegistraError(QStringLiteral("Reglas Validas"), QStringLiteral("Error al leer la tabla"), QString::fromStdString(e.what()));
    return ReglaDeError();
  }
}

}  // namespace velora::attendance

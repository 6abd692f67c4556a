#pragma once
// The lateness sanction: one incidence 100 in slot "A" for every N late
// arrivals of an employee within a pay period of the chosen type. Late days
// that carry a justifying incidence do not count.
#include <QDateTime>

#include "attendance/PunchRecords.h"

struct TPeriodoRetardos {
  bool Encontrado = false;
  QDateTime FechaINI;
  QDateTime FechaFIN;
};

// The period of the type that encloses the punch's date; the first by start.
TPeriodoRetardos TraePeriodoRetardos(TContextoChecada& contexto, int tipoPeriodo, const QDateTime& checada);

// Late days of the employee in the period, its last day included (0 on failure).
int CuentaRetardos(TContextoChecada& contexto, int clave, const TPeriodoRetardos& periodo);

// Clears the period's sanctions and places them again from its late days.
void AplicaSancionesRetardo(TContextoChecada& contexto, int clave, const TPeriodoRetardos& periodo, int numero);

// Removes the period's sanctions. False when the write failed.
bool BorraSancionesRetardo(TContextoChecada& contexto, int clave, const TPeriodoRetardos& periodo);

// Places one sanction on the late day. False when the write failed.
bool InsertaSancionRetardo(TContextoChecada& contexto, int clave, int numAsistencia, const QDateTime& entrada);

// True when the incidence justifies a late day: any but "Justifica Salida",
// and a key the catalogue does not hold.
bool JustificaRetardo(TContextoChecada& contexto, int claveIncidencia);

// The whole run the engine starts after filing an entry punch.
void AplicaControlDeRetardos(TContextoChecada& contexto, int clave, const AjustesRetardos& ajustes,
                             const QDateTime& checada);

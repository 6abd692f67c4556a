#pragma once
#include <QPointer>

#include "employees/PickLists.h"

// The pick lists of the attendance rules: plans, calendars, shifts,
// incidence types and vacation rules. Members of the employee records' pick
// list family (employees/PickLists.h): a read-only grid, a double click hands
// the focused row's key to the opener (attendance/Openers.h and the plan and
// rule interfaces of platform/Openers.h) and closes.
class TfrmSeleccionarPlanes : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarPlanes(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

// Besides the calendar editor and the plan's source, the calendar list fills
// a slot of a plan's calendar group ("PlanAsistenciaCalendario"), refusing a
// calendar the group holds already; slot 1 also becomes the plan's source.
class TfrmSeleccionarCalendarios : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarCalendarios(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarHorarios : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarHorarios(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

// Every incidence type but the vacation day (200), its short description
// painted in the type's own colours.
class TfrmSeleccionarIncidencias : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarIncidencias(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarReglas : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarReglas(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

// The colours of an incidence type's short description from its stored
// components (each taken modulo 256): background, then text.
QColor ColorDeIncidencia(int red, int green, int blue);

extern QPointer<TfrmSeleccionarPlanes> frmSeleccionarPlanes;
extern QPointer<TfrmSeleccionarCalendarios> frmSeleccionarCalendarios;
extern QPointer<TfrmSeleccionarHorarios> frmSeleccionarHorarios;
extern QPointer<TfrmSeleccionarIncidencias> frmSeleccionarIncidencias;
extern QPointer<TfrmSeleccionarReglas> frmSeleccionarReglas;

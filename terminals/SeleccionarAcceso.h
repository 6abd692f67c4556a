#pragma once
// The pick lists of door access: "Seleccionar Zonas Horarias" and
// "Seleccionar Grupos". A double click (or Enter) hands the focused row's key
// to the opener and closes. The enrolment windows ("Enroll", "EnrollUSB")
// are served through ptr_Form; the group editor ("Grupos") takes a zone
// through ptr_Frame into the slot it chose before opening the list.
//
// Openers in other libraries reach them by class name after
// RegistraSeleccionAcceso:
//   velora::ui::openHandOffDialog("TfrmSeleccionarZonasHorarias",
//                                 {"Enroll", velora::ui::Via::Form, this, btnBuscaZH1});

#include <QPointer>

#include "employees/PickLists.h"

namespace velora::terminals {

// What the zone list calls on its opener.
class OpenerZonaHoraria {
 public:
  virtual ~OpenerZonaHoraria() = default;
  virtual void TraeZH(int ClaveZH) = 0;
};

// What the group list calls on its opener.
class OpenerGrupo {
 public:
  virtual ~OpenerGrupo() = default;
  virtual void TraeGrupo(int ClaveGrupo) = 0;
};

// Puts both lists in the dialog registry under their class names.
void RegistraSeleccionAcceso();

}  // namespace velora::terminals

class TfrmSeleccionarZonasHorarias : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarZonasHorarias(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarGrupos : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarGrupos(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

// Each list's global reference: set while it is open.
extern QPointer<TfrmSeleccionarZonasHorarias> frmSeleccionarZonasHorarias;
extern QPointer<TfrmSeleccionarGrupos> frmSeleccionarGrupos;

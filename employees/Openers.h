#pragma once
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

// What the lookup dialogs of the employee records call on the windows that
// open them. Each interface is one small set of operations; an opener window
// inherits the ones its names are served for, next to QWidget:
//
//   class TfrmEmpresa : public QWidget, public velora::employees::StateOpener {
//     void TraeEstado(int AClaveEstado) override;  // loads and shows the state
//   };
//
// and opens the dialog with its name and itself in the slot that name is
// served through (platform/HandOff.h). The dialog finds the operation by
// casting the slot's window to the interface; a window lacking it gets no call
// and the dialog logs "Opcion sin referencia". Every operation takes the
// chosen key and shows the entry in the opener; a key the opener cannot find
// is the opener's own business (its message), the dialog closes regardless.
//
// Header only: windows of any library may implement them without linking the
// dialogs.
namespace velora::employees {

// TraeSucursal: branch (Sucursales).
class BranchOpener {
 public:
  virtual ~BranchOpener() = default;
  virtual void TraeSucursal(int AClaveSucursal) = 0;
};

// TraeCentroDeCosto: cost centre (CentrosDeCosto).
class CostCentreOpener {
 public:
  virtual ~CostCentreOpener() = default;
  virtual void TraeCentroDeCosto(int AClaveCentroDeCosto) = 0;
};

// TraePuesto: position (Puestos).
class PositionOpener {
 public:
  virtual ~PositionOpener() = default;
  virtual void TraePuesto(int AClavePuesto) = 0;
};

// TraeDepartamento: the department an employee or a filter refers to.
class DepartmentOpener {
 public:
  virtual ~DepartmentOpener() = default;
  virtual void TraeDepartamento(int AClaveDepartamento) = 0;
};

// TraeDepartamentoPadre: the parent of the department being edited.
class ParentDepartmentOpener {
 public:
  virtual ~ParentDepartmentOpener() = default;
  virtual void TraeDepartamentoPadre(int AClaveDepartamento) = 0;
};

// TraeEstado: a state of Mexico (Estados).
class StateOpener {
 public:
  virtual ~StateOpener() = default;
  virtual void TraeEstado(int AClaveEstado) = 0;
};

// TraePais: country of birth (Paises).
class CountryOpener {
 public:
  virtual ~CountryOpener() = default;
  virtual void TraePais(int AClavePais) = 0;
};

// TraeNacionalidad1, TraeNacionalidad2: first and second nationality.
class NationalityOpener {
 public:
  virtual ~NationalityOpener() = default;
  virtual void TraeNacionalidad1(int AClaveNacionalidad) = 0;
  virtual void TraeNacionalidad2(int AClaveNacionalidad) = 0;
};

// TraeIdioma, TraeIdiomaLenguaMaterna: language and mother tongue.
class LanguageOpener {
 public:
  virtual ~LanguageOpener() = default;
  virtual void TraeIdioma(int AClaveIdioma) = 0;
  virtual void TraeIdiomaLenguaMaterna(int AClaveIdioma) = 0;
};

// TraeReligion: religion (Religiones).
class ReligionOpener {
 public:
  virtual ~ReligionOpener() = default;
  virtual void TraeReligion(int AClaveReligion) = 0;
};

// TraeEmpleado: an employee (the employee finder and pick list call it).
class EmployeeOpener {
 public:
  virtual ~EmployeeOpener() = default;
  virtual void TraeEmpleado(int AClaveEmpleado) = 0;
};

// An opener's in-memory list (its client dataset) whose current row receives
// a choice: the row of the opener's grid whose button cell opened the dialog.
// The opener saves the list itself, later.
class CurrentRowList {
 public:
  using Fields = std::vector<std::pair<QString, QVariant>>;
  virtual ~CurrentRowList() = default;
  // Opens the list when closed, puts its current row in edit state, sets the
  // fields (by name) and posts the row. It never adds a row beside it.
  virtual void PostCurrentRow(const Fields& fields) = 0;
};

// The personal data's sports rows: SeRepiteDeporte tells whether a key is
// already in the list; the pick list then fills cdsDeportes' current row
// (ClaveDeporte, Deporte).
class SportsListOpener {
 public:
  virtual ~SportsListOpener() = default;
  virtual bool SeRepiteDeporte(int AClaveDeporte) = 0;
  virtual CurrentRowList& cdsDeportes() = 0;
};

// The personal data's hobby rows (ClavePasatiempo, Pasatiempo).
class HobbiesListOpener {
 public:
  virtual ~HobbiesListOpener() = default;
  virtual bool SeRepitePasatiempo(int AClavePasatiempo) = 0;
  virtual CurrentRowList& cdsPasatiempos() = 0;
};

// The schooling file's language rows (ClaveIdioma, Idioma); no duplicate
// check.
class LanguagesListOpener {
 public:
  virtual ~LanguagesListOpener() = default;
  virtual CurrentRowList& cdsIdiomas() = 0;
};

}  // namespace velora::employees

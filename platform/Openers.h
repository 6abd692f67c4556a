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
// Windows of any library may implement them without linking the dialogs: the
// interfaces live beside the hand-off, below every feature module. An opener
// of the employee filter includes employees/FiltroEmpleado.h for its fields.
namespace velora::employees {

struct EmployeeFilter;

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

// TraePlan: an attendance plan (PlanAsistenciaMaestro); true when found.
class PlanOpener {
 public:
  virtual ~PlanOpener() = default;
  virtual bool TraePlan(int AClavePlan) = 0;
};

// TraeRegla: a vacation rule (ReglaVacacionalMaestro).
class RuleOpener {
 public:
  virtual ~RuleOpener() = default;
  virtual void TraeRegla(int AClaveRegla) = 0;
};

// A window that narrows its employee list by the employee filter fields
// (EmployeeFilter): the finder writes fClaveEmpleado, the filter dialog the
// other eight. The window re-runs its query itself after the dialog.
class EmployeeFilterOpener {
 public:
  virtual ~EmployeeFilterOpener() = default;
  virtual EmployeeFilter& FiltroEmpleado() = 0;
};

// After TraeEmpleado, the applying of incidences lists the employee's
// incidences.
class IncidencesOpener {
 public:
  virtual ~IncidencesOpener() = default;
  virtual bool OpenDataIncidenciasPorEmpleado(int AClaveEmpleado) = 0;
};

// After TraeEmpleado, the vacations window lists the employee's vacations.
class VacationsOpener {
 public:
  virtual ~VacationsOpener() = default;
  virtual bool OpenDataVacacionesPorEmpleado(int AClaveEmpleado) = 0;
};

// The time card: after TraeEmpleado the employee pick list also loads the
// day (TraePlan) and the punches (OpenDataChecadas) of the shown date.
class TimeCardOpener {
 public:
  virtual ~TimeCardOpener() = default;
  virtual void TraePlan() = 0;
  virtual void OpenDataChecadas() = 0;
};

// The statistics: the key its employee key label shows after TraeEmpleado
// (0 when none), which the finder copies into its fClaveEmpleado.
class ShownEmployeeOpener {
 public:
  virtual ~ShownEmployeeOpener() = default;
  virtual int ClaveEmpleadoMostrada() const = 0;
};

// The employee filter dialog (TfrmFiltrarEmpleados) as an opener that reaches
// it by class name pre-fills it: the key range and name from the fields, then
// its plan, department, position, branch and cost-centre lookups with the
// fields' keys.
//   openHandOffDialog("TfrmFiltrarEmpleados", {"ReporteAsistencia", Via::Frame, this, nullptr, nullptr,
//       [this](QDialog& d) { if (auto* f = dynamic_cast<EmployeeFilterDialog*>(&d)) f->Prellena(filtro); }});
class EmployeeFilterDialog {
 public:
  virtual ~EmployeeFilterDialog() = default;
  virtual void Prellena(const EmployeeFilter& filtro) = 0;
};

// What the employee record hands an enrolment window (TfrmEnroll, and
// TfrmEnrollUSB for the desktop reader) before showing it.
struct DatosEnrolamiento {
  QString Caption;        // "Enrolando a " + the full name
  QString Nombre;         // the full name
  QString lblID;          // the employee key
  QString lblNombre;      // the full name; set for TfrmEnrollUSB only
  int ClaveDepartamento = 0;  // the employee's assigned department
};

// An enrolment window takes the hand-over through the request's pre-fill of
// the dialog registry: the terminal users' work registers TfrmEnroll and
// TfrmEnrollUSB there with an opener that creates the window, runs the
// request's prefill on it, shows it modally and frees it.
class EnrolmentWindow {
 public:
  virtual ~EnrolmentWindow() = default;
  virtual void PreparaEnrolamiento(const DatosEnrolamiento& datos) = 0;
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

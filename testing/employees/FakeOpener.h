#pragma once
#include <QDialog>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <vector>

#include "attendance/Openers.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"
#include "platform/PeriodOpeners.h"

namespace velora::testing {

// An in-memory list with a current row, as an opener's client dataset:
// PostCurrentRow writes the fields into the current row and records the call.
class FakeRowList : public employees::CurrentRowList {
 public:
  std::vector<QVariantMap> rows;
  int current = 0;
  int posts = 0;

  void PostCurrentRow(const Fields& fields) override;
  // The key field of every row, in order.
  QList<int> keys(const QString& keyField) const;
};

// A window that implements every opener interface and records each call as
// "Operation(key)" ("TraePlan()" and "OpenDataChecadas()" for the time card's
// pair, "TraeHorario(key,THorario)" for the plan's shift source,
// "GuardarIncidencia(key,slot)", "PonPeriodo(number,caption)",
// "PonFechasPeriodo(start,end)" as "dd/MM/yyyy HH:mm"), and each use of a list
// as its name ("cdsDeportes"). Its sports, hobby and language lists start
// with a few rows; the current row is the last one; its calendar group holds
// calendar 4 in slot 1, then two empty slots, the current one the second.
// Its employee filter fields start as `filtroInicial` (every field set, so
// any write shows); ClaveEmpleadoMostrada answers `mostrada`;
// GuardarIncidencia answers `guardaIncidencia`.
class FakeOpener : public QWidget,
                   public employees::BranchOpener,
                   public employees::CostCentreOpener,
                   public employees::PositionOpener,
                   public employees::DepartmentOpener,
                   public employees::ParentDepartmentOpener,
                   public employees::StateOpener,
                   public employees::CountryOpener,
                   public employees::NationalityOpener,
                   public employees::LanguageOpener,
                   public employees::ReligionOpener,
                   public employees::EmployeeOpener,
                   public employees::SportsListOpener,
                   public employees::HobbiesListOpener,
                   public employees::LanguagesListOpener,
                   public employees::PlanOpener,
                   public employees::RuleOpener,
                   public employees::EmployeeFilterOpener,
                   public employees::IncidencesOpener,
                   public employees::VacationsOpener,
                   public employees::TimeCardOpener,
                   public employees::ShownEmployeeOpener,
                   public attendance::CalendarOpener,
                   public attendance::ShiftPlacementOpener,
                   public attendance::ShiftSourceOpener,
                   public attendance::DayShiftOpener,
                   public attendance::CalendarGroupOpener,
                   public attendance::IncidenceOpener,
                   public attendance::IncidenceSlotOpener,
                   public ui::PeriodOpener {
 public:
  FakeOpener();

  static employees::EmployeeFilter filtroInicial();
  employees::EmployeeFilter filtro = filtroInicial();
  int mostrada = 0;

  QStringList calls;
  FakeRowList deportes;     // ClaveDeporte, Deporte: 1 Fútbol, 5 Natación, then an empty row
  FakeRowList pasatiempos;  // ClavePasatiempo, Pasatiempo: 1 Lectura, then an empty row
  FakeRowList idiomas;      // ClaveIdioma, Idioma: 1 Inglés, 4 Alemán (current)
  FakeRowList calendarios;  // ID, ClaveCalendario, DescripcionCalendario: 1 → 4, 2 and 3 empty (current 2)
  bool guardaIncidencia = true;

  void TraeSucursal(int k) override { record("TraeSucursal", k); }
  void TraeCentroDeCosto(int k) override { record("TraeCentroDeCosto", k); }
  void TraePuesto(int k) override { record("TraePuesto", k); }
  void TraeDepartamento(int k) override { record("TraeDepartamento", k); }
  void TraeDepartamentoPadre(int k) override { record("TraeDepartamentoPadre", k); }
  void TraeEstado(int k) override { record("TraeEstado", k); }
  void TraePais(int k) override { record("TraePais", k); }
  void TraeNacionalidad1(int k) override { record("TraeNacionalidad1", k); }
  void TraeNacionalidad2(int k) override { record("TraeNacionalidad2", k); }
  void TraeIdioma(int k) override { record("TraeIdioma", k); }
  void TraeIdiomaLenguaMaterna(int k) override { record("TraeIdiomaLenguaMaterna", k); }
  void TraeReligion(int k) override { record("TraeReligion", k); }
  void TraeEmpleado(int k) override { record("TraeEmpleado", k); }
  bool TraePlan(int k) override {
    record("TraePlan", k);
    return true;
  }
  void TraeRegla(int k) override { record("TraeRegla", k); }
  employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }
  bool OpenDataIncidenciasPorEmpleado(int k) override {
    record("OpenDataIncidenciasPorEmpleado", k);
    return true;
  }
  bool OpenDataVacacionesPorEmpleado(int k) override {
    record("OpenDataVacacionesPorEmpleado", k);
    return true;
  }
  void TraePlan() override { calls << QStringLiteral("TraePlan()"); }
  void OpenDataChecadas() override { calls << QStringLiteral("OpenDataChecadas()"); }
  int ClaveEmpleadoMostrada() const override { return mostrada; }
  bool SeRepiteDeporte(int k) override;
  bool SeRepitePasatiempo(int k) override;
  employees::CurrentRowList& cdsDeportes() override { return listed("cdsDeportes", deportes); }
  employees::CurrentRowList& cdsPasatiempos() override { return listed("cdsPasatiempos", pasatiempos); }
  employees::CurrentRowList& cdsIdiomas() override { return listed("cdsIdiomas", idiomas); }
  void TraeCalendario(int k) override { record("TraeCalendario", k); }
  void TraeHorarioSelect(int k) override { record("TraeHorarioSelect", k); }
  void TraeHorario(int k, THorario& h) override {
    calls << QStringLiteral("TraeHorario(%1,THorario)").arg(k);
    h.ID = 1;
  }
  void TraeHorario(int k) override { record("TraeHorario", k); }
  bool SeRepite(int k) override;
  employees::CurrentRowList& cdsCalendarios() override { return listed("cdsCalendarios", calendarios); }
  int SlotActual() override { return calendarios.rows[size_t(calendarios.current)].value("ID").toInt(); }
  void TraeIncidencia(int k) override { record("TraeIncidencia", k); }
  bool GuardarIncidencia(int k, const QString& slot) override {
    calls << QStringLiteral("GuardarIncidencia(%1,%2)").arg(k).arg(slot);
    return guardaIncidencia;
  }
  void PonFechasPeriodo(const QDateTime& inicio, const QDateTime& fin) override;
  void RepintaTipoPeriodo() override { calls << QStringLiteral("RepintaTipoPeriodo()"); }
  void PonPeriodo(int numero, const QString& caption) override {
    calls << QStringLiteral("PonPeriodo(%1,%2)").arg(numero).arg(caption);
  }

 private:
  void record(const char* operation, int key) { calls << QStringLiteral("%1(%2)").arg(QLatin1String(operation)).arg(key); }
  employees::CurrentRowList& listed(const char* name, FakeRowList& list);
};

// Stands in for the enrolment windows (TfrmEnroll, TfrmEnrollUSB) while it
// lives: registered under both names, each shown window records what the
// employee record handed it, and `duranteMuestra` runs while it is "shown"
// (to change the photos, say).
class FakeEnrolment {
 public:
  FakeEnrolment();
  ~FakeEnrolment();
  FakeEnrolment(const FakeEnrolment&) = delete;
  FakeEnrolment& operator=(const FakeEnrolment&) = delete;

  struct Mostrada {
    QString ventana;  // the class name it was opened by
    employees::DatosEnrolamiento datos;
  };
  std::vector<Mostrada> mostradas;
  std::function<void()> duranteMuestra;
};

}  // namespace velora::testing

/*
 * Builds the three tables that map a destination window's name to the action handing it an
 * employee key or an employee filter. Each table is a function-local static filled on the first
 * call and returned by reference, so later calls share the same rows. Small helpers make the rows:
 * some only write into the window's filter, others load the employee, and the combined ones load
 * first and then run steps that build on that load. The names in kFiltrantes go into both the
 * finder's table and the filter dialog's, while the pick list has its own set.
 */
#include "employees/Despacho.h"

#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"

namespace velora::employees {
namespace {

using ui::Via;
using KeyRow = ui::HandOffRow<int>;

// The names that only keep the chosen employee in fClaveEmpleado.
KeyRow filtra(const char* opcion, Via via) {
  // Only the single-employee field is assigned; a key range or name already in the window's filter
  // stays as it was.
  return ui::handOffTo<EmployeeFilterOpener, int>(
      QString::fromLatin1(opcion), via, [](EmployeeFilterOpener& o, const int& clave) { o.FiltroEmpleado().fClaveEmpleado = clave; });
}

// The names that load the employee.
KeyRow trae(const char* opcion, Via via) {
  return ui::handOffTo<EmployeeOpener, int>(QString::fromLatin1(opcion), via,
                                            [](EmployeeOpener& o, const int& clave) { o.TraeEmpleado(clave); });
}

// Used by the finder's table and the pick list's, so both hand over in the same way. A window
// lacking either interface gets neither call.
KeyRow aplicarIncidencias() {
  return handOffToAll<int, EmployeeOpener, IncidencesOpener>(
      QStringLiteral("AplicarIncidencias"), Via::Frame, [](EmployeeOpener& e, IncidencesOpener& i, const int& clave) {
        e.TraeEmpleado(clave);
        i.OpenDataIncidenciasPorEmpleado(clave);
      });
}

// Same pattern as aplicarIncidencias, but through the Form slot: the employee is loaded before the
// vacations are opened with the same key.
KeyRow vacaciones() {
  return handOffToAll<int, EmployeeOpener, VacationsOpener>(
      QStringLiteral("Vacaciones"), Via::Form, [](EmployeeOpener& e, VacationsOpener& v, const int& clave) {
        e.TraeEmpleado(clave);
        v.OpenDataVacacionesPorEmpleado(clave);
      });
}

// The report windows whose names both the finder and the filter serve, and
// their slot.
struct Nombre {
  // A plain character pointer keeps the struct usable in a constexpr array; the row helpers turn
  // it into a QString with fromLatin1, so names here must stay within Latin-1.
  const char* opcion;
  Via via;
};
// An entry added here appears in two tables at once: the finder's row writes fClaveEmpleado, the
// filter dialog's row writes the other filter fields. A name that only one dialog serves belongs
// in that function's own list.
constexpr Nombre kFiltrantes[] = {
    {"ReporteAsistencia", Via::Frame},         {"ReporteEmpleados", Via::Frame},
    {"ReporteEmpleadosAbreviado", Via::Frame}, {"ReportePuntualidad", Via::Frame},
    {"ReporteTiempoExtra", Via::Frame},        {"ReporteTiempoLaborado", Via::Frame},
    {"ReporteDiasIncompletos", Via::Frame},    {"ReporteAsistenciaDelDia", Via::Frame},
    {"ReporteIncidencias", Via::Frame},        {"NOI", Via::Frame},
    {"iNominas", Via::Frame},                  {"ReporteAsistenciaPorColumna", Via::Form},
    {"ResumenTiempoExtra", Via::Form},         {"ResumenTiempoLaborado", Via::Form},
    {"ResumenPuntualidad", Via::Form},         {"ResumenIncidencias", Via::Form},
    {"HerramientasEmpleados", Via::Form},
};

}  // namespace

const std::vector<ui::HandOffRow<int>>& DespachoBuscadorEmpleado() {
  static const std::vector<KeyRow> rows = [] {
    std::vector<KeyRow> r{filtra("ControlAsistencia", Via::Frame)};
    for (const Nombre& n : kFiltrantes) r.push_back(filtra(n.opcion, n.via));
    for (const char* opcion : {"AsignarReglasDeVacaciones", "Reproceso", "ReporteVacaciones", "ResumenVacaciones"})
      r.push_back(filtra(opcion, Via::Form));
    // The slot belongs to the row, not to the name: DatosPersonales goes through Frame here but
    // through Form in the pick list's table.
    for (const char* opcion : {"Expedientes", "DatosPersonales", "FichaMedica", "Escolaridad", "HistoriaLaboral",
                               "ReporteExpedientePorEmpleado", "Departamentos"})
      r.push_back(trae(opcion, Via::Frame));
    r.push_back(aplicarIncidencias());
    r.push_back(trae("RegistroManual", Via::Frame));
    r.push_back(vacaciones());
    r.push_back(trae("TarjetaDeAsistencia", Via::Form));
    // The statistics keep the key their own label shows after the load.
    r.push_back(handOffToAll<int, EmployeeOpener, ShownEmployeeOpener, EmployeeFilterOpener>(
        QStringLiteral("Estadisticas"), Via::Form,
        [](EmployeeOpener& e, ShownEmployeeOpener& s, EmployeeFilterOpener& f, const int& clave) {
          // The load has to come first, because the next line reads the key the window shows
          // afterwards, which need not be the one passed in.
          e.TraeEmpleado(clave);
          f.FiltroEmpleado().fClaveEmpleado = s.ClaveEmpleadoMostrada();
        }));
    return r;
  }();
  return rows;
}

const std::vector<ui::HandOffRow<int>>& DespachoListaEmpleados() {
  static const std::vector<KeyRow> rows = [] {
    std::vector<KeyRow> r;
    for (const char* opcion :
         {"DatosPersonales", "FichaMedica", "Escolaridad", "HistoriaLaboral", "ReporteExpedientePorEmpleado"})
      r.push_back(trae(opcion, Via::Form));
    for (const char* opcion : {"Expedientes", "RegistroManual", "Departamentos"}) r.push_back(trae(opcion, Via::Frame));
    r.push_back(aplicarIncidencias());
    r.push_back(vacaciones());
    r.push_back(handOffToAll<int, EmployeeOpener, TimeCardOpener>(
        QStringLiteral("TarjetaDeAsistencia"), Via::Form, [](EmployeeOpener& e, TimeCardOpener& t, const int& clave) {
          // TraePlan and OpenDataChecadas receive no key, so the employee must already be loaded
          // in the window when they run.
          e.TraeEmpleado(clave);
          t.TraePlan();
          t.OpenDataChecadas();
        }));
    r.push_back(handOffToAll<int, EmployeeOpener, EmployeeFilterOpener>(
        QStringLiteral("Estadisticas"), Via::Form, [](EmployeeOpener& e, EmployeeFilterOpener& f, const int& clave) {
          e.TraeEmpleado(clave);
          // Unlike the finder's row of this name, this one stores the chosen key itself, so
          // ShownEmployeeOpener is not required of the window.
          f.FiltroEmpleado().fClaveEmpleado = clave;
        }));
    return r;
  }();
  return rows;
}

const std::vector<ui::HandOffRow<EmployeeFilter>>& DespachoFiltroEmpleados() {
  using FilterRow = ui::HandOffRow<EmployeeFilter>;
  static const std::vector<FilterRow> rows = [] {
    const auto escribe = [](const char* opcion, Via via) {
      return ui::handOffTo<EmployeeFilterOpener, EmployeeFilter>(
          QString::fromLatin1(opcion), via, [](EmployeeFilterOpener& o, const EmployeeFilter& elegido) {
            // The fields are copied one by one because assigning the whole struct would also
            // overwrite the target's fClaveEmpleado. A field added to EmployeeFilter reaches the
            // windows only if it is copied here too.
            EmployeeFilter& f = o.FiltroEmpleado();
            f.fClaveEmpleadoINI = elegido.fClaveEmpleadoINI;
            f.fClaveEmpleadoFIN = elegido.fClaveEmpleadoFIN;
            f.fNombre = elegido.fNombre;
            f.fClavePlan = elegido.fClavePlan;
            f.fClaveDepartamento = elegido.fClaveDepartamento;
            f.fClavePuesto = elegido.fClavePuesto;
            f.fClaveSucursal = elegido.fClaveSucursal;
            f.fClaveCentroDeCosto = elegido.fClaveCentroDeCosto;
          });
    };
    std::vector<FilterRow> r{escribe("ControlAsistencia", Via::Frame), escribe("RegistroManual", Via::Frame)};
    for (const Nombre& n : kFiltrantes) r.push_back(escribe(n.opcion, n.via));
    for (const char* opcion : {"Reproceso", "AplicarIncidencias", "AsignarReglasDeVacaciones", "Vacaciones"})
      r.push_back(escribe(opcion, Via::Form));
    return r;
  }();
  return rows;
}

}  // namespace velora::employees

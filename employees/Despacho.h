#pragma once
#include <QString>
#include <tuple>
#include <type_traits>

#include <vector>

#include "employees/FiltroEmpleado.h"
#include "platform/HandOff.h"

// Dispatch rows of the employee dialogs whose effect needs more than one of
// the opener's interfaces (TraeEmpleado, then its incidences; TraeEmpleado,
// then its shown key into its filter field): the opener gets the call only
// when it implements all of them, else nothing happens and the dialog logs the
// missing operation. `call` returns nothing (handed over) or a HandOffResult.
namespace velora::employees {

template <class Choice, class... Is, class F>
ui::HandOffRow<Choice> handOffToAll(const QString& opcion, ui::Via via, F call) {
  return {opcion, via, [call](QWidget& window, const Choice& choice) -> ui::HandOffResult {
            const std::tuple<Is*...> targets{dynamic_cast<Is*>(&window)...};
            if (((std::get<Is*>(targets) == nullptr) || ...)) return ui::HandOffResult::NoOperation;
            if constexpr (std::is_void_v<std::invoke_result_t<F, Is&..., const Choice&>>) {
              call(*std::get<Is*>(targets)..., choice);
              return ui::HandOffResult::Done;
            } else {
              return call(*std::get<Is*>(targets)..., choice);
            }
          }};
}

// The names the employee finder serves (the shown key handed over), the
// employee pick list (the chosen key) and the employee filter dialog (the
// filter's key range, name and five catalogue keys; never fClaveEmpleado).
const std::vector<ui::HandOffRow<int>>& DespachoBuscadorEmpleado();
const std::vector<ui::HandOffRow<int>>& DespachoListaEmpleados();
const std::vector<ui::HandOffRow<EmployeeFilter>>& DespachoFiltroEmpleados();

}  // namespace velora::employees

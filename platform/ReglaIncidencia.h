#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

// The verdict of the incidence-limit check: whether an incidence type may be
// applied to an employee on a date and, when not, which rule refused it
// ("Anual", "Mensual", "Quincenal", "Semanal", "Consecutivos", "Permitidos",
// or "Error" when the check could not read the tables) and the text shown
// to the user.
struct TRegla {
  bool Valida = true;
  QString Tipo;
  QString Mensaje = QStringLiteral("Regla válida");
};

namespace velora {

// The check the main window offers as ReglasValidas. The attendance module
// installs it at start-up; without it every date is refused as an error.
using ReglasValidasFn = std::function<TRegla(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado)>;
void setReglasValidas(ReglasValidasFn check);
TRegla ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado);

}  // namespace velora

#pragma once
// Giving one terminal of a list a new communication key, so that the terminal
// and its Terminales row never end on different keys without the user being
// told: the terminal takes the key first; the row is written inside the same
// session, before the terminal is refreshed; when the row cannot be written
// the terminal gets its old key back in that session.

#include <QString>

#include <functional>

class QObject;

namespace velora::terminals {

// Outcome of one terminal, as the list run shows it.
enum SalidaClave : int { kClaveOk = 0, kClaveSinConexion = 3, kClaveProtegida = 4, kClaveError = -1 };

struct EscrituraClave {
  QString contexto = QStringLiteral("Claves a Terminales");
  // Stores the new key in the station's row; false when it did not.
  std::function<bool()> guarda;
  // The window's status label.
  std::function<void(const QString&)> estado;
  // A row text of its own, in place of the outcome's.
  std::function<void(const QString&)> textoFila;
  QObject* dueno = nullptr;
};

// One terminal: session with `claveActual`, SetDeviceCommPwd(claveNueva),
// the row, and the way back when the row refused. Keys never reach the log.
int EscribeClave(const EscrituraClave& e, int estacion, const QString& ip, int claveActual, int claveNueva);

}  // namespace velora::terminals

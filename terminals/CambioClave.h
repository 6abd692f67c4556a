#pragma once
// Changing a terminal's communication key, in the terminal and in the
// Terminales table, so that both always agree or the user is told they do
// not:
//
//   1. the typed key must be a whole number 0..2147483647 (else a message and
//      nothing is written anywhere);
//   2. a session with the stored key writes the new one into the terminal;
//   3. only then the table gets the new key (its plain decimal text);
//   4. when that write fails, a second session with the new key puts the old
//      one back into the terminal; when that fails too, the user is told
//      which key each side holds.
//
// The status texts go to `estado` (the main window's status bar).

#include <QSqlDatabase>
#include <QString>

#include <functional>

#include "terminals/TerminalSession.h"

class QObject;
class QWidget;

namespace velora::terminals {

// A typed key as a number: trimmed whole number 0..2147483647. False for
// anything else ("", "abc", "-1", "99999999999").
bool ClaveTecleada(const QString& texto, int* clave);

enum class CambioClaveResultado {
  Hecho,           // terminal and table hold the new key
  ClaveInvalida,   // the typed text is no key: nothing written
  SinTerminal,     // the terminal was not reached or refused the stored key: nothing written
  TerminalFallo,   // the terminal refused the new key (or the session failed): nothing written
  Restaurada,      // the table refused it: the terminal is back on the old key
  Discrepan,       // the table refused it and the terminal kept the new key (the user was told)
};

struct CambioClave {
  QSqlDatabase db;
  QString contexto = QStringLiteral("Terminales");  // the window's log context
  // Session shape of the window: disable moment, "Código de Error" separator.
  EstiloSesion estilo;
  QObject* dueno = nullptr;   // owner of each session's terminal object
  QWidget* ventana = nullptr;  // parent of the message boxes
  std::function<void(const QString&)> estado;
};

// Runs the whole change for one station (wait cursor while it lasts).
CambioClaveResultado CambiaClave(const CambioClave& c, int estacion, const QString& ip, const QString& claveNueva);

// The session shape of the terminal list window's key change.
EstiloSesion EstiloCambioClave();

}  // namespace velora::terminals

#pragma once
// The read-out of one terminal: identity, clock, card and door functions,
// record counters, capacities and device parameters, one labelled line each.
// It changes nothing on the terminal and nothing in the database.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "terminals/TerminalSession.h"

class CTarkoEM;
class QObject;
class QPlainTextEdit;
class QWidget;

namespace velora::terminals {

// One entry of the counters and parameters part of the read-out.
struct LineaLectura {
  enum class Fuente { Titulo, Estado, Info };  // heading, GetDeviceStatus, GetDeviceInfo
  enum class Forma {
    Valor,   // label + value
    Tope,    // label + value, 0 above 10000 (face counts)
    SiNo,    // label + `si` for non-zero, `no` for zero
    Casos,   // label + the text of the value, else `otro` (Otro says what)
    Desde,   // value >= `desde`: label + `si`; else label + value
  };
  enum class Otro { Nada, Texto, Valor };  // Casos: other values print nothing, `otro`, the value

  Fuente fuente = Fuente::Titulo;
  int item = 0;
  QStringList antes{};  // whole lines before the labelled one
  QString etiqueta{};
  Forma forma = Forma::Valor;
  QString si{}, no{};
  std::vector<std::pair<int, QString>> casos{};
  Otro otroForma = Otro::Nada;
  QString otro{};
  int desde = 0;
  bool vacia = false;    // an empty line after it
  QString antesCero{};   // when set: the first line before, for a zero value
};

// The table of the read-out's counters and parameters, in memo order.
const std::vector<LineaLectura>& TablaLectura();

// The memo of a connected, disabled terminal whose identity is read. `ip`
// heads it; `ahora` is the computer's date and time.
QStringList LineasLectura(CTarkoEM& sdk, const Identidad& identidad, const QString& ip, const QDateTime& ahora);

// The session shape of the read-out.
EstiloSesion EstiloLectura();

// The whole read-out for the station's terminal at `ip`: memo, status texts
// (`estado`), wait cursor, the error box. `dueno` owns the terminal object.
struct LecturaTerminal {
  QSqlDatabase db;
  QPlainTextEdit* memo = nullptr;
  std::function<void(const QString&)> estado;
  QObject* dueno = nullptr;
  QWidget* ventana = nullptr;
};
void leeInfo(const LecturaTerminal& l, const QString& ip, int estacion);

}  // namespace velora::terminals

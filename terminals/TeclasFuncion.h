#pragma once
// The function keys F1-F8 of a terminal: each a punch-state key whose code is
// its number minus one and whose legend is kept as the name of that code in
// TipoChecada.

#include <QSqlDatabase>
#include <QString>

#include <array>

class CTarkoEM;

namespace velora::terminals {

inline constexpr int kTeclasFuncion = 8;
// Characters a legend edit takes.
inline constexpr int kLargoLeyenda = 18;

using Leyendas = std::array<QString, kTeclasFuncion>;  // index 0 is F1
using TeclasHechas = std::array<bool, kTeclasFuncion>;

// The automatic state change a written key gets: none, seven times "00:00;".
QString SinCambioAutomatico();

// What a loop over the keys did: the keys done, and whether the terminal
// raised an error (the keys after it were not tried).
struct PasoTeclas {
  TeclasHechas hechas{};
  bool interrumpido = false;
};

// Writes the eight legends (Fn: function 1, state code n-1, no automatic
// change). A key the terminal refuses is logged in `contexto` with its
// number, the station, the IP and GetLastError's code, and the loop goes on.
PasoTeclas EscribeTeclas(CTarkoEM& sdk, const Leyendas& leyendas, int estacion, const QString& ip,
                         const QString& contexto);
// Reads the eight legends into `leyendas`; a key the terminal does not give
// keeps its text.
PasoTeclas LeeTeclas(CTarkoEM& sdk, Leyendas& leyendas);

// "Proceso concluido" when every key was done; else "Proceso concluido con
// errores, teclas no <verbo>: F3, F5".
QString FinTeclas(const TeclasHechas& hechas, const QString& verbo);

// The name of a punch-type code; "" when there is none or the read failed
// (logged in `contexto`).
QString TraeTipoChecada(QSqlDatabase db, int codigo, const QString& contexto);
// Whether the code has a row; false (and a log line) when the read failed.
bool ExisteTipoChecada(QSqlDatabase db, int codigo, const QString& contexto);
// Inserts or updates the code's name in one transaction; false after a
// rollback and a log line.
bool UpdateTipoChecada(QSqlDatabase db, int codigo, const QString& nombre, const QString& contexto);

}  // namespace velora::terminals

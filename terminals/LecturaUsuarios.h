#pragma once
// What the read window ("Leer datos e información biométrica") stores of a
// terminal's users: their data, the ten fingers of the terminal's algorithm
// and the face. Each call handles one user and reports how it went; the
// window runs them over the marked rows.
//
// A read the terminal refuses or loses never becomes "no template": only a
// read that finds nothing (code 0) empties a finger or stores a face header
// alone.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "terminals/TextoBiometrico.h"

class CTarkoEM;

namespace velora::terminals {

// The connected terminal as the runs use it.
struct TerminalLeida {
  OrigenTemplate origen;  // model ("SinModelo" when blank), firmware, serial, SDK version
  // "~TarkoFPVersion" as a whole number (0 when none): 10 reads and stores
  // the algorithm-10 set, any other value the algorithm-9 one.
  int algoritmo = 9;
  bool tft = false;
};

enum class ResultadoFila {
  Hecho,      // stored
  SinFila,    // the user has no UsuariosTerminal row: nothing changed
  Error,      // nothing stored for this user; logged
  Termina,    // nothing stored; the run must end here (a face read the terminal refused or lost)
};

class LecturaUsuarios {
 public:
  explicit LecturaUsuarios(QSqlDatabase db);
  ~LecturaUsuarios();

  // Whether the employee exists; a failed query counts as no, logged.
  bool ExisteEmpleado(int id);
  // Updates or inserts (department 0) the user's data in its own
  // transaction; false after a log line.
  bool EscribeDatos(int id, const QString& nombre, int privilegio, const QString& rfid, const QString& password);

  // The ten fingers of the terminal's algorithm. False with the code when a
  // read failed other than "nothing there"; fingers without template are "".
  bool LeeHuellasTerminal(CTarkoEM& t, const TerminalLeida& d, int id, std::array<QString, 10>& huellas, int& codigo);
  // Reads and stores the ten fingers of one user (all ten columns at once).
  ResultadoFila UpdateHuella(CTarkoEM& t, const TerminalLeida& d, int id);
  // Reads and stores the face of one user.
  ResultadoFila UpdateRostro(CTarkoEM& t, const TerminalLeida& d, int id);

 private:
  // A new statement in `q` (kept also when it fails, for its error).
  bool prepara(std::unique_ptr<QSqlQuery>& q, const QString& sql);
  // One user's update in its own transaction: Hecho; SinFila when no row has
  // his ID; Error, rolled back, after the log line.
  ResultadoFila actualizaUsuario(std::unique_ptr<QSqlQuery>& q, const QString& sql, int id,
                                 const std::function<void(QSqlQuery&)>& liga);
  void registra(const QString& mensaje);

  QSqlDatabase db_;
  std::unique_ptr<QSqlQuery> existeEmpleado_, existeUsuario_, actualizaDatos_, insertaDatos_, huellas9_, huellas10_,
      rostro_;
};

}  // namespace velora::terminals

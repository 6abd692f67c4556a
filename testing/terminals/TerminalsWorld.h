#pragma once
// A world for the terminal windows: the employee world (main window,
// database, scripts, frozen clock) plus simulated terminals, each one a row
// of Terminales and an entry of the terminal object's endpoint table, so a
// window that connects to the row's address on port 4370 reaches it.
//
//   TerminalsWorld w;
//   auto& t = w.addTerminal({3, "Recepción"});        // TFT profile, no key
//   t.setOption("IdleMinute", "87");
//   ... open the window, pick station 3 ...

#include <QString>

#include <map>
#include <memory>

#include "SimTerminal.h"
#include "testing/employees/EmployeesFixture.h"

namespace velora::testing {

struct StationRow {
  int estacion = 1;
  QString descripcion;
  QString ip;        // empty: addTerminal gives 127.0.0.<10 + estacion>
  QString modelo;    // empty: addTerminal takes the profile's product code
  QString serial;    // empty: addTerminal takes the profile's serial number
  QString password;  // the key as stored; a whole number also becomes the simulator's key
};

class TerminalsWorld : public EmployeesWorld {
 public:
  TerminalsWorld();
  ~TerminalsWorld();

  // A simulated terminal on 127.0.0.1 (a free port) behind the row's
  // address and port 4370, and its Terminales row.
  simterminal::Terminal& addTerminal(StationRow row,
                                     simterminal::Profile profile = simterminal::Profile::tft());
  // A Terminales row alone (a station nobody answers for, a USB station).
  void addStation(const StationRow& row);
  simterminal::Terminal& terminal(int estacion) { return *terminals_.at(estacion); }
  // Stops a station's simulator: later connects find nobody.
  void stopTerminal(int estacion) { terminals_.erase(estacion); }

 private:
  std::map<int, std::unique_ptr<simterminal::Terminal>> terminals_;
};

}  // namespace velora::testing

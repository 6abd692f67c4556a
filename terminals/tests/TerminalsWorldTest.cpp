// The terminal windows' test world: a station row reaches its simulated
// terminal through the address and port the windows use.

#include <gtest/gtest.h>

#include "CTarkoEM.h"
#include "TerminalsWorld.h"
#include "terminals/TerminalesDatos.h"

namespace velora::testing {
namespace {

// Registers station 3 with a simulated terminal and station 4 without one, then takes station 3's
// address from the Terminales table and connects with it. The order of the connections matters:
// the first carries no key and must fail, so that the success after SetCommPassword shows that the
// stored key opened the terminal.
TEST(TerminalsWorld, AStationRowLeadsToItsSimulatorWithItsKey) {
  TerminalsWorld w;
  simterminal::Profile profile = simterminal::Profile::tft();
  profile.serialNumber = "OGT0001";
  w.addTerminal({3, "Recepción", {}, {}, {}, "1234"}, profile);
  w.addStation({4, "Sin terminal", "127.0.0.1", "", "", ""});

  const auto row = w.rows("SELECT IP, Modelo, Serial FROM Terminales WHERE Estacion = 3");
  ASSERT_EQ(1, row.size());
  const QString ip = row[0][0].toString();
  EXPECT_EQ("TK-500", row[0][1].toString());
  EXPECT_EQ("OGT0001", row[0][2].toString());

  auto t = CTarkoEM::create();
  EXPECT_FALSE(t->Connect_Net(ip, 4370)) << "the row's key is the terminal's";
  t->SetCommPassword(velora::terminals::TraePassword(w.db(), 3, "Prueba"));
  ASSERT_TRUE(t->Connect_Net(ip, 4370));
  QString serial;
  ASSERT_TRUE(t->GetSerialNumber(1, serial));
  EXPECT_EQ("OGT0001", serial);
  EXPECT_GE(w.terminal(3).count(simterminal::LogEntry::Accept), 1);
  t->Disconnect();

  // The address was read before the stop, so the same values that connected above must now fail.
  w.stopTerminal(3);
  EXPECT_FALSE(t->Connect_Net(ip, 4370));
}

}  // namespace
}  // namespace velora::testing

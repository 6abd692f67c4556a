/*
 * Puts a simulated terminal behind a station by starting the simulator, mapping the row's address
 * and port 4370 to its real port in CTarkoEM's shared endpoint table, and adding the Terminales
 * row.
 */
#include "TerminalsWorld.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "CTarkoEM.h"

namespace velora::testing {

TerminalsWorld::TerminalsWorld() { CTarkoEM::clearEndpoints(); }

TerminalsWorld::~TerminalsWorld() {
  // Endpoints go first, so no address still leads to a simulator that is being destroyed.
  CTarkoEM::clearEndpoints();
  terminals_.clear();
}

simterminal::Terminal& TerminalsWorld::addTerminal(StationRow row, simterminal::Profile profile) {
  if (row.ip.isEmpty()) row.ip = QStringLiteral("127.0.0.%1").arg(10 + row.estacion);
  bool numeric = false;
  // An empty or non-numeric password leaves numeric false and keeps the profile's key; " 12 "
  // gives 12.
  const uint key = row.password.trimmed().toUInt(&numeric);
  if (numeric) profile.key = key;
  if (row.modelo.isEmpty()) row.modelo = QString::fromStdString(profile.productCode);
  if (row.serial.isEmpty()) row.serial = QString::fromStdString(profile.serialNumber);
  simterminal::Options options;
  options.profile = std::move(profile);
  auto terminal = std::make_unique<simterminal::Terminal>(options);
  CTarkoEM::setEndpoint(row.ip, 4370, QString::fromStdString(terminal->address()), terminal->port());
  addStation(row);
  // The returned reference is good until stopTerminal() or a second terminal for the same
  // estacion.
  auto& placed = terminals_[row.estacion];
  placed = std::move(terminal);
  return *placed;
}

void TerminalsWorld::addStation(const StationRow& row) {
  QSqlQuery q(db());
  q.prepare(QStringLiteral(
      "INSERT INTO Terminales (Estacion, Descripcion, IP, Modelo, Serial, Password) VALUES (?, ?, ?, ?, ?, ?)"));
  q.addBindValue(row.estacion);
  q.addBindValue(row.descripcion);
  q.addBindValue(row.ip);
  q.addBindValue(row.modelo);
  q.addBindValue(row.serial);
  q.addBindValue(row.password);
  EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

}  // namespace velora::testing

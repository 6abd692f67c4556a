/*
 * Fills five catalogue tables first and then the employee table that refers to them, over the
 * caller's open connection, deriving every value from the employee number so that each run yields
 * the same rows.
 */
#pragma once
// Shared by the employee benchmarks: many employees written at once (one
// transaction, one prepared insert), with names of which some contain "ez",
// spread over a few departments, positions, branches, cost centres and plans
// that exist.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace velora::bench {

// Keys start at 1 on every call, so the tables must not hold them yet; a count of 0 leaves just
// the catalogue rows.
inline bool insertEmployees(QSqlDatabase db, int count) {
  QSqlQuery q(db);
  const char* catalogues[][2] = {{"Departamentos", "ClaveDepartamento, DescripcionDepartamento"},
                                 {"Puestos", "ClavePuesto, DescripcionPuesto"},
                                 {"Sucursales", "ClaveSucursal, DescripcionSucursal"},
                                 {"CentrosDeCosto", "ClaveCentroDeCosto, DescripcionCentroDeCosto"},
                                 {"PlanAsistenciaMaestro", "ClavePlan, DescripcionPlan"}};
  // These rows go in before the transaction opens, so the rollback below does not undo them. The
  // first arg fills %1 and %2, the second both %3.
  for (const auto& c : catalogues)
    for (int k = 1; k <= 8; ++k)
      if (!q.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3, 'Elemento %3')")
                      .arg(QLatin1String(c[0]), QLatin1String(c[1]))
                      .arg(k)))
        return false;
  const QStringList nombres{"Ana", "Luis", "María", "José", "Carmen", "Pedro", "Lucía", "Jorge"};
  const QStringList apellidos{"López", "Pérez", "García", "Martínez", "Hernández", "Ruiz", "Gómez", "Torres", "Díaz"};
  if (!db.transaction()) return false;
  if (!q.prepare("INSERT INTO Empleados (ClaveEmpleado, Nombre, ApellidoPaterno, ApellidoMaterno, RFC, CURP, "
                 "ClaveDepartamento, ClavePuesto, ClaveSucursal, ClaveCentroDeCosto, ClavePlan, Salario) "
                 "VALUES (:K, :N, :P, :M, :R, :C, :D, :D, :D, :D, :D, 100)"))
    return false;
  // Employee 10 becomes María Pérez Pérez: 10 % 8 = 2, 10 % 9 = 1, 10 / 7 = 1.
  for (int k = 1; k <= count; ++k) {
    q.bindValue(":K", k);
    q.bindValue(":N", nombres[k % nombres.size()]);
    q.bindValue(":P", apellidos[k % apellidos.size()]);
    q.bindValue(":M", apellidos[(k / 7) % apellidos.size()]);
    q.bindValue(":R", QStringLiteral("RFC%1").arg(k, 9, 10, QLatin1Char('0')));
    q.bindValue(":C", QStringLiteral("CURP%1").arg(k, 14, 10, QLatin1Char('0')));
    // One value fills all five keys and stays within the 1 to 8 inserted above.
    q.bindValue(":D", 1 + k % 8);
    if (!q.exec()) {
      db.rollback();
      return false;
    }
  }
  return db.commit();
}

}  // namespace velora::bench

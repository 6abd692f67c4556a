#pragma once
#include <QSqlDatabase>
#include <QVariantMap>

// A whole personnel file for the employee windows' tests: one row in each
// of the nine tables, with values every decoding of the reports turns into
// a known text. Written straight to the database (a failure fails the
// test).
namespace velora::testing {

// DatosPersonales: Mexico (303), Ciudad de México (9) "Coyoacán", Mexicana
// (223) twice, Español (2) twice, Católica (6), "Casado", two dependents,
// Metro, Barco and Teleférico, a car ("Sedán 2018", licence "B Taxi"),
// travel times 00:45 and 01:10, all 24 answers "Generalmente" (scores 12),
// the columns `personales` gives replacing these;
// DeportesEmpleado: Fútbol (1) and Básquetbol (3); PasatiemposEmpleado:
// one hobby (2);
// FichaMedica: "A+", 1.75 m, 70 Kg, eyes "Café", hair "Castaño", glasses,
// diabetes "Tipo 2", emergency telephone "5555-0101", and `medica`;
// Escolaridad: "Licenciatura" at "UNAM", 100 %, 2005-2010; Habilidades:
// "Soldadura" "Muy Bueno"; IdiomaEmpleado: Alemán (4) 80/70 %;
// SoftwareEmpleado: "Excel" 90 %; HistoriaLaboral: "Acme" as "Analista",
// 10 Jan 2011 to 30 Jun 2015, 8,000 to 12,000.
void InsertPersonnelFile(QSqlDatabase db, int key, const QVariantMap& personales = {},
                         const QVariantMap& medica = {});

// One row of a table with the given columns (names as keys).
void InsertRow(QSqlDatabase db, const QString& table, const QVariantMap& columns);

}  // namespace velora::testing

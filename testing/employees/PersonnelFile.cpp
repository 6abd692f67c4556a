/*
 * Fills the personnel tables for one employee, passing each row through a single generic insert.
 * DatosPersonales and FichaMedica start from default maps that the caller's columns override; the
 * other tables get fixed rows that vary only in the employee key. A failed insert is reported to
 * the test and not to the caller, so the remaining rows are still tried.
 */
#include "testing/employees/PersonnelFile.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

namespace velora::testing {

// Builds the statement from the map's keys: ClaveEmpleado and ID give "(ClaveEmpleado, ID) VALUES
// (:ClaveEmpleado, :ID)". The first colon comes from the pattern, the others from the join. Only
// the values are bound; table and column names enter the text as given. An empty map yields no
// valid statement and fails at prepare.
void InsertRow(QSqlDatabase db, const QString& table, const QVariantMap& columns) {
  const QStringList names = columns.keys();
  QSqlQuery q(db);
  ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)").arg(table, names.join(", "), names.join(", :"))))
      << q.lastError().text().toStdString();
  for (const QString& n : names) q.bindValue(":" + n, columns.value(n));
  EXPECT_TRUE(q.exec()) << table.toStdString() << ": " << q.lastError().text().toStdString();
}

void InsertPersonnelFile(QSqlDatabase db, int key, const QVariantMap& personales, const QVariantMap& medica) {
  // Day zero of Delphi and OLE dates, so a date-time on this day stands for a bare time of day,
  // such as 00:45 in CasaTrabajo.
  const QDate cero(1899, 12, 30);
  QVariantMap dp{{"ClaveEmpleado", key},
                 {"Modifico", "SYSDBA"},
                 {"ClavePaisNacimiento", 303},
                 {"ClaveEstadoNacimiento", 9},
                 {"EstadoNacimiento", "Ciudad de México"},
                 {"MunicipioNacimiento", "Coyoacán"},
                 {"ClaveNacionalidad1", 223},
                 {"ClaveNacionalidad2", 223},
                 {"ClaveIdioma", 2},
                 {"ClaveIdiomaLenguaMaterna", 2},
                 {"GrupoEtnico", "Ninguno"},
                 {"ParaViajar", 1},
                 {"TrabajarDiasNoHabiles", 1},
                 {"EstadoCivil", 1},
                 {"NumDependientes", 2},
                 {"ClaveReligion", 6},
                 {"Metro", 1},
                 {"Barco", 1},
                 {"Teleferico", 1},
                 {"PantalonFalda", "32"},
                 {"CamisaBlusa", "M"},
                 {"Zapatos", "27"},
                 {"CascoSombrero", "M"},
                 {"TallaOtro", "Overol G"},
                 {"CasaTrabajo", QDateTime(cero, QTime(0, 45))},
                 {"TrabajoCasa", QDateTime(cero, QTime(1, 10))},
                 {"TipoVivienda", 1},
                 {"PoseeAutomovil", 1},
                 {"MarcaModelo", "Sedán 2018"},
                 {"TipoLicencia", 2},
                 {"AseoPersonal", 0},
                 {"AparienciaPersonal", 1},
                 {"Dominancia", 12},
                 {"Influencia", 12},
                 {"Cumplimiento", 12},
                 {"Estabilidad", 12}};
  // Twenty-four answers of 2 make 48, or 12 for each of the four scores set above. The scores are
  // stored and not computed here, so a caller who overrides an answer must override the scores as
  // well to keep them in step.
  for (const char* r : {"Decidido", "Energetico", "Rapido", "Directo", "Independiente", "Exigente", "Efusivo",
                        "Entusiasta", "Comunicativo", "Demostrativo", "Sociable", "Inspirador", "Preciso", "Reservado",
                        "Formal", "Analitico", "Reflexivo", "Prudente", "Atento", "Ecuanime", "Cooperativo", "Paciente",
                        "Discreto", "Fiable"})
    dp.insert(r, 2);
  // Comes after the defaults because insert replaces the value of an existing key. Map keys are
  // case-sensitive and SQL column names are not: "metro" would join "Metro" in the statement and
  // name the column twice. Overriding ClaveEmpleado would move this row alone to another employee.
  for (auto it = personales.cbegin(); it != personales.cend(); ++it) dp.insert(it.key(), it.value());
  InsertRow(db, "DatosPersonales", dp);
  // The IDs are constants, so a second call for the same employee would write the same pairs of
  // ClaveEmpleado and ID again.
  InsertRow(db, "DeportesEmpleado", {{"ID", 1}, {"ClaveEmpleado", key}, {"ClaveDeporte", 1}});
  InsertRow(db, "DeportesEmpleado", {{"ID", 2}, {"ClaveEmpleado", key}, {"ClaveDeporte", 3}});
  InsertRow(db, "PasatiemposEmpleado", {{"ID", 1}, {"ClaveEmpleado", key}, {"ClavePasatiempo", 2}});
  QVariantMap fm{{"ClaveEmpleado", key},     {"Modifico", "SYSDBA"},        {"GrupoSanguineo", 2},
                 {"Estatura", 1.75},         {"Peso", 70.0},                {"ColorDeOjos", 3},
                 {"ColorDePelo", 1},         {"NecesitaLentes", 1},         {"Diabetes", 1},
                 {"DiabetesObserva", "Tipo 2"}, {"TelefonoEmergencia", "5555-0101"}};
  // The same merge as for the personal data: a column in medica replaces its default or is added
  // to the row.
  for (auto it = medica.cbegin(); it != medica.cend(); ++it) fm.insert(it.key(), it.value());
  InsertRow(db, "FichaMedica", fm);
  // The dates of schooling are plain year numbers, unlike the full date-times of HistoriaLaboral
  // below.
  InsertRow(db, "Escolaridad",
            {{"ClaveEmpleado", key}, {"ID", 1}, {"TipoEscolaridad", "Licenciatura"}, {"Institucion", "UNAM"},
             {"Comprobante", "Título"}, {"PorCienConcluido", 100}, {"FechaINI", 2005}, {"FechaFIN", 2010},
             {"Direccion", "Ciudad Universitaria"}});
  InsertRow(db, "Habilidades", {{"ID", 1}, {"ClaveEmpleado", key}, {"Descripcion", "Soldadura"}, {"Dominio", "Muy Bueno"}});
  // The row holds the language's key and its name side by side, so a change to one needs the other
  // changed too.
  InsertRow(db, "IdiomaEmpleado",
            {{"ID", 1}, {"ClaveEmpleado", key}, {"ClaveIdioma", 4}, {"Idioma", "Alemán"}, {"PorCienHablado", 80},
             {"PorCienEscrito", 70}});
  InsertRow(db, "SoftwareEmpleado", {{"ID", 1}, {"ClaveEmpleado", key}, {"Software", "Excel"}, {"PorCienDominio", 90}});
  InsertRow(db, "HistoriaLaboral",
            {{"ClaveEmpleado", key}, {"ID", 1}, {"Empresa", "Acme"}, {"Puesto", "Analista"},
             {"Ingreso", QDateTime(QDate(2011, 1, 10), QTime(0, 0))}, {"Salida", QDateTime(QDate(2015, 6, 30), QTime(0, 0))},
             {"SueldoINI", 8000}, {"SueldoFIN", 12000}, {"Separacion", "Mejor oferta"},
             {"JefeInmediato", "Juan Pérez"}, {"Contacto", "555-0000"}});
}

}  // namespace velora::testing

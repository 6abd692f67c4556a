/*
 * Fills an attendance database with rows for report tests, from single records to a complete
 * punch-log scene. The helpers turn plain specs into SQL run by the fixture, with missing times
 * and types bound as typed nulls. punchLogWorld combines them: it inserts employees, terminals,
 * zones and a process first, then lifts the NOT NULL on the punch type, and last adds punches that
 * sit on day boundaries or refer to rows it did not insert.
 */
#include "testing/reports/ReportFixture.h"

#include "attendance/ScheduleData.h"

namespace velora::testing {

// The UPDATE finds its row by the highest NumAsistencia, so it relies on dayRow having just added
// the row with that number; nothing may insert another in between.
void reportDay(AttendanceFixture& f, const ReportDaySpec& d) {
  f.dayRow(d);
  const auto punch = [&](const std::optional<QTime>& t) {
    // Meal times take the row's own date: 14:00 on 10 March is stored as 10 March 14:00 with
    // status S, while a missing time is stored as NULL with status N. A meal past midnight would
    // still get the first day's date.
    return t ? QVariant(QDateTime(d.fecha, *t)) : QVariant(QMetaType::fromType<QDateTime>());
  };
  f.exec("UPDATE Asistencia SET RegistroEntradaComida = ?, RegistroSalidaComida = ?, StatusEntradaComida = ?, "
         "StatusSalidaComida = ?, MinutosDeComida = ? WHERE NumAsistencia = (SELECT MAX(NumAsistencia) FROM Asistencia)",
         {punch(d.registroEntradaComida), punch(d.registroSalidaComida),
          d.registroEntradaComida ? QStringLiteral("S") : QStringLiteral("N"),
          d.registroSalidaComida ? QStringLiteral("S") : QStringLiteral("N"), d.minutosDeComida});
}

void incidenceType(AttendanceFixture& f, int clave, int tipo, const QString& corta, int red, int green, int blue,
                   int fontRed, int fontGreen, int fontBlue) {
  IncidenceTypeSpec t;
  t.clave = clave;
  t.tipo = tipo;
  t.corta = corta;
  t.red = red, t.green = green, t.blue = blue;
  t.fontRed = fontRed, t.fontGreen = fontGreen, t.fontBlue = fontBlue;
  f.incidenceType(t);
}

// Numbers come from the generator, so punches are numbered in the order of the calls. A punch
// without a type needs allowNullPunchType to have run first.
void punch(AttendanceFixture& f, const PunchSpec& p) {
  const auto stamp = [](const QDateTime& t) {
    return t.isValid() ? QVariant(attendance::ValorFechaHora(t)) : QVariant(QMetaType::fromType<QDateTime>());
  };
  f.exec("INSERT INTO Checadas (NumChecada, ID, Status, Fecha, TipoChecada, Verificacion, WorkCode, ID_Programa, "
         "ID_ProgramaDia, ID_Proceso, Envios, FechaEnvio, TipoEnvio, Estacion, Serial, Modelo, IP) "
         "VALUES (GEN_ID(NumChecada, 1), ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {p.id, stamp(p.fecha), p.tipo ? QVariant(*p.tipo) : QVariant(QMetaType::fromType<int>()), p.verificacion,
          p.workCode, p.programa, p.programaDia, p.proceso, p.envios, stamp(p.fechaEnvio), p.tipoEnvio, p.estacion,
          p.serial, p.modelo, p.ip});
}

void allowNullPunchType(AttendanceFixture& f) { f.exec("ALTER TABLE Checadas ALTER TipoChecada DROP NOT NULL"); }

// Expects a database without these employees, departments, zones, terminals and processes, since
// most rows go in with plain INSERTs.
void punchLogWorld(AttendanceFixture& f) {
  const auto empleado = [&](int clave, const char* nombre, const char* paterno, const char* materno) {
    EmployeeSpec e;
    e.clave = clave;
    e.nombre = QString::fromUtf8(nombre);
    e.apellidoPaterno = QString::fromUtf8(paterno);
    e.apellidoMaterno = QString::fromUtf8(materno);
    f.employee(e);
  };
  f.plan(1);
  empleado(1, "Ana", "López", "Ruiz");
  empleado(2, "José", "Peña", "Núñez");
  f.exec("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento) VALUES (5, 'Ventas')");
  f.exec("UPDATE Empleados SET ClaveDepartamento = 5 WHERE ClaveEmpleado = 1");
  for (const auto& [clave, nombre] : {std::pair{1, "Matutina"}, {2, "Vespertina"}, {3, "Nocturna"}})
    f.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH) VALUES (?, ?)", {clave, QString::fromUtf8(nombre)});
  // MATCHING (ID) overwrites a terminal user that already exists instead of failing on a
  // duplicate.
  f.exec("UPDATE OR INSERT INTO UsuariosTerminal (ID, Nombre, ClaveRol, ClaveDepartamento, ClaveZH1, ClaveZH2, "
         "ClaveZH3) VALUES (1, 'Ana', 1, 5, 1, 2, 3) MATCHING (ID)");
  // Zone 4 is not among the three inserted above, so this user has a zone key without a
  // description from here.
  f.exec("UPDATE OR INSERT INTO UsuariosTerminal (ID, Nombre, ClaveRol, ClaveDepartamento, ClaveZH1, ClaveZH2, "
         "ClaveZH3) VALUES (2, 'José', 9, 0, 4, 0, 0) MATCHING (ID)");
  f.exec("INSERT INTO Terminales (Estacion, Descripcion) VALUES (1, 'Entrada principal')");
  f.exec("INSERT INTO Terminales (Estacion, Descripcion) VALUES (2, ?)", {QString::fromUtf8("Almacén")});
  f.exec("INSERT INTO Programas (ID_Programa, TipoProceso) VALUES (7, 2)");
  // Process 70 of programme 7, day 3, is the one the downloaded punch below refers to.
  f.exec("INSERT INTO Procesos (ID_Proceso, ID_Programa, ID_ProgramaDia, TipoProceso, TipoEjecucion, FechaINI, "
         "FechaFIN) VALUES (70, 7, 3, 2, 1, ?, ?)",
         {attendance::ValorFechaHora(at(QDate(2024, 3, 10), 7, 0)),
          attendance::ValorFechaHora(at(QDate(2024, 3, 10), 7, 5))});
  allowNullPunchType(f);

  const auto p = [](int id, const QDateTime& fecha, int estacion, std::optional<int> tipo, int verificacion) {
    PunchSpec s;
    s.id = id, s.fecha = fecha, s.estacion = estacion, s.tipo = tipo, s.verificacion = verificacion;
    return s;
  };
  // One second before 10 March. With the last punch, at 13 March 00:00, it frames the days 10 to
  // 12: a filter on those whole days keeps the four punches between them and drops these two.
  punch(f, p(1, at(QDate(2024, 3, 9), 23, 59, 59), 1, 0, 1));
  // Midnight exactly, the first instant of 10 March, at station 0, for which no terminal is
  // inserted.
  PunchSpec manual = p(1, at(QDate(2024, 3, 10), 0, 0), 0, 0, 1);
  manual.serial = QStringLiteral("Registro Manual");
  punch(f, manual);
  PunchSpec descargada = p(1, at(QDate(2024, 3, 10), 8, 1), 1, 0, 1);
  descargada.serial = QStringLiteral("SN-0001"), descargada.modelo = QStringLiteral("TK-200"),
  descargada.ip = QStringLiteral("127.0.0.9");
  descargada.workCode = 4, descargada.envios = 2, descargada.tipoEnvio = 2;
  descargada.fechaEnvio = at(QDate(2024, 3, 10), 9, 0);
  descargada.programa = 7, descargada.programaDia = 3, descargada.proceso = 70;
  punch(f, descargada);
  // Station 3 has no terminal row here.
  punch(f, p(2, at(QDate(2024, 3, 11), 13, 30), 3, 9, 15));
  // Employee 9 is not inserted here, and the missing type is stored as NULL, which the altered
  // column now accepts.
  punch(f, p(9, at(QDate(2024, 3, 12), 17, 0), 2, std::nullopt, 1));
  punch(f, p(1, at(QDate(2024, 3, 13), 0, 0), 2, 1, 1));
}

}  // namespace velora::testing

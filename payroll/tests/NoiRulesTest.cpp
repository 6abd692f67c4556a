// The absence and overtime rules over plain rows, and the two workbooks read
// back by FreeXL.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "payroll/DatosNOI.h"
#include "payroll/IncidenciasNOI.h"
#include "payroll/LibrosNOI.h"
#include "platform/tests/XlsReader.h"
#include "testing/QtPrinters.h"

namespace velora::payroll {
namespace {

// Handed to CalculaFaltas as today, so the results do not depend on the day the tests run. A day
// counts only when it lies before this one: the 19th can be an absence, the 20th and 21st cannot.
const QDate kHoy(2024, 3, 20);  // a Wednesday

// A working day of employee 7 with neither punch.
DiaEmpleado falta(const QDate& fecha, int clave = 7) {
  // The punch statuses, the incidence and the percentages keep their defaults, which is what makes
  // this day an absence until a test changes something.
  DiaEmpleado d;
  d.ClaveEmpleado = clave;
  d.Referencia = QStringLiteral("R%1").arg(clave);
  d.Nombre = QStringLiteral("Ana Peña Ruiz");
  d.TipoDia = 0;
  d.Fecha = fecha;
  return d;
}

// Each case starts from a fresh absence of the day before kHoy, changes only what its name says
// and passes that single day to CalculaFaltas, so a result of one row or none belongs to that
// change alone.
TEST(NoiFaltas, WhichDaysAreAbsences) {
  struct Caso {
    const char* que;
    std::function<void(DiaEmpleado&)> cambia;
    bool esFalta;
    int tipo;  // TipoFalta when it is one
  };
  // Without an incidence, a working day (type 0) is an absence as soon as one of its two punches
  // is missing, and takes the default type 2. On these days without punches an incidence decides
  // instead: type 3 gives an absence that carries the incidence's own key, 31 here, while types 0,
  // 4 and 5 excuse the day. Key 55 comes with no type and excuses it too.
  const Caso casos[] = {
      {"no row at all", [](DiaEmpleado&) {}, true, 2},
      {"entry but no exit", [](DiaEmpleado& d) { d.StatusEntrada = "S"; }, true, 2},
      {"exit but no entry", [](DiaEmpleado& d) { d.StatusSalida = "S"; }, true, 2},
      {"both punched", [](DiaEmpleado& d) { d.StatusEntrada = d.StatusSalida = "S"; }, false, 0},
      {"open shift", [](DiaEmpleado& d) { d.TipoDia = 1; }, false, 0},
      {"attendance control", [](DiaEmpleado& d) { d.TipoDia = 2; }, false, 0},
      {"rest day", [](DiaEmpleado& d) { d.TipoDia = 3; }, false, 0},
      {"no shift known", [](DiaEmpleado& d) { d.TipoDia = -1; }, false, 0},
      {"absence incidence",
       [](DiaEmpleado& d) {
         d.ClaveIncidencia = 31;
         d.TipoIncidencia = 3;
       },
       true, 31},
      {"justified day",
       [](DiaEmpleado& d) {
         d.ClaveIncidencia = 12;
         d.TipoIncidencia = 0;
       },
       false, 0},
      {"vacation",
       [](DiaEmpleado& d) {
         d.ClaveIncidencia = 200;
         d.TipoIncidencia = 5;
       },
       false, 0},
      {"sanction",
       [](DiaEmpleado& d) {
         d.ClaveIncidencia = 100;
         d.TipoIncidencia = 4;
       },
       false, 0},
      {"incidence missing from the catalogue", [](DiaEmpleado& d) { d.ClaveIncidencia = 55; }, false, 0},
      {"today", [](DiaEmpleado& d) { d.Fecha = kHoy; }, false, 0},
      {"tomorrow", [](DiaEmpleado& d) { d.Fecha = kHoy.addDays(1); }, false, 0},
  };
  for (const Caso& c : casos) {
    DiaEmpleado d = falta(kHoy.addDays(-1));
    c.cambia(d);
    // The options are the type for absences without an incidence, whether to identify by
    // reference, and today.
    const auto filas = CalculaFaltas({d}, {2, false, kHoy});
    // Fatal on purpose of the lines below: filas[0] does not exist when the list came back empty.
    ASSERT_EQ(filas.size(), c.esFalta ? 1u : 0u) << c.que;
    if (c.esFalta) {
      EXPECT_EQ(filas[0].TipoFalta, c.tipo) << c.que;
      EXPECT_EQ(filas[0].ClaveIncapacidad, c.tipo) << c.que;
    }
  }
}

// Three days of one employee go in as the 19th, 18th and 15th and come out by date, so filas[0] is
// the day without a percentage, filas[1] the one without an incidence and filas[2] the recorded
// absence.
TEST(NoiFaltas, RowValuesForBothKindsOfAbsence) {
  DiaEmpleado sinIncidencia = falta(QDate(2024, 3, 18));
  sinIncidencia.PorCienFalta = 40 * kUnidad;  // a slot-A row of another kind does not lower the 100 %
  // The day holds this flag as a number; the row turns 1 into "S", and the recorded absence, where
  // it is not set, gets "N".
  sinIncidencia.PagaEmpresa = kUnidad;
  sinIncidencia.PorCienEmpresa = 25 * kUnidad;
  sinIncidencia.CertificadoIMSS = "X-1";
  DiaEmpleado registrada = falta(QDate(2024, 3, 19));
  registrada.ClaveIncidencia = 31;
  registrada.TipoIncidencia = 3;
  registrada.PorCienFalta = 50 * kUnidad;
  DiaEmpleado sinPorcentaje = falta(QDate(2024, 3, 15));
  sinPorcentaje.ClaveIncidencia = 31;
  sinPorcentaje.TipoIncidencia = 3;  // its percentage null: a whole day

  for (bool referencia : {false, true}) {
    // The default type is 9 here and not the 2 of the other tests, so filas[1] shows that the
    // value comes from the options.
    const auto filas = CalculaFaltas({registrada, sinIncidencia, sinPorcentaje}, {9, referencia, kHoy});
    ASSERT_EQ(filas.size(), 3u);
    const QString quien = referencia ? "R7" : "7";
    // Both kinds of row identify the employee the same way.
    for (const FilaFalta& f : filas) EXPECT_EQ(f.Referencia, quien) << referencia;
    EXPECT_EQ(filas[0].FechaINI, QDate(2024, 3, 15));
    EXPECT_EQ(filas[0].PorCientFalta, 100 * kUnidad);
    const FilaFalta& s = filas[1];
    EXPECT_EQ(s.TipoFalta, 9);
    // The 40 % of the day is ignored because it has no incidence of its own, yet the company's
    // share and the certificate are still copied from it.
    EXPECT_EQ(s.PorCientFalta, 100 * kUnidad);
    EXPECT_EQ(s.PagaEmpresa, "S");
    EXPECT_EQ(s.PorCienEmpresa, 25 * kUnidad);
    EXPECT_EQ(s.CertificadoIMSS, "X-1");
    EXPECT_EQ(s.FechaINI, QDate(2024, 3, 18));
    EXPECT_EQ(s.FechaFIN, QDate(2024, 3, 18));
    EXPECT_EQ(s.Nombre, "Ana Peña Ruiz");
    const FilaFalta& r = filas[2];
    EXPECT_EQ(r.TipoFalta, 31);
    EXPECT_EQ(r.PorCientFalta, 50 * kUnidad);
    EXPECT_EQ(r.PagaEmpresa, "N");
  }
}

TEST(NoiFaltas, DescendingRowsComeOutAscending) {
  // As the query reads them: employee and date descending.
  const std::vector<DiaEmpleado> dias{falta(QDate(2024, 3, 19), 9), falta(QDate(2024, 3, 18), 9),
                                      falta(QDate(2024, 3, 19), 4), falta(QDate(2024, 3, 12), 4)};
  QStringList orden;
  for (const FilaFalta& f : CalculaFaltas(dias, {2, false, kHoy}))
    orden << f.Referencia + "@" + f.FechaINI.toString("dd");
  // Both keys are turned round: employee 4 comes before 9, and within each the earlier date comes
  // first.
  EXPECT_EQ(orden, QStringList({"4@12", "4@19", "9@18", "9@19"}));
}

// HorasDeMinutos returns ten-thousandths of an hour. 95 minutes are 1.58333 hours: 10000 in
// completed hours, 15000 in completed half hours, 15833 as a fraction. The first two round down,
// so 29 minutes give 0 in both and 30 give the first half hour. The fraction goes to the nearest
// unit: 1 minute is 166.67 and comes out as 167.
TEST(NoiHorasExtra, RoundingOfMinutes) {
  struct Caso {
    int minutos;
    Fijo horas, medias, fraccion;
  };
  const Caso casos[] = {
      {95, 10000, 15000, 15833}, {29, 0, 0, 4833}, {30, 0, 5000, 5000}, {60, 10000, 10000, 10000},
      {1, 0, 0, 167},            {0, 0, 0, 0},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(HorasDeMinutos(c.minutos, Redondeo::HorasCompletas), c.horas) << c.minutos;
    EXPECT_EQ(HorasDeMinutos(c.minutos, Redondeo::MediasHoras), c.medias) << c.minutos;
    EXPECT_EQ(HorasDeMinutos(c.minutos, Redondeo::ParteFraccionaria), c.fraccion) << c.minutos;
  }
}

// Builds on falta, so the day also carries the reference "R" plus the key. The overtime is in
// minutes.
DiaEmpleado extra(int clave, const QDate& fecha, int minutos) {
  DiaEmpleado d = falta(fecha, clave);
  d.TiempoExtraAutorizado = minutos;
  return d;
}

// CalculaHorasExtra adds the days of each employee by weekday, Sunday at index 0, however many
// weeks the list covers. Employee 3 has two weeks of days folded into one row, employee 5 never
// has overtime and gets no row, and employee 8 has a Saturday alone. The days come grouped by
// employee and in date order, which is what "before his first overtime" relies on.
TEST(NoiHorasExtra, OneRowPerEmployeeWeekdaysSummed) {
  const QDate lunes(2024, 3, 4);
  const std::vector<DiaEmpleado> dias{
      extra(3, lunes.addDays(-1), 0),   // before his first overtime: skipped
      extra(3, lunes, 95),              // Monday
      extra(3, lunes.addDays(1), 0),    // Tuesday: reached, adds nothing
      extra(3, lunes.addDays(7), 95),   // the next Monday, summed
      extra(3, lunes.addDays(13), 61),  // Sunday
      extra(5, lunes, 0),               // no overtime at all: no row
      extra(5, lunes.addDays(1), 0),
      extra(8, lunes.addDays(5), 120),  // Saturday
  };
  OpcionesHorasExtra o;
  o.DiasPorSemana = 6;
  o.HorasPorDia = 8;
  o.redondeo = Redondeo::MediasHoras;
  // The Sunday before the first Monday. The row repeats this date as given, although the days
  // added to it run up to 17 March.
  o.Semana = QDate(2024, 3, 3);
  o.UsarReferencia = true;
  const auto filas = CalculaHorasExtra(dias, o);
  ASSERT_EQ(filas.size(), 2u);
  const FilaHorasExtra& a = filas[0];
  EXPECT_EQ(a.Referencia, "R3");
  EXPECT_EQ(a.Semana, QDate(2024, 3, 3));
  EXPECT_EQ(a.DiasPorSemana, 6);
  EXPECT_EQ(a.HorasPorDia, 8);
  EXPECT_EQ(a.Dias[0], std::optional<Fijo>(10000));  // Sunday: 61 minutes
  // Each 95 minutes give 1.5 in half hours and the two add up to 3.0. Rounding the sum of 190
  // minutes would give 3.0 as well, so this value does not tell which comes first.
  EXPECT_EQ(a.Dias[1], std::optional<Fijo>(30000));  // two Mondays of 1.5
  // Zero and no value are different results: Tuesday had a row after the first overtime and holds
  // 0, while Wednesday to Saturday had no row at all and hold nothing.
  EXPECT_EQ(a.Dias[2], std::optional<Fijo>(0));
  for (int d : {3, 4, 5, 6}) EXPECT_FALSE(a.Dias[size_t(d)].has_value()) << d;
  EXPECT_EQ(filas[1].Referencia, "R8");
  EXPECT_EQ(filas[1].Dias[6], std::optional<Fijo>(20000));
}

TEST(NoiHorasExtra, NoOvertimeNoRows) {
  EXPECT_TRUE(CalculaHorasExtra({extra(1, kHoy, 0), extra(2, kHoy, 0)}, {}).empty());
  EXPECT_TRUE(CalculaHorasExtra({}, {}).empty());
}

// Prefixes match in either case, and the names come back as spelled and in the order given. "TB"
// takes employee tables but leaves out TBC01 and both TBLIBRES spellings, "PUESTO" is one letter
// short of its prefix, and a system table fits no list.
TEST(NoiTablas, NamesByPrefix) {
  const TablasNOI t = ClasificaTablas({"FT01", "TB01", "tb02", "TBC01", "TBLIBRES", "tbLibres9", "TB x\"y",
                                       "DEPTOS01", "deptos2", "PUESTOS01", "PUESTO", "RDB$RELATIONS", "ftx"});
  EXPECT_EQ(t.Faltas, QStringList({"FT01", "ftx"}));
  EXPECT_EQ(t.Empleados, QStringList({"TB01", "tb02", "TB x\"y"}));
  EXPECT_EQ(t.Departamentos, QStringList({"DEPTOS01", "deptos2"}));
  EXPECT_EQ(t.Puestos, QStringList({"PUESTOS01"}));
  // A database without absence tables yields an empty list for them.
  EXPECT_TRUE(ClasificaTablas({"TB01"}).Faltas.isEmpty());
}

// A blank server counts as this machine, like localhost in any case and the loopback addresses
// shown. The name has to match whole: "localhost.example" is remote although it begins with
// localhost.
TEST(NoiTablas, ServerNamesThisMachine) {
  for (const char* local : {"", "  ", "localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "::1"})
    EXPECT_TRUE(ServidorLocal(local)) << local;
  for (const char* remoto : {"noi-srv", "10.1.1.1", "192.168.0.5", "localhost.example"})
    EXPECT_FALSE(ServidorLocal(remoto)) << remoto;
}

// Firebird folds an unquoted name to capitals, so "tb02" can only be reached inside quotes, and a
// quote within the name has to be doubled or it would end the identifier early.
TEST(NoiTablas, ListedNameEntersAsAQuotedIdentifier) {
  EXPECT_EQ(LeeTablaNOI("tb02"), "Select * From  \"tb02\"");
  EXPECT_EQ(LeeTablaNOI("TB x\"y"), "Select * From  \"TB x\"\"y\"");
  // Each part is trimmed, but the two separating blanks stay even when both surnames are empty,
  // hence the two at the end.
  EXPECT_EQ(NombreUsuarioNOI("  Juan Carlos ", "", ""), "Juan Carlos  ");
  // The first name is cut to 30 characters and the surname to 20. Those 20 are 19 letters and a
  // blank, and the blank is then trimmed, so 19 letters remain.
  EXPECT_EQ(NombreUsuarioNOI(QString(35, 'n'), QString(19, 'p') + "  xyz", " m "),
            QString(30, 'n') + " " + QString(19, 'p') + " m");
  // The comparison ignores case: "clave" serves for the key, and only the column that is really
  // absent is reported.
  EXPECT_EQ(ColumnasFaltantes({"clave", "NOMBRE"}, ColumnasDepartamentosNOI()), QStringList({"CUENTA_COI"}));
}

// ---- Workbooks -------------------------------------------------------------------

std::vector<FilaFalta> dosFaltas() {
  FilaFalta a;
  a.Referencia = "00012";
  a.TipoFalta = 2;
  a.PorCientFalta = 100 * kUnidad;
  a.PagaEmpresa = "N";
  a.FechaINI = a.FechaFIN = QDate(2024, 3, 4);
  a.Nombre = "Ana";
  a.ClaveIncapacidad = 2;
  // A copy, so what is not set again below, such as the name, is the same in both rows. The name
  // has no column in the workbook.
  FilaFalta b = a;
  b.Referencia = "13";
  b.TipoFalta = b.ClaveIncapacidad = 31;
  b.PorCientFalta = 505000;
  b.PagaEmpresa = "S";
  b.PorCienEmpresa = 25 * kUnidad;
  b.CertificadoIMSS = "C-9";
  b.FechaINI = b.FechaFIN = QDate(2024, 12, 31);
  return {a, b};
}

TEST(NoiLibros, AbsenceBookLayout) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Faltas.xls");
  GuardaFaltas(path, dosFaltas());
  const XlsBook book = readXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.sheets.size(), 1u);
  const XlsSheet& s = book.sheets[0];
  EXPECT_EQ(s.name, "Velora => NOI");
  ASSERT_EQ(s.rows.size(), 3u);
  EXPECT_EQ(s.rows[0], QStringList({"Clave trabajador", "Tipo falta", "% falta", "Pagado por empresa",
                                    "% pagado por emp.", "Certificado imss", "% pagado por imss", "Fecha inicio",
                                    "Fecha fin", "Clave incapacidad"}));
  // One letter per cell: t for text, n for a number and a blank for an empty cell.
  EXPECT_EQ(s.kinds[0], "tttttttttt");
  // The worker's key is text and keeps its leading zeros, and the dates are text already laid out
  // as day, month and year.
  EXPECT_EQ(s.rows[1], QStringList({"00012", "2", "100", "N", "0", "", "0", "04/03/2024", "04/03/2024", "2"}));
  EXPECT_EQ(s.kinds[1], "tnntn nttn");  // an empty certificate is an empty cell
  // FreeXL returns the stored value, 50.5, and not what a number format would display.
  EXPECT_EQ(s.rows[2], QStringList({"13", "31", "50.5", "S", "25", "C-9", "0", "31/12/2024", "31/12/2024", "31"}));
}

TEST(NoiLibros, OvertimeBookLayout) {
  FilaHorasExtra f;
  f.Referencia = "7";
  f.Semana = QDate(2020, 1, 1);  // the row's own week is not what the file shows
  f.Dias[1] = 15833;
  f.Dias[6] = 20000;
  QTemporaryDir dir;
  const QString path = dir.filePath("HorasExtras.xls");
  GuardaHorasExtras(path, {f}, {QDate(2024, 3, 3), 6, 8, false});
  const XlsBook book = readXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  const XlsSheet& s = book.sheets[0];
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0], QStringList({"Clave trabajador", "Semana", "Días por semana", "Horas por día", "Domingo",
                                    "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"}));
  // Days without a value are written as the number 0, so the row has no gaps, and 15833 is stored
  // as 1.5833 with its four decimals.
  EXPECT_EQ(s.rows[1], QStringList({"7", "03/03/2024", "6", "8", "0", "1.5833", "0", "0", "0", "0", "2"}));
  EXPECT_EQ(s.kinds[1], "ttnnnnnnnnn");
}

// The folder "falta" is never created, so the save cannot succeed. It has to end in a LibroError
// that the caller can report, with nothing left under the chosen name.
TEST(NoiLibros, FailedSaveLeavesNoFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("falta/Faltas.xls");  // a folder that does not exist
  EXPECT_THROW(GuardaFaltas(path, dosFaltas()), LibroError);
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace velora::payroll

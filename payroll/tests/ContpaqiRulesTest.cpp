// The second payroll product's rules over plain rows: the movements, the
// movement file and the connection strings.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <map>
#include <sys/resource.h>

#include "payroll/CadenaConexion.h"
#include "payroll/MovimientosContPAQi.h"
#include "testing/QtPrinters.h"

namespace velora::payroll::contpaqi {
namespace {

// A day of the employee in the day query's terms.
DiaMovimiento dia(int clave, int d, const char* status, int extra = 0) {
  DiaMovimiento r;
  r.ClaveEmpleado = clave;
  r.Referencia = QStringLiteral("R%1").arg(clave);
  r.Nombre = QStringLiteral("Ana Peña Ruiz");
  r.StatusAsistencia = QString::fromUtf8(status);
  r.Fecha = QDate(2026, 3, d);
  r.TiempoExtraAutorizado = extra;
  // Ten minutes of tolerance on entry: the lateness cases sit on both sides of it, 10 giving no
  // row and 11 giving one.
  r.EntradaTolerancia = 10;
  return r;
}

// Rows as "day code value" with four decimals.
QStringList texto(const std::vector<Movimiento>& filas) {
  // Valor is fixed point and goes through ComoDoble before printing; four decimals tell 100
  // minutes as 1.6667 from 100 minutes as 1.4000.
  QStringList out;
  for (const Movimiento& m : filas)
    out << QStringLiteral("%1 %2 %3").arg(m.Fecha.toString("dd"), m.ClaveIncidencia).arg(ComoDoble(m.Valor), 0, 'f', 4);
  return out;
}

// Whole-hour rounding with everything else at its default. It rounds down and not to the nearest
// hour: 45 minutes count as 0.
OpcionesMovimientos enteras() {
  OpcionesMovimientos o;
  o.redondeo = Redondeo::HorasCompletas;
  return o;
}

// Hours are counted per employee from the latest day back, the first 9 as HE1 and the rest as HE2,
// while the rows come out earliest day first. With 5 hours on day 6 and 6 on day 5 the count
// reaches 11, so day 5 gets 2 triple and 4 double and day 6 stays double.
TEST(ContpaqiMovimientos, Overtime) {
  struct Caso {
    const char* que;
    std::vector<DiaMovimiento> dias;  // latest day first
    OpcionesMovimientos o;
    QStringList esperado;
  };
  // Without triples the hours above 9 are dropped, not moved to HE1: 12 hours give one row of 9.
  OpcionesMovimientos soloDobles = enteras();
  soloDobles.Triples = false;
  OpcionesMovimientos ninguna = enteras();
  ninguna.Dobles = ninguna.Triples = false;
  OpcionesMovimientos fraccion;  // the defaults: every minute, hours.minutes
  OpcionesMovimientos decimales;
  // 100 minutes become 100 / 60 = 1.6667 here, against 1.4000, one hour and 40 minutes, in the
  // default notation.
  decimales.FraccionesDecimales = true;
  // Half hours also round down: 80 minutes give 60 and 100 give 90, which is written 1.30.
  OpcionesMovimientos medias = enteras();
  medias.redondeo = Redondeo::MediasHoras;
  OpcionesMovimientos mediasDecimales = medias;
  mediasDecimales.FraccionesDecimales = true;
  const Caso casos[] = {
      {"12 hours on one day", {dia(1, 5, "Asistencia", 720)}, enteras(), {"05 HE2 3.0000", "05 HE1 9.0000"}},
      {"5 on the last day, 6 the day before",
       {dia(1, 6, "Asistencia", 300), dia(1, 5, "Asistencia", 360)},
       enteras(),
       {"05 HE2 2.0000", "05 HE1 4.0000", "06 HE1 5.0000"}},
      {"past the threshold everything is triple",
       {dia(1, 6, "Asistencia", 600), dia(1, 5, "Asistencia", 120)},
       enteras(),
       {"05 HE2 2.0000", "06 HE2 1.0000", "06 HE1 9.0000"}},
      {"100 minutes as hours.minutes", {dia(1, 5, "Asistencia", 100)}, fraccion, {"05 HE1 1.4000"}},
      {"100 minutes as a fraction", {dia(1, 5, "Asistencia", 100)}, decimales, {"05 HE1 1.6667"}},
      {"half hours", {dia(1, 5, "Asistencia", 100), dia(1, 4, "Asistencia", 80)}, medias,
       {"04 HE1 1.0000", "05 HE1 1.3000"}},
      {"half hours as a fraction", {dia(1, 5, "Asistencia", 100)}, mediasDecimales, {"05 HE1 1.5000"}},
      // 45 minutes round to nothing: no row, and the next day still has
      // the whole threshold.
      {"rounded to nothing", {dia(1, 6, "Asistencia", 45), dia(1, 5, "Asistencia", 540)}, enteras(),
       {"05 HE1 9.0000"}},
      // 8.30 counted before and 1.30 more cross 9 by 1.00, not by 0.60.
      {"hours.minutes counted in minutes",
       {dia(1, 6, "Asistencia", 510), dia(1, 5, "Asistencia", 90)},
       fraccion,
       {"05 HE2 1.0000", "05 HE1 0.3000", "06 HE1 8.3000"}},
      {"the same as fractions",
       {dia(1, 6, "Asistencia", 510), dia(1, 5, "Asistencia", 90)},
       decimales,
       {"05 HE2 1.0000", "05 HE1 0.5000", "06 HE1 8.5000"}},
      {"only double ticked", {dia(1, 5, "Asistencia", 720)}, soloDobles, {"05 HE1 9.0000"}},
      {"neither ticked", {dia(1, 5, "Asistencia", 720)}, ninguna, {}},
      // Each employee counts from nothing.
      {"another employee", {dia(2, 6, "Asistencia", 540), dia(1, 6, "Asistencia", 120)}, enteras(),
       {"06 HE1 2.0000", "06 HE1 9.0000"}},
  };
  for (const Caso& c : casos) EXPECT_EQ(texto(CalculaMovimientos(c.dias, c.o)), c.esperado) << c.que;
}

TEST(ContpaqiMovimientos, AbsencesLatenessDaysWorkedAndIncidences) {
  struct Caso {
    const char* que;
    std::function<void(DiaMovimiento&, OpcionesMovimientos&)> cambia;
    QStringList esperado;
  };
  const Caso casos[] = {
      {"a missed day", [](DiaMovimiento& d, OpcionesMovimientos&) { d.StatusAsistencia = "Falta"; },
       {"05 FINJ 1.0000"}},
      {"status compared trimmed", [](DiaMovimiento& d, OpcionesMovimientos&) { d.StatusAsistencia = " Falta  "; },
       {"05 FINJ 1.0000"}},
      {"a missed day with an incidence",
       [](DiaMovimiento& d, OpcionesMovimientos&) {
         // An incidence on the day takes the place of the absence: no FINJ row, and no row of its
         // own either while IncidenciasVarias is off.
         d.StatusAsistencia = "Falta";
         d.ClaveIncidencia = 7;
       },
       {}},
      {"... exported as the incidence",
       [](DiaMovimiento& d, OpcionesMovimientos& o) {
         d.StatusAsistencia = "Falta";
         d.ClaveIncidencia = 7;
         d.DescripcionIncidenciaCorta = "VAC";
         o.IncidenciasVarias = true;
       },
       {"05 VAC 1.0000"}},
      {"absences not ticked", [](DiaMovimiento& d, OpcionesMovimientos& o) {
         d.StatusAsistencia = "Falta";
         o.Faltas = false;
       }, {}},
      {"75 minutes late", [](DiaMovimiento& d, OpcionesMovimientos&) { d.RetardoEntrada = 75; }, {"05 RET 1.1500"}},
      {"75 minutes late as a fraction",
       [](DiaMovimiento& d, OpcionesMovimientos& o) {
         d.RetardoEntrada = 75;
         o.FraccionesDecimales = true;
       },
       {"05 RET 1.2500"}},
      {"late by the tolerance", [](DiaMovimiento& d, OpcionesMovimientos&) { d.RetardoEntrada = 10; }, {}},
      {"one minute more", [](DiaMovimiento& d, OpcionesMovimientos&) { d.RetardoEntrada = 11; }, {"05 RET 0.1100"}},
      {"late without exit punch",
       [](DiaMovimiento& d, OpcionesMovimientos&) {
         // A day without its exit punch gives no lateness row, though 30 minutes are well past the
         // tolerance.
         d.StatusAsistencia = "No ha checado su salida";
         d.RetardoEntrada = 30;
       },
       {}},
      {"late and a day worked",
       [](DiaMovimiento& d, OpcionesMovimientos& o) {
         d.RetardoEntrada = 30;
         o.DiasTrabajados = true;
       },
       {"05 TRAB 1.0000", "05 RET 0.3000"}},
      {"a long code is cut",
       [](DiaMovimiento& d, OpcionesMovimientos& o) {
         d.StatusAsistencia = "Falta";
         // Codes go out with at most 10 characters, so these 12 letters lose K and L.
         o.ClaveFaltas = "ABCDEFGHIJKL";
       },
       {"05 ABCDEFGHIJ 1.0000"}},
  };
  for (const Caso& c : casos) {
    // Both are rebuilt for each case, or a change made by one would carry over to the next.
    DiaMovimiento d = dia(1, 5, "Asistencia");
    OpcionesMovimientos o;
    c.cambia(d, o);
    EXPECT_EQ(texto(CalculaMovimientos({d}, o)), c.esperado) << c.que;
  }
}

TEST(ContpaqiMovimientos, FinalOrder) {
  // Two employees over three days, read latest employee and day first.
  std::vector<DiaMovimiento> dias;
  for (int clave : {2, 1})
    for (int d : {3, 2, 1}) {
      // Day 3 is missed, day 2 has 600 minutes of overtime plus lateness and an incidence, and day
      // 1 is plain, so day 2 carries every kind of row but the absence.
      DiaMovimiento r = dia(clave, d, d == 3 ? "Falta" : "Asistencia", d == 2 ? 600 : 0);
      if (d == 2) {
        r.RetardoEntrada = 20;
        r.ClaveIncidencia = 7;
        r.DescripcionIncidenciaCorta = "PER";
        r.DescripcionIncidencia = "Permiso";
      }
      dias.push_back(r);
    }
  // Whole hours touch the overtime alone: the 20 minutes late still come out as 0.20.
  OpcionesMovimientos o = enteras();
  o.DiasTrabajados = o.IncidenciasVarias = true;
  const std::vector<Movimiento> filas = CalculaMovimientos(dias, o);
  QStringList orden;
  for (const Movimiento& m : filas) orden << QStringLiteral("%1@%2").arg(m.ClaveEmpleado).arg(texto({m}).first());
  // Within a day the rows run triple, double, incidence, day worked, lateness. The ten hours of
  // day 2 split into 9 and 1 for both employees alike.
  const QStringList porEmpleado{"01 TRAB 1.0000", "02 HE2 1.0000",  "02 HE1 9.0000", "02 PER 1.0000",
                                "02 TRAB 1.0000", "02 RET 0.2000", "03 FINJ 1.0000"};
  QStringList esperado;
  for (int clave : {1, 2})
    for (const QString& f : porEmpleado) esperado << QStringLiteral("%1@%2").arg(clave).arg(f);
  EXPECT_EQ(orden, esperado);
  // Row 3 is employee 1's PER row: its code comes from the short description and its Incidencia
  // from the long one.
  EXPECT_EQ(filas[3].Incidencia, "Permiso");
  EXPECT_EQ(filas[3].Referencia, "R1");
  EXPECT_EQ(filas[3].Nombre, "Ana Peña Ruiz");
}

// PonDescripciones asks the lookup once for each of the five option codes, trimmed, whether or not
// a row uses it, and writes the answer into the rows with that code.
TEST(ContpaqiMovimientos, DescriptionsOfTheFiveCodes) {
  OpcionesMovimientos o;
  o.ClaveRetardos = "  RET ";
  auto filas = std::vector<Movimiento>{{1, "", {}, "  RET ", "", 0, ""},
                                       {1, "", {}, "FINJ", "vieja", 0, ""},
                                       {1, "", {}, "HE1", "", 0, ""},
                                       {1, "", {}, "VAC", "Vacaciones", 0, ""}};
  const std::map<QString, QString> catalogo{{"RET", "Retardo"}, {"HE1", "Tiempo doble"}};
  QStringList buscadas;
  PonDescripciones(filas, o, [&](const QString& clave) {
    buscadas << clave;
    const auto it = catalogo.find(clave);
    return it == catalogo.end() ? QString() : it->second;
  });
  // TRAB and HE2 have no row here and are asked for all the same; VAC has one and is not, being
  // none of the five.
  EXPECT_EQ(buscadas, QStringList({"FINJ", "RET", "TRAB", "HE1", "HE2"}));
  QStringList descripciones;
  for (const Movimiento& m : filas) descripciones << m.Incidencia;
  // An unknown code clears its rows; other incidences keep their own.
  EXPECT_EQ(descripciones, QStringList({"Retardo", "", "Tiempo doble", "Vacaciones"}));
}

// ---- The movement file ---------------------------------------------------------

Movimiento movimiento(int clave, const QString& referencia, const QDate& fecha, const QString& codigo, Fijo valor) {
  return {clave, QStringLiteral("Nombre"), fecha, codigo, QString(), valor, referencia};
}

// Latin-1 turns each byte into one character, so the lengths and offsets checked on these lines
// are byte columns of the file.
QStringList lineas(const QByteArray& bytes) {
  QStringList out = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
  EXPECT_EQ(out.takeLast(), QString());  // every line ends in CR LF
  return out;
}

TEST(ContpaqiArchivo, TheExampleMatchesTheGoldenFile) {
  QFile golden(QStringLiteral(VELORA_PAYROLL_TEST_DATA "/MovimientoDYH_1.txt"));
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
  OpcionesArchivo o;
  o.UsarReferencia = false;
  EXPECT_EQ(TextoArchivoMovimientos({movimiento(15, "", {2026, 3, 5}, "HE1", 3 * kUnidad)}, o), golden.readAll());
  EXPECT_EQ(NombreArchivoMovimientos(1), "MovimientoDYH_1.txt");
}

// Three rows of two employees make five lines: an E line of 103 columns where the employee changes
// and a D line of 147 for each movement.
TEST(ContpaqiArchivo, LinesOfEachEmployee) {
  OpcionesArchivo o;  // by Referencia
  o.TipoNomina = "Quincenal";
  o.Periodo = 12;
  const std::vector<Movimiento> filas{
      movimiento(3, " PEÑA ", {2026, 3, 2}, "HE2", 16667),   // 1.6667
      movimiento(3, " PEÑA ", {2026, 3, 4}, "  RET", 13000),  // 1.30
      movimiento(8, "", {2026, 3, 2}, "FINJ", kUnidad),
  };
  const QByteArray bytes = TextoArchivoMovimientos(filas, o);
  const QStringList l = lineas(bytes);
  ASSERT_EQ(l.size(), 5);
  // The key is trimmed and padded to 7 columns after the first 8: 8 + 7 + 88 = 103.
  EXPECT_EQ(l[0], QString::fromUtf8("E       PEÑA   ") + QString(88, ' '));
  // The literal is split after D1, since a following A would be read as one more hexadecimal digit
  // of the escape.
  EXPECT_TRUE(bytes.contains("PE\xD1" "A"));  // Windows-1252
  EXPECT_EQ(l[3], "E" + QString(102, ' '));  // an empty Referencia
  for (int i : {0, 3}) EXPECT_EQ(l[i].size(), 103);
  // The pieces checked cover the whole D line: 28 + 21 + 49 + 16 + 33 = 147 columns, the period
  // ending at column 28.
  for (int i : {1, 2, 4}) {
    EXPECT_EQ(l[i].size(), 147);
    EXPECT_EQ(l[i].mid(0, 28), "D Quincenal               12");
    EXPECT_EQ(l[i].mid(28, 21), " 2" + QString(19, ' '));
    EXPECT_EQ(l[i].mid(114), " 2026" + QString(28, ' '));
  }
  EXPECT_EQ(l[1].mid(49, 49), "HE2" + QString(31, ' ') + "           1.67");
  EXPECT_EQ(l[1].mid(98, 16), " 02/03/2026,00:0");
  EXPECT_EQ(l[2].mid(49, 49), "RET" + QString(31, ' ') + "           1.30");
  EXPECT_EQ(l[2].mid(98, 16), " 04/03/2026,00:0");

  // Keyed by number, employee 8 gets a key where the Referencia was blank, and the line keeps its
  // 103 columns.
  o.UsarReferencia = false;
  EXPECT_EQ(lineas(TextoArchivoMovimientos(filas, o))[3], "E       8" + QString(94, ' '));
}

TEST(ContpaqiArchivo, KeysAndPeriodsThatDoNotFitAreRefused) {
  OpcionesArchivo o;
  // The number has 8 digits and the Referencia 7, so the same row passes or fails with
  // UsarReferencia: only the key that will be written is measured.
  const std::vector<Movimiento> cabe{movimiento(12345678, "1234567", {2026, 3, 2}, "HE1", kUnidad)};
  EXPECT_EQ(ValidaArchivo(cabe, o), std::nullopt);
  o.UsarReferencia = false;
  EXPECT_EQ(ValidaArchivo(cabe, o), QString("La clave 12345678 excede 7 caracteres; no se generó el archivo"));
  o.UsarReferencia = true;
  // Trimming comes before measuring; the 8 letters left are still one too many, and the message
  // quotes them without the blank.
  const std::vector<Movimiento> larga{movimiento(1, " ABCDEFGH", {2026, 3, 2}, "HE1", kUnidad)};
  EXPECT_EQ(ValidaArchivo(larga, o), QString("La clave ABCDEFGH excede 7 caracteres; no se generó el archivo"));
  o.Periodo = 999;
  EXPECT_EQ(ValidaArchivo(cabe, o), std::nullopt);
  o.Periodo = 1000;
  EXPECT_EQ(ValidaArchivo(cabe, o), QString("El período excede 3 caracteres; no se generó el archivo"));
}

TEST(ContpaqiArchivo, AFailedWriteKeepsTheOlderFile) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("MovimientoDYH_1.txt");
  {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("anterior\r\n");
  }
  std::vector<Movimiento> filas;
  // Each employee takes an E line of 105 bytes and a D line of 149, line ends included, so 50 of
  // them make 12,700 bytes, far past the limit set below.
  for (int i = 1; i <= 50; ++i) filas.push_back(movimiento(i, "", {2026, 3, 2}, "HE1", kUnidad));
  OpcionesArchivo o;
  o.UsarReferencia = false;
  // The disk takes no more than 1 KB of a file.
  rlimit antes{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
  // Going past the limit raises SIGXFSZ, whose default action ends the process; with the signal
  // ignored, the write returns an error that the code can report.
  const auto senal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit poco = antes;
  // Just the soft limit is lowered, as an unprivileged process could not raise the hard one again.
  poco.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &poco), 0);
  // EXPECT lets the test go on to the two lines that restore limit and signal, which hold for the
  // whole process and would upset later tests.
  EXPECT_THROW(GuardaArchivoMovimientos(ruta, filas, o), ErrorArchivo);
  setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, senal);
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "anterior\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"MovimientoDYH_1.txt"}));
  f.close();

  // Written whole once it can be.
  GuardaArchivoMovimientos(ruta, filas, o);
  QFile nuevo(ruta);
  ASSERT_TRUE(nuevo.open(QIODevice::ReadOnly));
  EXPECT_EQ(nuevo.readAll(), TextoArchivoMovimientos(filas, o));
  // A folder that is not there: nothing written, the reason told.
  EXPECT_THROW(GuardaArchivoMovimientos(dir.filePath("no/hay.txt"), filas, o), ErrorArchivo);
}

}  // namespace
}  // namespace velora::payroll::contpaqi

// ---- Connection strings -------------------------------------------------------------

namespace velora::payroll {
namespace {

// TraduceAOdbc writes the fields in a fixed order, braces the values taken from the source and
// leaves out what the source lacks; a server with a port is split at the comma. tiempoEspera
// carries Connect Timeout, or -1 without one.
TEST(ContpaqiCadenas, ProviderStringsBecomeFreeTdsStrings) {
  const QString p = "Provider=SQLNCLI.1;Persist Security Info=False;User ID=sa;";
  struct Caso {
    QString ado;
    QString odbc;
    int tiempo;
  };
  const Caso casos[] = {
      {p + "Password=x;Initial Catalog=ctNomina;Data Source=srv\\SQLEXPRESS",
       "DRIVER={FreeTDS};SERVER={srv\\SQLEXPRESS};DATABASE={ctNomina};UID={sa};PWD={x};TDS_Version=7.4", -1},
      {p + "Password=x;Initial Catalog=ctNomina;Data Source=srv,1433;Connect Timeout=15",
       "DRIVER={FreeTDS};SERVER={srv};PORT={1433};DATABASE={ctNomina};UID={sa};PWD={x};TDS_Version=7.4", 15},
      // Keys in any case and spacing; quoted values; cosmetic keys dropped.
      {"provider=SQLNCLI.1; USER id = 'o''neil' ;pASSWORD=\"a;b\"\"c\";Use Procedure for Prepare=1;"
       "server=srv;DataBase=x",
       "DRIVER={FreeTDS};SERVER={srv};DATABASE={x};UID={o'neil};PWD={a;b\"c};TDS_Version=7.4", -1},
      // A password that tries to end its value and add a key stays one value.
      {p + "Password=\"p}w;DRIVER={Otro}\";Data Source=srv",
       "DRIVER={FreeTDS};SERVER={srv};UID={sa};PWD={p}}w;DRIVER={Otro}}};TDS_Version=7.4", -1},
  };
  for (const Caso& c : casos) {
    const CadenaOdbc r = TraduceAOdbc(c.ado);
    EXPECT_EQ(r.cadena, c.odbc) << c.ado.toStdString();
    EXPECT_EQ(r.tiempoEspera, c.tiempo);
    EXPECT_TRUE(r.error.isEmpty());
  }
  // Read back, the braced password is the one given.
  QStringList claves;
  QString pwd;
  for (const CampoCadena& c : LeeCadena(casos[3].odbc)) {
    claves << c.clave;
    if (c.clave == "PWD") pwd = c.valor;
  }
  // A single DRIVER shows that the text inside the password was not taken as a key of its own.
  EXPECT_EQ(claves, QStringList({"DRIVER", "SERVER", "UID", "PWD", "TDS_Version"}));
  EXPECT_EQ(pwd, "p}w;DRIVER={Otro}");

  for (const char* integrada : {"Integrated Security=SSPI", "Trusted_Connection=yes"}) {
    const CadenaOdbc r = TraduceAOdbc("Provider=SQLNCLI.1;" + QString(integrada) + ";Data Source=srv");
    EXPECT_TRUE(r.cadena.isEmpty());
    EXPECT_TRUE(r.error.contains("seguridad integrada")) << r.error.toStdString();
  }
  // Without a provider the string is ODBC's already.
  EXPECT_EQ(TraduceAOdbc("DRIVER=SQLite3;Database=/tmp/a b.db").cadena, "DRIVER=SQLite3;Database=/tmp/a b.db");
}

TEST(ContpaqiCadenas, EditorStringAndMask) {
  // The password holds a semicolon and both kinds of quote, so it needs quoting: it goes between
  // double quotes with the inner double quote doubled, while the apostrophe stays single.
  const DatosConexion d{"srv,1433", "ct Nomina", "sa", "a;b\"c'"};
  const QString cadena = CadenaProveedor(d);
  EXPECT_EQ(cadena,
            "Provider=SQLNCLI.1;Persist Security Info=False;User ID=sa;Password=\"a;b\"\"c'\";"
            "Initial Catalog=ct Nomina;Data Source=srv,1433");
  const DatosConexion leidos = DatosDeCadena(cadena);
  EXPECT_EQ(QStringList({leidos.servidor, leidos.baseDeDatos, leidos.usuario, leidos.password}),
            QStringList({d.servidor, d.baseDeDatos, d.usuario, d.password}));

  const QString mascara = EnmascaraPassword(cadena);
  EXPECT_EQ(mascara,
            "Provider=SQLNCLI.1;Persist Security Info=False;User ID=sa;Password=********;"
            "Initial Catalog=ct Nomina;Data Source=srv,1433");
  // The box's text comes first and the kept string second. The masked form of the kept string
  // stands for that string, password included; a text typed by hand is used as it is.
  EXPECT_EQ(CadenaParaConectar(mascara, cadena), cadena);
  const QString escrita = "DRIVER=SQLite3;Database=/tmp/x.db";
  EXPECT_EQ(CadenaParaConectar(escrita, cadena), escrita);
  EXPECT_EQ(CadenaParaConectar(mascara, QString()), mascara);
  // The doubled brace belongs to the value, so the mask has to run past it and past the semicolon,
  // up to the single closing brace after c.
  EXPECT_EQ(EnmascaraPassword("DRIVER={FreeTDS};PWD={a;b}}c};UID=x"), "DRIVER={FreeTDS};PWD=********;UID=x");
}

}  // namespace
}  // namespace velora::payroll

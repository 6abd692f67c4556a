// Reprocessing on a database of its own: the backup file, the journal, the
// replay, and the completion of runs that stopped half way.
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "attendance/ReprocesoDatos.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"
#include "testing/attendance/AttendanceFixture.h"

namespace {

using namespace velora::attendance;
using namespace velora::testing;

// Takes employees through Reproceso and compares their rows before and after. A run writes the
// punches in the range to a text file, moves them from Checadas to a journal together with a
// marker, and then registers them again, which rebuilds the attendance rows; the marker goes when
// the replay is done. Tests break this path through the hooks trasPaso and trasChecada, a refused
// write or a blocked folder, and read what is left. A second Reproceso then finishes the work from
// the marker. Punches are stored before the run, through a context apart from the run's.
const QDate kDomingo(2024, 3, 10);
const QDate kLunes(2024, 3, 11);

class ReprocessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AttendanceFixture::standard(f, kLunes);
    ShiftSpec tarde;  // 14:00-23:30, its exit window reaching 01:30
    tarde.clave = 5, tarde.entrada = QTime(14, 0), tarde.salida = QTime(23, 30);
    tarde.entradaComida = QTime(18, 0), tarde.salidaComida = QTime(18, 30);
    f.shift(tarde);
  }

  // Punches stored beforehand, through a context of their own (the run's
  // statements are then prepared after a test's failing trigger exists).
  void punch(int clave, const QDateTime& when) {
    // A failed ASSERT leaves this helper alone, not the test that called it, so the messages
    // printed here explain the failures that follow.
    ASSERT_TRUE(RegistraChecada(setup.contexto, clave, TRecordTerminal::RegistroManual(), OrigenOtro, when))
        << setup.mensajes.lines.join('\n').toStdString();
  }
  // A second employee with his own plan: `shift` on the Sunday before and
  // on the Monday.
  void employeeOn(int clave, int domingo, int lunes) {
    f.plan(clave).planDays(clave, kDomingo, kDomingo, domingo).planDays(clave, kLunes, kLunes, lunes);
    EmployeeSpec e;
    e.clave = clave, e.plan = clave;
    f.employee(e);
  }
  Reproceso::Resultado run(int clave, const QDate& del = kLunes, const QDate& al = kLunes) {
    return reproceso.Empleado(clave, RangoDeFechas(del, al));
  }
  // A folder that was not created gives an empty list, which is how tests see that no file was
  // written.
  QStringList backups() const {
    return QDir(env.programFolder() + "Reprocesos").entryList(QDir::Files, QDir::Name);
  }
  // Raw bytes, undecoded, since line ends and encoding are under test; a file that cannot be
  // opened reads like an empty one.
  QByteArray backup(const QString& name) const {
    QFile file(env.programFolder() + "Reprocesos/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QString log() const {
    QFile file(env.programFolder() + "Bitacora/Bitacora.txt");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  std::vector<QDateTime> moments(int clave) {
    std::vector<QDateTime> out;
    for (const ChecadaRow& c : readChecadas(db, clave)) out.push_back(c.Fecha);
    return out;
  }

  // Members are built in this order, so the clock stands still before the environment and the
  // database exist, and reproceso comes last because it takes the context of rc.
  FixedNow now{QDateTime(QDate(2024, 3, 20), QTime(9, 30, 15, 250))};
  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f{db};
  RecordingContext setup{db};
  RecordingContext rc{db};
  Reproceso reproceso{rc.contexto};
};

// The day rows without their numbers, which a replay renews.
std::vector<AsistenciaRow> unnumbered(std::vector<AsistenciaRow> rows) {
  for (AsistenciaRow& r : rows) r.NumAsistencia = 0;
  return rows;
}

TEST_F(ReprocessTest, ADayIsRebuiltFromItsPunchesWithTheirBackupAndJournal) {
  for (const QDateTime& p : {at(kLunes, 7, 58), at(kLunes, 13, 2), at(kLunes, 13, 57, 40), at(kLunes, 17, 5)})
    punch(1, p);
  // The 13:02 punch gets status 1, a serial with a non-ASCII letter and a station, so that what
  // the replay resets can be told from what it carries over.
  f.exec("UPDATE Checadas SET Status = 1, Serial = ?, Estacion = 7 WHERE Fecha = ?",
         {QString("ÑS-1"), QDateTime(kLunes, QTime(13, 2), Qt::UTC)});
  const auto antes = unnumbered(readAsistencia(db, 1));
  const auto originales = readChecadas(db, 1);

  ASSERT_EQ(run(1), Reproceso::Resultado::Reprocesado) << log().toStdString();

  EXPECT_EQ(unnumbered(readAsistencia(db, 1)), antes);
  const auto despues = readChecadas(db, 1);
  ASSERT_EQ(despues.size(), 4u);
  for (size_t i = 0; i < despues.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(despues[i].Fecha, originales[i].Fecha);
    EXPECT_GT(despues[i].NumChecada, originales[3].NumChecada);  // new rows
    EXPECT_EQ(despues[i].Status, 0);                              // an inactive punch is active again
    EXPECT_EQ(despues[i].Serial, originales[i].Serial);           // the origin travels with it
    EXPECT_EQ(despues[i].Estacion, originales[i].Estacion);
  }
  // The journal holds the rows as they were, old numbers and inactive status included, whereas
  // Checadas has them back active and renumbered.
  EXPECT_EQ(readChecadasRep(db, 1), originales);
  EXPECT_TRUE(readPendientes(db).empty());

  // The name is the fixed clock written as year, month, day, hour, minute and milliseconds: 2024
  // 03 20 09 30 250. The seconds, 15, do not appear in it.
  ASSERT_EQ(backups(), QStringList{"Rep-202403200930250.txt"});
  const QByteArray bytes = backup("Rep-202403200930250.txt");
  const QList<QByteArray> lines = bytes.split('\n');
  ASSERT_EQ(lines.size(), 5);  // four lines, each ended by CR LF
  EXPECT_TRUE(lines[4].isEmpty());
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(lines[i].endsWith('\r')) << i;
    EXPECT_EQ(lines[i].count('\t'), 16) << i;
  }
  // Index 1 is the 13:02 punch, as lines follow the time order; the carriage return is cut off
  // first, or it would stick to the last field.
  const QList<QByteArray> second = lines[1].chopped(1).split('\t');
  EXPECT_EQ(second[0], QByteArray::number(originales[1].NumChecada));
  EXPECT_EQ(second[1], "1");
  EXPECT_EQ(second[2], "1");                    // still inactive when saved
  EXPECT_EQ(second[3], "11/03/2024 13:02:00");
  EXPECT_EQ(second[13], "7");
  EXPECT_EQ(second[14], "\xD1S-1");              // Windows-1252
}

TEST_F(ReprocessTest, AnEmployeeWithoutPunchesInTheRangeIsLeftAsHeWas) {
  punch(1, at(kDomingo.addDays(2), 7, 58));
  const EmployeeSnapshot antes = snapshot(db, 1);
  EXPECT_EQ(run(1), Reproceso::Resultado::SinChecadas);
  EXPECT_EQ(snapshot(db, 1), antes);
  // No file and no marker: a run that finds no punches ends before its first write.
  EXPECT_TRUE(backups().isEmpty());
  EXPECT_TRUE(readPendientes(db).empty());
}

TEST_F(ReprocessTest, TheRangeStartsAfterTheFirstSecondOfTheDay) {
  // Stored as a terminal may have left them: one at 00:00:01 sharp, one a
  // millisecond later; neither fits a window, so both are unplanned (slot 0).
  employeeOn(2, 1, 1);
  // Inserted directly to keep the milliseconds, which a replayed punch loses. 00:00:01.000 lies
  // outside the range, while 00:00:01.001 is inside and comes back as 00:00:01.
  f.exec("INSERT INTO Checadas (NumChecada, ID, Fecha) VALUES (GEN_ID(NumChecada, 1), 1, ?)",
         {QDateTime(kLunes, QTime(0, 0, 1, 0), Qt::UTC)});
  f.exec("INSERT INTO Checadas (NumChecada, ID, Fecha) VALUES (GEN_ID(NumChecada, 1), 2, ?)",
         {QDateTime(kLunes, QTime(0, 0, 1, 1), Qt::UTC)});
  const EmployeeSnapshot uno = snapshot(db, 1);
  const int numero = readChecadas(db, 2).at(0).NumChecada;

  EXPECT_EQ(run(1), Reproceso::Resultado::SinChecadas);
  EXPECT_EQ(snapshot(db, 1), uno);
  ASSERT_EQ(run(2), Reproceso::Resultado::Reprocesado) << log().toStdString();
  const auto dos = readChecadas(db, 2);
  ASSERT_EQ(dos.size(), 1u);
  EXPECT_NE(dos[0].NumChecada, numero);
  EXPECT_EQ(dos[0].Fecha, at(kLunes, 0, 0, 1));
  EXPECT_EQ(dos[0].TipoChecada, 0);
  EXPECT_TRUE(readPendientes(db).empty());
}

TEST_F(ReprocessTest, AnExitAfterMidnightRefillsTheRowOfTheDayBefore) {
  // Sunday is on the shift that ends at 23:30 and Monday on shift 1, so the 00:20 punch has
  // Monday's date but is Sunday's exit.
  employeeOn(2, 5, 1);
  for (const QDateTime& p : {at(kDomingo, 13, 58), at(kLunes, 0, 20), at(kLunes, 7, 59), at(kLunes, 17, 1)})
    punch(2, p);
  const auto antes = readAsistencia(db, 2);
  ASSERT_EQ(antes.size(), 2u);
  ASSERT_EQ(antes[0].RegistroSalida, at(kLunes, 0, 20));

  ASSERT_EQ(run(2), Reproceso::Resultado::Reprocesado) << log().toStdString();
  const auto despues = readAsistencia(db, 2);
  ASSERT_EQ(despues.size(), 2u);
  EXPECT_EQ(despues[0].NumAsistencia, antes[0].NumAsistencia);  // kept, its exit reopened and filled again
  EXPECT_EQ(despues[0].StatusSalida, "S");
  EXPECT_EQ(despues[0].RegistroSalida, at(kLunes, 0, 20));
  EXPECT_EQ(unnumbered({despues[1]}), unnumbered({antes[1]}));
  EXPECT_EQ(moments(2).size(), 4u);
}

TEST_F(ReprocessTest, ANightRowOfTheDayBeforeKeepsItsEntry) {
  // Shift 2 runs over the night, in at 21:55 on Sunday and out at 06:05 on Monday. Employee 3 has
  // the same days and punches but is not reprocessed, so he shows whether a run reaches past its
  // own employee.
  employeeOn(2, 2, 1);
  employeeOn(3, 2, 1);
  for (int clave : {2, 3})
    for (const QDateTime& p : {at(kDomingo, 21, 55), at(kLunes, 6, 5), at(kLunes, 7, 58), at(kLunes, 17, 2)})
      punch(clave, p);
  const auto antes = unnumbered(readAsistencia(db, 2));
  ASSERT_EQ(antes.size(), 2u);
  ASSERT_TRUE(antes[0].completo());
  const EmployeeSnapshot otro = snapshot(db, 3);

  ASSERT_EQ(run(2), Reproceso::Resultado::Reprocesado) << log().toStdString();
  // Numbers are left out for both rows: the range is widened back to the Sunday entry here, so the
  // night row may be built again, where the test before expects it to stay.
  EXPECT_EQ(unnumbered(readAsistencia(db, 2)), antes);
  EXPECT_EQ(moments(2).size(), 4u);
  // The wider range went into the backup too.
  ASSERT_EQ(backups().size(), 1);
  EXPECT_TRUE(backup(backups()[0]).contains("10/03/2024 21:55:00"));
  // Nobody else's rows move, though his night row's exit lies in the range.
  EXPECT_EQ(snapshot(db, 3), otro);
}

TEST_F(ReprocessTest, ATakenFileNameGetsTheNextSuffixAndNothingIsOverwritten) {
  employeeOn(2, 1, 1);
  punch(1, at(kLunes, 7, 58));
  punch(2, at(kLunes, 8, 1));
  ASSERT_TRUE(QDir().mkpath(env.programFolder() + "Reprocesos"));
  {
    // Occupies the name that the fixed clock will give. As the clock stands still, both runs want
    // this same name and go on to -2 and -3.
    QFile taken(env.programFolder() + "Reprocesos/Rep-202403200930250.txt");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("ajeno");
  }
  EXPECT_EQ(run(1), Reproceso::Resultado::Reprocesado);
  EXPECT_EQ(run(2), Reproceso::Resultado::Reprocesado);
  // By name, -2 and -3 sort ahead of the bare name, because a hyphen comes before a full stop.
  EXPECT_EQ(backups(), QStringList({"Rep-202403200930250-2.txt", "Rep-202403200930250-3.txt",
                                    "Rep-202403200930250.txt"}));
  EXPECT_EQ(backup("Rep-202403200930250.txt"), "ajeno");
  EXPECT_TRUE(backup("Rep-202403200930250-3.txt").contains("11/03/2024 08:01:00"));
}

TEST_F(ReprocessTest, AnUnwritableBackupFolderLeavesTheEmployeeUntouched) {
  punch(1, at(kLunes, 7, 58));
  {
    QFile blocker(env.programFolder() + "Reprocesos");  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  const EmployeeSnapshot antes = snapshot(db, 1);
  // The file is written before the database is touched, so its failure ends the run with punches,
  // rows and markers as they were.
  EXPECT_EQ(run(1), Reproceso::Resultado::Fallo);
  EXPECT_EQ(snapshot(db, 1), antes);
  EXPECT_TRUE(readPendientes(db).empty());
  EXPECT_TRUE(log().contains("|Reproceso Empleados|Error al leer la tabla|Error: |")) << log().toStdString();
}

TEST_F(ReprocessTest, ARunStoppedAfterTheJournalIsCompletedByTheNextRun) {
  const std::vector<QDateTime> dia{at(kLunes, 7, 58), at(kLunes, 13, 2), at(kLunes, 13, 58), at(kLunes, 17, 3)};
  for (const QDateTime& p : dia) punch(1, p);
  const auto antes = unnumbered(readAsistencia(db, 1));

  // After Respaldo the punches exist in the journal and no longer in Checadas, so a stop here
  // leaves the marker as the way back.
  reproceso.trasPaso = abortAfter(PasoReproceso::Respaldo);
  EXPECT_EQ(run(1), Reproceso::Resultado::Detenido);
  EXPECT_TRUE(readChecadas(db, 1).empty());
  EXPECT_EQ(readChecadasRep(db, 1).size(), 4u);
  const auto marcas = readPendientes(db);
  ASSERT_EQ(marcas.size(), 1u);
  EXPECT_EQ(marcas[0].clave, 1);
  EXPECT_EQ(marcas[0].ini, QDateTime(kLunes, QTime(0, 0, 1, 1), Qt::UTC));

  // The terminal goes on downloading meanwhile: a punch of the same day.
  punch(1, at(kLunes, 18, 30));

  // A new object without the hook acts like a new start of the program: what it knows of the
  // stopped run comes from the database.
  Reproceso siguiente{rc.contexto};
  std::vector<int> fallidos;
  ASSERT_TRUE(siguiente.CompletaPendientes(&fallidos));
  EXPECT_TRUE(fallidos.empty()) << log().toStdString();
  std::vector<QDateTime> esperadas = dia;
  esperadas.push_back(at(kLunes, 18, 30));
  EXPECT_EQ(moments(1), esperadas);
  const auto filas = readAsistencia(db, 1);
  // The 18:30 punch was registered while the day had no other, yet one row results, with its entry
  // at 07:58. The exit is not compared with the old row, since the later punch may have changed
  // it.
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_TRUE(filas[0].completo());
  EXPECT_EQ(filas[0].RegistroEntrada, antes[0].RegistroEntrada);
  EXPECT_TRUE(readPendientes(db).empty());
}

TEST_F(ReprocessTest, AFailedReplayKeepsTheMarkerUntilANextRunSucceeds) {
  for (const QDateTime& p : {at(kLunes, 7, 58), at(kLunes, 17, 3)}) punch(1, p);
  const auto originales = readChecadas(db, 1);
  // The database refuses the replay of the exit.
  reproceso.trasPaso = [this](PasoReproceso p, int) {
    // Set once the journal is written, so that the refusal hits the replay and not the steps
    // before it; returning true lets the run go on into it.
    if (p == PasoReproceso::Respaldo) f.refusePunch(1, at(kLunes, 17, 3));
    return true;
  };
  EXPECT_EQ(run(1), Reproceso::Resultado::Fallo);
  // 07:58 is back in Checadas and 17:03 was refused; with the marker and the full journal kept, a
  // later run can go on from here.
  EXPECT_EQ(readPendientes(db).size(), 1u);
  EXPECT_EQ(readChecadasRep(db, 1), originales);
  EXPECT_EQ(moments(1).size(), 1u);
  EXPECT_TRUE(log().contains("|Reproceso|Reproceso incompleto|Empleado: 1")) << log().toStdString();
  EXPECT_TRUE(rc.mensajes.lines.contains("|Reproceso|Reproceso incompleto|Empleado: 1"));

  // A new run over the same employee first completes the marker.
  f.acceptPunches();
  Reproceso siguiente{rc.contexto};
  std::vector<int> fallidos;
  ASSERT_TRUE(siguiente.CompletaPendientes(&fallidos));
  EXPECT_TRUE(fallidos.empty());
  // The failed run had already replayed 07:58, and it appears once, not twice.
  EXPECT_EQ(moments(1), std::vector<QDateTime>({at(kLunes, 7, 58), at(kLunes, 17, 3)}));
  EXPECT_TRUE(readPendientes(db).empty());
  ASSERT_EQ(readAsistencia(db, 1).size(), 1u);
  EXPECT_TRUE(readAsistencia(db, 1)[0].completo());
}

TEST_F(ReprocessTest, AReplayStoppedHalfWayIsCompletedToTheSecond) {
  // Punches with milliseconds, as an older import left them; employee 2
  // holds the same and is reprocessed without a stop.
  employeeOn(2, 1, 1);
  const std::vector<QTime> horas{QTime(7, 58, 10, 250), QTime(13, 2, 0, 500), QTime(13, 58, 30, 750),
                                 QTime(17, 3, 5, 125)};
  for (int clave : {1, 2})
    for (const QTime& h : horas)
      f.exec("INSERT INTO Checadas (NumChecada, ID, Fecha) VALUES (GEN_ID(NumChecada, 1), ?, ?)",
             {clave, QDateTime(kLunes, h, Qt::UTC)});
  // Comes before the batch size and the hook are set on the same object, as they would act on this
  // run too.
  ASSERT_EQ(run(2), Reproceso::Resultado::Reprocesado) << log().toStdString();

  // Stopped after the third punch of the replay, in its second batch of two.
  reproceso.lotes.tamano = 2;
  // The hook gets the count of punches done and stops at 3. The first batch of two is committed;
  // the third punch is undone with its unfinished batch, which leaves 2 of 4.
  reproceso.trasChecada = [](int, int hechas) { return hechas < 3; };
  EXPECT_EQ(run(1), Reproceso::Resultado::Detenido);
  EXPECT_EQ(moments(1).size(), 2u);
  ASSERT_EQ(readPendientes(db).size(), 1u);

  Reproceso siguiente{rc.contexto};
  std::vector<int> fallidos;
  // The journal still has 07:58:10.250 while the replayed row has 07:58:10. The completion has to
  // take the two for the same punch, or it would be registered twice.
  ASSERT_TRUE(siguiente.CompletaPendientes(&fallidos));
  EXPECT_TRUE(fallidos.empty()) << log().toStdString();
  EXPECT_TRUE(readPendientes(db).empty());
  // One journal row per punch, and the attendance of a run never stopped.
  EXPECT_EQ(readChecadasRep(db, 1).size(), horas.size());
  EXPECT_EQ(moments(1), moments(2));
  // Numbers, employee and plan differ between the two employees by nature, so they are blanked
  // before comparing.
  auto sinEmpleado = [](std::vector<AsistenciaRow> rows) {
    for (AsistenciaRow& r : rows) r.NumAsistencia = 0, r.ClaveEmpleado = 0, r.ClavePlan = 0;
    return rows;
  };
  EXPECT_EQ(sinEmpleado(readAsistencia(db, 1)), sinEmpleado(readAsistencia(db, 2)));
}

TEST_F(ReprocessTest, AFailedJournalTransactionChangesNothing) {
  for (const QDateTime& p : {at(kLunes, 7, 58), at(kLunes, 17, 3)}) punch(1, p);
  const EmployeeSnapshot antes = snapshot(db, 1);
  // The marker's write fails inside the transaction that also moves the punches, so the whole step
  // is undone; the file was written before it.
  env.failNextWrite("ReprocesoPendiente");
  EXPECT_EQ(run(1), Reproceso::Resultado::Fallo);
  EXPECT_EQ(snapshot(db, 1), antes);
  EXPECT_EQ(backups().size(), 1);  // only the file remains
  EXPECT_TRUE(log().contains("|Reproceso|Error UpdateReproceso: |")) << log().toStdString();
}

TEST(ReprocessBackupLine, ValuesAsTheFileKeepsThem) {
  // Seventeen values in the order of the file's columns; index 11 is null and leaves two tabs side
  // by side. The result has no line end, which is added when the file is written.
  const QVariantList row{15, 3, 0, QDateTime(QDate(2024, 3, 11), QTime(0, 0)), 1, 2, 0, 4, 5, 6, 0, QVariant(), 0, 9,
                         QString("S"), QString("M"), QString("127.0.0.1")};
  // Midnight keeps the date alone; a null stamp is an empty field.
  EXPECT_EQ(LineaRespaldo(row), "15\t3\t0\t11/03/2024\t1\t2\t0\t4\t5\t6\t0\t\t0\t9\tS\tM\t127.0.0.1");
}

}  // namespace

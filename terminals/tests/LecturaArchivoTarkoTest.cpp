// The import of a terminal's attendance-log file: lines decoded and skipped
// with their log lines, records of the range handed to the database
// procedure, the run booked in VSProcesos, cancel, read failures, the
// procedure's own failures, and the window's own connection.
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "core/Cifrado.h"
#include "core/MainVelora.h"
#include "platform/widgets/DateEdit.h"
#include "terminals/LecturaArchivoTarko.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::EmployeesWorld;

// Lines given, then (optionally) a read failure or a press of "Cancelar"
// when the line of that number (from 0) is about to be read.
class ScriptedFile : public QIODevice {
 public:
  // A value of -1 for failAt or cancelAt switches that event off, because line_ starts at 0 and
  // only grows.
  ScriptedFile(QByteArray bytes, int failAt, TfrmLecturaArchivoTarko* cancel = nullptr, int cancelAt = -1)
      : bytes_(std::move(bytes)), failAt_(failAt), cancel_(cancel), cancelAt_(cancelAt) {
    // The device arrives open, and Unbuffered keeps Qt from reading ahead: the failure or the
    // press must happen when the import asks for that line, not while a buffer is being filled.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return true; }
  // Adds the base class's own count, as Qt asks of a sequential device, so that bytes already
  // pulled in are not taken for the end.
  qint64 bytesAvailable() const override { return bytes_.size() - pos_ + QIODevice::bytesAvailable(); }

 protected:
  qint64 readData(char* data, qint64 max) override {
    if (pos_ >= bytes_.size() || max <= 0) return 0;
    if (pos_ == 0 || bytes_[pos_ - 1] == '\n') {
      if (line_ == failAt_) {
        setErrorString("Error de lectura simulado");
        return -1;
      }
      if (line_ == cancelAt_ && cancel_) cancel_->btnCancelarClick();
      ++line_;
    }
    data[0] = bytes_[pos_++];
    return 1;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  int failAt_;
  // Borrowed, not owned: the window must still exist when line cancelAt_ is reached.
  TfrmLecturaArchivoTarko* cancel_;
  int cancelAt_;
  qint64 pos_ = 0;
  // Number of lines begun so far, which is also the number, from 0, of the next one.
  int line_ = 0;
};

class ArchivoTarko : public ::testing::Test {
 protected:
  // Every call rewrites the same Checadas.dat, so a later call replaces what an earlier one wrote.
  // The QFile closes on return, which puts the bytes on disk before a window opens the path.
  QString file(const QByteArray& bytes) {
    const QString path = w.env.programFolder() + "Checadas.dat";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
  // Runs one import of the file over the given range (all when null).
  QString run(TfrmLecturaArchivoTarko& win, const QString& path, QDate from = {}, QDate to = {}) {
    win.FilenameEdit->setText(path);
    win.cbLeerTodos->setChecked(!from.isValid());
    if (from.isValid()) {
      win.dtFechaINI->setDate(from);
      win.dtFechaFIN->setDate(to);
    }
    win.btnIniciarClick();
    EXPECT_TRUE(win.btnIniciar->isEnabled());
    return win.pnlStatus->text();
  }
  // ID_Proceso comes last, and the order by ID and Fecha lets tests compare rows by index.
  QList<QVariantList> punches() {
    return w.rows("SELECT ID, Fecha, TipoChecada, Verificacion, WorkCode, Estacion, Serial, Modelo, IP, ID_Proceso "
                  "FROM VSChecadas ORDER BY ID, Fecha");
  }
  // `from` is the number of log lines counted before the run, which leaves out anything logged
  // during setup.
  QStringList logTail(int from) { return w.logLines().mid(from); }

  EmployeesWorld w;
};

QDateTime at(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

TEST(DownloadSchema, BookkeepingTablesSeedsIndexesAndTheProcedure) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  QSqlQuery q(db);
  // Names in the RDB$ catalog come padded with blanks, hence the trim. All calls share the query
  // q, so each one ends the previous result.
  const auto column = [&](const QString& sql) {
    QStringList out;
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    while (q.next()) out << q.value(0).toString().trimmed();
    return out;
  };
  // Compares columns in declared order, not just as a set. The table name must be in capitals, as
  // Firebird stores unquoted names.
  const auto columnsOf = [&](const char* table) {
    return column(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                                 "ORDER BY RDB$FIELD_POSITION")
                      .arg(QLatin1String(table)));
  };
  const QStringList procesos{"ID_PROCESO", "ID_PROGRAMA", "ID_PROGRAMADIA", "TIPOPROCESO", "TIPOEJECUCION",
                             "FECHAINI",   "FECHAFIN",    "INTENTOS",       "STATUS",      "ESTACION",
                             "IP",         "MODELO",      "SERIAL"};
  EXPECT_EQ(columnsOf("PROCESOS"), procesos);
  EXPECT_EQ(columnsOf("VSPROCESOS"), procesos);
  // Compared with each other and not with a list: a column added to Checadas must be added to
  // VSChecadas too, in the same place.
  EXPECT_EQ(columnsOf("VSCHECADAS"), columnsOf("CHECADAS"));
  EXPECT_EQ(columnsOf("PROGRAMADIA"),
            QStringList({"ID_PROGRAMADIA", "ID_PROGRAMA", "TIPOPROCESO", "STATUS", "FECHA"}));
  EXPECT_EQ(columnsOf("PROGRAMATERMINAL"), QStringList({"ID_PROGRAMA", "ESTACION", "TIPOPROCESO", "DIA", "HORA"}));
  EXPECT_EQ(columnsOf("PROGRAMAS"), QStringList({"ID_PROGRAMA", "TIPOPROCESO"}));
  // Address, model and serial as wide as the punch's own.
  EXPECT_EQ(column("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                   "R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME IN ('PROCESOS', 'CHECADAS') AND R.RDB$FIELD_NAME IN "
                   "('IP', 'MODELO', 'SERIAL') ORDER BY R.RDB$FIELD_NAME, R.RDB$RELATION_NAME"),
            QStringList({"200", "200", "80", "80", "60", "60"}));
  // The file import books its runs as type 6; a run over the terminals writes type 2 in
  // ProgramaDia.
  EXPECT_EQ(column("SELECT TipoProceso FROM TipoProceso ORDER BY 1"), QStringList({"2", "6"}));
  EXPECT_FALSE(column("SELECT DescripcionVerificacion FROM TipoVerificacion WHERE Verificacion = 1").isEmpty());

  // Gives one entry per index segment, as TABLE(COLUMN), with "!" when the index is unique. An
  // index over two columns therefore shows up as two entries. VSChecadas.Fecha is not unique
  // alone: other tests here store several employees at the same moment.
  const QStringList indexes = column(
      "SELECT TRIM(I.RDB$RELATION_NAME) || '(' || TRIM(S.RDB$FIELD_NAME) || ')' || IIF(I.RDB$UNIQUE_FLAG = 1, '!', '') "
      "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$SYSTEM_FLAG = 0");
  for (const char* i : {"CHECADAS(ID_PROGRAMADIA)", "CHECADAS(ID_PROCESO)", "VSCHECADAS(ID)!", "VSCHECADAS(FECHA)!",
                        "VSCHECADAS(ID_PROCESO)", "PROCESOS(ID_PROCESO)!", "PROGRAMADIA(ID_PROGRAMADIA)!",
                        "VSPROCESOS(ID_PROCESO)!"})
    EXPECT_TRUE(indexes.contains(i)) << i;

  // Type 0 means input parameters and type 1 output. The order is part of the check because the
  // call further down passes its arguments by position.
  EXPECT_EQ(column("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = "
                   "'P_R_ASISTENCIA' AND RDB$PARAMETER_TYPE = 0 ORDER BY RDB$PARAMETER_NUMBER"),
            QStringList({"ACLAVEEMPLEADO", "AHORACHECADA", "ATIPOCHECADA", "AVERIFICACION", "AWORKCODE", "ASERIAL",
                         "AMODELO", "AIP", "AESTACION", "AID_PROGRAMA", "AID_PROGRAMADIA", "AID_PROCESO"}));
  // With no output parameters, a call returns no row to say whether the punch was stored.
  EXPECT_TRUE(column("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = "
                     "'P_R_ASISTENCIA' AND RDB$PARAMETER_TYPE = 1")
                  .isEmpty());
  // Keys below 1 store nothing; the same punch twice is stored once.
  for (int k : {0, -3, 5, 5})
    EXPECT_TRUE(q.exec(QStringLiteral("EXECUTE PROCEDURE P_R_ASISTENCIA(%1, TIMESTAMP '2024-03-04 08:00:00', 1, 2, "
                                      "3, 's', 'm', 'i', 4, 0, 0, 9)")
                           .arg(k)))
        << q.lastError().text().toStdString();
  // The digits follow the arguments: type 1, verification 2, work code 3, station 4, then s, m, i
  // and run 9. A list of one string also proves that only one row exists.
  EXPECT_EQ(column("SELECT ID || ' ' || TipoChecada || Verificacion || WorkCode || Estacion || Serial || Modelo || IP "
                   "|| ID_Proceso FROM VSChecadas"),
            QStringList("5 1234smi9"));
}

TEST_F(ArchivoTarko, LinesAreDecodedSkippedWithTheirReasonAndHandedOnOnce) {
  // Lines: a record; the same moment with other separators and a seventh
  // field (stored once); key 0 and a key that is no number (handed on,
  // nothing stored); 30 February; five fields; a blank line; a record of
  // another day outside the range; a last good line on station 7.
  const QString path = file(
      "12\t2024-03-10 08:01:35\t3\t0\t1\t7\r\n"
      "12\t2024/03/10-08.01.35\t3\t1\t1\t7\textra\n"
      "0\t2024-03-10 08:02:00\t3\t0\t1\t0\n"
      "abc\t2024-03-10 08:03:00\t3\t0\t1\t0\n"
      "14\t2024-02-30 08:00:00\t5\t0\t1\t0\n"
      "14\t2024-03-10 08:00:00\t3\t0\t1\n"
      "   \n"
      "14\t2024-03-01 00:00:00\t3\t0\t1\t0\n"
      "15\t2024-03-11 23:59:59\t7\t1\t15\t2\n");
  TfrmLecturaArchivoTarko win;
  const int before = w.logLines().size();
  // Of nine lines, three are malformed (5, 6 and 7) and one is out of range, which leaves five
  // processed. Of those, the repeat of employee 12 and the two unusable keys store nothing, so two
  // are new.
  EXPECT_EQ(run(win, path, QDate(2024, 3, 10), QDate(2024, 3, 11)),
            QString::fromUtf8("Leídos 9 de 9 con errores. Procesados 5. Nuevos 2"));
  // Line numbers count from 1. The out-of-range record and the keys that store nothing leave no
  // log line.
  EXPECT_EQ(logTail(before),
            QStringList({EmployeesWorld::stamp() + "|Lectura Archivo Tarko|Error en la estructura de la fecha|Línea: 5",
                         EmployeesWorld::stamp() + "|Lectura Archivo Tarko|Error en la estructura del archivo|Línea: 6",
                         EmployeesWorld::stamp() +
                             "|Lectura Archivo Tarko|Error en la estructura del archivo (cadena vacía)|Línea: 7"}));
  const auto rows = punches();
  ASSERT_EQ(rows.size(), 2);
  // Shows the field order of the file: key, moment, station, punch type, verification, work code.
  // Here 3, 0, 1, 7 become station 3, type 0, verification 1 and work code 7.
  EXPECT_EQ(rows[0], (QVariantList{12, at(2024, 3, 10, 8, 1, 35), 0, 1, 7, 3, "Archivo Tarko Dat", "Archivo Tarko Dat",
                                   "Archivo Tarko Dat", 1}));
  EXPECT_EQ(rows[1], (QVariantList{15, at(2024, 3, 11, 23, 59, 59), 1, 15, 2, 7, "Archivo Tarko Dat",
                                   "Archivo Tarko Dat", "Archivo Tarko Dat", 1}));
  // The run's station is 7, that of the last good line, although earlier lines carry 3. Status is
  // 1 despite the bad lines. The last column reduces the two times to a flag, so their exact
  // values need not be known.
  EXPECT_EQ(w.rows("SELECT ID_Proceso, ID_Programa, ID_ProgramaDia, TipoProceso, TipoEjecucion, Intentos, Status, "
                   "Estacion, IP, Modelo, Serial, IIF(FechaINI IS NULL OR FechaFIN < FechaINI, 0, 1) FROM VSProcesos"),
            (QList<QVariantList>{{1, 0, 0, 6, 0, 1, 1, 7, "Archivo Tarko Dat", "Archivo Tarko Dat",
                                  "Archivo Tarko Dat", 1}}));
  EXPECT_EQ(win.lblTiempo->text(),
            QStringLiteral("Inicio: 10:00:00 - Fin: 10:00:00\t Tiempo transcurrido (minutos:segundos): 0:0"));

  // The same file again: a new run that stores nothing new; without bad
  // lines the text has no " con errores".
  const QString limpio = file("12\t2024-03-10 08:01:35\t3\t0\t1\t7\n15\t2024-03-11 23:59:59\t7\t1\t15\t2\n");
  EXPECT_EQ(run(win, limpio), QString::fromUtf8("Leídos 2 de 2. Procesados 2. Nuevos 0"));
  // Highest run number and number of runs: the second run is booked even though it stored nothing
  // new.
  EXPECT_EQ(w.value("SELECT MAX(ID_Proceso) || ':' || COUNT(*) FROM VSProcesos").toString(), QString("2:2"));
  EXPECT_EQ(punches().size(), 2);
}

TEST_F(ArchivoTarko, TheRangeTakesWholeDaysMidnightIncluded) {
  const QString path = file(
      "1\t2024-03-09 23:59:59\t1\t0\t1\t0\n"
      "2\t2024-03-10 00:00:00\t1\t0\t1\t0\n"
      "3\t2024-03-11 23:59:59\t1\t0\t1\t0\n"
      "4\t2024-03-12 00:00:00\t1\t0\t1\t0\n");
  TfrmLecturaArchivoTarko win;
  // The range runs from 00:00:00 of the 10th up to, but not including, 00:00:00 of the 12th. Lines
  // outside it count as read and are not errors, so the text has no " con errores".
  EXPECT_EQ(run(win, path, QDate(2024, 3, 10), QDate(2024, 3, 11)),
            QString::fromUtf8("Leídos 4 de 4. Procesados 2. Nuevos 2"));
  EXPECT_EQ(w.rows("SELECT ID FROM VSChecadas ORDER BY ID"), (QList<QVariantList>{{2}, {3}}));
}

// Cases without dates tick "read all", so no range is involved. Both file() calls run while the
// table is being built and share one path, so the file is already empty when the loop starts; the
// range case thus also shows that the range error wins over the empty file.
TEST_F(ArchivoTarko, RefusedStartsWriteNothing) {
  const struct {
    QString path;
    QDate from, to;
    QString message;
    velora::ui::Icon icon;
  } cases[] = {
      {"  ", {}, {}, "Seleccione un archivo", velora::ui::Icon::Information},
      {w.env.programFolder() + "no-existe.dat", {}, {}, "El archivo no existe", velora::ui::Icon::Error},
      {file("1\t2024-03-10 08:00:00\t1\t0\t1\t0\n"), QDate(2024, 3, 11), QDate(2024, 3, 10),
       "Error en el rango de fechas", velora::ui::Icon::Error},
      {file(""), {}, {}, "No hay registros por procesar", velora::ui::Icon::Error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    TfrmLecturaArchivoTarko win;
    w.script.messages.clear();
    run(win, c.path, c.from, c.to);
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_EQ(w.script.messages[0].text, c.message);
    EXPECT_EQ(w.script.messages[0].caption, QString("Lectura de Archivo Tarko"));
    EXPECT_EQ(w.script.messages[0].icon, c.icon);
  }
  // None of the four refusals leaves a run row, so these checks come before the run is booked.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM VSProcesos").toInt(), 0);
}

TEST_F(ArchivoTarko, AProcedureFailureSkipsThatRecordAndMarksTheRun) {
  w.exec("CREATE EXCEPTION E_MARCADO 'Empleado marcado'");
  // The trigger raises inside the insert made by P_R_ASISTENCIA, so the import sees it as a
  // failure of the procedure. It refers to the exception, which must be created first.
  w.exec("CREATE TRIGGER T_MARCADO FOR VSChecadas BEFORE INSERT AS BEGIN IF (NEW.ID = 99) THEN EXCEPTION "
         "E_MARCADO; END");
  const QString path = file(
      "1\t2024-03-10 08:00:00\t1\t0\t1\t0\n"
      "99\t2024-03-10 08:00:00\t1\t0\t1\t0\n"
      "2\t2024-03-10 08:00:00\t1\t0\t1\t0\n");
  TfrmLecturaArchivoTarko win;
  const int before = w.logLines().size();
  // "Procesados" counts records handed to the procedure, the failed one included; "Nuevos" counts
  // only those stored.
  EXPECT_EQ(run(win, path), QString::fromUtf8("Leídos 3 de 3 con errores. Procesados 3. Nuevos 2"));
  const QStringList log = logTail(before);
  ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
  // Only the start is compared, because the database's own error text follows it.
  EXPECT_TRUE(log[0].startsWith(EmployeesWorld::stamp() + "|Lectura de Archivo Tarko|Error al actualizar el Programa|Error: |"))
      << log[0].toStdString();
  EXPECT_TRUE(log[0].contains("Empleado marcado"));
  // Record 2 comes after the failure and record 1 before it: the error neither stops the run nor
  // undoes earlier punches.
  EXPECT_EQ(w.rows("SELECT ID FROM VSChecadas ORDER BY ID"), (QList<QVariantList>{{1}, {2}}));
}

TEST_F(ArchivoTarko, CancelAndAFailedReadEndTheRunWithWhatWasDone) {
  QByteArray lines;
  for (int k = 1; k <= 6; ++k) lines += QByteArray::number(k) + "\t2024-03-10 08:00:00\t1\t0\t1\t0\n";
  const QString path = file(lines);
  {
    // "Cancelar" while the fourth line is read: three stored, the fourth
    // counts as read, the run ends booked.
    TfrmLecturaArchivoTarko win;
    // Replaces only the opening of the file. The path must still name an existing one, since a
    // missing file is refused at the start.
    win.abreArchivo = [&](const QString&) { return std::make_unique<ScriptedFile>(lines, -1, &win, 3); };
    EXPECT_EQ(run(win, path), QString::fromUtf8("Leídos 4 de 6. Procesados 3. Nuevos 3"));
    EXPECT_EQ(w.value("SELECT Status FROM VSProcesos WHERE ID_Proceso = 1").toInt(), 1);
  }
  {
    // The device fails after three lines: logged, marked, booked.
    TfrmLecturaArchivoTarko win;
    win.abreArchivo = [&](const QString&) { return std::make_unique<ScriptedFile>(lines, 3); };
    const int before = w.logLines().size();
    // "Nuevos" is 0 because the cancelled run had already stored these three punches.
    EXPECT_EQ(run(win, path), QString::fromUtf8("Leídos 3 de 6 con errores. Procesados 3. Nuevos 0"));
    EXPECT_EQ(logTail(before), QStringList(EmployeesWorld::stamp() +
                                           "|Lectura de Archivo Tarko|Error al leer el archivo|Error: |Error de "
                                           "lectura simulado"));
    // A run cut short by a read failure ends with Status 1, the same as a cancelled or a complete
    // one.
    EXPECT_EQ(w.value("SELECT Status FROM VSProcesos WHERE ID_Proceso = 2").toInt(), 1);
  }
  TfrmLecturaArchivoTarko win;
  // This window opens the real file, so all six lines are read; 1 to 3 are already stored and 4 to
  // 6 are new.
  EXPECT_EQ(run(win, path), QString::fromUtf8("Leídos 6 de 6. Procesados 6. Nuevos 3"));
  EXPECT_EQ(w.value("SELECT COUNT(DISTINCT ID) FROM VSChecadas").toInt(), 6);
}

TEST_F(ArchivoTarko, WithoutItsTablesTheRunStopsBeforeAnyLine) {
  // The procedure goes first: it uses VSChecadas, and Firebird refuses to drop a table that a
  // procedure depends on.
  w.exec("DROP PROCEDURE P_R_ASISTENCIA");
  w.exec("DROP TABLE VSChecadas");
  w.exec("DROP TABLE VSProcesos");
  TfrmLecturaArchivoTarko win;
  const int before = w.logLines().size();
  run(win, file("1\t2024-03-10 08:00:00\t1\t0\t1\t0\n"));
  // The user sees one general message, while the database's detail goes to the log.
  EXPECT_EQ(w.script.texts(), QStringList(QString::fromUtf8("Error al registrar el proceso, consulte la bitácora")));
  EXPECT_EQ(w.script.messages[0].icon, velora::ui::Icon::Error);
  const QStringList log = logTail(before);
  ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
  EXPECT_TRUE(log[0].startsWith(EmployeesWorld::stamp() + "|Lectura de Archivo Tarko|Error al leer la tabla VSProgramas|Error: |"));
  EXPECT_TRUE(win.pnlStatus->text().isEmpty());
}

TEST_F(ArchivoTarko, ItsOwnConnectionFollowsTheIniSectionElseTheLogin) {
  const QString path = file("1\t2024-03-10 08:00:00\t1\t0\t1\t0\n");
  // Writes the section with the password encrypted under LlaveBaseDeDatos, the form in which the
  // window expects it. The server and database are those of the test itself, so only the password
  // decides whether the connection succeeds.
  const auto section = [&](const QString& password) {
    w.env.writeIni(QStringLiteral("[ArchivoTarko]\nServer=%1\nPort=%2\nDataBase=%3\nUserName=%4\nPassword=%5\n")
                       .arg(w.env.server())
                       .arg(w.env.port())
                       .arg(w.env.databasePath(), velora::testing::TestEnv::user(),
                            Encripta(password, LlaveBaseDeDatos())));
  };
  section("no-es-la-clave");
  {
    TfrmLecturaArchivoTarko win;
    const int before = w.logLines().size();
    run(win, path);
    EXPECT_EQ(w.script.texts(), QStringList(QString::fromUtf8("Error al registrar el proceso, consulte la bitácora")));
    const QStringList log = logTail(before);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log[0].startsWith(EmployeesWorld::stamp() + "|Lectura de Archivo Tarko|Error al conectar"));
    // The rejected password must not reach the log in clear text.
    EXPECT_FALSE(log.join('\n').contains("no-es-la-clave"));
  }
  // Clears the message of the failed attempt, so that the check at the end covers only the two
  // runs that connect.
  w.script.messages.clear();
  section(velora::testing::TestEnv::password());
  {
    TfrmLecturaArchivoTarko win;
    EXPECT_EQ(run(win, path), QString::fromUtf8("Leídos 1 de 1. Procesados 1. Nuevos 1"));
  }
  // No section: the login's database.
  w.env.writeIni("[Otra]\nClave=1\n");
  {
    TfrmLecturaArchivoTarko win;
    // "Nuevos 0" shows that the login leads to the same database, where the previous run had
    // already stored this punch.
    EXPECT_EQ(run(win, path), QString::fromUtf8("Leídos 1 de 1. Procesados 1. Nuevos 0"));
  }
  EXPECT_TRUE(w.script.messages.empty());
}

}  // namespace

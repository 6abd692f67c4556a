/*
 * Gives each test a private program folder with its own copy of a ready-made database, so tests
 * can write freely without touching each other. The costly part, running VeloraDBFB, happens once
 * per schema: the result is kept as a template file and each TestEnv just copies it. Connections
 * are opened on demand under names tied to the object, and its destructor closes them before the
 * folder goes away. Problems are recorded as GoogleTest failures, not thrown, so a test body can
 * still run after a failed setup. Engine shutdown comes last, when no test needs a connection any
 * more.
 */
#include "testing/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <fcntl.h>
#include <ibase.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/Cifrado.h"
#include "platform/ProgramFolder.h"

namespace velora::testing {
namespace {

// Names and contents of the SQL scripts both go into the hash, in name order, so the same scripts
// give the same 16 hex digits on each run. Editing, adding or renaming a script changes the
// template's file name, and a stale template is then not picked up.
QString schemaHash() {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  const QDir bin(QStringLiteral(VELORA_BIN_DIR));
  for (const QString& name : bin.entryList({QStringLiteral("veloradb-*.sql")}, QDir::Files, QDir::Name)) {
    QFile f(bin.filePath(name));
    if (f.open(QIODevice::ReadOnly)) {
      hash.addData(name.toUtf8());
      hash.addData(f.readAll());
    }
  }
  return QString::fromLatin1(hash.result().toHex().left(16));
}

// Runs VeloraDBFB once per schema version; parallel test processes wait on a
// file lock, and the template appears under its name only when complete.
QString makeTemplate() {
  const QString folder = QStringLiteral(VELORA_TEMPLATE_DIR);
  QDir().mkpath(folder);
  const QString path = folder + "/template-" + schemaHash() + ".fdb";
  const int lock = ::open(QFile::encodeName(folder + "/template.lock").constData(), O_CREAT | O_RDWR, 0666);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  // Checked only once the lock is held: another process may have finished the template while this
  // one waited.
  if (!QFile::exists(path)) {
    // Partial files are made only under the lock: any seen now is what a
    // creator killed or crashed in an earlier run left.
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("partial-*.fdb")}, QDir::Files))
      QFile::remove(dir.filePath(name));
    const QString partial = folder + "/partial-" + QUuid::createUuid().toString(QUuid::Id128) + ".fdb";
    QString output;
    if (runVeloraDbfb({partial, "--password", TestEnv::password()}, &output) != 0) {
      QFile::remove(partial);
      if (lock >= 0) ::close(lock);
      ADD_FAILURE() << "VeloraDBFB failed: " << output.toStdString();
      return {};
    }
    QFile::rename(partial, path);
  }
  if (lock >= 0) ::close(lock);
  return path;
}

}  // namespace

// Goes through every connection of the process, not just those of a TestEnv. The inner block ends
// the local handle before removeDatabase, which would otherwise warn that the connection is still
// in use. The engine gets up to 10000 ms to stop.
void shutdownDatabaseEngine() {
  for (const QString& name : QSqlDatabase::connectionNames()) {
    {
      QSqlDatabase db = QSqlDatabase::database(name, false);
      if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(name);
  }
  fb_shutdown(10000, fb_shutrsn_app_stopped);
}

int runVeloraDbfb(const QStringList& args, QString* output) {
  QProcess dbfb;
  dbfb.setProcessChannelMode(QProcess::MergedChannels);
  dbfb.start(QStringLiteral(VELORA_BIN_DIR) + "/VeloraDBFB", args);
  // Also false when the program could not be started, so that case ends in -1 too.
  const bool finished = dbfb.waitForFinished(120000);
  if (!finished) {
    dbfb.kill();
    dbfb.waitForFinished(10000);
  }
  if (output) {
    *output = QString::fromLocal8Bit(dbfb.readAll());
    if (!finished) *output += QStringLiteral("\n(VeloraDBFB did not finish within two minutes and was stopped)");
  }
  return finished && dbfb.exitStatus() == QProcess::NormalExit ? dbfb.exitCode() : -1;
}

// The static makes the template once per process, and an empty path from a failed attempt is kept
// too, so it is not tried again.
QString templateDatabase() {
  static const QString path = makeTemplate();
  return path;
}

TestEnv::TestEnv(DbAccess access) : access_(access) {
  // Saved before any early return, because the destructor restores it in every case.
  previousFolder_ = velora::programFolder();
  if (!dir_.isValid()) {
    ADD_FAILURE() << "no temporary folder";
    return;
  }
  // The server runs as its own user: it must reach the folder and the file.
  if (access_ == DbAccess::Server)
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
  QDir(dir_.path()).mkpath(QStringLiteral("DB"));
  // QTemporaryDir makes a folder for its owner only; DB takes over whatever rights the parent has
  // now, widened or not.
  QFile::setPermissions(dir_.path() + "/DB", QFile::permissions(dir_.path()));
  velora::setProgramFolder(dir_.path());
  const QString source = templateDatabase();
  if (source.isEmpty()) return;
  if (!QFile::copy(source, databasePath())) {
    ADD_FAILURE() << "cannot copy the template database";
    return;
  }
  QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther);
}

// The connections must close here, in the body: dir_ is destroyed afterwards and removes the
// folder with the database file.
TestEnv::~TestEnv() {
  closeConnections();
  velora::setProgramFolder(previousFolder_);
}

QString TestEnv::programFolder() const { return dir_.path() + '/'; }
QString TestEnv::databasePath() const { return dir_.path() + "/DB/VeloraDB.fdb"; }
QString TestEnv::server() const { return access_ == DbAccess::Server ? QStringLiteral("127.0.0.1") : QString(); }
int TestEnv::port() const { return access_ == DbAccess::Server ? 3050 : 0; }
QString TestEnv::user() { return QStringLiteral("SYSDBA"); }
// An empty variable counts as unset. The same password creates the template and opens the
// connections, so the two agree.
QString TestEnv::password() {
  const QByteArray fromEnv = qgetenv("VELORA_DB_PASSWORD");
  return fromEnv.isEmpty() ? PasswordPorOmision() : QString::fromLocal8Bit(fromEnv);
}

// The object's address in hex is added to the name, so two environments alive at once can both ask
// for "prueba" and get separate connections. The name is noted before opening, so a connection
// that failed to open is removed as well.
QSqlDatabase TestEnv::database(const QString& name) {
  const QString full = QStringLiteral("%1-%2").arg(name).arg(quintptr(this), 0, 16);
  if (QSqlDatabase::contains(full)) return QSqlDatabase::database(full);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), full);
  db.setHostName(server());
  if (port() > 0) db.setPort(port());
  db.setDatabaseName(databasePath());
  db.setUserName(user());
  db.setPassword(password());
  db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
  connections_ << full;
  if (!db.open()) ADD_FAILURE() << "cannot open the test database: " << db.lastError().text().toStdString();
  return db;
}

// Queries and handles the test still holds on these connections must not be used afterwards. A
// later database() call with the same name opens a new connection.
void TestEnv::closeConnections() {
  for (const QString& name : std::as_const(connections_)) {
    {
      QSqlDatabase db = QSqlDatabase::database(name, false);
      if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(name);
  }
  connections_.clear();
}

// The trigger raises its exception only when the sequence yields 1. Sequence steps are not undone
// by a rollback, so after the failed write the count stays and the next write passes. The table
// name goes into DDL, where values cannot be bound, hence the identifier check first.
void TestEnv::failNextWrite(const QString& table) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
  ASSERT_TRUE(identifier.match(table).hasMatch()) << table.toStdString();
  QSqlDatabase db = database(QStringLiteral("fallas"));
  QSqlQuery q(db);
  // Firebird stores unquoted names in upper case, so the catalogue lookup needs this form.
  const QString upper = table.toUpper();
  const QString sequence = "G_FALLA_" + upper;
  q.exec("SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'VELORA_FALLA_PRUEBA'");
  if (q.next() && q.value(0).toInt() == 0) {
    ASSERT_TRUE(q.exec("CREATE EXCEPTION VELORA_FALLA_PRUEBA 'Escritura forzada a fallar por la prueba'"))
        << q.lastError().text().toStdString();
  }
  q.prepare("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :name");
  q.bindValue(":name", sequence);
  q.exec();
  if (q.next() && q.value(0).toInt() == 0) {
    ASSERT_TRUE(q.exec("CREATE SEQUENCE " + sequence)) << q.lastError().text().toStdString();
  } else {
    ASSERT_TRUE(q.exec("ALTER SEQUENCE " + sequence + " RESTART WITH 0")) << q.lastError().text().toStdString();
  }
  ASSERT_TRUE(q.exec("CREATE OR ALTER TRIGGER TR_FALLA_" + upper + " FOR " + table +
                     " ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS BEGIN "
                     "IF (GEN_ID(" + sequence + ", 1) = 1) THEN EXCEPTION VELORA_FALLA_PRUEBA; END"))
      << q.lastError().text().toStdString();
}

void TestEnv::writeIni(const QString& content) const {
  QFile f(programFolder() + "Velora.ini");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QString text = content;
  // CR LF is reduced to LF first; otherwise a text that already has CR LF would end up with CR CR
  // LF.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\n', QStringLiteral("\r\n"));
  f.write(text.toUtf8());
}

}  // namespace velora::testing

#pragma once
#include <QColor>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "testing/DialogScript.h"
#include "testing/MachineStore.h"
#include "testing/ModalScript.h"
#include "testing/TestEnv.h"

class TfrmMainVelora;

namespace velora::testing {

// One test's world for the employee windows: its program folder and database
// reached through the local server (the main connection attaches through a
// server only), the login state pointing there, the main window that owns the
// connection, the status bar and the launcher, a machine store of its own,
// the dialog and modal scripts, and a frozen clock so log lines read exactly. The previous login state returns after.
class EmployeesWorld {
 public:
  EmployeesWorld();
  ~EmployeesWorld();
  EmployeesWorld(const EmployeesWorld&) = delete;
  EmployeesWorld& operator=(const EmployeesWorld&) = delete;

  TestEnv env{DbAccess::Server};
  TempMachineStore store;
  DialogScript script;
  ModalScript modal;
  FixedNow now;
  std::unique_ptr<TfrmMainVelora> main;

  // The test's own connection to the database (not the main window's).
  QSqlDatabase db() { return env.database(); }
  // Runs a statement on the test's connection; a failure fails the test.
  void exec(const QString& sql);
  // The rows of a select, and the first value of its first row.
  QList<QVariantList> rows(const QString& sql);
  QVariant value(const QString& sql);

  // The time stamp of every log line written meanwhile.
  static QString stamp();
  // The log's lines.
  QStringList logLines() const;
  // The text of the status bar's first panel (progress and results).
  QString status() const;
  // Logs in at the login dialog with Velora.ini pointing at this world's
  // database; true when the server took the password (the login state then
  // holds that user and his options).
  bool logIn(const QString& login, const QString& password);

 private:
  QString saved_[6];
  int savedPort_ = 0;
};

// Drops a table from the database (a lookup or catalogue that should be there).
void DropTable(QSqlDatabase db, const QString& table);

// Answers the next colour dialogs shown through the modal seam: the given
// colours are picked and "Aceptar" pressed, or "Cancelar" after picking them.
void AnswerColorDialog(ModalScript& modal, QColor background, QColor text);
void CancelColorDialog(ModalScript& modal, QColor background = Qt::red, QColor text = Qt::yellow);

}  // namespace velora::testing

/*
 * Points the program's global login state at the test environment's database for the life of one
 * object, then puts the old state back. The constructor saves the globals, overwrites them and
 * builds the main window; the destructor undoes this in reverse. The SQL helpers use the test's
 * own connection and turn a failed statement into a test failure. The colour helpers script the
 * answer to a dialog that is shown later.
 */
#include "testing/employees/EmployeesFixture.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "core/MainVelora.h"
#include "core/Password.h"
#include "core/dialogs/SelectColor.h"
#include "testing/CoreFixtures.h"

namespace velora::testing {
namespace {
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 0));
}

EmployeesWorld::EmployeesWorld() : now(kNow) {
  // saved_ is matched by position, so this list and the destructor's must keep the same order:
  // index 0 is ServidorDB, index 5 RazonSocialEmpresa.
  QString* state[] = {&ServidorDB, &BaseDeDatos, &LoginUsuario, &PasswordUsuario, &PermisosUsuario, &RazonSocialEmpresa};
  for (int i = 0; i < 6; ++i) saved_[i] = *state[i];
  savedPort_ = PuertoDB;
  ServidorDB = env.server();
  PuertoDB = env.port();
  BaseDeDatos = env.databasePath();
  LoginUsuario = TestEnv::user();
  PasswordUsuario = TestEnv::password();
  PermisosUsuario = QString(80, QLatin1Char('1'));
  RazonSocialEmpresa = QStringLiteral("Empresa de Prueba");
  // Built after the globals are set, so the window never sees the previous login state.
  main = std::make_unique<TfrmMainVelora>();
}

EmployeesWorld::~EmployeesWorld() {
  // The window goes first, while the globals still name the test's database; left to member
  // destruction, it would outlive their restoring.
  main.reset();
  QString* state[] = {&ServidorDB, &BaseDeDatos, &LoginUsuario, &PasswordUsuario, &PermisosUsuario, &RazonSocialEmpresa};
  for (int i = 0; i < 6; ++i) *state[i] = saved_[i];
  PuertoDB = savedPort_;
}

void EmployeesWorld::exec(const QString& sql) {
  QSqlQuery q(db());
  EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QList<QVariantList> EmployeesWorld::rows(const QString& sql) {
  QSqlQuery q(db());
  QList<QVariantList> out;
  if (!q.exec(sql)) {
    // The empty list returned here looks like a select without rows; only the recorded failure
    // tells them apart.
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return out;
  }
  while (q.next()) {
    QVariantList row;
    for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
    out << row;
  }
  return out;
}

QVariant EmployeesWorld::value(const QString& sql) {
  const QList<QVariantList> r = rows(sql);
  return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

QString EmployeesWorld::stamp() { return kNow.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")); }

QStringList EmployeesWorld::logLines() const {
  QString text = LogText(env);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString EmployeesWorld::status() const { return main ? main->statusPanelText(0) : QString(); }

void DropTable(QSqlDatabase db, const QString& table) {
  // A table name cannot be a bound value, so its form is checked before it joins the statement:
  // "Puestos" passes, "a b" stops here.
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
  ASSERT_TRUE(identifier.match(table).hasMatch()) << table.toStdString();
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE ") + table)) << q.lastError().text().toStdString();
}

namespace {
void answer(ModalScript& modal, QColor background, QColor text, bool accept) {
  // Captured by value, because the handler runs after this function has returned. A dialog of
  // another type is rejected untouched.
  modal.onShow([=](QDialog& dialog) {
    auto* colors = qobject_cast<TfrmSelectColor*>(&dialog);
    if (!colors) return int(QDialog::Rejected);
    // The colours are set before either button, so a cancelled dialog also has picked colours to
    // discard.
    colors->pnlColor->setColor(background);
    colors->pnlColor->setFontColor(text);
    if (accept) colors->btnAceptarClick();
    else colors->btnCancelarClick();
    return dialog.result();
  });
}
}  // namespace

void AnswerColorDialog(ModalScript& modal, QColor background, QColor text) { answer(modal, background, text, true); }
void CancelColorDialog(ModalScript& modal, QColor background, QColor text) { answer(modal, background, text, false); }

bool EmployeesWorld::logIn(const QString& login, const QString& password) {
  env.writeIni(FirebirdIni(env));
  TfrmPassword dialog;
  dialog.edtUsuario->setText(login);
  dialog.edtPassword->setText(password);
  script.messages.clear();
  dialog.btnAceptarClick();
  return dialog.ConexionValida;
}

}  // namespace velora::testing

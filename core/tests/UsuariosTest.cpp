// The system users: their options, the window's checks, and the rows,
// server users and rights it writes, on its own database through the local
// server. Every server user a test makes has a name unique to the run and is
// dropped when the test ends.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "core/Cifrado.h"
#include "core/Empresa.h"
#include "core/Launcher.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "core/Organigrama.h"
#include "core/Password.h"
#include "core/RegistroNucleo.h"
#include "core/SeleccionarUsuariosSistema.h"
#include "core/UsuariosSistema.h"
#include "platform/widgets/UnsavedChanges.h"
#include "core/UsuariosSistemaDatos.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DropDown.h"
#include "testing/CoreFixtures.h"
#include "testing/DialogScript.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::EmployeesWorld;
using velora::testing::ServerLogin;
using velora::ui::Icon;
namespace usuarios = velora::usuarios;

// A permission string with "1" at the given options.
QString permisos(std::initializer_list<int> options) {
  // Options count from 1 and characters from 0, so option 55 is the character at index 54. The
  // range is 1 to 80, though the window has boxes for 1 to 66 only.
  QString s(80, '0');
  for (int n : options) s[n - 1] = '1';
  return s;
}

// Lists the checked options in ascending order, so expected lists must be in that order too.
std::vector<int> checkedOptions(const TfrmUsuariosSistema& win) {
  std::vector<int> out;
  for (int n = 1; n <= 66; ++n)
    if (win.chkOpcion(n)->isChecked()) out.push_back(n);
  return out;
}

// ---- Options, without a database --------------------------------------------

TEST(UsuariosOpciones, OptionsGoToTheirPlaceInTheEightyCharacterString) {
  const struct {
    std::vector<int> options;
    QString text;
  } cases[] = {
      {{}, QString(80, '0')},
      {{1}, permisos({1})},
      {{55}, permisos({55})},
      {{66}, permisos({66})},
      {{1, 55, 66}, permisos({1, 55, 66})},
  };
  TfrmUsuariosSistema win;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // The braces set every option to false; only those of the case are then switched on, option n
    // at index n - 1.
    usuarios::Opciones o{};
    for (int n : c.options) o[size_t(n - 1)] = true;
    EXPECT_EQ(usuarios::CodificaAccesos(o), c.text);
    EXPECT_EQ(usuarios::DecodificaAccesos(c.text), o);
    // One window serves all cases, so loading a text must also uncheck what the case before left
    // on: after {55}, the text for {66} has to clear box 55.
    win.DecodeAccesos(c.text);
    EXPECT_EQ(checkedOptions(win), c.options);
    EXPECT_EQ(win.EncodeAccesos(), c.text);
  }
  // Every option: 67 to 80 stay "0".
  win.InitOpciones(true);
  EXPECT_EQ(win.EncodeAccesos(), QString(66, '1') + QString(14, '0'));
  // A shorter text counts as "0" beyond its end; beyond 66 nothing is read.
  win.DecodeAccesos(QString(60, '1'));
  // All 66 boxes were on before, so boxes 61 to 66 were really switched off by the short text.
  EXPECT_EQ(checkedOptions(win).size(), 60u);
  EXPECT_FALSE(win.chkOpcion(61)->isChecked());
  win.DecodeAccesos(permisos({70, 80}));
  EXPECT_TRUE(checkedOptions(win).empty());
}

TEST(UsuariosOpciones, EachButtonInvertsItsOwnOptionsOneByOne) {
  TfrmUsuariosSistema win;
  EXPECT_EQ(win.pcUsuarios->count(), 9);
  EXPECT_EQ(win.pcUsuarios->tabText(0), QString("Datos"));
  EXPECT_EQ(win.pcUsuarios->currentIndex(), 0);
  EXPECT_EQ(win.chkOpcion(22)->text(), QString("Asignar Reglas de Vacaciones a Empleados"));
  // A page without a report group gives a null pointer, not a dead button.
  EXPECT_EQ(win.btnReportes("Interfaces"), nullptr);
  EXPECT_EQ(win.btnOpcion(21), nullptr);  // the "Vacaciones" picture stands for 20 to 22
  const struct {
    const char* name;
    QToolButton* button;
    std::vector<int> toggled;
  } cases[] = {
      {"Empleados Reportes", win.btnReportes("Empleados"), {3, 4}},
      {"Asistencia Reportes", win.btnReportes("Asistencia"), {10, 11, 12, 13, 14, 15, 16, 17}},
      {"Calendarios Reportes", win.btnReportes("Calendarios"), {25, 26, 27, 28, 29, 30, 31}},
      {"Catálogos Reportes", win.btnReportes("Catálogos"), {38, 39, 40, 41, 42}},
      {"Terminales Reportes", win.btnReportes("Terminales"), {47, 48, 49, 50}},
      {"Expedientes Reportes", win.btnReportes("Expedientes"), {66}},
      {"Resumenes", win.btnResumenes, {57, 58, 59, 60}},
      {"Vacaciones", win.btnVacaciones, {20, 21, 22}},
      {"option 5", win.btnOpcion(5), {5}},
      {"option 61", win.btnOpcion(61), {61}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.button, nullptr);
    // Odd options checked: a group holds both states.
    for (int n = 1; n <= 66; ++n) win.chkOpcion(n)->setChecked(n % 2 == 1);
    // A group button flips each box by itself and does not bring the group to one state: with 3
    // checked and 4 not, "Empleados" leaves 3 unchecked and 4 checked.
    c.button->click();
    for (int n = 1; n <= 66; ++n) {
      const bool toggled = std::find(c.toggled.begin(), c.toggled.end(), n) != c.toggled.end();
      // The two conditions combine as exclusive or. Box 3 was checked and is toggled, so false is
      // expected; box 4 gives true; box 5, not in the group, stays true. The loop covers all
      // boxes, so a button reaching outside its group fails too.
      EXPECT_EQ(win.chkOpcion(n)->isChecked(), (n % 2 == 1) != toggled) << n;
    }
  }
}

TEST(UsuariosOpciones, ANewUserStartsWithEveryOptionAndOptionFiftyFiveSetsTheLevel) {
  TfrmUsuariosSistema win;
  // The window must be shown: in a hidden window isVisible() is false for every child, and the
  // check of the hidden box would prove nothing.
  win.show();
  EXPECT_EQ(win.windowTitle(), QString("Usuarios"));
  EXPECT_FALSE(win.chkGestionaUsuarios->isVisible());
  EXPECT_EQ(checkedOptions(win).size(), 66u);
  EXPECT_TRUE(win.chkGestionaUsuarios->isChecked());

  // chkGestionaUsuarios follows option 55 and option 55 follows it. The three steps go through the
  // box, the level and the picture button in turn.
  win.chkOpcion(55)->setChecked(false);
  EXPECT_FALSE(win.chkGestionaUsuarios->isChecked());
  win.chkGestionaUsuarios->setChecked(true);
  EXPECT_TRUE(win.chkOpcion(55)->isChecked());
  win.btnOpcion(55)->click();
  EXPECT_FALSE(win.chkGestionaUsuarios->isChecked());

  win.edLogin->setText("ana");
  win.edNombre->setText("Ana");
  win.edPassword->setText("x");
  // lblLogin holds the login of the loaded user, edLogin the one being typed. Starting a new user
  // empties the first and keeps the second.
  win.lblLogin->setText("ana");
  // Clears all options so that the 66 checked ones below can only come from the button.
  win.InitOpciones(false);
  velora::testing::DialogScript dialogs;
  // The answer has to be queued before the click, because the question about unsaved input comes
  // up inside btnNuevoClick().
  dialogs.answer(QMessageBox::No);  // what was typed is dropped
  win.btnNuevoClick();
  EXPECT_EQ(win.pnlMensaje->text(), QString("Editando nuevo registro"));
  EXPECT_EQ(win.edLogin->text(), QString("ana"));  // kept
  EXPECT_TRUE(win.lblLogin->text().isEmpty());
  EXPECT_TRUE(win.edNombre->text().isEmpty());
  EXPECT_TRUE(win.edPassword->text().isEmpty());
  EXPECT_EQ(checkedOptions(win).size(), 66u);
  EXPECT_TRUE(win.chkGestionaUsuarios->isChecked());
  EXPECT_EQ(win.focusWidget(), win.edLogin);
}

TEST(UsuariosOpciones, LoginsTheWindowRefuses) {
  // The edges of the rule: 31 characters pass and 32 do not, the first character must be a letter,
  // and only unaccented letters count, so "peña" is refused. Reserved names are refused whatever
  // their case.
  const struct {
    QString login;
    usuarios::ValidacionLogin result;
  } cases[] = {
      {"juan", usuarios::ValidacionLogin::Valido},
      {"J_1$", usuarios::ValidacionLogin::Valido},
      {QString(31, 'a'), usuarios::ValidacionLogin::Valido},
      {"SYSDBA", usuarios::ValidacionLogin::Reservado},
      {"Admin", usuarios::ValidacionLogin::Reservado},
      {"Supervisor", usuarios::ValidacionLogin::Reservado},
      {"public", usuarios::ValidacionLogin::Reservado},
      {"a b", usuarios::ValidacionLogin::Invalido},
      {"x';drop", usuarios::ValidacionLogin::Invalido},
      {"1abc", usuarios::ValidacionLogin::Invalido},
      {"_abc", usuarios::ValidacionLogin::Invalido},
      {"peña", usuarios::ValidacionLogin::Invalido},
      {"ana\"", usuarios::ValidacionLogin::Invalido},
      {QString(32, 'a'), usuarios::ValidacionLogin::Invalido},
  };
  for (const auto& c : cases) EXPECT_EQ(usuarios::ValidaLogin(c.login), c.result) << c.login.toStdString();
}

// ---- The window on a database -----------------------------------------------

class Usuarios : public ::testing::Test {
 protected:
  // The administrator is logged in.
  void SetUp() override { ASSERT_TRUE(w.main->ConnectDB()); }
  // A new user typed into the window.
  void type(TfrmUsuariosSistema& win, const QString& login, const QString& password, std::initializer_list<int> options,
            const QString& confirmation = QStringLiteral("\x01")) {
    // Comes first, since starting a new user empties the fields and checks every option.
    win.btnNuevoClick();
    win.edLogin->setText(login);
    win.edNombre->setText("Juan");
    win.edApellidoPaterno->setText("Pérez");
    win.edApellidoMaterno->setText("Soto");
    win.edPassword->setText(password);
    // The default confirmation is a control character no one would type. It means "same as the
    // password", which leaves the empty text free for testing a confirmation left blank.
    win.edConfirmar->setText(confirmation == QStringLiteral("\x01") ? password : confirmation);
    // Switches off the full set a new user starts with, so that only the options asked for remain.
    win.InitOpciones(false);
    for (int n : options) win.chkOpcion(n)->setChecked(true);
  }
  QList<QVariantList> rowsOf(const QString& login) {
    QSqlQuery q(w.db());
    // Compares without regard to case, so two rows differing only in case would both come back and
    // fail the size checks. The values keep the order of the SELECT: 1 is the password, 5 the
    // level, 6 the enciphered options.
    q.prepare("SELECT Login, Password, Nombre, ApellidoPaterno, ApellidoMaterno, Nivel, Accesos FROM UsuariosSistema "
              "WHERE LOWER(Login) = LOWER(:login)");
    q.bindValue(":login", login);
    EXPECT_TRUE(q.exec());
    QList<QVariantList> out;
    while (q.next()) out << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6)};
    return out;
  }
  // The rights the server user holds, by table: privilege letters and
  // whether any may be passed on.
  QMap<QString, QString> rights(const QString& login) {
    // Ordered by table and letter, so the five table rights always read "DIRSU": delete, insert,
    // references, select, update. A right to run a procedure reads "X", and a "+" follows each
    // letter that may be passed on.
    QSqlQuery q(w.db());
    q.prepare("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$PRIVILEGE), RDB$GRANT_OPTION FROM RDB$USER_PRIVILEGES "
              "WHERE RDB$USER = :user ORDER BY 1, 2");
    // The server stores plain user names in upper case.
    q.bindValue(":user", login.toUpper());
    EXPECT_TRUE(q.exec());
    QMap<QString, QString> out;
    while (q.next()) {
      out[q.value(0).toString()] += q.value(1).toString();
      if (q.value(2).toInt() != 0) out[q.value(0).toString()] += "+";
    }
    return out;
  }
  // Logs in at the login dialog; true when the server took the password.
  bool logIn(const QString& login, const QString& password) { return w.logIn(login, password); }
  // The main window logged in as the administrator again.
  void backToSysdba() {
    // ConnectDB() takes the user from these globals, and a login in the test has replaced them, so
    // they are set back before connecting.
    LoginUsuario = velora::testing::TestEnv::user();
    PasswordUsuario = velora::testing::TestEnv::password();
    ASSERT_TRUE(w.main->ConnectDB());
  }
  // For passwords: true when the text occurs nowhere in the log.
  bool logFree(const QString& secret) { return !velora::testing::LogText(w.env).contains(secret); }

  EmployeesWorld w;
  // Declared after w because it uses w.env, and so destroyed before it.
  ServerLogin juan{w.env, "juan"};
};

TEST_F(Usuarios, SavesTheRowTheServerUserAndHisRightsAndHeLogsInWithOnlyHisOptions) {
  TfrmUsuariosSistema win;
  // The blanks around the password are cut off before it is compared and set. The quote in it
  // would break a server statement that pasted it in without doubling it.
  type(win, juan.name(), " o'hara ", {1, 5, 43}, "o'hara");
  win.btnGuardarClick();
  EXPECT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("\n").toStdString();
  EXPECT_TRUE(win.btnGuardar->isEnabled());

  const auto rows = rowsOf(juan.name());
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].toString(), juan.name());
  EXPECT_EQ(rows[0][1].toString(), QString());  // no copy of the password
  EXPECT_EQ(rows[0][2].toString(), QString("Juan"));
  EXPECT_EQ(rows[0][3].toString(), QString("Pérez"));
  // Option 55 is not among the three, so the level is 0, which the picker shows as "Normal".
  EXPECT_EQ(rows[0][5].toInt(), 0);
  // The options are stored enciphered, so they are deciphered here before the comparison.
  EXPECT_EQ(Desencripta(rows[0][6].toString(), LlaveUsuarios()), permisos({1, 5, 43}));
  EXPECT_TRUE(juan.exists());

  const QMap<QString, QString> held = rights(juan.name());
  for (const char* table : {"EMPLEADOS", "DEPARTAMENTOS", "EMPRESA", "ESTADOS", "FECHAS", "CHECADAS", "REPORTES",
                            "CONTINENTES", "DEPORTES", "DATOSPERSONALES"})
    EXPECT_EQ(held.value(table), QString("DIRSU")) << table;  // all five, none to pass on
  // Read only: with write access he could give himself more options.
  EXPECT_EQ(held.value("USUARIOSSISTEMA"), QString("S"));
  // The punch download's bookkeeping and the attendance-log file import.
  for (const char* table : {"PROGRAMADIA", "PROGRAMATERMINAL", "PROCESOS", "PROGRAMAS", "TIPOPROCESO",
                            "TIPOVERIFICACION", "VSPROCESOS", "VSCHECADAS"})
    EXPECT_EQ(held.value(table), QString("DIRSU")) << table;
  EXPECT_EQ(held.value("P_R_ASISTENCIA"), QString("X"));
  // A table on the list that the database lacks is logged and passed over; the rights on the
  // others are still given.
  EXPECT_FALSE(held.contains("INFORMES"));
  EXPECT_TRUE(w.logLines().contains(EmployeesWorld::stamp() +
                                    "|Usuarios del Sistema|Sin derechos sobre la tabla Informes: no existe"));

  // He logs in with the password as typed without its spaces, and may use
  // his options only; a wrong password is refused.
  EXPECT_FALSE(logIn(juan.name(), "o'hara2"));
  ASSERT_TRUE(logIn(juan.name(), "o'hara"));
  EXPECT_EQ(PermisosUsuario, permisos({1, 5, 43}));
  // Emptied so that the single text expected below comes from the checks of the options alone.
  w.script.messages.clear();
  EXPECT_TRUE(w.main->TraeAcceso(1));
  EXPECT_TRUE(w.main->TraeAcceso(43));
  // The refusal also shows a message. The two options he holds show none, which is why exactly one
  // text is expected.
  EXPECT_FALSE(w.main->TraeAcceso(2));
  EXPECT_EQ(w.script.texts(), QStringList("Usted no tiene acceso a esta opción"));
  // He reads his rights but cannot write them.
  QSqlQuery q(w.main->UniConnection);
  EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM UsuariosSistema"));
  EXPECT_FALSE(q.exec("UPDATE UsuariosSistema SET Accesos = ''"));
  // He can run the file import: book a run and store a punch through the
  // procedure, which writes its own table with its own rights.
  EXPECT_TRUE(q.exec("INSERT INTO VSProcesos (ID_Proceso, TipoProceso) VALUES (1, 6)")) << q.lastError().text().toStdString();
  // The procedure is called with his execute right, and the next line finds the punch it stored.
  EXPECT_TRUE(q.exec("EXECUTE PROCEDURE P_R_ASISTENCIA(1, TIMESTAMP '2024-03-04 08:00:00', 0, 1, 0, 'a', 'b', 'c', 1, "
                     "0, 0, 1)")) << q.lastError().text().toStdString();
  EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM VSChecadas WHERE ID_Proceso = 1") && q.next() && q.value(0).toInt() == 1);
  // The password was typed, sent to the server and once refused in a longer form; none of that may
  // leave it in the log.
  EXPECT_TRUE(logFree("o'hara"));
}

TEST_F(Usuarios, EntriesRefusedBeforeAnyStatementWriteNothing) {
  const struct {
    QString login, name, password, confirmation, message;
  } cases[] = {
      {"", "Juan", "pw", "pw", "Para registrar un nuevo Usuario defina un Login"},
      {juan.name(), " ", "pw", "pw", "Falta el Nombre del Usuario"},
      {juan.name(), "Juan", "  ", "  ", "Falta el Password del Usuario"},
      {juan.name(), "Juan", "", "pw", "Falta el Password del Usuario"},
      {juan.name(), "Juan", "pw", "pw2", "El primer password no es igual al segundo"},
      {juan.name(), "Juan", "pw", "", "El primer password no es igual al segundo"},
      {"SYSDBA", "Juan", "pw", "pw", "Este Login esta reservado"},
      {"Admin", "Juan", "pw", "pw", "Este Login esta reservado"},
      {"Supervisor", "Juan", "pw", "pw", "Este Login esta reservado"},
      {"public", "Juan", "pw", "pw", "Este Login esta reservado"},
  };
  const QString malformed =
      "El Login debe empezar con una letra y llevar solo letras, números, \"_\" o \"$\", hasta 31 caracteres";
  // The table's struct has no name, so its type is taken from an element. cases[0] is a reference
  // to const, which a vector cannot hold, hence the stripping.
  std::vector<std::remove_cvref_t<decltype(cases[0])>> all(std::begin(cases), std::end(cases));
  // Three malformed logins join the table with the same message; everything else in them is valid,
  // so only the login can be the cause.
  for (const QString& login : {QString("a b"), QString("x';drop"), QString("1abc")})
    all.push_back({login, "Juan", "pw", "pw", malformed});

  TfrmUsuariosSistema win;
  EXPECT_EQ(win.edLogin->maxLength(), 31);  // a longer login cannot be typed
  bool enabledWhileAsked = true;
  // This hook answers in place of the script, so it has to add each box to w.script.messages
  // itself for the checks in the loop.
  velora::ui::setMessageHook([&](const velora::ui::MessageRequest& r) {
    w.script.messages.push_back(r);
    enabledWhileAsked = enabledWhileAsked && win.btnGuardar->isEnabled();
    return QMessageBox::Ok;
  });
  for (const auto& c : all) {
    SCOPED_TRACE(c.login.toStdString() + " / " + c.message.toStdString());
    // Starts each case afresh and puts "Editando nuevo registro" in the panel, so the empty panel
    // expected after the refusal shows that the save attempt cleared it.
    win.btnNuevoClick();
    win.edLogin->setText(c.login);
    win.edNombre->setText(c.name);
    win.edPassword->setText(c.password);
    win.edConfirmar->setText(c.confirmation);
    w.script.messages.clear();
    win.btnGuardarClick();
    ASSERT_EQ(w.script.texts(), QStringList(c.message));
    EXPECT_EQ(w.script.messages[0].caption, QString("Velora"));
    EXPECT_EQ(w.script.messages[0].icon, Icon::Information);
    EXPECT_TRUE(win.pnlMensaje->text().isEmpty());
  }
  EXPECT_FALSE(enabledWhileAsked);
  // The button works again after a refusal; otherwise the user could not correct the entry and
  // save.
  EXPECT_TRUE(win.btnGuardar->isEnabled());
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM UsuariosSistema").toInt(), 0);
  EXPECT_FALSE(juan.exists());
  // Looks for the names in upper case, as the server would have stored them. The doubled quotes
  // stand for the single one in the login.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME IN ('A B', 'X'';DROP', '1ABC')").toInt(), 0);
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
}

TEST_F(Usuarios, ALoginInAnotherCaseUpdatesTheSameRowAndServerUser) {
  {
    TfrmUsuariosSistema win;
    type(win, juan.name(), "primera", {1});
    win.btnGuardarClick();
    ASSERT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  }
  // Only the first letter changes case, so it is the same user to the server and must be the same
  // row to the window.
  const QString otherCase = juan.name().left(1).toUpper() + juan.name().mid(1);  // "Juan_…"
  TfrmUsuariosSistema win;
  // Typed as a new user, not loaded: it is the save that has to find the existing row and choose
  // an update.
  type(win, otherCase, "segunda", {2});
  win.edNombre->setText("Juan Carlos");
  win.btnGuardarClick();
  EXPECT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  const auto rows = rowsOf(juan.name());
  ASSERT_EQ(rows.size(), 1);
  // The update also rewrites the login, so the row takes on the case typed last.
  EXPECT_EQ(rows[0][0].toString(), otherCase);  // the case typed last
  EXPECT_EQ(rows[0][2].toString(), QString("Juan Carlos"));
  EXPECT_EQ(Desencripta(rows[0][6].toString(), LlaveUsuarios()), permisos({2}));
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = '" + juan.serverName() + "'").toInt(), 1);
  EXPECT_TRUE(logIn(juan.name(), "segunda"));

  // The table itself keeps one row per login whatever the case.
  QSqlQuery q(w.db());
  // The insert must fail in the database itself, so the rule does not rest on the window's check
  // alone.
  EXPECT_FALSE(q.exec("INSERT INTO UsuariosSistema (Login) VALUES ('" + juan.name().toUpper() + "')"));
}

TEST_F(Usuarios, EmptyPasswordBoxesKeepTheServerPasswordOfALoadedUser) {
  {
    TfrmUsuariosSistema win;
    type(win, juan.name(), "clave1", {1, 2});
    win.btnGuardarClick();
    ASSERT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  }
  TfrmUsuariosSistema win;
  // Shown because the mouse presses, the focus and the typed keys further down act on its widgets.
  win.show();
  win.TraeUsuario(juan.name().toUpper());
  // The label takes the login as it was asked for, not in the case the row has.
  EXPECT_EQ(win.lblLogin->text(), juan.name().toUpper());
  EXPECT_EQ(win.edNombre->text(), QString("Juan"));
  EXPECT_TRUE(win.edPassword->text().isEmpty());
  EXPECT_TRUE(win.edConfirmar->text().isEmpty());
  EXPECT_EQ(checkedOptions(win), (std::vector<int>{1, 2}));
  // Nothing typed: the eye shows nothing.
  win.edPassword->setText("pegado");
  QTest::mousePress(win.imgVerPassword, Qt::LeftButton);
  EXPECT_EQ(win.edPassword->echoMode(), QLineEdit::Password);
  QTest::mouseRelease(win.imgVerPassword, Qt::LeftButton);
  // Both boxes must be empty for the save below, which is what tells it to leave the password
  // alone.
  win.edPassword->clear();

  win.chkOpcion(2)->setChecked(false);
  win.chkOpcion(54)->setChecked(true);
  win.btnGuardarClick();
  EXPECT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  EXPECT_EQ(Desencripta(rowsOf(juan.name())[0][6].toString(), LlaveUsuarios()), permisos({1, 54}));
  // The options changed but the password did not: the first one still opens the door.
  EXPECT_TRUE(logIn(juan.name(), "clave1"));
  // The login above made juan the current user, and he may not write users. The administrator has
  // to be back before the next save.
  backToSysdba();

  // A password typed is set; the eye shows it while held.
  win.edPassword->setFocus();
  // Sent as key strokes because the eye responds only to a password that was typed; setText()
  // would not do.
  QTest::keyClicks(win.edPassword, "clave2");
  win.edConfirmar->setText("clave2");
  QTest::mousePress(win.imgVerPassword, Qt::LeftButton);
  EXPECT_EQ(win.edPassword->echoMode(), QLineEdit::Normal);
  QTest::mouseRelease(win.imgVerPassword, Qt::LeftButton);
  EXPECT_EQ(win.edPassword->echoMode(), QLineEdit::Password);
  win.btnGuardarClick();
  EXPECT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  EXPECT_FALSE(logIn(juan.name(), "clave1"));
  EXPECT_TRUE(logIn(juan.name(), "clave2"));
  // Changing the password leaves the column empty as well; only the server knows it.
  EXPECT_TRUE(rowsOf(juan.name())[0][1].toString().isEmpty());
  EXPECT_TRUE(logFree("clave1") && logFree("clave2"));
}

TEST_F(Usuarios, StoredRightsLoadAsTheyDecipher) {
  // Four kinds of stored text. "nivel" has level 1 but lacks option 55, so the box stays off: the
  // options decide, not the level. "corto" deciphers to 60 characters and is rejected as a whole,
  // whereas DecodeAccesos() alone accepts such a text. "ilegible" does not decipher at all.
  const struct {
    const char* login;
    int nivel;
    QString accesos;  // as stored
    bool message;
    std::vector<int> options;
    bool gestiona;
  } cases[] = {
      {"completo", 0, Encripta(permisos({1, 55, 66}), LlaveUsuarios()), false, {1, 55, 66}, true},
      {"nivel", 1, Encripta(permisos({3}), LlaveUsuarios()), false, {3}, false},
      {"corto", 1, Encripta(QString(60, '1'), LlaveUsuarios()), true, {}, false},
      {"ilegible", 0, "xyz", true, {}, false},
  };
  TfrmUsuariosSistema win;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login);
    QSqlQuery q(w.db());
    q.prepare("INSERT INTO UsuariosSistema (Login, Nombre, Nivel, Accesos) VALUES (:l, 'N', :n, :a)");
    q.bindValue(":l", QString::fromLatin1(c.login));
    q.bindValue(":n", c.nivel);
    q.bindValue(":a", c.accesos);
    ASSERT_TRUE(q.exec());
    // Everything is checked before each load, so the empty lists expected for the two bad texts
    // show that a failed load clears the boxes rather than leaving the former user's options.
    win.InitOpciones(true);
    win.cambios->markSaved();  // the test's reset, not the clerk's typing
    w.script.messages.clear();
    win.TraeUsuario(c.login);
    EXPECT_EQ(win.lblLogin->text(), QString::fromLatin1(c.login));
    EXPECT_EQ(w.script.texts(), c.message ? QStringList("Error al recuperar los accesos") : QStringList());
    EXPECT_EQ(checkedOptions(win), c.options);
    EXPECT_EQ(win.chkGestionaUsuarios->isChecked(), c.gestiona);
  }
  EXPECT_TRUE(w.logLines().contains(EmployeesWorld::stamp() + "|Usuarios del Sistema|ErrorInvalid file format"));
  // A login no row has changes nothing.
  win.TraeUsuario("nadie");
  // The label still names the last user of the table, so an unknown login leaves the loaded one in
  // place.
  EXPECT_EQ(win.lblLogin->text(), QString("ilegible"));
}

TEST_F(Usuarios, AServerUserWithoutRightsIsAlteredNotCreatedAgain) {
  // A user the server knows but UsuariosSistema has no row for.
  velora::testing::ServerUser user(w.env);
  TfrmUsuariosSistema win;
  type(win, user.name(), "nueva-clave", {1});
  win.btnGuardarClick();
  EXPECT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("\n").toStdString();
  // No creation was tried and failed along the way.
  EXPECT_FALSE(velora::testing::LogText(w.env).contains("Error al crear al usuario"));
  // The old password no longer works and the new one does, so the existing user was really
  // altered.
  EXPECT_FALSE(logIn(user.name(), user.password()));
  EXPECT_TRUE(logIn(user.name(), "nueva-clave"));
}

TEST_F(Usuarios, AFailedGrantIsReportedAndLeavesNoRights) {
  // Makes the server refuse a grant on one table, so that the step fails among the other grants.
  velora::testing::FailGrantsTo(w.db(), juan.name(), "Empleados");
  TfrmUsuariosSistema win;
  type(win, juan.name(), "clave", {1});
  win.btnGuardarClick();
  EXPECT_EQ(w.script.texts(), QStringList("Error al dar derechos, consulte la bitácora"));
  EXPECT_EQ(w.script.messages[0].icon, Icon::Error);
  EXPECT_NE(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  // The row and the server user are made before the rights and stay when those fail, so the user
  // can be saved again.
  EXPECT_EQ(rowsOf(juan.name()).size(), 1);
  EXPECT_TRUE(juan.exists());
  // The grants count as a whole: when one fails, those on the other tables are not kept either.
  EXPECT_TRUE(rights(juan.name()).isEmpty());
  const QStringList log = w.logLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) {
    return l.startsWith(EmployeesWorld::stamp() + "|Usuarios del Sistema|Error al dar derechos|Error: |") &&
           l.contains("Derechos forzados a fallar");
  })) << log.join("\n").toStdString();
  EXPECT_TRUE(logFree("clave"));
}

TEST_F(Usuarios, ServerStatementsRefuseALoginThatIsNoPlainIdentifierWhoeverCalls) {
  // The calls below bypass the window and its checks. A user name in such a statement is an
  // identifier and cannot be bound as a parameter, so each function has to check it by itself.
  const ParametrosConexion conexion = ParametrosDelLogin();
  for (const QString& login : {QString("a b"), QString("x\";DROP USER SYSDBA;--"), QString("SYSDBA"), QString("public"),
                               QString(""), QString(32, 'a')}) {
    SCOPED_TRACE(login.toStdString());
    EXPECT_FALSE(usuarios::CreaUsuarioServidor(conexion, login, "clave"));
    EXPECT_FALSE(usuarios::CambiaPasswordServidor(conexion, login, "clave"));
    EXPECT_FALSE(usuarios::OtorgaDerechos(conexion, login));
    EXPECT_FALSE(usuarios::RevocaDerechos(conexion, login));
    EXPECT_FALSE(usuarios::BorraUsuarioServidor(conexion, login));
  }
  // SYSDBA is still there and keeps his password.
  EXPECT_TRUE(w.main->ConnectDB());
  EXPECT_TRUE(w.logLines().last().endsWith("|Error: |Login no válido para el servidor"));
}

TEST_F(Usuarios, AFailedExistenceCheckWritesNothing) {
  // Without the table the query for an existing login fails. That failure must not pass for "no
  // such user", or the save would go on and create one on the server.
  velora::testing::DropTable(w.db(), "UsuariosSistema");
  TfrmUsuariosSistema win;
  type(win, juan.name(), "clave", {1});
  win.btnGuardarClick();
  EXPECT_EQ(w.script.texts(), QStringList("Error al leer los usuarios, consulte la bitácora"));
  EXPECT_FALSE(juan.exists());
  EXPECT_TRUE(w.logLines().last().startsWith(EmployeesWorld::stamp() + "|Usuarios del Sistema|Error: |"));
}

TEST_F(Usuarios, DeletingRemovesTheRowAndTheServerUserIfThereIsOne) {
  TfrmUsuariosSistema win;
  // Nothing loaded, or a login no row has.
  win.btnSuprimirClick();
  EXPECT_EQ(w.script.texts(), QStringList("Seleccione el Usuario que desea suprimir"));
  w.script.messages.clear();
  // The deletion goes by the label, so setting it is enough to name a user who has no row.
  win.lblLogin->setText("nadie");
  win.btnSuprimirClick();
  EXPECT_EQ(w.script.texts(), QStringList("El Login ya ha sido suprimido o no existe"));

  type(win, juan.name(), "clave", {1});
  win.btnGuardarClick();
  ASSERT_TRUE(juan.exists());
  // Loads him first, so that the label names the user the button is to delete.
  win.TraeUsuario(juan.name());
  // "No" keeps both.
  w.script.messages.clear();
  w.script.answer(QMessageBox::No);
  win.btnSuprimirClick();
  ASSERT_EQ(w.script.texts(), QStringList("¿Desea suprimir este Usuario?"));
  // The question starts on "No", so a hasty Return deletes nothing.
  EXPECT_EQ(w.script.messages[0].defaultButton, QMessageBox::No);
  EXPECT_EQ(rowsOf(juan.name()).size(), 1);
  EXPECT_TRUE(juan.exists());

  w.script.messages.clear();
  w.script.answer(QMessageBox::Yes);
  win.btnSuprimirClick();
  EXPECT_EQ(w.script.texts(), QStringList({"¿Desea suprimir este Usuario?", "Usuario suprimido"}));
  EXPECT_TRUE(rowsOf(juan.name()).isEmpty());
  // Both halves are gone; a server user left behind could still connect.
  EXPECT_FALSE(juan.exists());
  EXPECT_TRUE(win.lblLogin->text().isEmpty());

  // A row whose server user was never made goes all the same.
  w.exec("INSERT INTO UsuariosSistema (Login, Nombre) VALUES ('" + juan.name() + "', 'Juan')");
  win.TraeUsuario(juan.name());
  w.script.messages.clear();
  w.script.answer(QMessageBox::Yes);
  win.btnSuprimirClick();
  EXPECT_EQ(w.script.texts(), QStringList({"¿Desea suprimir este Usuario?", "Usuario suprimido"}));
  EXPECT_TRUE(rowsOf(juan.name()).isEmpty());
}

TEST_F(Usuarios, OtherWindowsKeepTheirRowsWhileAUserIsSaved) {
  ASSERT_TRUE(w.main->ConnectDB());
  velora::testing::DepartmentBuilder(w.db()).add(1, "Dirección", velora::testing::DepartmentBuilder::Top);
  TfrmOrganigrama chart;
  chart.NodosPadre();
  QSqlQuery open(w.main->UniConnection);
  // A forward-only query fetches its rows as it goes, so it stays dependent on its open cursor. If
  // the save closed or reopened the shared connection, the next() further down would fail.
  open.setForwardOnly(true);
  ASSERT_TRUE(open.exec("SELECT Fecha FROM Fechas ORDER BY Fecha"));
  ASSERT_TRUE(open.next());
  const QDate first = open.value(0).toDate();

  TfrmUsuariosSistema win;
  type(win, juan.name(), "clave", {1});
  win.btnGuardarClick();
  ASSERT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  EXPECT_TRUE(w.main->UniConnection.isOpen());
  EXPECT_TRUE(open.isActive());
  ASSERT_TRUE(open.next());
  // The calendar has one row per day, so the day after the first shows that the cursor went on
  // from its place and was not started again.
  EXPECT_EQ(open.value(0).toDate(), first.addDays(1));
  // The chart still has its one department.
  EXPECT_EQ(chart.modelo().cantidad(), 1);
}

TEST_F(Usuarios, ThePickerListsUsersByLoginAndFindsNamesInAnyCase) {
  // Entered out of order, so the sorted list below comes from the query. "beta" is given no level
  // and still shows as "Normal".
  w.exec("INSERT INTO UsuariosSistema (Login, Nombre, ApellidoPaterno, ApellidoMaterno, Nivel) "
         "VALUES ('zeta', 'María', 'Peña', 'Ruiz', 0)");
  w.exec("INSERT INTO UsuariosSistema (Login, Nombre, ApellidoPaterno, ApellidoMaterno, Nivel) "
         "VALUES ('alfa', 'Luis', 'Gómez', 'Díaz', 1)");
  w.exec("INSERT INTO UsuariosSistema (Login, Nombre, ApellidoPaterno, ApellidoMaterno) "
         "VALUES ('beta', 'Ana', 'Solís', 'Mora')");
  TfrmUsuariosSistema win;
  win.show();
  // Runs while the picker is open and does what the user would do; the picker itself is opened by
  // the click further down.
  w.modal.onShow([&](QDialog& d) {
    auto& picker = dynamic_cast<TfrmSeleccionarUsuariosSistema&>(d);
    EXPECT_EQ(picker.windowTitle(), QString("Seleccionar Usuarios del Sistema"));
    EXPECT_EQ(picker.Opcion, QString("UsuariosSistema"));
    EXPECT_EQ(picker.ptr_Form.data(), &win);
    // Below its button, moved left no more than the screen asks.
    const QRect anchor(win.btnSeleccionarUsuarios->mapToGlobal(QPoint(0, 0)), win.btnSeleccionarUsuarios->size());
    const QRect screen = win.screen()->availableGeometry();
    EXPECT_EQ(picker.y(), anchor.bottom() + 1);
    EXPECT_LE(picker.x(), anchor.left() + 1);
    // Either it sits one pixel right of the button's left edge, or it was pushed left and then
    // must reach close to the right edge of the screen, within a few pixels.
    EXPECT_TRUE(picker.x() == anchor.left() + 1 || picker.x() + picker.width() >= screen.right() - 8) << picker.x();
    EXPECT_LE(picker.x() + picker.width(), screen.right() + 1);
    const auto& m = picker.cxGrid->model();
    EXPECT_EQ(m.count(), 0);  // empty until the first search
    picker.btnBuscarClick();
    QStringList logins;
    for (int r = 0; r < m.count(); ++r) logins << m.value(r, "Login").toString();
    EXPECT_EQ(logins, QStringList({"alfa", "beta", "zeta"}));
    // Level 1 reads "Administrador" and level 0 "Normal"; the grid shows the words, not the
    // numbers.
    EXPECT_EQ(m.value(0, "Nivel").toString(), QString("Administrador"));
    EXPECT_EQ(m.value(1, "Nivel").toString(), QString("Normal"));
    EXPECT_TRUE(m.value(0, "FechaAlta").toDateTime().isValid());
    QStringList captions;
    for (const auto& c : picker.cxGrid->columns()) captions << c.caption;
    EXPECT_EQ(captions, QStringList({"Login ", "Nombre ", "Apellido Paterno", "Apellido Materno", "Rol", "Fecha Alta"}));

    // A lower-case surname in the name box: the search covers the surnames too and matches the
    // accented letter in any case.
    picker.edNombre->setText("peña");
    QTest::keyClick(picker.edNombre, Qt::Key_Return);
    EXPECT_EQ(m.count(), 1);
    EXPECT_EQ(picker.cxGrid->recordCounterText(), QString("1 de 1"));
    // Takes the current row, the only one left after the search, and loads it into the window
    // behind.
    picker.cxGridDblClick();
    return d.result();
  });
  win.btnSeleccionarUsuariosClick();
  ASSERT_EQ(w.modal.shown.size(), 1u);
  EXPECT_EQ(win.lblLogin->text(), QString("zeta"));
  EXPECT_EQ(win.edApellidoPaterno->text(), QString("Peña"));
  // The global pointer empties itself when the picker is destroyed, so none is left over after the
  // choice.
  EXPECT_TRUE(frmSeleccionarUsuariosSistema.isNull());
}

TEST_F(Usuarios, TheLauncherOpensTheCoreWindowsOnlyTheAdministratorOpensUsers) {
  // The launcher finds window classes by name, so they have to be registered before the first
  // command runs.
  RegistraVentanasNucleo();
  const struct {
    const char* handler;
    const char* className;
  } cases[] = {{"btnOrganigramaClick", "TfrmOrganigrama"},
               {"btnEmpresaClick", "TfrmEmpresa"},
               {"btnUsuariosSistemaClick", "TfrmUsuariosSistema"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    w.main->Ejecuta(*velora::launcher::commandByHandler(c.handler));
    QWidget* open = w.main->ventana(c.className);
    ASSERT_NE(open, nullptr);
    EXPECT_STREQ(open->metaObject()->className(), c.className);
  }
  frmUsuariosSistema->close();
  // A closed window is deleted only when its deferred delete is processed, and no event loop runs
  // here. Without this line the old window would still be found at the end and hide whether the
  // refused command opened one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frmUsuariosSistema.isNull());

  // Setting the name is enough, since the command checks who is logged in by this global; no
  // server user is needed.
  LoginUsuario = juan.name();
  w.script.messages.clear();
  w.main->Ejecuta(*velora::launcher::commandByHandler("btnUsuariosSistemaClick"));
  EXPECT_EQ(w.script.texts(), QStringList("Esta opción esta reservada para el administrador (sysdba)"));
  EXPECT_EQ(w.main->ventana("TfrmUsuariosSistema"), nullptr);
}

}  // namespace

// Medical record: the calculator, a new record's values and every column
// through its editor.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

#include "core/LoginState.h"
#include "employees/ExpedienteDatos.h"
#include "employees/FichaMedica.h"
#include "employees/tests/PersonnelFixture.h"
#include "testing/CoreFixtures.h"

namespace {

using velora::testing::PersonnelTest;

// Starts each test with employee 7 and no medical record added for it, so the first
// TraeEmpleado(7) shows a new record unless the test inserts one. The tests put values into the
// window's editors, save with btnGuardarClick and read the row back with stored(), past the
// window.
class MedicalRecord : public PersonnelTest {
 protected:
  void SetUp() override {
    PersonnelTest::SetUp();
    velora::testing::InsertEmployee(w.db(), 7, "Ana");
  }
  QVariant stored(const QString& column) {
    // The column name is put into the SQL text because a name can't be bound as a parameter, so
    // pass only real column names.
    return w.value(QString("SELECT %1 FROM FichaMedica WHERE ClaveEmpleado = 7").arg(column));
  }
};

TEST_F(MedicalRecord, CalcularShowsTheIndexAndItsClassOnlyWithWeightAndHeight) {
  TfrmFichaMedica win;
  EXPECT_EQ(win.cbColorDeOjos->currentText(), "Negro") << "until an employee is loaded";
  win.edPeso->setValue(70);
  win.edEstatura->setValue(1.75);
  // The expected texts go through QLocale so that the decimal sign matches the machine's locale.
  EXPECT_EQ(win.edEstatura->text(), QLocale().toString(1.75, 'f', 2) + " m");
  EXPECT_TRUE(win.edPeso->text().endsWith(" Kg"));
  win.btnCalcular->click();
  // 70 / (1.75 * 1.75) = 70 / 3.0625 = 22.857, shown as 22.86.
  EXPECT_EQ(win.lblIMC->text(), " (" + QLocale().toString(22.86, 'f', 2) + ") Peso Normal");
  // A height of 0 would mean dividing by zero, so the calculator must leave the last result alone.
  win.edEstatura->setValue(0);
  win.btnCalcular->click();
  EXPECT_EQ(win.lblIMC->text(), " (" + QLocale().toString(22.86, 'f', 2) + ") Peso Normal") << "kept";
  // An employee without a record: a new one.
  win.TraeEmpleado(7);
  EXPECT_EQ(win.cbColorDeOjos->currentText(), "Café");
  EXPECT_EQ(win.cbColorDePelo->currentText(), "Castaño");
  EXPECT_EQ(win.cbGrupoSanguineo->currentText(), "O+");
  EXPECT_EQ(win.cbDiscapacidad->currentText(), "Ninguna");
  EXPECT_EQ(win.edPeso->value(), 0.0);
}

TEST_F(MedicalRecord, EveryColumnGoesThroughItsEditorAndBack) {
  TfrmFichaMedica win;
  win.TraeEmpleado(7);
  ASSERT_EQ(win.campos().size(), 35u) << "38 columns but the key, the login and the moment";
  std::map<QString, QVariant> values;
  int i = 0;
  for (const velora::employees::Campo& c : win.campos()) {
    QVariant v;
    // Flags alternate between 0 and 1, and lists between their last and last but one entry: with 5
    // entries an even i picks index 4 and an odd i index 3. A list therefore needs two entries or
    // more.
    if (qobject_cast<QCheckBox*>(c.editor)) v = i % 2;
    else if (auto* l = qobject_cast<QComboBox*>(c.editor)) v = l->count() - 1 - i % 2;
    else if (qobject_cast<QLineEdit*>(c.editor)) v = QString("nota %1 ñ").arg(i);
    else v = 1.5 + i;
    ++i;
    values[c.columna] = v;
    velora::employees::MuestraEnEditor(c.editor, v);
  }
  win.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  for (const auto& [column, value] : values) EXPECT_EQ(stored(column), value) << column.toStdString();
  EXPECT_EQ(stored("Modifico").toString(), "SYSDBA");

  // A flag stored as 2 shows unchecked and saves 0.
  w.exec("UPDATE FichaMedica SET Cancer = 2, Diabetes = 1 WHERE ClaveEmpleado = 7");
  // A second window has to read the row from the database, so nothing left in the first window's
  // editors can make the check pass.
  TfrmFichaMedica again;
  again.TraeEmpleado(7);
  for (const velora::employees::Campo& c : again.campos()) {
    // These two were changed by the UPDATE, so the remembered values no longer hold for them.
    if (c.columna == "Cancer" || c.columna == "Diabetes") continue;
    EXPECT_EQ(velora::employees::ValorDeEditor(c.editor), values[c.columna]) << c.columna.toStdString();
  }
  EXPECT_FALSE(qobject_cast<QCheckBox*>(again.editor("Cancer"))->isChecked());
  EXPECT_TRUE(qobject_cast<QCheckBox*>(again.editor("Diabetes"))->isChecked());
  again.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  EXPECT_EQ(stored("Cancer").toInt(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM FichaMedica"), 1) << "updated, not inserted twice";
}

}  // namespace

namespace {

TEST_F(MedicalRecord, AUserWhoIsNotTheAdministratorLoadsAndSavesARecord) {
  velora::testing::InsertPersonnelFile(w.db(), 7);
  velora::testing::ServerUser user(w.env, {"Empleados", "Estados", "UsuariosTerminal", "FichaMedica"});
  LoginUsuario = user.name();
  PasswordUsuario = user.password();
  ASSERT_TRUE(w.main->ConnectDB());
  // 80 flags in all: 61 zeros, then ones at the zero-based positions 61 to 65, then 14 zeros.
  PermisosUsuario = QString(61, '0') + "11111" + QString(14, '0');
  TfrmFichaMedica win;
  win.TraeEmpleado(7);
  // 70 comes from the record InsertPersonnelFile stored, so this load reads an existing row and
  // the save below updates it.
  EXPECT_EQ(win.edPeso->value(), 70.0);
  win.edPeso->setValue(72.5);
  win.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  EXPECT_EQ(stored("Peso").toDouble(), 72.5);
  EXPECT_EQ(stored("Modifico").toString(), user.name());
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join('\n').toStdString();
}

}  // namespace

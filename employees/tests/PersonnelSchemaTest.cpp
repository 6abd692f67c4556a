// The personnel file's nine tables: columns in the order the windows write
// them, keys, defaults, text lengths the editors keep to, and the employee
// delete that takes them along.
#include <QLineEdit>

#include "employees/DatosPersonales.h"
#include "employees/EmpleadosDatos.h"
#include "employees/ExpedienteDatos.h"
#include "employees/FichaMedica.h"
#include "employees/HistoriaLaboral.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TextBox.h"
#include <QTableView>
#include "employees/tests/PersonnelFixture.h"

namespace {

using velora::testing::PersonnelTest;

// Reads the tables' real definition from Firebird's system tables, so the tests compare the
// database itself with the column lists and editors of the windows. Names are asked for in upper
// case because Firebird stores unquoted names that way.
class PersonnelSchema : public PersonnelTest {
 protected:
  // name, type, length, not null, has default; in column order.
  QList<QVariantList> columns(const QString& table) {
    // Trimmed because the system tables pad names with blanks. The null flag is itself null for a
    // column that allows nulls, hence the COALESCE. The scale comes last, at index 5, and the
    // order by position is what lets the test compare column order.
    return w.rows(QString("SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, COALESCE(f.RDB$CHARACTER_LENGTH, 0), "
                          "COALESCE(rf.RDB$NULL_FLAG, 0), CASE WHEN rf.RDB$DEFAULT_SOURCE IS NULL THEN 0 ELSE 1 END, "
                          "f.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                          "rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = '%1' ORDER BY rf.RDB$FIELD_POSITION")
                      .arg(table.toUpper()));
  }
  QStringList primaryKey(const QString& table) {
    QStringList key;
    // The constraint names its index and the index's segments name the columns. Their position
    // gives the key's order, so CLAVEEMPLEADO before ID is checked as well.
    for (const QVariantList& r :
         w.rows(QString("SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c JOIN RDB$INDEX_SEGMENTS s ON "
                        "s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$RELATION_NAME = '%1' AND "
                        "c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY s.RDB$FIELD_POSITION")
                    .arg(table.toUpper())))
      key << r[0].toString();
    return key;
  }
};

TEST_F(PersonnelSchema, ColumnsKeysDefaultsAndLengthsAreThoseTheWindowsUse) {
  const QStringList& tables = velora::employees::TablasExpediente();
  ASSERT_EQ(tables.size(), 9);
  for (const QString& table : tables) {
    SCOPED_TRACE(table.toStdString());
    const QList<QVariantList> cols = columns(table);
    // An unknown table would give no columns, and the loop below would then pass without checking
    // anything.
    ASSERT_FALSE(cols.isEmpty());
    QStringList names;
    for (const QVariantList& c : cols) {
      const QString name = c[0].toString();
      names << name;
      EXPECT_EQ(c[3].toInt(), 1) << name.toStdString() << " NOT NULL";
      EXPECT_EQ(c[4].toInt(), 1) << name.toStdString() << " has a default";
      // Firebird's type codes: 37 is VARCHAR, 16 a 64-bit integer, 27 DOUBLE PRECISION, 35
      // TIMESTAMP and 8 INTEGER. Percentages and salaries are 64-bit integers with scale -4, that
      // is, exact numbers with four decimals.
      const int type = c[1].toInt();
      if (type == 37) {
        EXPECT_GE(c[2].toInt(), name.startsWith("MODIFICO") ? 31 : 30) << name.toStdString();
      } else if (name.startsWith("PORCIEN") || name.startsWith("SUELDO")) {
        EXPECT_EQ(type, 16) << name.toStdString();
        EXPECT_EQ(c[5].toInt(), -4) << name.toStdString();
      } else if (name == "ESTATURA" || name == "PESO") {
        EXPECT_EQ(type, 27) << "DOUBLE PRECISION";
      } else if (name.startsWith("FECHA") && name != "FECHAINI" && name != "FECHAFIN") {
        EXPECT_EQ(type, 35) << name.toStdString();
      } else if (!QStringList{"CASATRABAJO", "TRABAJOCASA", "INGRESO", "SALIDA"}.contains(name)) {
        EXPECT_EQ(type, 8) << name.toStdString() << " INTEGER";
      } else {
        EXPECT_EQ(type, 35) << name.toStdString();
      }
    }
    // The two tables with one row per employee have the employee as their whole key. The list
    // tables add ID to tell an employee's rows apart.
    const bool oneRow = table == "DatosPersonales" || table == "FichaMedica";
    EXPECT_EQ(primaryKey(table), oneRow ? QStringList{"CLAVEEMPLEADO"} : QStringList({"CLAVEEMPLEADO", "ID"}));
    if (table == "DatosPersonales" || table == "FichaMedica") {
      QStringList expected;
      for (const QString& n : table == "DatosPersonales" ? velora::employees::ColumnasDatosPersonales()
                                                          : velora::employees::ColumnasFichaMedica())
        expected << n.toUpper();
      // The lists are compared as a whole, so a column in the wrong place fails just like a
      // missing one.
      EXPECT_EQ(names, expected);
    }
  }
  EXPECT_EQ(velora::employees::ColumnasDatosPersonales().size(), 76);
  EXPECT_EQ(velora::employees::ColumnasFichaMedica().size(), 38);
  // A partial insert takes the defaults; empty dates sit on 30 December 1899.
  w.exec("INSERT INTO DatosPersonales (ClaveEmpleado) VALUES (1)");
  w.exec("INSERT INTO HistoriaLaboral (ClaveEmpleado, ID) VALUES (1, 1)");
  EXPECT_EQ(w.value("SELECT CasaTrabajo FROM DatosPersonales").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
  EXPECT_EQ(w.value("SELECT Salida FROM HistoriaLaboral").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST_F(PersonnelSchema, EveryTextEditorTakesNoMoreThanItsColumn) {
  TfrmDatosPersonales personales;
  TfrmFichaMedica medica;
  TfrmHistoriaLaboral historia;
  int editores = 0;
  for (const auto& [tabla, campos] : {std::pair{QString("DatosPersonales"), personales.campos()},
                                      std::pair{QString("FichaMedica"), medica.campos()}}) {
    const auto longitudes = velora::ui::columnLengths(w.db(), tabla);
    ASSERT_TRUE(longitudes.has_value());
    for (const velora::employees::Campo& c : campos)
      if (auto* e = qobject_cast<QLineEdit*>(c.editor); e && !qobject_cast<velora::ui::TypedBox*>(e)) {
        EXPECT_EQ(e->maxLength(), longitudes->value(c.columna.toUpper())) << c.columna.toStdString();
        ++editores;
      }
  }
  // Nine editors in the personal data and fifteen in the medical record. The count makes sure the
  // filter above did not pass over any of them.
  EXPECT_EQ(editores, 9 + 15);
  // A grid's text cells too.
  const int empresa = historia.cxGrid->columnIndex("Empresa");
  auto* delegate = historia.cxGrid->tableView()->itemDelegateForColumn(empresa);
  // The delegate is asked for a cell editor directly, without opening the grid. With no parent the
  // editor belongs to the caller, hence the unique_ptr.
  std::unique_ptr<QWidget> editor(delegate->createEditor(nullptr, {}, historia.cxGrid->tableView()->model()->index(0, empresa)));
  ASSERT_TRUE(qobject_cast<QLineEdit*>(editor.get()));
  EXPECT_EQ(qobject_cast<QLineEdit*>(editor.get())->maxLength(), 140);
}

TEST_F(PersonnelSchema, TheEmployeeDeleteTakesTheWholeFileOrNothing) {
  for (int key : {7, 8}) {
    velora::testing::InsertEmployee(w.db(), key, "Ana");
    velora::testing::InsertPersonnelFile(w.db(), key);
  }
  // Adds up the employee's rows over the nine tables. The file the fixture inserts makes ten,
  // because sports have two rows.
  const auto rowsOf = [this](int key) {
    int n = 0;
    for (const QString& t : velora::employees::TablasExpediente())
      n += count(QString("SELECT COUNT(*) FROM %1 WHERE ClaveEmpleado = %2").arg(t).arg(key));
    return n;
  };
  ASSERT_EQ(rowsOf(7), 10);
  // A failure half-way keeps every row.
  w.env.failNextWrite("FichaMedica");
  // The failure strikes after it has been armed for one write to FichaMedica. Rows already deleted
  // from other tables must come back, and the employee must stay. The armed failure is then used
  // up, so the second delete goes through.
  EXPECT_FALSE(velora::employees::DeleteEmpleado(w.main->UniConnection, 7));
  EXPECT_EQ(rowsOf(7), 10);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Empleados WHERE ClaveEmpleado = 7"), 1);
  EXPECT_TRUE(velora::employees::DeleteEmpleado(w.main->UniConnection, 7));
  EXPECT_EQ(rowsOf(7), 0);
  EXPECT_EQ(rowsOf(8), 10) << "another employee's file stays";
}

}  // namespace

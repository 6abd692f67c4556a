// Personal data: every column through its editor, the lookups, the
// questionnaire's scores, the sports and hobbies lists and a failed save.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QSpinBox>
#include <QMenu>
#include <QTest>
#include "platform/widgets/DateEdit.h"

#include "employees/DatosPersonales.h"
#include "employees/ExpedienteDatos.h"
#include "employees/PickLists.h"
#include "employees/tests/PersonnelFixture.h"
#include "platform/IntegerEdit.h"

namespace {

using velora::employees::Campo;
using velora::employees::LineaCatalogo;
using velora::testing::PersonnelTest;

// Covers one window in three ways: its plain editors, listed by campos(); its seven catalogue
// lookups, whose keys are stored apart from those editors; and its sports and hobbies grids,
// stored in tables of their own. Each test starts with employee 7 and no personal data added for
// it. stored() and storedList() read the database, gridKeys() reads the window, and most tests
// compare the two sides after a save or a load.
class PersonalData : public PersonnelTest {
 protected:
  void SetUp() override {
    PersonnelTest::SetUp();
    velora::testing::InsertEmployee(w.db(), 7, "Ana", "López");
  }
  QVariant stored(const QString& column, int key = 7) {
    return w.value(QString("SELECT %1 FROM DatosPersonales WHERE ClaveEmpleado = %2").arg(column).arg(key));
  }
  // Flattens the rows into ID, key, ID, key: {2, 4, 5, 5} means that ID 2 holds key 4 and ID 5
  // holds key 5. Sorting by ID keeps the result stable.
  QList<int> storedList(const QString& table, const QString& column) {
    QList<int> out;
    for (const QVariantList& r : w.rows(QString("SELECT ID, %1 FROM %2 WHERE ClaveEmpleado = 7 ORDER BY ID").arg(column, table)))
      out << r[0].toInt() << r[1].toInt();
    return out;
  }
  // Gives one key for every grid row, with 0 for an empty one, so the position in the list is the
  // row number.
  QList<int> gridKeys(const velora::employees::GridExpediente* g, const QString& field) {
    QList<int> out;
    for (int r = 0; r < g->model().count(); ++r) out << g->valor(r, field).toInt();
    return out;
  }
  // A distinct value an editor can show, by its kind and position.
  static QVariant distinct(const QWidget* editor, int i) {
    // The time comes back from the database as a date and time on 30 December 1899, so the test
    // value needs that same day to compare equal. The minute is 5 + i, which is valid only while i
    // is below 55.
    if (qobject_cast<const velora::ui::TimeEdit*>(editor)) return QDateTime(QDate(1899, 12, 30), QTime(0, 5 + i));
    if (qobject_cast<const QCheckBox*>(editor)) return i % 2;
    // Skips index 0, so a list left untouched can't pass for one that was set. With 4 entries, i =
    // 5 gives 1 + 5 % 3 = 3. The list needs at least two entries, or the modulo would be by zero.
    if (auto* c = qobject_cast<const QComboBox*>(editor)) return 1 + i % (c->count() - 1);
    // The ñ checks that text outside ASCII survives the way to the database and back.
    if (qobject_cast<const QLineEdit*>(editor)) return QString("texto %1 ñ").arg(i);
    if (qobject_cast<const QSpinBox*>(editor)) return 3 + i;
    // An editor of another kind yields an invalid QVariant, so a new kind of editor needs its own
    // branch here.
    return {};
  }
};

TEST_F(PersonalData, EveryColumnGoesThroughItsEditorAndBack) {
  TfrmDatosPersonales win;
  win.TraeEmpleado(7);
  std::map<QString, QVariant> values;
  int i = 0;
  for (const Campo& c : win.campos()) {
    // Position i goes into the value, so two text columns swapped on saving or loading would show
    // up as a mismatch.
    values[c.columna] = distinct(c.editor, i++);
    velora::employees::MuestraEnEditor(c.editor, values[c.columna]);
  }
  // The lookups run after the loop because TraeEstado also writes the state's name into an editor
  // the loop has filled. The other way round, the loop's text would replace the name.
  win.TraePais(303);
  win.TraeEstado(15);
  win.TraeNacionalidad1(223);
  win.TraeNacionalidad2(223);
  win.TraeIdioma(1);
  win.TraeIdiomaLenguaMaterna(2);
  win.TraeReligion(6);
  values["EstadoNacimiento"] = "México";  // the state lookup writes its name
  win.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado", "Velora", velora::ui::Icon::Information);

  // 76 columns: the key, the login and the moment, the seven keys, the
  // editors' 62 and the four scores.
  EXPECT_EQ(int(win.campos().size()) + 14, 76);
  for (const auto& [column, value] : values) {
    SCOPED_TRACE(column.toStdString());
    EXPECT_EQ(stored(column), value);
  }
  // These keys are not in campos(), so the loop above doesn't reach them. They are stored because
  // the Trae calls confirmed them.
  const std::pair<const char*, int> keys[] = {{"ClavePaisNacimiento", 303}, {"ClaveEstadoNacimiento", 15},
                                              {"ClaveNacionalidad1", 223},  {"ClaveNacionalidad2", 223},
                                              {"ClaveIdioma", 1},           {"ClaveIdiomaLenguaMaterna", 2},
                                              {"ClaveReligion", 6}};
  for (const auto& [column, key] : keys) EXPECT_EQ(stored(column).toInt(), key) << column;
  EXPECT_EQ(stored("Modifico").toString(), "SYSDBA");
  // An exact moment is expected, so the save must not stamp the machine's own clock.
  EXPECT_EQ(stored("FechaUltimaModificacion").toDateTime(), QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
  EXPECT_EQ(stored("Dominancia").toInt(), win.xDominancia);
  EXPECT_EQ(stored("Estabilidad").toInt(), win.xEstabilidad);
  // Without this, a score of 0 in both the window and the table would pass the comparison above.
  EXPECT_GT(win.xEstabilidad, 0);

  // Loaded by a new window, every editor and lookup shows it again.
  TfrmDatosPersonales again;
  again.TraeEmpleado(7);
  for (const Campo& c : again.campos())
    EXPECT_EQ(velora::employees::ValorDeEditor(c.editor), values[c.columna]) << c.columna.toStdString();
  // After a load the name has no leading blank, while TraePais called directly shows it with one,
  // as the lookup test expects.
  EXPECT_EQ(again.Pais.lblDescripcion->text(), "México");
  EXPECT_EQ(again.Estado.lblClave->text(), "15");
  EXPECT_EQ(again.Idioma.edClave->value(), 1);
  EXPECT_EQ(again.xDominancia, win.xDominancia);
  // Loading a complete record must not raise any of the lookups' messages.
  EXPECT_TRUE(messages().isEmpty());
}

// Each lookup has two places for its key: edClave, what is typed or proposed, and lblClave, what a
// lookup has confirmed. A new record fills only the first, and a save without confirmation must
// store 0 instead of the proposed key.
TEST_F(PersonalData, ANewRecordSavedUnconfirmedStoresNoLookup) {
  TfrmDatosPersonales win;
  win.TraeEmpleado(7);
  const std::pair<const LineaCatalogo*, int> defaults[] = {{&win.Pais, 303},         {&win.Estado, 9},
                                                           {&win.Nacionalidad1, 223}, {&win.Nacionalidad2, 223},
                                                           {&win.Idioma, 2},          {&win.IdiomaLenguaMaterna, 2},
                                                           {&win.Religion, 6}};
  for (const auto& [linea, key] : defaults) {
    EXPECT_EQ(linea->edClave->value(), key);
    EXPECT_EQ(linea->lblClave->text(), "");
  }
  EXPECT_TRUE(win.chkPoseeAutomovil->isChecked());
  EXPECT_EQ(win.cbEstadoCivil->currentText(), "Soltero");
  EXPECT_EQ(win.cbTipoLicencia->currentText(), "Sin Licencia");
  EXPECT_EQ(win.cbRasgos[23]->currentText(), "Nunca");
  EXPECT_EQ(win.edCasaTrabajo->time(), QTime(0, 0));
  // The grid has its 20 rows even when no sport is stored. Rows without a key are not written, as
  // the count of 0 after the save shows.
  EXPECT_EQ(win.cxGridDeportes->model().count(), 20);
  win.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  for (const char* column : {"ClavePaisNacimiento", "ClaveEstadoNacimiento", "ClaveNacionalidad1", "ClaveNacionalidad2",
                             "ClaveIdioma", "ClaveIdiomaLenguaMaterna", "ClaveReligion"})
    EXPECT_EQ(stored(column).toInt(), 0) << column;
  EXPECT_EQ(stored("PoseeAutomovil").toInt(), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM DeportesEmpleado"), 0);
}

// Runs the seven lookups through one table of member pointers, so each case calls its own Trae
// method and checks its own LineaCatalogo on the same window. All are confirmed first; then each
// in turn is given key 0 and an unknown key.
TEST_F(PersonalData, LookupsConfirmTheirKeyOrSayWhyNot) {
  TfrmDatosPersonales win;
  win.TraeEmpleado(7);
  struct Caso {
    const char* nombre;
    void (TfrmDatosPersonales::*trae)(int);
    LineaCatalogo TfrmDatosPersonales::*linea;
    int clave;
    QString muestra;  // what the name display shows after the key
    const char* cero;
    // Only the start of the message: the key and the closing words are added when it is checked,
    // which is why the texts end in a blank.
    const char* desconocida;
  };
  const Caso casos[] = {
      {"país", &TfrmDatosPersonales::TraePais, &TfrmDatosPersonales::Pais, 303, " México",
       "La clave del pais no puede ser cero", "La clave del pais "},
      {"estado", &TfrmDatosPersonales::TraeEstado, &TfrmDatosPersonales::Estado, 9, "Ciudad de México",
       "La clave del estado no puede ser cero", "La clave del estado "},
      {"nacionalidad 1", &TfrmDatosPersonales::TraeNacionalidad1, &TfrmDatosPersonales::Nacionalidad1, 223, " Mexicana",
       "La clave de la nacionalidad no puede ser cero", "La clave de la nacionalidad "},
      {"nacionalidad 2", &TfrmDatosPersonales::TraeNacionalidad2, &TfrmDatosPersonales::Nacionalidad2, 223, " Mexicana",
       "La clave de la nacionalidad no puede ser cero", "La clave de la nacionalidad "},
      {"idioma", &TfrmDatosPersonales::TraeIdioma, &TfrmDatosPersonales::Idioma, 2, " Español",
       "La clave del idioma no puede ser cero", "La clave del Idioma "},
      {"lengua materna", &TfrmDatosPersonales::TraeIdiomaLenguaMaterna, &TfrmDatosPersonales::IdiomaLenguaMaterna, 1,
       " Inglés", "La clave del idioma no puede ser cero", "La clave del Idioma "},
      {"religión", &TfrmDatosPersonales::TraeReligion, &TfrmDatosPersonales::Religion, 6, " Católica",
       "La clave de la Religión no puede ser cero", "La clave de la Religión "},
  };
  // The state shows its name in an edit field and the others in their label, so the case decides
  // where to look.
  const auto nombre = [&win](const Caso& c) {
    return c.linea == &TfrmDatosPersonales::Estado ? win.edEstadoNacimiento->text() : (win.*c.linea).lblDescripcion->text();
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    (win.*c.trae)(c.clave);
    // A successful lookup is silent. This also empties the message list, so that expectMessage
    // finds exactly one message later.
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ((win.*c.linea).lblClave->text(), QString::number(c.clave));
    EXPECT_EQ(nombre(c), c.muestra);
  }
  for (size_t i = 0; i < std::size(casos); ++i) {
    const Caso& c = casos[i];
    SCOPED_TRACE(c.nombre);
    const LineaCatalogo& l = win.*c.linea;
    // Key 0: said; nothing changes.
    (win.*c.trae)(0);
    expectMessage(c.cero, "Velora", velora::ui::Icon::Information);
    EXPECT_EQ(nombre(c), c.muestra);
    // A key that is not there (Enter in the key entry): said, this name
    // emptied, the confirmed key kept, the lookups after it untouched.
    l.edClave->setText("98765");
    // Return in the entry takes the path a user takes, unlike the direct calls above, and must end
    // in the same lookup.
    QTest::keyClick(l.edClave, Qt::Key_Return);
    expectMessage(QString(c.desconocida) + "98765 no ha sido registrada");
    EXPECT_EQ(nombre(c), "");
    EXPECT_EQ(l.lblClave->text(), QString::number(c.clave));
    // Only the later cases are compared, since the earlier ones had their names emptied in their
    // own turn.
    for (size_t j = i + 1; j < std::size(casos); ++j) EXPECT_EQ(nombre(casos[j]), casos[j].muestra);
  }
}

TEST_F(PersonalData, TheScoresSumTheirSixAnswers) {
  TfrmDatosPersonales win;
  // The answers go up, down to 0 and up again, so a score that kept adding to its old value, or a
  // bar that never shrank, would fail. Answer 3 gives 6 * 3 = 18 and a bar of 360 pixels; answer 2
  // gives 12 and 240.
  for (int respuesta : {3, 0, 2}) {
    for (QComboBox* c : win.cbRasgos) c->setCurrentIndex(respuesta);
    const int score = 6 * respuesta;
    for (int s : {win.xDominancia, win.xInfluencia, win.xCumplimiento, win.xEstabilidad}) EXPECT_EQ(s, score);
    for (QFrame* b : win.barras) EXPECT_EQ(b->width(), 20 * score);
    EXPECT_EQ(win.lblPuntajes[0]->text(), QString::number(score));
  }
  // Each group sums its own six.
  for (QComboBox* c : win.cbRasgos) c->setCurrentIndex(0);
  win.cbRasgos[6]->setCurrentIndex(3);   // Efusivo
  win.cbRasgos[23]->setCurrentIndex(1);  // Fiable
  EXPECT_EQ(win.xDominancia, 0);
  EXPECT_EQ(win.xInfluencia, 3);
  EXPECT_EQ(win.xCumplimiento, 0);
  EXPECT_EQ(win.xEstabilidad, 1);
}

// A grid row is stored under ID = row + 1, gaps included, and a load packs the rows together from
// the top. IDs may therefore change from one save to the next, and nothing should rely on them to
// identify a sport or hobby.
TEST_F(PersonalData, SportsAndHobbiesAreStoredUnderTheirRowAndCloseUpOnLoad) {
  TfrmDatosPersonales win;
  win.TraeEmpleado(7);
  auto& deportes = win.cxGridDeportes->model();
  const int clave = deportes.fieldIndex("ClaveDeporte");
  deportes.setValue(1, clave, 4);
  deportes.setValue(4, clave, 5);
  win.cxGridPasatiempos->model().setValue(2, win.cxGridPasatiempos->model().fieldIndex("ClavePasatiempo"), 3);
  win.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  // Rows 1 and 4 become IDs 2 and 5, with sports 4 and 5; the empty rows between them leave no
  // record.
  EXPECT_EQ(storedList("DeportesEmpleado", "ClaveDeporte"), (QList<int>{2, 4, 5, 5}));
  EXPECT_EQ(storedList("PasatiemposEmpleado", "ClavePasatiempo"), (QList<int>{3, 3}));

  TfrmDatosPersonales again;
  again.TraeEmpleado(7);
  // After the load the two sports sit in rows 0 and 1, and the other 18 rows hold 0.
  QList<int> expected(20, 0);
  expected[0] = 4;
  expected[1] = 5;
  EXPECT_EQ(gridKeys(again.cxGridDeportes, "ClaveDeporte"), expected);
  EXPECT_EQ(again.cxGridDeportes->valor(1, "Deporte").toString(), "Natación");
  // The ID follows the new row: this sport was stored under 5 and now shows 2.
  EXPECT_EQ(again.cxGridDeportes->valor(1, "ID").toInt(), 2);
  EXPECT_EQ(again.cxGridDeportes->valor(1, "SelectDeporte").toString(), "?");

  // A sport already in any row: the pick list says so and the row stays.
  velora::ui::HandOffDialog list;
  list.setWindowTitle("Seleccionar Deportes");
  list.Opcion = "DatosPersonales";
  // The hand-off finds its target through Opcion, which names the kind of window, and ptr_Form,
  // which points to the one to fill.
  list.ptr_Form = &again;
  // Row 5 is empty and has the focus, while sport 5 is in row 1, so the check for duplicates has
  // to search the whole grid and not just the focused row.
  again.cxGridDeportes->setFocusedRecord(5);
  velora::employees::PickChoice choice{5, {"Clave", "Deporte"}, {5, "Natación"}};
  // False means the choice was refused; the comparison below shows that the grid was left alone.
  EXPECT_FALSE(velora::ui::handOff(list, TfrmSeleccionarDeportes::Definicion().dispatch, choice));
  expectMessage("Este Deporte ya esta incluido");
  EXPECT_EQ(gridKeys(again.cxGridDeportes, "ClaveDeporte"), expected);
  // Another one fills the focused row.
  choice = {3, {"Clave", "Deporte"}, {3, "Básquetbol"}};
  EXPECT_TRUE(velora::ui::handOff(list, TfrmSeleccionarDeportes::Definicion().dispatch, choice));
  EXPECT_EQ(again.cxGridDeportes->valor(5, "ClaveDeporte").toInt(), 3);
  EXPECT_EQ(again.cxGridDeportes->valor(5, "Deporte").toString(), "Básquetbol");

  // "Suprimir" on the first row: not stored again; the rest closes up.
  again.cxGridDeportes->setFocusedRecord(0);
  QMenu* menu = again.cxGridDeportes->rowMenu();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "Suprimir");
  menu->actions()[0]->trigger();
  // The row is emptied in place rather than removed, so the sports below keep their rows until the
  // next load.
  EXPECT_EQ(again.cxGridDeportes->valor(0, "ClaveDeporte").toInt(), 0);
  EXPECT_EQ(again.cxGridDeportes->valor(0, "SelectDeporte").toString(), "?");
  again.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  // Row 0 is skipped, row 1 is stored as ID 2 with sport 5, and row 5 as ID 6 with sport 3.
  EXPECT_EQ(storedList("DeportesEmpleado", "ClaveDeporte"), (QList<int>{2, 5, 6, 3}));
  // The hobby was saved under ID 3, moved to row 0 on loading and is now under ID 1. No record
  // with the old ID remains, so a save replaces the list instead of adding to it.
  EXPECT_EQ(storedList("PasatiemposEmpleado", "ClavePasatiempo"), (QList<int>{1, 3}));
}

// The personal data, the sports and the hobbies are saved as one unit: when the hobbies can't be
// written, the other two must keep their old contents as well. The window keeps what was typed, so
// the user can simply save again.
TEST_F(PersonalData, AFailedSaveWritesNothingOfTheSectionAndKeepsTheInput) {
  velora::testing::InsertPersonnelFile(w.db(), 7);
  TfrmDatosPersonales win;
  win.TraeEmpleado(7);
  win.edMunicipioNacimiento->setText("Tlalpan");
  win.cxGridDeportes->model().setValue(5, win.cxGridDeportes->model().fieldIndex("ClaveDeporte"), 6);
  // Clears what the setup may have logged, so that exactly one line can be expected below.
  clearLog();
  // Only the hobbies' table is made to fail, although the changes are in the other two, so the
  // checks show whether those were held back or undone.
  w.env.failNextWrite("PasatiemposEmpleado");
  win.btnGuardarClick();
  expectMessage("Error al actualizar los datos", "Velora", velora::ui::Icon::Error);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(w.stamp() + "|Datos Personales|Error al modificar al Empleado en la DB|Error: |"))
      << log[0].toStdString();
  // The stored values are still those from InsertPersonnelFile, while the editor checked below
  // shows the new text.
  EXPECT_EQ(stored("MunicipioNacimiento").toString(), "Coyoacán");
  EXPECT_EQ(storedList("DeportesEmpleado", "ClaveDeporte"), (QList<int>{1, 1, 2, 3}));
  EXPECT_EQ(storedList("PasatiemposEmpleado", "ClavePasatiempo"), (QList<int>{1, 2}));
  EXPECT_EQ(win.edMunicipioNacimiento->text(), "Tlalpan");
  // The next try goes through.
  win.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  EXPECT_EQ(stored("MunicipioNacimiento").toString(), "Tlalpan");
  // The first two pairs are the old sports; row 5 adds ID 6 with sport 6.
  EXPECT_EQ(storedList("DeportesEmpleado", "ClaveDeporte"), (QList<int>{1, 1, 2, 3, 6, 6}));
}

}  // namespace

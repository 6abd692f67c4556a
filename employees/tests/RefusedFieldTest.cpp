// A text the database refuses as too long for its column is named by the
// field the window shows it in: the catalogues and the personnel file.
#include <QLineEdit>

#include "employees/Departamentos.h"
#include "employees/HistoriaLaboral.h"
#include "employees/Puestos.h"
#include "employees/tests/PersonnelFixture.h"

namespace {

using velora::testing::PersonnelTest;

class RefusedField : public PersonnelTest {};

TEST_F(RefusedField, TheCataloguesNameTheField) {
  w.exec("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento) VALUES (5, 'Almacén')");
  w.exec("INSERT INTO Puestos (ClavePuesto, DescripcionPuesto) VALUES (3, 'Cajero')");
  TfraDepartamentos departamentos;
  TfraPuestos puestos;
  const struct {
    velora::employees::CatalogueWindow* win;
    const char* text;
  } cases[] = {
      {&departamentos, "Error al modificar el departamento, consulte la bitácora"},
      {&puestos, "Error al modificar el puesto, consulte la bitácora"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    w.script.messages.clear();
    // A box that takes more than its column (the lengths the window could
    // not read from the database, say).
    c.win->edDescripcionCorta->setMaxLength(1000);
    c.win->edDescripcionCorta->setText(QString(120, 'x'));
    c.win->btnGuardarClick();
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_EQ(w.script.messages[0].text,
              QString::fromUtf8(c.text) + "\n\nCausa: el campo \"Desc. Corta\" admite hasta 50 caracteres y tiene 120");
  }
}

TEST_F(RefusedField, ThePersonnelFileNamesTheGridColumn) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana");
  TfrmHistoriaLaboral win;
  win.TraeEmpleado(7);
  ASSERT_TRUE(win.cxGrid->model().setValue(0, win.cxGrid->model().fieldIndex("Empresa"), QString(150, 'e')));
  win.btnGuardarClick();
  expectMessage("Error al actualizar los datos: el campo \"Empresa o Institución\" admite hasta 140 caracteres y "
                "tiene 150",
                "Velora", velora::ui::Icon::Error);
  EXPECT_EQ(count("SELECT COUNT(*) FROM HistoriaLaboral"), 0);
}

}  // namespace

// The two employee lists: their coded texts, the filter, the photos of the
// short list, their views and their print menus.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/Launcher.h"
#include "employees/Registro.h"
#include "platform/grid/Grid.h"
#include "platform/report/Designer.h"
#include "platform/report/DesignDocument.h"
#include "platform/report/PrintMenu.h"
#include "platform/report/Report.h"
#include "reports/ReporteEmpleados.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/report/ReportKit.h"

namespace {

using velora::testing::EmployeesWorld;
using velora::testing::InsertEmployee;
using velora::testing::InsertTerminalUser;
using velora::testing::JpegBytes;
using View = velora::grid::Grid::View;

// Each test gets its own world with five employees whose coded fields run through the codes, some
// past the last one that has a text of its own. The windows read the employees when they are
// constructed, so a test that wants other rows must insert them first or refresh.
class EmployeeLists : public ::testing::Test {
 protected:
  // The clock stands still at noon on 15 June 2024, and the log check relies on that for its
  // "2024/06/15 12:00:00" prefix. The catalogues supply the names behind keys, such as
  // "Departamento Dos" for department 2.
  void SetUp() override {
    RegistraVentanasEmpleados();
    w.now.set(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
    velora::testing::InsertCatalogues(w.db());
    // The name is built from the key and the surnames are fixed, so employee 1 reads "Nombre1 P M"
    // on screen and on the printed page.
    const auto e = [&](int clave, QVariantMap c) { InsertEmployee(w.db(), clave, QStringLiteral("Nombre%1").arg(clave), "P", "M", c); };
    e(1, {{"Sexo", "M"}, {"Status", 0}, {"TipoNomina", 0}, {"TipoContrato", 0}, {"TipoRelacion", 0},
          {"TiempoExtraAntes", 0}, {"RedondeoTiempoExtra", 0}, {"ControlDeRetardos", 0}, {"PeriodoRetardos", 1},
          {"ClaveDepartamento", 2}});
    e(2, {{"Sexo", "F"}, {"Status", 1}, {"TipoNomina", 1}, {"TipoContrato", 1}, {"TipoRelacion", 1},
          {"TiempoExtraAntes", 1}, {"RedondeoTiempoExtra", 1}, {"ControlDeRetardos", 1}, {"ClaveDepartamento", 5}});
    // An empty sex and no department: the first must still read as "Femenino", the second as an
    // empty description.
    e(3, {{"Sexo", ""}, {"Status", 2}, {"TipoNomina", 2}, {"TipoContrato", 2}, {"TipoRelacion", 2},
          {"RedondeoTiempoExtra", 2}});
    // Status 3 has no text, while relation 3 shares "Externo" with 2.
    e(4, {{"Status", 3}, {"TipoNomina", 3}, {"TipoContrato", 3}, {"TipoRelacion", 3}});
    // Contract code 4 must fall into "Otro" just as 3 does, and payroll code 5 is "Especial".
    e(5, {{"TipoNomina", 5}, {"TipoContrato", 4}, {"PeriodoRetardos", 4}});
  }
  // Looks the row up by key, so the cases don't depend on the list's order. The marker returned
  // for a missing employee can't be taken for an empty text, which is a valid expectation here.
  static QString texto(const velora::reports::TfrmListaEmpleados& win, int clave, const char* campo) {
    const auto& m = win.gcRegistros->model();
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, "ClaveEmpleado").toInt() == clave) return m.value(r, QLatin1String(campo)).toString();
    return "<no está>";
  }
  EmployeesWorld w;
};

TEST_F(EmployeeLists, CodedColumnsReadAsTheirTexts) {
  TfrmReporteEmpleados win;
  TfrmReporteEmpleadosAbreviado corto;
  EXPECT_EQ(win.windowTitle(), "Reporte Empleados");
  EXPECT_EQ(corto.windowTitle(), "Reporte Empleados Abreviado");
  // One table serves both windows, because the full and the short list must turn the same code
  // into the same text.
  const struct {
    int clave;
    const char* campo;
    const char* texto;
  } casos[] = {
      {1, "Sexo", "Masculino"}, {2, "Sexo", "Femenino"}, {3, "Sexo", "Femenino"},
      {1, "Status", "Alta"}, {2, "Status", "Baja Temporal"}, {3, "Status", "Baja"}, {4, "Status", ""},
      {1, "TipoNomina", "Semanal"}, {2, "TipoNomina", "Quincenal"}, {3, "TipoNomina", "Mensual"},
      {4, "TipoNomina", "Catorcenal"}, {5, "TipoNomina", "Especial"},
      {1, "TipoContrato", "Base o Permanente"}, {2, "TipoContrato", "Temporal o Eventual"},
      {3, "TipoContrato", "Honorarios"}, {4, "TipoContrato", "Otro"}, {5, "TipoContrato", "Otro"},
      {1, "TipoRelacion", "Sindicalizado"}, {2, "TipoRelacion", "Confianza"}, {3, "TipoRelacion", "Externo"},
      {4, "TipoRelacion", "Externo"},
      {1, "TiempoExtraAntes", "No"}, {2, "TiempoExtraAntes", "Si"}, {1, "ControlDeRetardos", "No"},
      {2, "ControlDeRetardos", "Si"},
      {1, "RedondeoTiempoExtra", "Horas"}, {2, "RedondeoTiempoExtra", "Medias Horas"},
      {3, "RedondeoTiempoExtra", "Sin redondeo"},
      {1, "PeriodoRetardos", "Quincenal"}, {5, "PeriodoRetardos", "Especial"},
      {1, "DescripcionDepartamento", "Departamento Dos"}, {3, "DescripcionDepartamento", ""},
  };
  for (const auto& c : casos) {
    // Names the failing case by key and field, for instance "3Status", since the expectations
    // below share their lines among all cases.
    SCOPED_TRACE(std::to_string(c.clave) + c.campo);
    EXPECT_EQ(texto(win, c.clave, c.campo), QString::fromUtf8(c.texto));
    EXPECT_EQ(texto(corto, c.clave, c.campo), QString::fromUtf8(c.texto));
  }
  // A null and an empty string both come out of texto as "", so the table above can't tell them
  // apart. This asks the model itself and requires a null.
  EXPECT_TRUE(win.gcRegistros->model().value(3, "Status").isNull());
  // "Nombre2" is two things here: the field that holds the name joined with both surnames, and by
  // coincidence the first name of employee 2.
  EXPECT_EQ(texto(corto, 2, "Nombre2"), "Nombre2 P M");
  // fieldIndex looks at what was read and columnIndex at what the grid offers; a negative result
  // means absent. The full list reads "Estado" but gives it no column, the short one doesn't read
  // it at all.
  EXPECT_GE(win.gcRegistros->model().fieldIndex("Estado"), 0);
  EXPECT_LT(corto.gcRegistros->model().fieldIndex("Estado"), 0);
  // Three dates and the state left out of the full list's table.
  EXPECT_LT(win.gcRegistros->columnIndex("FechaDeInicioDeLabores"), 0);
  EXPECT_LT(win.gcRegistros->columnIndex("Estado"), 0);
  EXPECT_EQ(win.gcRegistros->columns()[0].caption, "Clave Empleado");
  EXPECT_EQ(corto.gcRegistros->shownColumns().size(), 27u);
}

TEST_F(EmployeeLists, TheFilterNarrowsAndAnEmptyResultStillBindsTheGrid) {
  TfrmReporteEmpleadosAbreviado win;
  EXPECT_EQ(win.gcRegistros->model().count(), 5);
  // Employee 5 was given no department, so applying both conditions would leave no row. The single
  // row proves that the key overrides the rest.
  win.filtro.fClaveEmpleado = 5;
  win.filtro.fClaveDepartamento = 2;  // ignored with a key
  win.btnRefresh->click();
  ASSERT_EQ(win.gcRegistros->model().count(), 1);
  EXPECT_EQ(texto(win, 5, "ClaveEmpleado"), "5");
  // The whole filter is reset first, because a key left in it would win over the name.
  win.filtro = {};
  win.filtro.fNombre = "nadie";
  // Finding nothing is a success: the call returns true, the grid is bound to zero rows, its
  // counter says so and the log stays empty.
  EXPECT_TRUE(win.OpenDataRegistros());
  EXPECT_EQ(win.gcRegistros->model().count(), 0);
  EXPECT_EQ(win.gcRegistros->recordCounterText(), "0 de 0");
  EXPECT_TRUE(w.logLines().isEmpty());
  // A failed read: one line, no rows, no box.
  win.filtro = {};
  // The list's statement needs this table, so dropping it makes the next read fail.
  velora::testing::DropTable(w.db(), "Sucursales");
  EXPECT_FALSE(win.OpenDataRegistros());
  EXPECT_EQ(win.gcRegistros->model().count(), 0);
  EXPECT_TRUE(w.script.messages.empty());
  const QStringList log = w.logLines();
  // Must stop the test on a wrong count, as log[0] is indexed next.
  ASSERT_EQ(log.size(), 1);
  // Only the start of the line is compared; what follows the last bar is left open.
  EXPECT_TRUE(log[0].startsWith("2024/06/15 12:00:00|Reporte Empleados|Error al leer la tabla|Error: |"))
      << log[0].toStdString();
}

TEST_F(EmployeeLists, PhotosFollowTheActiveOneAndAreReadWhenACardAsks) {
  // The third argument picks the photo. With 2 the second one, blue, is shown; 0 and 4 name
  // neither photo, so employees 3 and 4 fall back to their first. Employee 1 gets no record at
  // all, and employee 5 gets bytes that aren't a JPEG.
  InsertTerminalUser(w.db(), 2, 2, JpegBytes(Qt::red), JpegBytes(Qt::blue));
  InsertTerminalUser(w.db(), 3, 0, JpegBytes(Qt::green), JpegBytes(Qt::blue));
  InsertTerminalUser(w.db(), 4, 4, JpegBytes(Qt::yellow), JpegBytes(Qt::blue));
  InsertTerminalUser(w.db(), 5, 1, velora::testing::GarbageBytes());
  TfrmReporteEmpleadosAbreviado win;
  EXPECT_EQ(win.fotosLeidas(), 0);  // the list reads no photo
  const struct {
    int clave;
    QColor color;  // invalid: no photo
  } casos[] = {{1, QColor()}, {2, Qt::blue}, {3, Qt::green}, {4, Qt::yellow}, {5, QColor()}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.clave);
    const QImage foto = win.Foto(c.clave);
    EXPECT_EQ(foto.isNull(), !c.color.isValid());
    if (c.color.isValid()) {
      // JPEG is lossy, so the centre colour is compared with a tolerance.
      EXPECT_TRUE(velora::testing::NearColour(velora::testing::CentreColour(foto), c.color));
    }
  }
  // Each read once, whatever shows it again; the garbage logged once.
  for (int clave = 1; clave <= 5; ++clave) win.Foto(clave);
  // Five, although employees 1 and 5 have no usable image: that outcome is remembered too. Reading
  // those two again in the second pass would give 7.
  EXPECT_EQ(win.fotosLeidas(), 5);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains("|Reporte Empleados|Formato de foto no soportado. Use JPG|ID: 5|")) << log[0].toStdString();
}

TEST_F(EmployeeLists, ViewsShowTheSameRecords) {
  TfrmReporteEmpleados win;
  EXPECT_EQ(win.cbVista->count(), 2);
  win.cbVista->setCurrentIndex(1);
  EXPECT_EQ(win.gcRegistros->shownView(), View::Banded);
  // The model keeps one row per record, 5 in all, however many lines the bands spread it over.
  EXPECT_EQ(win.gcRegistros->bandedView()->model()->rowCount(), 5);
  QStringList bandas;
  for (const auto& b : win.gcRegistros->bandedView()->bands()) bandas << b.caption;
  EXPECT_EQ(bandas, (QStringList{"Generales", "Generales II", QString::fromUtf8("Ubicación")}));
  EXPECT_EQ(win.gcRegistros->bandedView()->lineCount(), 3);
  win.cbVista->setCurrentIndex(0);
  EXPECT_EQ(win.gcRegistros->shownView(), View::Table);

  // Goes in after the full list was built and before the short one, which is the window that shows
  // photos.
  InsertTerminalUser(w.db(), 2, 1, JpegBytes(Qt::red, QSize(600, 400)));
  TfrmReporteEmpleadosAbreviado corto;
  // Size and visibility are settled before the grab below, since the number of cards that fit
  // decides how many photos are read.
  corto.resize(1000, 700);
  corto.show();
  EXPECT_EQ(corto.cbVista->count(), 4);
  for (int vista : {1, 2, 3}) {
    SCOPED_TRACE(vista);
    corto.cbVista->setCurrentIndex(vista);
    EXPECT_EQ(corto.gcRegistros->shownView(), View::Cards);
    EXPECT_EQ(corto.gcRegistros->cardView()->model()->rowCount(), 5);
  }
  // Relies on the loop ending at view 3, which is the carousel; the other card views share the
  // same View::Cards value.
  EXPECT_EQ(corto.gcRegistros->cardMode(), velora::grid::CardMode::Carousel);
  corto.gcRegistros->setFocusedRecord(1);
  // Changing views and moving the focus read nothing. Photos are fetched during painting, which
  // grab() forces to happen at once.
  EXPECT_EQ(corto.fotosLeidas(), 0);
  corto.grab();
  EXPECT_EQ(corto.fotosLeidas(), 4);  // the middle card and the neighbours drawn beside it
}

TEST_F(EmployeeLists, PrintMenusWorkOnTheirOwnKeys) {
  // Lists the keys of the stored layouts from high to low, so -2 would come before -3 in the
  // expected lists.
  const auto guardados = [&] {
    QList<int> k;
    for (const QVariantList& r : w.rows("SELECT ClaveReporte FROM Reportes ORDER BY ClaveReporte DESC")) k << r[0].toInt();
    return k;
  };
  TfrmReporteEmpleados largo;
  TfrmReporteEmpleadosAbreviado corto;
  QStringList items;
  for (QAction* a : corto.PopupMenuImprimir->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Imprimir", QString::fromUtf8("Diseñar"), "Original"}));
  items.clear();
  for (QAction* a : largo.PopupMenuImprimir->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Imprimir", QString::fromUtf8("Diseñar"), "Original", "Archivo"}));

  // The full list's layout: A4, the fixed product text.
  {
    QString error;
    auto hecho = largo.frxReport->prepare(&error);
    // prepare gives an empty result and fills in the error when it fails, so this must hold before
    // the pages are touched.
    ASSERT_TRUE(hecho) << error.toStdString();
    // Page sizes are in millimetres, with half a millimetre of tolerance.
    EXPECT_NEAR(hecho->pages[0].size.width(), 210, 0.5);
    EXPECT_NEAR(hecho->pages[0].size.height(), 297, 0.5);
    EXPECT_TRUE(hecho->pageTexts(0).contains("Velora 3.0"));
    EXPECT_TRUE(hecho->pageTexts(0).contains("Nombre1 P M"));
  }

  // "Diseñar" answered Yes stores the short list's layout under -3, and
  // "Imprimir" prints it from then on.
  velora::testing::report::ReportScript rs;
  // Stands in for the user whenever a modal dialog opens. In the designer it picks the object at
  // {0, 0, 0}, the same one that is later read as pages[0].bands[0].objects[0], and changes its
  // text.
  rs.onModal = [](QDialog& d) {
    if (auto* disenador = dynamic_cast<velora::report::ReportDesigner*>(&d)) {
      disenador->document().select({0, 0, 0});
      EXPECT_TRUE(disenador->commitProperty("text", "Editado"));
    }
    return int(QDialog::Accepted);
  };
  // The answer has to be queued before the action runs, because the question comes up inside
  // trigger().
  w.script.answer(QMessageBox::Yes);
  corto.PopupMenuImprimir->actions()[1]->trigger();
  EXPECT_EQ(guardados(), QList<int>{-3});
  QString impreso;
  // Replaces the designer's handler and reads the layout while the print dialog is up, so it
  // captures what is really about to be printed.
  rs.onModal = [&](QDialog&) {
    impreso = corto.frxReport->layout().pages[0].bands[0].objects[0].text;
    return int(QDialog::Accepted);
  };
  // Puts the built-in layout back in memory, so "Editado" can only have come from the row stored
  // under -3.
  corto.frxReport->loadBuiltin();
  corto.PopupMenuImprimir->actions()[0]->trigger();
  EXPECT_EQ(impreso, "Editado");
  // "Original" of the full list deletes -2 alone.
  w.exec("INSERT INTO Reportes (ClaveReporte, Reporte) VALUES (-2, 'x')");
  largo.PopupMenuImprimir->actions()[2]->trigger();
  EXPECT_EQ(guardados(), QList<int>{-3});
  // Exports under the one title.
  w.script.fileDialogs.clear();
  for (QToolButton* b : {corto.btnExportaExcel, corto.btnExportaXLM, corto.btnExportaTXT, corto.btnExportaHTML}) b->click();
  // One file dialog per export button; the list was cleared beforehand so that nothing else is
  // counted.
  ASSERT_EQ(w.script.fileDialogs.size(), 4u);
  for (const auto& d : w.script.fileDialogs) EXPECT_EQ(d.title, "Velora Empleados");
}

}  // namespace

// The frame of the personnel-file windows: the employee they show, the
// photos, the save's guards and failures, the print menu without an
// employee, and the employee dialogs that reach them.
#include <QIcon>
#include <QTabWidget>

#include "employees/DatosPersonales.h"
#include "employees/Escolaridad.h"
#include "employees/FichaMedica.h"
#include "employees/HistoriaLaboral.h"
#include "employees/ReporteExpedientePorEmpleado.h"
#include "employees/Controles.h"
#include "employees/Despacho.h"
#include "employees/tests/PersonnelFixture.h"
#include "platform/DialogRegistry.h"

namespace {

using velora::employees::MarcoExpediente;
using velora::testing::PersonnelTest;
using velora::ui::Icon;

// Makes a window from its class name and hands it to the caller as the common base. Any name not
// tested for gives the report window, so a misspelt name raises no error.
std::unique_ptr<MarcoExpediente> ventana(const QString& clase) {
  if (clase == "TfrmDatosPersonales") return std::make_unique<TfrmDatosPersonales>();
  if (clase == "TfrmFichaMedica") return std::make_unique<TfrmFichaMedica>();
  if (clase == "TfrmEscolaridad") return std::make_unique<TfrmEscolaridad>();
  if (clase == "TfrmHistoriaLaboral") return std::make_unique<TfrmHistoriaLaboral>();
  return std::make_unique<TfrmReporteExpedientePorEmpleado>();
}

// The order matters: the test of the employee dialogs pairs this list by index with its list of
// options.
const QStringList kVentanas{"TfrmDatosPersonales", "TfrmFichaMedica", "TfrmEscolaridad", "TfrmHistoriaLaboral",
                            "TfrmReporteExpedientePorEmpleado"};

// The pictures are plain colours, so the pixel in the middle is enough to tell which one is shown.
QColor centro(const QPixmap& p) { return velora::testing::CentreColour(p.toImage()); }
// An icon has no size of its own to compare, so it is rendered at the size the button uses.
QColor centro(const QToolButton* b) { return centro(b->icon().pixmap(b->iconSize())); }

// Adds nothing to the shared fixture except a name for this group of tests. They treat the windows
// as one frame: TraeEmpleado sets the employee, and ClaveEmpleado() tells what a later save or
// print will act on, with 0 for none.
class PersonnelFrame : public PersonnelTest {};

// Until an employee is loaded, each window must refuse to save, print or design, and say so with
// exactly one message each time.
TEST_F(PersonnelFrame, AFreshWindowHasNoEmployeeToSaveOrPrint) {
  const struct {
    const char* clase;
    const char* caption;
    const char* primera;  // the page it opens on
  } casos[] = {{"TfrmDatosPersonales", "Datos Personales", "Datos Personales I"},
               {"TfrmFichaMedica", "Ficha Medica", "Ficha Médica I"},
               {"TfrmEscolaridad", "Escolaridad", "Escolaridad"},
               {"TfrmHistoriaLaboral", "Historia Laboral", "Historia Laboral"},
               {"TfrmReporteExpedientePorEmpleado", "Imprimir Expediente por Empleado", "Fotos"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.clase);
    auto win = ventana(c.clase);
    EXPECT_EQ(win->windowTitle(), c.caption);
    // The photos are the first page everywhere, but only the report window opens on them; the
    // others open on a page of their own.
    EXPECT_EQ(win->pcExpediente->tabText(0), "Fotos");
    EXPECT_EQ(win->pcExpediente->tabText(win->pcExpediente->currentIndex()), c.primera);
    EXPECT_EQ(win->ClaveEmpleado(), 0);
    QStringList items;
    for (QAction* a : win->btnImprimir->menu()->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{"Imprimir", "Diseñar", "Original"}));
    // A window may have no save button, in which case the pointer is null and must be tested
    // before saving. Such a window is checked by its print button's tooltip instead.
    if (win->btnGuardar) {
      win->btnGuardarClick();
      expectMessage("Seleccione el Registro que desea Modificar", "Velora", Icon::Information);
    } else {
      EXPECT_EQ(win->btnImprimir->toolTip(), "Reportes de Asistencia");
    }
    // The false result tells that nothing was printed. expectMessage clears the list, so the next
    // call is checked for a message of its own.
    EXPECT_FALSE(imprimir(*win));
    expectMessage("Seleccione un Empleado");
    EXPECT_FALSE(disenar(*win));
    expectMessage("Seleccione un Empleado");
  }
  EXPECT_TRUE(previews.isEmpty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM FichaMedica"), 0);
}

// A key that isn't found has two outcomes. The editing window drops its employee, so that a save
// can't write over the one shown before; the report window, which has nothing to save, keeps the
// last one found.
TEST_F(PersonnelFrame, TheHeaderNamesTheEmployeeAndAFailedLookupLeavesNoneToSave) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana", "López", "Ruiz");
  TfrmFichaMedica win;
  win.TraeEmpleado(7);
  EXPECT_EQ(win.lblClaveYNombre->text(), "  7 | Ana López Ruiz");
  EXPECT_EQ(win.ClaveEmpleado(), 7);
  EXPECT_TRUE(messages().isEmpty());
  // Another key that is not there: said, a new record, and no employee.
  win.TraeEmpleado(99);
  expectMessage("La clave de Empleado 99 no ha sido registrada");
  // The key is back to 0, and this is what makes the save below stop at its first guard.
  EXPECT_EQ(win.ClaveEmpleado(), 0);
  EXPECT_EQ(win.lblClaveYNombre->text(), "");
  win.btnGuardarClick();
  expectMessage("Seleccione el Registro que desea Modificar");
  EXPECT_EQ(count("SELECT COUNT(*) FROM FichaMedica"), 0) << "nothing written over employee 7";

  // The report window changes nothing.
  TfrmReporteExpedientePorEmpleado reporte;
  reporte.TraeEmpleado(7);
  reporte.TraeEmpleado(99);
  // Exactly one message is expected after both loads, so loading employee 7 was silent.
  expectMessage("La clave de Empleado 99 no ha sido registrada");
  EXPECT_EQ(reporte.ClaveEmpleado(), 7);
  EXPECT_EQ(reporte.lblClaveEmpleado->text(), "7");
  EXPECT_EQ(reporte.lblClaveYNombre->text(), "  7 | Ana López Ruiz");
}

// The employee existed when the window loaded it, so the save has to look for it again just before
// writing; otherwise it would leave job history for an employee who is gone.
TEST_F(PersonnelFrame, AnEmployeeDeletedMeanwhileIsNotWritten) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana");
  TfrmHistoriaLaboral win;
  win.TraeEmpleado(7);
  // Gives the save something to write, so the count of 0 at the end can't come from an empty grid.
  win.cxGrid->model().setValue(0, win.cxGrid->model().fieldIndex("Empresa"), "Acme");
  w.exec("DELETE FROM Empleados WHERE ClaveEmpleado = 7");
  win.btnGuardarClick();
  expectMessage("Necesita dar primero de alta al Empleado en Emplados", "Velora", Icon::Information);
  EXPECT_EQ(count("SELECT COUNT(*) FROM HistoriaLaboral"), 0);
}

// Photos are read in order and the first unreadable one ends the reading, though not the loading
// of the employee. A photo that is merely missing doesn't stop the ones after it.
TEST_F(PersonnelFrame, PhotosShowTheirPicturesAndABadOneStopsTheLoad) {
  // The background's own colour is measured instead of written down, so a new background picture
  // doesn't break the test.
  const QColor fondo = centro(velora::employees::FotoFondo());
  velora::testing::InsertEmployee(w.db(), 7, "Ana");
  velora::testing::InsertEmployee(w.db(), 8, "Luis");
  velora::testing::InsertTerminalUser(w.db(), 8, 2, velora::testing::JpegBytes(Qt::red), velora::testing::GarbageBytes(),
                                      velora::testing::JpegBytes(Qt::blue));
  TfrmHistoriaLaboral win;
  // No terminal user: the background, four times.
  win.TraeEmpleado(7);
  // The three thumbnails here and the large picture below make the four. Colours are compared with
  // a tolerance because JPEG doesn't keep them exact.
  for (QToolButton* b : win.imgMiniaturas) EXPECT_TRUE(velora::testing::NearColour(centro(b), fondo));
  EXPECT_TRUE(velora::testing::NearColour(centro(win.imgFoto->pixmap()), fondo));
  // Foto2 is no JPEG: logged under the window's context; Foto1 stays, Foto3
  // is never read.
  clearLog();
  win.TraeEmpleado(8);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(w.stamp() + "|Historia Laboral|Formato de foto no soportado. Use JPG|ID: 8|Error"))
      << log[0].toStdString();
  EXPECT_TRUE(velora::testing::NearColour(centro(win.imgMiniaturas[0]), Qt::red));
  EXPECT_TRUE(velora::testing::NearColour(centro(win.imgMiniaturas[1]), fondo));
  // Foto3 holds a valid blue picture, so the background here shows that reading stopped at Foto2.
  EXPECT_TRUE(velora::testing::NearColour(centro(win.imgMiniaturas[2]), fondo));
  EXPECT_TRUE(velora::testing::NearColour(centro(win.imgFoto->pixmap()), Qt::red)) << "Foto1 large";
  EXPECT_EQ(win.ClaveEmpleado(), 8) << "the employee still loads";

  // A click on a thumbnail shows it large (this window too); a missing one
  // changes nothing.
  w.exec("UPDATE UsuariosTerminal SET Foto2 = NULL WHERE ID = 8");
  // With Foto2 empty instead of unreadable, the load reaches Foto3, which the next click needs.
  win.TraeEmpleado(8);
  win.imgMiniaturas[2]->click();
  EXPECT_TRUE(velora::testing::NearColour(centro(win.imgFoto->pixmap()), Qt::blue));
  // Blue has to stay: clicking a thumbnail without a photo must not put the background in the
  // large picture.
  win.imgMiniaturas[1]->click();
  EXPECT_TRUE(velora::testing::NearColour(centro(win.imgFoto->pixmap()), Qt::blue));
  win.imgMiniaturas[0]->click();
  EXPECT_TRUE(velora::testing::NearColour(centro(win.imgFoto->pixmap()), Qt::red));
}

// Follows both directions: first what a window asks for when its two employee buttons are clicked,
// then what a choice made in each dialog does to a window of the same kind.
TEST_F(PersonnelFrame, TheEmployeeDialogsReachEveryWindow) {
  velora::testing::InsertEmployee(w.db(), 7, "Ana", "López");
  struct Pedido {
    QString opcion;
    velora::ui::Via via;
    QWidget* opener;
    QWidget* below;
  };
  std::vector<std::pair<QString, Pedido>> pedidos;
  // Both dialogs are replaced by handlers that note the request and answer Rejected, so nothing
  // opens and the window goes on as if the user had cancelled.
  for (const char* dialogo : {"TfrmSeleccionarEmpleados", "TfrmFiltrarPorEmpleado"})
    velora::ui::registerHandOffDialog(dialogo, [&pedidos, dialogo](const velora::ui::HandOffRequest& r) {
      pedidos.push_back({dialogo, {r.opcion, r.via, r.opener.data(), r.below.data()}});
      return int(QDialog::Rejected);
    });
  const char* opciones[] = {"DatosPersonales", "FichaMedica", "Escolaridad", "HistoriaLaboral",
                            "ReporteExpedientePorEmpleado"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(opciones[i]);
    auto win = ventana(kVentanas[i]);
    // The list is shared by all five rounds, so it is emptied before the clicks are counted.
    pedidos.clear();
    win->btnSeleccionarEmpleado->click();
    win->btnFiltrarPorEmpleado->click();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].first, "TfrmSeleccionarEmpleados");
    EXPECT_EQ(pedidos[0].second.opcion, opciones[i]);
    EXPECT_EQ(pedidos[0].second.via, velora::ui::Via::Form);
    EXPECT_EQ(pedidos[0].second.opener, win.get());
    EXPECT_EQ(pedidos[0].second.below, win->btnSeleccionarEmpleado) << "below its button";
    EXPECT_EQ(pedidos[1].first, "TfrmFiltrarPorEmpleado");
    // The finder asks through Frame and names no widget to open below, unlike the list, which uses
    // Form and its own button.
    EXPECT_EQ(pedidos[1].second.via, velora::ui::Via::Frame);
    EXPECT_EQ(pedidos[1].second.below, nullptr);
    // What the two dialogs do with a choice loads the employee.
    for (const auto* rows : {&velora::employees::DespachoListaEmpleados(), &velora::employees::DespachoBuscadorEmpleado()}) {
      // A new window for each route, so the employee in the header can only come from this
      // hand-off.
      auto other = ventana(kVentanas[i]);
      velora::ui::HandOffDialog dialog;
      dialog.Opcion = opciones[i];
      // The way to the window has to match the table of rows in use: Form for the list, Frame for
      // the finder.
      dialog.setOpener(rows == &velora::employees::DespachoListaEmpleados() ? velora::ui::Via::Form
                                                                             : velora::ui::Via::Frame,
                       other.get());
      EXPECT_TRUE(velora::ui::handOff(dialog, *rows, 7));
      // The blank at the end stays because this employee has no second surname; with one, as in
      // "Ana López Ruiz", the text ends in the name.
      EXPECT_EQ(other->lblClaveYNombre->text(), "  7 | Ana López ");
    }
  }
  // The handlers hold a reference to pedidos, a local of this test, so they must be gone before it
  // ends.
  for (const char* dialogo : {"TfrmSeleccionarEmpleados", "TfrmFiltrarPorEmpleado"})
    velora::ui::unregisterHandOffDialog(dialogo);
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join('\n').toStdString();
}

}  // namespace

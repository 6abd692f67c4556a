// The department org chart: its layout alone, and the window on its own
// database through the local server.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "core/Organigrama.h"
#include "core/OrganigramaModelo.h"
#include "core/RegistroNucleo.h"
#include "testing/CoreFixtures.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::organigrama::Acomoda;
using velora::organigrama::Modelo;
using velora::organigrama::Nodo;
using velora::organigrama::Orientacion;
using velora::testing::DepartmentBuilder;
using velora::testing::EmployeesWorld;

// Builds a node with just a key and a size, which is what the layout checks compare. Text, colour
// and shape keep their defaults.
Nodo caja(int clave, int ancho, int alto) {
  Nodo n;
  n.clave = clave;
  n.ancho = ancho;
  n.alto = alto;
  return n;
}

// QRectF::intersects() needs a common area: boxes that merely share an edge don't count as
// touching.
bool seTocan(const QRectF& a, const QRectF& b) { return a.intersects(b); }

TEST(OrganigramaLayout, PlacesLevelsApartAndParentsOverTheirChildren) {
  // A wide parent over one narrow child, a parent over three, a lone top.
  Modelo m;
  // agrega() returns the node's index, which serves as the parent of later nodes and as the
  // position in cajas. A parent must therefore be added before its children; -1 puts a node on the
  // top level.
  const int a = m.agrega(-1, caja(1, 180, 50));
  const int a1 = m.agrega(a, caja(2, 40, 50));
  const int b = m.agrega(-1, caja(3, 180, 50));
  // This box is 60 high and its siblings 50. Top-down, it decides where the next level starts, so
  // the child of b2 must begin below b1 and not just below its own parent.
  const int b1 = m.agrega(b, caja(4, 160, 60));
  const int b2 = m.agrega(b, caja(5, 160, 50));
  const int b21 = m.agrega(b2, caja(6, 160, 50));
  const int b3 = m.agrega(b, caja(7, 160, 50));
  const int c = m.agrega(-1, caja(8, 180, 50));

  for (Orientacion o : {Orientacion::Vertical, Orientacion::Horizontal}) {
    SCOPED_TRACE(o == Orientacion::Vertical ? "top-down" : "left-to-right");
    // The same checks serve both directions. along, depth and end swap the axes, while the boxes
    // keep their width and height.
    const bool v = o == Orientacion::Vertical;
    const auto u = Acomoda(m, o);
    ASSERT_EQ(u.cajas.size(), 8u);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(u.cajas[size_t(i)].size(), QSizeF(m.nodo(i).ancho, m.nodo(i).alto));  // never turned
      EXPECT_TRUE(u.limites.contains(u.cajas[size_t(i)]));
      for (int j = i + 1; j < 8; ++j) EXPECT_FALSE(seTocan(u.cajas[size_t(i)], u.cajas[size_t(j)])) << i << " " << j;
    }
    const auto along = [v](const QRectF& r) { return v ? r.center().x() : r.center().y(); };
    const auto depth = [v](const QRectF& r) { return v ? r.top() : r.left(); };
    const auto end = [v](const QRectF& r) { return v ? r.bottom() : r.right(); };
    // Each level after the deepest box of the one before.
    for (int child : {a1, b1, b2, b3}) EXPECT_GT(depth(u.cajas[size_t(child)]), end(u.cajas[size_t(b)]));
    EXPECT_GT(depth(u.cajas[size_t(b21)]), end(u.cajas[size_t(b1)]));
    // Siblings start at the same depth even though their heights differ, 60 against 50.
    EXPECT_DOUBLE_EQ(depth(u.cajas[size_t(b1)]), depth(u.cajas[size_t(b3)]));
    // A parent stands over the middle of its children; siblings keep their order.
    EXPECT_DOUBLE_EQ(along(u.cajas[size_t(b)]), (along(u.cajas[size_t(b1)]) + along(u.cajas[size_t(b3)])) / 2);
    // The parent is 180 wide and its child 40. The parent sets the width of the branch, and the
    // child must be centred under it instead of starting at its left edge.
    EXPECT_DOUBLE_EQ(along(u.cajas[size_t(a)]), along(u.cajas[size_t(a1)]));
    EXPECT_LT(along(u.cajas[size_t(a)]), along(u.cajas[size_t(b)]));
    EXPECT_LT(along(u.cajas[size_t(b)]), along(u.cajas[size_t(c)]));
    // Five nodes have a parent: each gets a link ending at its box.
    for (int child : {a1, b1, b2, b21, b3}) {
      const QRectF& r = u.cajas[size_t(child)];
      // A link enters a box at the middle of the side that faces the previous level: the top when
      // drawn top-down, the left when drawn left to right.
      const QPointF entrada = v ? QPointF(r.center().x(), r.top()) : QPointF(r.left(), r.center().y());
      EXPECT_TRUE(std::any_of(u.lineas.begin(), u.lineas.end(), [&](const QLineF& l) { return l.p2() == entrada; }))
          << child;
    }
  }

  // Collapsed, a node hides all that hangs from it and the rest moves up.
  const double anchoAbierto = Acomoda(m, Orientacion::Vertical).limites.width();
  // Collapsing changes neither the nodes nor their indexes. Hidden nodes keep their place in cajas
  // with a null rectangle, so the old indexes can still be used below.
  m.expande(b, false);
  const auto cerrado = Acomoda(m, Orientacion::Vertical);
  for (int hidden : {b1, b2, b21, b3}) EXPECT_TRUE(cerrado.cajas[size_t(hidden)].isNull());
  EXPECT_FALSE(cerrado.cajas[size_t(b)].isNull());
  // The three children of b need at least 3 x 160 = 480 side by side; once closed, b needs only
  // its own 180.
  EXPECT_LT(cerrado.limites.width(), anchoAbierto);
  m.expandeTodo();
  EXPECT_FALSE(Acomoda(m, Orientacion::Vertical).cajas[size_t(b21)].isNull());
}

TEST(OrganigramaLayout, ColoursComeFromTheLowBytesOfTheStoredNumber) {
  // Components between 0 and 255 come back unchanged.
  EXPECT_EQ(velora::organigrama::ColorDeComponentes(255, 0, 0), QColor(255, 0, 0));
  EXPECT_EQ(velora::organigrama::ColorDeComponentes(0, 128, 255), QColor(0, 128, 255));
  // 300 + 0·256: red 44 and a carry into green.
  EXPECT_EQ(velora::organigrama::ColorDeComponentes(300, 0, 0), QColor(44, 1, 0));
}

class Organigrama : public ::testing::Test {
 protected:
  // Logged in: the chart reads through the connection as it stands.
  void SetUp() override { ASSERT_TRUE(w.main->ConnectDB()); }
  // Two top departments, a "Directa" one beside the first with a
  // "Dependiente" under it, two more "Dependiente", one without a head, a
  // top department that names a parent, and a top department in a cycle.
  void organizacion() {
    // After the kind come the key of the parent, the key of the head and the colour. Head 999 was
    // never added, so department 6 is shown without a name, just like those with head 0.
    // Departments 10 and 11 name each other as parent.
    DepartmentBuilder(w.db())
        .head(100, "Ana", "López", "Ruiz")
        .head(101, "Luis", "Pérez", "Soto")
        .add(1, "Dirección General  ", DepartmentBuilder::Top, 0, 100, QColor(255, 0, 0))
        .add(2, "Operaciones", DepartmentBuilder::Top, 0, 0, QColor(0, 128, 255))
        .add(3, "Contraloría", DepartmentBuilder::Direct, 1, 101, QColor(0, 255, 0))
        .add(4, " Compras ", DepartmentBuilder::Dependent, 1, 101)
        .add(5, "Auditoría", DepartmentBuilder::Dependent, 3)
        .add(6, "Almacén", DepartmentBuilder::Dependent, 2, 999)
        .add(7, "Proyectos", DepartmentBuilder::Top, 2)
        .add(10, "Ciclo A", DepartmentBuilder::Top, 11)
        .add(11, "Ciclo B", DepartmentBuilder::Dependent, 10);
  }
  // Node indexes by key, in the order they were added.
  static QList<int> indexesOf(const Modelo& m, int clave) {
    // A department can stand in the chart more than once, so one key may give several indexes.
    QList<int> out;
    for (int i = 0; i < m.cantidad(); ++i)
      if (m.nodo(i).clave == clave) out << i;
    return out;
  }

  EmployeesWorld w;
};

TEST_F(Organigrama, BuildsTheChartFromTheDepartments) {
  organizacion();
  // The window classes must be registered before Ejecuta() can open one by its handler.
  RegistraVentanasNucleo();
  w.main->Ejecuta(*velora::launcher::commandByHandler("btnOrganigramaClick"));
  ASSERT_FALSE(frmOrganigrama.isNull());
  TfrmOrganigrama& win = *frmOrganigrama;
  EXPECT_EQ(win.windowTitle(), QString("Organigrama"));
  EXPECT_EQ(win.modelo().cantidad(), 0);  // empty until refreshed
  win.btnRefrescar->click();

  const Modelo& m = win.modelo();
  // The order is depth first. A department beside its parent follows it on the same level, so 3
  // has no node above it although it names 1; then come its own children, then those of the
  // parent. Top boxes are rounded, 180 by 50; boxes beside a parent are 160 by 60; dependent ones
  // 160 by 50. The top name keeps its trailing blanks, while " Compras " is trimmed.
  const struct {
    int clave;
    QString texto;
    int padre;  // key of the node above, 0 on the top level
    bool redondeado;
    int ancho, alto;
    QColor color;
  } expected[] = {
      {1, "Dirección General  \n\r\n\rAna López Ruiz", 0, true, 180, 50, QColor(255, 0, 0)},
      {3, "Contraloría\n\r\n\rLuis Pérez Soto", 0, false, 160, 60, QColor(0, 255, 0)},
      {5, "Auditoría\n\r\n\r", 3, false, 160, 50, Qt::white},
      {4, "Compras\n\r\n\rLuis Pérez Soto", 1, false, 160, 50, Qt::white},
      {2, "Operaciones\n\r\n\r", 0, true, 180, 50, QColor(0, 128, 255)},
      {6, "Almacén\n\r\n\r", 2, false, 160, 50, Qt::white},
      {7, "Proyectos\n\r\n\r", 0, false, 160, 60, Qt::white},
      {7, "Proyectos\n\r\n\r", 0, true, 180, 50, Qt::white},
      {10, "Ciclo A\n\r\n\r", 0, true, 180, 50, Qt::white},
      {11, "Ciclo B\n\r\n\r", 10, false, 160, 50, Qt::white},
  };
  ASSERT_EQ(m.cantidad(), int(std::size(expected)));
  for (int i = 0; i < m.cantidad(); ++i) {
    SCOPED_TRACE(i);
    const Nodo& n = m.nodo(i);
    const auto& e = expected[i];
    EXPECT_EQ(n.clave, e.clave);
    EXPECT_EQ(n.texto, e.texto);
    // padre is an index, and negative on the top level. It is turned into a key for the
    // comparison; 0 can stand for "none" because no department here has that key.
    EXPECT_EQ(n.padre < 0 ? 0 : m.nodo(n.padre).clave, e.padre);
    EXPECT_EQ(n.redondeado, e.redondeado);
    EXPECT_EQ(n.ancho, e.ancho);
    EXPECT_EQ(n.alto, e.alto);
    EXPECT_EQ(n.color, e.color);
    EXPECT_TRUE(n.expandido);
    // The layout runs parallel to the model: box i belongs to node i. With everything expanded, no
    // box may be null.
    EXPECT_FALSE(win.ubicacion().cajas[size_t(i)].isNull());
  }
  // The stored text separates name and head with "\n\r\n\r"; the shown text drops the carriage
  // returns and leaves one empty line between them.
  EXPECT_EQ(m.nodo(0).textoMostrado(), QString("Dirección General  \n\nAna López Ruiz"));
  EXPECT_EQ(indexesOf(m, 7).size(), 2);  // at the top and beside its parent
  // The cycle ends where a department would hang under itself.
  EXPECT_TRUE(w.logLines().contains(EmployeesWorld::stamp() + "|Organigrama|Ciclo de departamentos|Clave: 10"))
      << w.logLines().join("\n").toStdString();
  EXPECT_TRUE(w.script.messages.empty());
  // A node and a link per department shown.
  EXPECT_EQ(win.escena()->items().size(), size_t(m.cantidad()) + win.ubicacion().lineas.size());
}

TEST_F(Organigrama, ZoomRotationAndCollapseRedrawTheChart) {
  organizacion();
  TfrmOrganigrama win;
  win.resize(300, 200);
  win.show();
  QCoreApplication::processEvents();
  win.NodosPadre();
  // Both boxes are copied, not referenced, because rotating and collapsing later replace the
  // layout. The index is looked up by key; node 0 is Dirección General, the first one added.
  const QRectF compras = win.ubicacion().cajas[size_t(indexesOf(win.modelo(), 4)[0])];
  const QRectF direccion = win.ubicacion().cajas[0];
  EXPECT_GT(compras.top(), direccion.bottom());  // below its parent

  // The top level alone holds six boxes, 180 + 160 + 180 + 160 + 180 + 180 = 1040 wide without
  // gaps, against a window of 300. Fitting the chart must therefore scale it down.
  win.btnZoom->click();
  EXPECT_TRUE(win.zoom());
  EXPECT_TRUE(win.btnZoom->isChecked());
  EXPECT_LT(win.dxOrgChart->transform().m11(), 1.0);  // the wide chart fits the small window
  win.btnZoom->click();
  EXPECT_FALSE(win.btnZoom->isChecked());
  // Compared exactly: switching the zoom off has to restore the plain transform, not one scaled
  // back with a rounding error.
  EXPECT_EQ(win.dxOrgChart->transform().m11(), 1.0);

  win.btnRotarClick();
  EXPECT_EQ(win.orientacion(), Orientacion::Horizontal);
  // The box is read again because the rotation has computed a new layout; the index of the node is
  // unaffected.
  const QRectF comprasH = win.ubicacion().cajas[size_t(indexesOf(win.modelo(), 4)[0])];
  EXPECT_GT(comprasH.left(), win.ubicacion().cajas[0].right());  // to the right of its parent

  // Compras hangs from node 0, so collapsing that node makes its box null and expanding it brings
  // the box back.
  win.expande(0, false);
  EXPECT_TRUE(win.ubicacion().cajas[size_t(indexesOf(win.modelo(), 4)[0])].isNull());
  win.expande(0, true);
  EXPECT_FALSE(win.ubicacion().cajas[size_t(indexesOf(win.modelo(), 4)[0])].isNull());
}

TEST_F(Organigrama, WithoutATopDepartmentItSaysSoAndStaysEmpty) {
  // Department 2 names a parent that exists, but the chart is built downwards from the top
  // departments. With none of those, neither row is reached.
  DepartmentBuilder(w.db()).add(1, "Suelto", DepartmentBuilder::Dependent).add(2, "Directo", DepartmentBuilder::Direct, 1);
  TfrmOrganigrama win;
  win.NodosPadre();
  EXPECT_EQ(w.script.texts(), QStringList("No hay departamentos con \"Más alta jerarquía\""));
  EXPECT_EQ(win.modelo().cantidad(), 0);
  EXPECT_TRUE(win.escena()->items().isEmpty());
}

TEST_F(Organigrama, AReadErrorIsLoggedAndTheConnectionIsNotReopened) {
  organizacion();
  TfrmOrganigrama win;
  // Closed after the window exists, so the read itself fails. NodosPadre() must log that and leave
  // the connection closed instead of connecting again.
  w.main->UniConnection.close();
  win.NodosPadre();
  EXPECT_EQ(win.modelo().cantidad(), 0);
  EXPECT_FALSE(w.main->UniConnection.isOpen());
  const QStringList log = w.logLines();
  ASSERT_FALSE(log.isEmpty());
  // Only the start of the line is compared; what comes after it is left open.
  EXPECT_TRUE(log.last().startsWith(EmployeesWorld::stamp() + "|Organigrama|Error al leer la tabla|Error: |"))
      << log.last().toStdString();
  EXPECT_TRUE(w.script.messages.empty());
}

TEST_F(Organigrama, ExportsTheWholeChartAsABmpAndOpensIt) {
  organizacion();
  TfrmOrganigrama win;
  win.resize(300, 200);
  win.NodosPadre();
  win.btnZoomClick();  // the picture is the chart's own size whatever the view shows
  const QString folder = w.env.programFolder() + "Exportaciones";
  const QString path = folder + "/Organigrama.bmp";
  // The answer is queued before the export starts, because the file dialog is asked for within
  // btnExportarClick().
  w.script.chooseFile(path);
  win.btnExportarClick();

  ASSERT_EQ(w.script.fileDialogs.size(), 1u);
  const auto& request = w.script.fileDialogs[0];
  EXPECT_EQ(request.kind, velora::ui::FileDialogRequest::Kind::Save);
  EXPECT_EQ(request.title, QString("Velora 3 - Organigarma"));
  // Both sides go through absolutePath(), so a different spelling of the same folder, such as a
  // trailing slash, doesn't fail the test.
  EXPECT_EQ(QDir(request.folder).absolutePath(), QDir(folder).absolutePath());
  EXPECT_EQ(request.fileName, QString("Organigrama.bmp"));
  EXPECT_TRUE(request.filter.contains("*.bmp"));
  EXPECT_EQ(request.defaultSuffix, QString("bmp"));
  // The export has to create the folder itself; the test never does.
  EXPECT_TRUE(QDir(folder).exists());

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A BMP file starts with the letters "BM", which shows that the format is right and not just the
  // file extension.
  EXPECT_EQ(file.read(2), QByteArray("BM"));
  const QImage image(path, "BMP");
  ASSERT_FALSE(image.isNull());
  const QRectF limits = win.ubicacion().limites;
  // The chart's size can be fractional. It is rounded up, so a width of 100.2 gives 101 pixels and
  // the last column isn't cut off.
  EXPECT_EQ(image.size(), QSize(int(std::ceil(limits.width())), int(std::ceil(limits.height()))));
  // The first top department's red box is in the picture where the chart has it.
  const QRectF first = win.ubicacion().cajas[0];
  // Six pixels in from the left edge and at half height, the point avoids the outline and the
  // rounded corners. Chart coordinates are used as pixels without an offset.
  const QPoint inside(int(first.left()) + 6, int(first.center().y()));
  EXPECT_EQ(image.pixelColor(inside), QColor(255, 0, 0));
  EXPECT_EQ(w.script.opened, QStringList(path));
  EXPECT_TRUE(w.script.messages.empty());
}

TEST_F(Organigrama, ACancelledBlankOrUnwritableNameWritesNoPicture) {
  organizacion();
  TfrmOrganigrama win;
  win.NodosPadre();
  // A null name stands for a cancelled dialog. A name of blanks is treated the same way, with the
  // same message.
  for (const QString& name : {QString(), QString("   ")}) {
    // The script collects messages, so those of the previous round are dropped before the exact
    // comparison.
    w.script.messages.clear();
    w.script.chooseFile(name);
    win.btnExportarClick();
    EXPECT_EQ(w.script.texts(), QStringList("Seleccione un Nombre de Archivo"));
  }
  w.script.messages.clear();
  // The folder NoExiste is never created, so the picture can't be saved there.
  const QString unwritable = w.env.programFolder() + "NoExiste/Organigrama.bmp";
  w.script.chooseFile(unwritable);
  win.btnExportarClick();
  ASSERT_EQ(w.script.messages.size(), 1u);
  // Only the beginning is checked, up to the path; any reason given after it may differ between
  // systems.
  EXPECT_TRUE(w.script.messages[0].text.startsWith("No se pudo guardar el archivo " + unwritable))
      << w.script.messages[0].text.toStdString();
  EXPECT_EQ(w.script.messages[0].icon, velora::ui::Icon::Error);
  EXPECT_TRUE(w.logLines().last().startsWith(EmployeesWorld::stamp() + "|Organigrama|Error al exportar a BMP: "));
  EXPECT_TRUE(w.script.opened.isEmpty());
  // Neither the refused names nor the failed save may leave a file in the usual export folder, and
  // nothing was opened.
  EXPECT_TRUE(QDir(w.env.programFolder() + "Exportaciones").entryList(QDir::Files).isEmpty());
}

}  // namespace

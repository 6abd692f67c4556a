/*
 * Builds the column lists of report grids from captions, field names and editor names, and gives
 * the items of a print menu their object names. Every column passes through agrega, which appends
 * it to columnas, so the order of the calls is the order of the columns. The typed helpers choose
 * the editor, and the group methods append whole runs of columns through them. Field names are
 * plain text, so a misspelt one still compiles. NombraMenu doesn't touch the columns and needs a
 * menu that is already filled.
 */
#include "reports/ColumnasReporte.h"

#include <QAction>

#include "reports/ReportUnits.h"

namespace velora::reports {

// The returned reference points into the vector, and the next append may move its elements, so
// finish adjusting a column before adding another. The caption is read as UTF-8 because captions
// hold accents; field and editor names are plain Latin-1 text.
grid::GridColumn& ColumnasGrid::agrega(const char* caption, const char* campo, const char* editor, int ancho) {
  grid::GridColumn c{QString::fromUtf8(caption), QString::fromLatin1(campo)};
  c.editor = QString::fromLatin1(editor);
  c.width = ancho;
  columnas.push_back(std::move(c));
  return columnas.back();
}

grid::GridColumn& ColumnasGrid::texto(const char* caption, const char* campo, int ancho) {
  return agrega(caption, campo, "", ancho);
}

grid::GridColumn& ColumnasGrid::entero(const char* caption, const char* campo, int ancho) {
  return agrega(caption, campo, "cxEditRepositoryLabel", ancho);
}

grid::GridColumn& ColumnasGrid::fecha(const char* caption, const char* campo) {
  return agrega(caption, campo, "cxEditRepositoryDate2", 110);
}

grid::GridColumn& ColumnasGrid::dia(const char* caption, const char* campo) {
  return agrega(caption, campo, "cxEditRepositoryDateDay", 45);
}

grid::GridColumn& ColumnasGrid::hora(const char* caption, const char* campo) {
  return agrega(caption, campo, "cxEditRepositoryTime", 60);
}

grid::GridColumn& ColumnasGrid::checada(const char* caption, const char* campo) { return hora(caption, campo); }

// No editor is named. TextoDuracion makes the text when a cell is shown, so the value itself stays
// unformatted.
grid::GridColumn& ColumnasGrid::duracion(const char* caption, const char* campo) {
  grid::GridColumn& c = agrega(caption, campo, "", 70);
  c.alignment = Qt::AlignCenter;
  c.displayText = [](const QVariant& v) { return TextoDuracion(v); };
  return c;
}

grid::GridColumn& ColumnasGrid::memo(const char* caption, const char* campo) {
  return agrega(caption, campo, "cxEditRepositoryMemo", 120);
}

void ColumnasGrid::organizacion() {
  texto("Clave Departamento", "ClaveDepartamento", 70);
  texto("Descripción Departamento", "DescripcionDepartamento", 150);
  texto("Clave Puesto", "ClavePuesto", 70);
  texto("Descripción Puesto", "DescripcionPuesto", 150);
  texto("Clave Sucursal", "ClaveSucursal", 70);
  texto("Descripción Sucursal", "DescripcionSucursal", 150);
  texto("Clave Centro de Costo", "ClaveCentroDeCosto", 70);
  texto("Descripción Centro de Costo", "DescripcionCentroDeCosto", 150);
}

void ColumnasGrid::planeados() {
  hora("Plan Entrada", "PlanEntrada");
  hora("Plan Salida", "PlanSalida");
  hora("Plan Entrada Comida", "PlanEntradaComida");
  hora("Plan Salida Comida", "PlanSalidaComida");
}

void ColumnasGrid::horario() {
  hora("Horario Entrada", "Entrada");
  hora("Horario Salida", "Salida");
  hora("Horario Entrada Comida", "EntradaComida");
  hora("Horario Salida Comida", "SalidaComida");
}

// Row s of both tables belongs to one slot, and positions 0, 1 and 2 are key, short text and full
// text, so the tables have to change together. The columns come out grouped by slot: three for A,
// three for B, three for C.
void ColumnasGrid::incidencias() {
  static const char* const kCampos[3][3] = {
      {"ClaveIncidenciaA", "DescripcionIncidenciaCortaA", "DescripcionIncidenciaA"},
      {"ClaveIncidenciaB", "DescripcionIncidenciaCortaB", "DescripcionIncidenciaB"},
      {"ClaveIncidenciaC", "DescripcionIncidenciaCortaC", "DescripcionIncidenciaC"}};
  static const char* const kCaptions[3][3] = {
      {"Clave Incidencia A", "Descripción Corta A", "Descripción A"},
      {"Clave Incidencia B", "Descripción Corta B", "Descripción B"},
      {"Clave Incidencia C", "Descripción Corta C", "Descripción C"}};
  for (int s = 0; s < 3; ++s) {
    entero(kCaptions[s][0], kCampos[s][0]);
    texto(kCaptions[s][1], kCampos[s][1], 90);
    texto(kCaptions[s][2], kCampos[s][2], 150);
  }
}

void ColumnasGrid::estados() {
  static const char* const kEstados[][2] = {{"SE", "StatusEntrada"},
                                            {"SA", "StatusSalida"},
                                            {"SEC", "StatusEntradaComida"},
                                            {"SSC", "StatusSalidaComida"}};
  // The column is hidden through the reference at once, before the next pass appends and may
  // invalidate it.
  for (const auto& e : kEstados) agrega(e[0], e[1], "cxEditRepositoryLabel", 35).visible = false;
}

void ColumnasGrid::tiposIncidencia() {
  entero("I. Tipo A", "IATipo", 55).visible = false;
  entero("I. Tipo B", "IBTipo", 55).visible = false;
  entero("I. Tipo C", "ICTipo", 55).visible = false;
}

void NombraMenu(QMenu& menu, std::initializer_list<std::initializer_list<const char*>> nombres) {
  // One layout: its items in the menu itself; several: a sub-menu each.
  std::vector<QMenu*> menus;
  if (nombres.size() == 1) {
    menus.push_back(&menu);
  } else {
    // Only entries that open a sub-menu count as layouts. Plain items and separators are passed
    // over, and lists beyond the last sub-menu are ignored.
    for (QAction* a : menu.actions())
      if (a->menu()) menus.push_back(a->menu());
  }
  size_t m = 0;
  for (const auto& lista : nombres) {
    if (m >= menus.size()) return;
    const QList<QAction*> items = menus[m++]->actions();
    qsizetype i = 0;
    // A separator is an action too and uses up a name. Surplus names are dropped and surplus items
    // keep theirs: with three names and four items the fourth is untouched.
    for (const char* nombre : lista)
      if (i < items.size()) items[i++]->setObjectName(QLatin1String(nombre));
  }
}

}  // namespace velora::reports

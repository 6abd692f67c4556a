#pragma once
#include <QMenu>
#include <QStringList>
#include <initializer_list>
#include <vector>

#include "platform/grid/Grid.h"

// The grid columns the attendance reports share, built by caption and field
// with the shared cell editors.
namespace velora::reports {

struct ColumnasGrid {
  std::vector<grid::GridColumn> columnas;

  grid::GridColumn& agrega(const char* caption, const char* campo, const char* editor, int ancho);
  grid::GridColumn& texto(const char* caption, const char* campo, int ancho = 80);
  grid::GridColumn& entero(const char* caption, const char* campo, int ancho = 70);
  // "dd/mmm/yyyy ddd " and the weekday alone.
  grid::GridColumn& fecha(const char* caption, const char* campo);
  grid::GridColumn& dia(const char* caption, const char* campo);
  // A time of day as hours and minutes.
  grid::GridColumn& hora(const char* caption, const char* campo);
  // A punch: its time, or nothing when the slot's status (field) is 'N'.
  grid::GridColumn& checada(const char* caption, const char* campo);
  // Whole minutes as signed hours and minutes.
  grid::GridColumn& duracion(const char* caption, const char* campo);
  // Read-only text of several lines with a scroll bar.
  grid::GridColumn& memo(const char* caption, const char* campo);

  // The employee's department, position, branch and cost centre, key and
  // description each.
  void organizacion();
  // "Plan Entrada" ... "Plan Salida Comida".
  void planeados();
  // "Horario Entrada" ... "Horario Salida Comida": the planned times of the day row.
  void horario();
  // For A, B and C "Clave Incidencia", "Descripción Corta", "Descripción".
  void incidencias();
  // "SE", "SA", "SEC", "SSC", hidden.
  void estados();
  // "I. Tipo A" ... "I. Tipo C", hidden.
  void tiposIncidencia();
};

// Object names for the print menu's items, per layout in the menu's order
// (Imprimir, Diseñar, Original, Archivo).
void NombraMenu(QMenu& menu, std::initializer_list<std::initializer_list<const char*>> nombres);

}  // namespace velora::reports

#pragma once
#include <gtest/gtest.h>
#include <memory>

#include "platform/grid/Grid.h"

namespace velora::testing {

// A small grouped grid, the shape of most list windows: rows grouped by a
// hidden "Departamento" column, a name column and a minutes column shown,
// with its group and footer sums, through MinutosAHoras.
//
//   Departamento  Nombre          Minutos
//   Ventas        Peña            90
//   Ventas        <b>x</b> & y    30
//   Almacén       =1+1            61
//
// The view shows "Departamento: Almacén" first (groups sort by value).
std::unique_ptr<grid::Grid> groupedGrid();

// A column's caption as its header draws it is whole: every word there, no
// "…", and each line it is drawn on clear of the column's filter arrow.
::testing::AssertionResult captionWhole(const grid::Grid& g, int column);

}  // namespace velora::testing

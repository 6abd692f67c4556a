#pragma once
#include <QColor>
#include <QString>
#include <functional>
#include <utility>

namespace velora::grid {
class Grid;
}
namespace velora::report {
struct Layout;
}

namespace velora::reports {

// A grid's view on paper, laid out at run time by the report engine: a US
// Letter page with 12.7 mm margins, the title centred on top, the shown
// columns' captions on grey, then a line per group and per record, the table
// centred on the page (narrowed to fit). A column may print each record's
// own colours (the grid's coloured column): as greys of the same lightness.
struct RejillaEnPapel {
  QString titulo;
  QString campoColoreado;  // the model's field of the coloured column; empty: none
  std::function<std::pair<QColor, QColor>(int record)> colores;  // background, text
};

// Writes the PDF (title and creator as the engine writes them). False with
// the reason in *error; no file is left then.
bool ExportaRejillaPdf(const velora::grid::Grid& grid, const RejillaEnPapel& papel, const QString& ruta,
                       QString* error);

// A colour as the grey of its lightness.
QColor GrisDe(const QColor& color);

}  // namespace velora::reports

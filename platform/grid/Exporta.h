#pragma once
#include <QString>
#include <stdexcept>

namespace velora::grid {

class Grid;

// A grid export that could not be written; no file is left under the name.
class ExportError : public std::runtime_error {
 public:
  explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

enum class ExportFormat { Excel, Html, Xml, Text };

// Writes the grid's view to the file in the format (see Grid::exportTo):
// through a temporary file beside it, renamed when complete. Throws
// ExportError when the file cannot be written.
void exportGrid(const Grid& grid, ExportFormat format, const QString& path, const QString& title = {});

}  // namespace velora::grid

// The list windows' "Excel", "HTML", "XML" and "TXT" buttons: a save dialog
// with the title in the program folder's "Exportaciones" (created when
// missing), the export with the wait cursor, then the file opened with the
// desktop's program for it. A cancelled Excel dialog ends silently; a
// cancelled dialog or blank name for the others shows "Seleccione un Nombre
// de Archivo". A failed write throws velora::grid::ExportError to the caller.
void ExportaExcel(const velora::grid::Grid& grid, const QString& titulo);
void ExportaHTML(const velora::grid::Grid& grid, const QString& titulo);
void ExportaXML(const velora::grid::Grid& grid, const QString& titulo);
void ExportaTXT(const velora::grid::Grid& grid, const QString& titulo);

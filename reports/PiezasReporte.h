#pragma once
#include <QColor>
#include <QString>
#include <QVariantList>
#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

#include "platform/grid/GridModel.h"

class QHBoxLayout;
class QSqlQuery;
class QToolButton;
class QWidget;

namespace velora::grid {
class Grid;
struct GridColumn;
}  // namespace velora::grid
namespace velora::report {
class DataSet;
class Report;
}  // namespace velora::report

// Pieces every report and list window shares: the export buttons, a
// layout's report object with the two variables it prints, and the reading
// of a statement into a grid's model.
namespace velora::reports {

struct BotonesExporta {
  QToolButton* btnExportaExcel;
  QToolButton* btnExportaXLM;
  QToolButton* btnExportaTXT;
  QToolButton* btnExportaHTML;
  QHBoxLayout* fila;  // the four side by side, room left at the end
};
// "Exporta Excel", "Exporta XLM", "Exporta TXT", "Exporta HTML", each
// exporting the grid under the title.
BotonesExporta CreaBotonesExporta(QWidget* parent, const velora::grid::Grid& grid, const QString& titulo);
// The same for a window of several grids: the grid and title exported are
// those `actual` gives at the click (the tab shown, say).
using GridExportada = std::function<std::pair<const velora::grid::Grid*, QString>()>;
BotonesExporta CreaBotonesExporta(QWidget* parent, GridExportada actual);

// A layout's report object over the data set; "Empresa" and "Version" are
// the only variables that answer.
std::unique_ptr<velora::report::Report> CreaReporte(const QString& builtin, velora::report::DataSet* datos);

// A select expression giving a coded column's text: each value its text; any
// other value `otro`, or its number as text (conNumero), or null. Firebird
// pads a CASE of literals to the longest, so the result is trimmed.
QString TextoDeCodigo(const QString& columna, std::initializer_list<std::pair<int, const char*>> textos,
                      const char* otro, bool conNumero = false);

// A record's colours kept in its Red, Green, Blue and FontRed, FontGreen,
// FontBlue fields, as the catalogues store them (TfraDepartamentos::ColorDeBytes):
// background, text.
std::pair<QColor, QColor> ColoresDeFila(const velora::grid::GridModel& model, int record);

// Runs the prepared, bound query and gives its rows for a grid's model
// (time stamps as wall clock), each passed through `completa` first when
// given. False with the error's text when the query fails.
bool LeeFilasReporte(QSqlQuery& query, std::vector<velora::grid::GridModel::Row>* rows, QString* error,
                     const std::function<void(QVariantList&)>& completa = {});

// What a report window reads into its grid: the statement, the binding of
// its values, what it computes on each row and the log context of a failure.
struct LecturaReporte {
  QString sentencia;
  std::function<void(QSqlQuery&)> asigna;
  std::function<void(QVariantList&)> completa;
  QString contexto;
};
// Reads it as every report window does, under the wait cursor: the focused
// record number goes into xRecNo (1 when the grid was empty), the rows are
// replaced and that record is focused again. A failure writes one log line
// and leaves the grid empty. False then and when nothing came back.
bool LeeEnGrid(velora::grid::Grid& grid, int& xRecNo, const LecturaReporte& lectura);

// The given widths were laid out for a smaller screen font than this
// platform's: widens each column until its caption wraps into no more than
// two header lines and `muestra` (a typical cell line, when given) fits,
// never narrowing one. Measured with the grid's own header and cell fonts.
void AmpliaColumnas(const velora::grid::Grid& grid, std::vector<velora::grid::GridColumn>& columnas,
                    const QString& muestra = {});

}  // namespace velora::reports

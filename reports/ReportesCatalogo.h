#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QToolButton;

namespace velora::grid {
class Grid;
struct GridColumn;
}  // namespace velora::grid

namespace velora::reports {

// One catalogue report: everything that tells it from the others.
struct MiembroCatalogo {
  const char* clase;       // "TfraReporteHorarios"
  const char* objectName;  // "fraReporteHorarios"
  QString caption;
  int opcion;
  QString sentencia;  // the fixed select
  QStringList campos;  // its columns, in order
  std::vector<velora::grid::GridColumn> columnas;  // the grid's
  QString tituloExporta;
  QString contexto;  // log context of a failed read
  bool colores = false;  // "Descripción Corta" in the row's own colours
  bool pdf = false;      // the "Exporta PDF" button
};

// The thirteen members, in option order.
const std::vector<MiembroCatalogo>& MiembrosCatalogo();
const MiembroCatalogo* MiembroCatalogoDe(const QString& clase);

// A catalogue report: one fixed select in a read-only grid, refreshed by its
// button, exported by the four export buttons (the department report also
// to PDF). A failed read logs one line and leaves the grid empty.
class TfraReporteCatalogo : public QWidget {
  Q_OBJECT
 public:
  TfraReporteCatalogo(const MiembroCatalogo& miembro, QWidget* parent = nullptr);
  ~TfraReporteCatalogo() override;

  const MiembroCatalogo& miembro() const { return miembro_; }

  QToolButton* btnRefresh;
  velora::grid::Grid* gcRegistros;
  QToolButton* btnExportaExcel;
  QToolButton* btnExportaXLM;
  QToolButton* btnExportaTXT;
  QToolButton* btnExportaHTML;
  QToolButton* cxButton1 = nullptr;  // "Exporta PDF" (department report)

  // Reads the select into the grid; false after a logged failure.
  bool OpenDataRegistros();
  void btnRefreshClick();
  // The grid to PDF: the file proposed as "Departamentos.pdf" in the
  // exports folder; a cancelled dialog writes nothing, a failed write shows
  // the engine's message. False when nothing was written.
  bool cxButton1Click();

 private:
  const MiembroCatalogo& miembro_;
};

// Registers the thirteen windows with the launcher by class name.
void RegistraReportesCatalogo();

}  // namespace velora::reports

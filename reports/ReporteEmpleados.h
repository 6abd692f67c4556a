#pragma once
#include <QCache>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"

class QComboBox;
class QMenu;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::report {
class PrintMenu;
class Report;
class TemplateStore;
}  // namespace velora::report

namespace velora::reports {

class ModeloDataSet;

// What tells the two employee lists apart.
struct DatosLista {
  const char* objectName;  // "frmReporteEmpleados"
  QString caption;
  QString opcion;  // the lookup dialogs' name of the window
  int clave;       // the layout's key
  QString layout;  // the built-in layout's resource
  bool conArchivo;  // the print menu offers "Archivo"
  QStringList vistas;  // cbVista's items
};

// The employee lists: every employee who passes the shared employee filter,
// with the descriptions of his catalogue entries, read-only, in the grid's
// table view or another view of the same rows; exports and a print menu
// over one layout. They have no dates and no pay period: an empty result
// still binds the grid (empty), and a failed read logs one line.
class TfrmListaEmpleados : public QWidget, public velora::employees::EmployeeFilterOpener {
  Q_OBJECT
 public:
  ~TfrmListaEmpleados() override;

  velora::employees::EmployeeFilter filtro;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }
  QString CarpetaPrograma;

  QToolButton* btnFiltrarUbicacion;  // "Filtrar por ubicación"
  QToolButton* btnFiltrarEmpleado;   // "Filtrar por Empleado"
  QToolButton* btnRefresh;
  QComboBox* cbVista;
  velora::grid::Grid* gcRegistros;
  QToolButton* btnExportaExcel;
  QToolButton* btnExportaXLM;
  QToolButton* btnExportaTXT;
  QToolButton* btnExportaHTML;
  QToolButton* btnImprimir;
  QMenu* PopupMenuImprimir;
  velora::report::PrintMenu* menuImprimir;
  velora::report::Report* frxReport;

  // Reads the list into the grid: true also when no employee passes; false
  // after a logged failure, the grid then empty.
  bool OpenDataRegistros();
  QString Sentencia() const;

  void btnRefreshClick();
  void btnFiltrarEmpleadoClick();
  void btnFiltrarUbicacionClick();
  void btnImprimirClick();
  // Shows the view cbVista names.
  virtual void cbVistaPropertiesChange() = 0;

 protected:
  TfrmListaEmpleados(DatosLista datos, QWidget* parent);
  // The statement's head, ending in "Where 1=1 and ".
  virtual QString Cabeza() const = 0;
  // The model's fields, in the statement's order.
  void PonCampos(const QStringList& campos);
  ModeloDataSet& datosReporte() { return *dataSet_; }
  void FormCreate();

 private:
  void refresca();

  DatosLista datos_;
  std::unique_ptr<velora::report::TemplateStore> tienda_;
  std::unique_ptr<ModeloDataSet> dataSet_;
  std::unique_ptr<velora::report::Report> reporte_;
};

// The statements' pieces, without widgets: the full list's and the short
// list's heads and their fields.
QString CabezaEmpleados(bool abreviado);
QStringList CamposEmpleados(bool abreviado);

}  // namespace velora::reports

// The full list (caption "Reporte Empleados"): every column of the record,
// in the table view ("Normal") or the banded view ("Compacta").
class TfrmReporteEmpleados : public velora::reports::TfrmListaEmpleados {
  Q_OBJECT
 public:
  explicit TfrmReporteEmpleados(QWidget* parent = nullptr);
  ~TfrmReporteEmpleados() override;
  void cbVistaPropertiesChange() override;

 protected:
  QString Cabeza() const override;
};

// The short list (caption "Reporte Empleados Abreviado"): fewer columns, and
// cards with the employee's photo ("Por Columna", "Por Linea", "Carrusel").
class TfrmReporteEmpleadosAbreviado : public velora::reports::TfrmListaEmpleados {
  Q_OBJECT
 public:
  explicit TfrmReporteEmpleadosAbreviado(QWidget* parent = nullptr);
  ~TfrmReporteEmpleadosAbreviado() override;
  void cbVistaPropertiesChange() override;

  // The employee's active photo, read when a card or the layout first asks
  // for it and kept in a bounded cache; null without one or when it is no
  // JPEG (logged once per read).
  QImage Foto(int AClaveEmpleado);
  int fotosLeidas() const { return leidas_; }

 protected:
  QString Cabeza() const override;

 private:
  QCache<int, QImage> fotos_{64 * 1024};  // cost: kilobytes
  int leidas_ = 0;
};

extern QPointer<TfrmReporteEmpleados> frmReporteEmpleados;
extern QPointer<TfrmReporteEmpleadosAbreviado> frmReporteEmpleadosAbreviado;

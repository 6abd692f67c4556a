#pragma once
#include <QDate>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>
#include <memory>
#include <vector>

#include "employees/FiltroEmpleado.h"
#include "platform/HandOff.h"
#include "platform/Openers.h"
#include "platform/PeriodOpeners.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSqlQuery;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::report {
class PrintMenu;
class Report;
class TemplateStore;
}
namespace velora::ui {
class DateEdit;
class TopBar;
}

namespace velora::reports {

class ModeloDataSet;

// What tells one report window from another.
struct DatosVentana {
  const char* objectName;  // "fraReporteAsistencia"
  QString caption;         // "Reporte de Asistencia"
  QString opcion;          // the lookup dialogs' name of the window, "ReporteAsistencia"
  QString tituloExporta;   // "Velora Reporte de Asistencia"
  QString contexto;        // log context of a failed read
};

// The frame every attendance report window shares: a tabbed window that
// shows one read-only statement in a grid, for a date range (a pay period,
// or typed dates) and the employees chosen through the shared finder and
// filter; F5 and the refresh button run it again, the bottom buttons export
// the grid and the print button offers the window's layouts.
//
// A window derives from it, builds its grid's columns and layouts and calls
// FormCreate at the end of its constructor: dates to today, the filter
// empty, the connection, the weekly period of today and the first read.
// While no period was found or chosen (NumPeriodo 0) a refresh does nothing.
class TfraReporte : public QWidget,
                    public velora::employees::EmployeeFilterOpener,
                    public velora::ui::PeriodOpener {
  Q_OBJECT
 public:
  ~TfraReporte() override;

  const DatosVentana& datos() const { return datos_; }

  // The employee filter fields (fClaveEmpleado ... fNombre).
  velora::employees::EmployeeFilter filtro;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }
  // The pay period whose dates are shown; 0: none.
  int NumPeriodo = 0;
  // Record number (from 1) of the focused row, kept across refreshes.
  int xRecNo = 0;
  // The program folder at creation (the layouts' working files).
  QString CarpetaPrograma;

  velora::ui::TopBar* barra;
  QToolButton* btnRefresh;
  QToolButton* btnFiltrarPorEmpleado;  // "Filtrar por Empleado"
  QToolButton* btnFiltrarUbicacion;    // "Filtrar por ubicación"
  QToolButton* btnFiltarPeriodos;      // "Filtrar por periodo"
  QLabel* lblPeriodo;
  QLabel* lblSinPeriodo;  // shown while the period guard stops the reads
  QComboBox* cbTipoPeriodo;  // only gives the period caption its word ("Semanal")
  velora::ui::DateEdit* dtFechaINI;
  velora::ui::DateEdit* dtFechaFIN;
  velora::grid::Grid* gcAsistencia;  // gcIncidencias in the incidences report
  QToolButton* btnExportaExcel;
  QToolButton* btnExportaXLM;
  QToolButton* btnExportaTXT;
  QToolButton* btnExportaHTML;
  QToolButton* btnImprimir;
  QMenu* PopupMenuImprimir;
  QAction* Action1;  // F5
  velora::report::PrintMenu* menuImprimir;

  // The number of today's weekly period, its dates put in the date boxes;
  // 0 when there is none or the read fails (logged).
  int TraePeriodo();
  // Reads the window's statement for the range into the grid; false when
  // nothing came back, after a logged failure, or while NumPeriodo is 0.
  virtual bool OpenDataRegistros(const QDate& FechaINI, const QDate& FechaFIN);
  // The whole statement as OpenDataRegistros runs it, and its values.
  QString Sentencia() const;
  virtual void AsignaParametros(QSqlQuery& query, const QDate& FechaINI, const QDate& FechaFIN) const;

  void btnRefreshClick();
  void btnFiltrarPorEmpleadoClick();
  void btnFiltrarUbicacionClick();
  void btnFiltarPeriodosClick();
  void btnImprimirClick();

  // The period picker's hand-over.
  void PonFechasPeriodo(const QDateTime& AFechaINI, const QDateTime& AFechaFIN) override;
  void RepintaTipoPeriodo() override;
  void PonPeriodo(int ANumPeriodo, const QString& ALblPeriodo) override;

 protected:
  TfraReporte(DatosVentana datos, QWidget* parent);

  // The statement's head (ending in "and ") and its order.
  virtual QString Cabeza() const = 0;
  virtual QString Orden() const = 0;
  // Before a read, and for every row read (the window's computed values).
  virtual void AntesDeLeer() {}
  virtual void CompletaFila(QVariantList& fila) { Q_UNUSED(fila) }

  // A window whose statement runs without a pay period (the summaries)
  // clears this; the lookups reach it through this slot.
  bool conGuardaDePeriodo = true;
  velora::ui::Via viaDialogos = velora::ui::Via::Frame;
  // The period guard: true when it stops a read (no period chosen), with
  // lblSinPeriodo shown; the line hides once a period is chosen.
  bool FaltaPeriodo();

  // The fields of the grid's model: the statement's columns in order.
  void PonCampos(const QStringList& campos);
  // A layout of the print menu; with several, each in a sub-menu.
  velora::report::Report* AgregaReporte(const QString& caption, int key, const QString& builtin);
  // The rows the layouts print ("frxDBDataset").
  ModeloDataSet& datosReporte() { return *dataSet_; }
  void FormCreate();

 private:
  void refresca();

  DatosVentana datos_;
  std::unique_ptr<velora::report::TemplateStore> tienda_;
  std::unique_ptr<ModeloDataSet> dataSet_;
  std::vector<std::unique_ptr<velora::report::Report>> reportes_;
};

}  // namespace velora::reports

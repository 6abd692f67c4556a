#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"
#include "reports/ConsultasDelDia.h"

class QAction;
class QLabel;
class QTabWidget;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class TopBar;
}

// "Asistencia del Día": for today only, four counts of the employees due on
// a Normal shift (due, arrived, not arrived yet, past their arrival window)
// and three lists on three tabs (arrived, not arrived yet, past the window).
// Creation and a refresh (F5) run the counts and the three lists; the finder
// and the filter narrow the lists but re-run only the first one, and never
// the counts. Exports take the grid of the tab shown, under its title.
class TfraReporteAsistenciaDelDia : public QWidget, public velora::employees::EmployeeFilterOpener {
  Q_OBJECT
 public:
  explicit TfraReporteAsistenciaDelDia(QWidget* parent = nullptr);
  ~TfraReporteAsistenciaDelDia() override;

  velora::employees::EmployeeFilter filtro;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }
  // Record number (from 1) of the focused row, saved from a list's view
  // just before that list is read again; one for the three lists.
  int xRecNo = 0;
  QString CarpetaPrograma;

  velora::ui::TopBar* barra;
  QToolButton* btnFiltrarUbicacion;    // "Filtrar por ubicación"
  QToolButton* btnFiltrarPorEmpleado;  // "Filtrar por Empleado"
  QToolButton* btnRefresh;
  QLabel* lblPorAsistir;
  QLabel* lblYaLlegaron;
  QLabel* lblNoHanLlegado;
  QLabel* lblYaNoLlegaron;
  QTabWidget* cxPageControl;
  QWidget* tsYaLlegaron;    // "Empleados que ya llegaron"
  QWidget* tsNoHanLlegado;  // "Empleados que no han llegado"
  QWidget* tsYaNoLlegaron;  // "Empleados que ya no llegaron"
  velora::grid::Grid* gcAsistenciaYaLlegaron;
  velora::grid::Grid* gcAsistenciaNoHanLlegado;
  velora::grid::Grid* gcAsistenciaYaNoLlegaron;
  QToolButton* btnExportaExcel;
  QToolButton* btnExportaXLM;
  QToolButton* btnExportaTXT;
  QToolButton* btnExportaHTML;
  QAction* Action1;  // F5

  // The four counts into their labels; a failed count is logged and stops
  // the rest, which keep their last text.
  void Generales();
  // Each list read again; true when rows came back.
  bool OpenDataRegistrosYaLlegaron();
  bool OpenDataRegistrosNoHanLlegado();
  bool OpenDataRegistrosYaNoLlegaron();

  void btnRefreshClick();
  void btnFiltrarEmpleadoClick();
  void btnFiltrarUbicacionClick();

  // The grid of the tab shown, and its export title.
  velora::grid::Grid* GridMostrada() const;
  QString TituloMostrado() const;

 private:
  bool abreLista(velora::reports::ListaDelDia lista, velora::grid::Grid& grid);
  void refresca();
  void reabrePrimera();
};

extern QPointer<TfraReporteAsistenciaDelDia> fraReporteAsistenciaDelDia;

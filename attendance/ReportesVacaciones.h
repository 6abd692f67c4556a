#pragma once
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "employees/CatalogoDatos.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"

class QCheckBox;
class QLabel;
class QToolButton;

namespace velora::grid {
class Grid;
}

// The vacation lists, read only. TfrmReporteVacaciones ("Reporte de
// Vacaciones"): every vacation day grouped by employee; TfrmResumenVacaciones
// ("Resumen de Vacaciones"): each employee's balance per year of service of
// his rule, whose "Disfrutados " and "Por Disfrutar" cells open the days
// behind them (TfrmVacacionesPorEmpleado).
class TfrmListaVacaciones : public QWidget, public velora::employees::EmployeeFilterOpener {
  Q_OBJECT
 public:
  ~TfrmListaVacaciones() override;

  velora::employees::EmployeeFilter filtro;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }

  QToolButton* btnFiltrarEmpleado;
  QToolButton* btnRefrescar;
  velora::grid::Grid* cxGrid;
  QToolButton* btnExcel;
  QToolButton* btnXML;
  QToolButton* btnTXT;
  QToolButton* btnHTML;

  virtual bool OpenDataRegistros() = 0;
  void Refresca();
  void btnFiltrarEmpleadoClick();

 protected:
  TfrmListaVacaciones(QWidget* parent, const QString& opcion, const QString& titulo);
  // Top bar of the window, for what the subclasses add.
  class QHBoxLayout* arriba_;
  // Reads a list statement (bound to the employee filter when it names
  // one), or the rows a reader gives, into the grid; a failure is logged and
  // empties the grid.
  bool lee(const QString& sql);
  bool muestra(const std::function<bool(velora::employees::Filas*, QString*)>& lectura);

 private:
  QString opcion_, titulo_;
};

class TfrmReporteVacaciones : public TfrmListaVacaciones {
  Q_OBJECT
 public:
  explicit TfrmReporteVacaciones(QWidget* parent = nullptr);
  ~TfrmReporteVacaciones() override;
  QCheckBox* cbPorDisfrutar;  // "Solo días por disfrutar"
  bool OpenDataRegistros() override;
};

class TfrmResumenVacaciones : public TfrmListaVacaciones {
  Q_OBJECT
 public:
  explicit TfrmResumenVacaciones(QWidget* parent = nullptr);
  ~TfrmResumenVacaciones() override;
  bool OpenDataRegistros() override;
  // The detail behind a cell (record and column of the grid); nothing for a
  // column other than "Disfrutados " and "Por Disfrutar".
  void AbreDetalle(int record, int column);
};

// One employee's vacation days: those after today, or up to today.
class TfrmVacacionesPorEmpleado : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmVacacionesPorEmpleado(QWidget* parent = nullptr);
  ~TfrmVacacionesPorEmpleado() override;
  bool bPorDisfrutar = false;
  QLabel* lblClaveEmpleado;
  QLabel* lblNombre;
  velora::grid::Grid* cxGrid;  // "Fecha "
  bool OpenData();

 protected:
  void showEvent(QShowEvent* event) override;
};

extern QPointer<TfrmReporteVacaciones> frmReporteVacaciones;
extern QPointer<TfrmResumenVacaciones> frmResumenVacaciones;

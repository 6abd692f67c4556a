#pragma once
#include <QPointer>

#include "platform/grid/Grid.h"
#include "reports/ConsultasResumen.h"
#include "reports/MarcoReporte.h"

class QCheckBox;

namespace velora::reports {

// The four summaries: the frame's window over one grouped statement, one
// line per employee with totals as hours and minutes. They run without a
// pay period (the first read at creation covers today), reach the lookups
// through the form slot, and their print button ("cxButton1", hint "Exporta
// HTML") offers its menu from the arrow alone.
class TfrmResumen : public TfraReporte {
  Q_OBJECT
 public:
  QToolButton* cxButton1;  // the frame's print button
  velora::report::Report* frxReport;

 protected:
  TfrmResumen(Resumen resumen, DatosVentana datos, int clave, const QString& layout,
              std::vector<grid::GridColumn> columnas, QWidget* parent);
  QString Cabeza() const override;
  QString Orden() const override;
  void AsignaParametros(QSqlQuery& query, const QDate& FechaINI, const QDate& FechaFIN) const override;
  void CompletaFila(QVariantList& fila) override;
  // The check box read at each run (worked time, lateness); false elsewhere.
  virtual bool Opcion() const { return false; }
  // A check box on the top bar; it starts no run.
  QCheckBox* AgregaOpcion(const char* nombre, const QString& texto);
  // The first read and the print items' names; the last step of each
  // window's constructor.
  void Abre();

 private:
  Resumen resumen_;
  std::vector<int> minutos_;  // fields written as hours and minutes
};

}  // namespace velora::reports

// "Resumen de Tiempo Laborado": worked time per employee, less lunch when
// "DescontarRetardos" is ticked.
class TfrmResumenTiempoLaborado : public velora::reports::TfrmResumen {
  Q_OBJECT
 public:
  explicit TfrmResumenTiempoLaborado(QWidget* parent = nullptr);
  QCheckBox* cbDescontarRetardos;

 protected:
  bool Opcion() const override;
};

// "Resumen de Puntualidad": late days and lateness per employee, beyond the
// tolerance unless "Sin Tolerancia" is ticked.
class TfrmResumenPuntualidad : public velora::reports::TfrmResumen {
  Q_OBJECT
 public:
  explicit TfrmResumenPuntualidad(QWidget* parent = nullptr);
  QCheckBox* cbSinTolerancia;

 protected:
  bool Opcion() const override;
};

// "Resumen de Tiempo Extra": authorised overtime per employee.
class TfrmResumenTiempoExtra : public velora::reports::TfrmResumen {
  Q_OBJECT
 public:
  explicit TfrmResumenTiempoExtra(QWidget* parent = nullptr);
};

// "Resumen de Incidencias": incidences per employee and incidence type,
// every slot alike.
class TfrmResumenIncidencias : public velora::reports::TfrmResumen {
  Q_OBJECT
 public:
  explicit TfrmResumenIncidencias(QWidget* parent = nullptr);
  velora::grid::Grid* gcIncidencias;  // the frame's grid
};

extern QPointer<TfrmResumenTiempoLaborado> frmResumenTiempoLaborado;
extern QPointer<TfrmResumenPuntualidad> frmResumenPuntualidad;
extern QPointer<TfrmResumenTiempoExtra> frmResumenTiempoExtra;
extern QPointer<TfrmResumenIncidencias> frmResumenIncidencias;

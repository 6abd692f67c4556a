#pragma once
#include <QPointer>

#include "platform/grid/Grid.h"
#include "reports/Consultas.h"
#include "reports/MarcoReporte.h"

class QComboBox;

namespace velora::reports {

// The four per-day reports share one statement and differ in the days they
// pick, a few columns, their group totals and their layout.
class TfraReportePorDia : public TfraReporte {
  Q_OBJECT
 public:
  velora::report::Report* frxReport;

 protected:
  TfraReportePorDia(PorDia reporte, DatosVentana datos, int clave, const QString& layout,
                    std::vector<grid::GridColumn> columnas, QWidget* parent);
  QString Cabeza() const override;
  QString Orden() const override;
  void CompletaFila(QVariantList& fila) override;
  // The first read and the print items' names; the last step of each
  // window's constructor.
  void Abre();
  // The incomplete-day kind chosen (-1: none; the others have no list).
  virtual int TipoIncompleto() const { return -1; }

 private:
  PorDia reporte_;
  // Punch fields and the status fields that empty them.
  std::vector<std::pair<int, int>> checadas_;
};

}  // namespace velora::reports

// "Reporte de Puntualidad": the days with an entry punch and how punctual it was.
class TfraReportePuntualidad : public velora::reports::TfraReportePorDia {
  Q_OBJECT
 public:
  explicit TfraReportePuntualidad(QWidget* parent = nullptr);
};

// "Reporte de Tiempo Extra": worked days with authorised overtime, per employee.
class TfraReporteTiempoExtra : public velora::reports::TfraReportePorDia {
  Q_OBJECT
 public:
  explicit TfraReporteTiempoExtra(QWidget* parent = nullptr);
};

// "Reporte de Tiempo Laborado": worked days with the worked time and the
// time between entry and exit, per employee.
class TfraReporteTiempoLaborado : public velora::reports::TfraReportePorDia {
  Q_OBJECT
 public:
  explicit TfraReporteTiempoLaborado(QWidget* parent = nullptr);
};

// "Días Incompletos": Normal-shift days missing the punch of the kind chosen.
class TfraReporteDiasIncompletos : public velora::reports::TfraReportePorDia {
  Q_OBJECT
 public:
  explicit TfraReporteDiasIncompletos(QWidget* parent = nullptr);
  QComboBox* cbTipo;  // "Falta Entrada", "Falta Salida", "Falta Inicio de Comida", "Falta Final de Comida"

 protected:
  int TipoIncompleto() const override;
};

extern QPointer<TfraReportePuntualidad> fraReportePuntualidad;
extern QPointer<TfraReporteTiempoExtra> fraReporteTiempoExtra;
extern QPointer<TfraReporteTiempoLaborado> fraReporteTiempoLaborado;
extern QPointer<TfraReporteDiasIncompletos> fraReporteDiasIncompletos;

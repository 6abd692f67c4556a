#pragma once
#include <QPointer>

#include "reports/MarcoReporte.h"

// "Reporte de Incidencias": the incidences applied in the range, one line
// each, with the incidence's catalogue texts and the employee's
// organisation; the short description is painted in the incidence's
// catalogue colours.
class TfraReporteIncidencias : public velora::reports::TfraReporte {
  Q_OBJECT
 public:
  explicit TfraReporteIncidencias(QWidget* parent = nullptr);

  velora::grid::Grid* gcIncidencias;  // the frame's grid
  velora::report::Report* frxReport;  // -13

  // Background and text colour of a line's short description.
  std::pair<QColor, QColor> ColoresDeFila(int record) const;

 protected:
  QString Cabeza() const override;
  QString Orden() const override;
  void AsignaParametros(QSqlQuery& query, const QDate& FechaINI, const QDate& FechaFIN) const override;
};

extern QPointer<TfraReporteIncidencias> fraReporteIncidencias;

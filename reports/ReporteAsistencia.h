#pragma once
#include <QByteArray>
#include <QHash>
#include <QPointer>

#include "reports/MarcoReporte.h"

class QCheckBox;

// The attendance report (caption "Reporte de Asistencia"): one line per
// employee and calendar date of the range, whether or not the day has an
// attendance row, with the day's verdict and kind, the planned and punched
// times, worked time, lunch, overtime, lateness and the three incidence
// slots. Prints a general report and time cards with or without the
// employee's photo.
class TfraReporteAsistencia : public velora::reports::TfraReporte {
  Q_OBJECT
 public:
  explicit TfraReporteAsistencia(QWidget* parent = nullptr);
  ~TfraReporteAsistencia() override;

  QCheckBox* cbIncluirFoto;  // "¿Incluir Foto?  "
  velora::report::Report* frxReport;                       // "Normal", -4
  velora::report::Report* frxTarjetaDeAsistenciaConFoto;  // -5
  velora::report::Report* frxTarjetaDeAsistenciaSinFoto;  // -6

  // The employee's active photo as the time cards print it: read once per
  // run and employee; null without one or when it is no picture (logged).
  QVariant Foto(int AClaveEmpleado);

 protected:
  QString Cabeza() const override;
  QString Orden() const override;
  void AntesDeLeer() override;
  void CompletaFila(QVariantList& fila) override;

 private:
  void cbIncluirFotoClick(bool checked);

  QHash<int, QVariant> fotos_;  // employee key -> JPEG bytes, or null
  bool fotosEnLectura_ = false;  // the photo option was on for the last read
  QDate hoy_;
  int iFecha_, iClave_, iStatus_, iTipo_, iHoras_, iMinutos_, iSE_, iSS_, iIA_, iIB_, iIC_, iClaveA_;
  int iConPlan_, iFestivo_, iTipoDia_, iRegistros_;
};

extern QPointer<TfraReporteAsistencia> fraReporteAsistencia;

#pragma once
#include <QDateTime>
#include <QString>

// The period fields of the windows that take their date range from a pay
// period (the review, report, summary and payroll windows), as the
// pay-period picker (TfrmFiltrarPorPeriodo) writes them through the hand-off
// protocol (platform/HandOff.h). A window inherits the interface its name is
// served for, next to QWidget; the picker finds it by casting the slot's
// window.
namespace velora::ui {

// The two date editors of the range: dtFechaINI and dtFechaFIN take the
// period's first and last day (payroll windows have only these).
class PeriodDatesOpener {
 public:
  virtual ~PeriodDatesOpener() = default;
  virtual void PonFechasPeriodo(const QDateTime& AFechaINI, const QDateTime& AFechaFIN) = 0;
};

// The whole set: besides the dates, the window's period-type box
// (cbTipoPeriodo, only repainted), the caption lblPeriodo ("Período: 12
// Semanal") and NumPeriodo, the number of the period last chosen.
class PeriodOpener : public PeriodDatesOpener {
 public:
  virtual void RepintaTipoPeriodo() = 0;
  virtual void PonPeriodo(int ANumPeriodo, const QString& ALblPeriodo) = 0;
};

// The picker as an opener that reaches it by class name prepares it before
// it is shown: its type box (0 "Semanal" ... 4 "Especial"), its year and the
// date whose period it focuses (the opener's dtFechaINI).
//   openHandOffDialog("TfrmFiltrarPorPeriodo", {"ReporteAsistencia", Via::Frame, this, nullptr, nullptr,
//       [&](QDialog& d) { if (auto* p = dynamic_cast<PeriodPickerDialog*>(&d)) p->Prepara(0, anio, inicio); }});
class PeriodPickerDialog {
 public:
  virtual ~PeriodPickerDialog() = default;
  virtual void Prepara(int ATipoPeriodo, int AAnio, const QDateTime& AFecha) = 0;
};

}  // namespace velora::ui

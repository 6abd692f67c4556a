#pragma once
#include <QDateTime>
#include <QPointer>

#include "platform/PeriodOpeners.h"
#include "platform/widgets/PickListDialog.h"

class QComboBox;
class QSpinBox;

namespace velora::grid {
class Grid;
}

// The pay-period picker (caption "Seleccionar Periodo"): lists the periods
// of one type whose first day falls in one year, focused on the period of
// the opener's start date, and on a double click writes the chosen period's
// dates (and, for most openers, its number and caption) into the opener
// (platform/PeriodOpeners.h). With nothing to choose the last six days are
// handed over. Enter picks as a double click does, Escape closes.
class TfrmFiltrarPorPeriodo : public velora::ui::PickListDialog, public velora::ui::PeriodPickerDialog {
  Q_OBJECT
 public:
  explicit TfrmFiltrarPorPeriodo(QWidget* parent = nullptr);

  QDateTime gFecha;  // the date whose period is focused
  QComboBox* cbTipoPeriodo;  // "Semanal" ... "Especial": TipoPeriodo 0-4
  QSpinBox* edAnio;
  velora::grid::Grid* cxGrid;

  void Prepara(int ATipoPeriodo, int AAnio, const QDateTime& AFecha) override;
  // Reads the periods of the type and year; false (and a log line) when the
  // read fails, the list then as it was.
  bool OpenData();
  // Hands the focused period (or the default range) to the opener, closes.
  void cxGridDblClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void pick() override { cxGridDblClick(); }

 private:
  bool cargado_ = false;  // loaded once, when first shown
};

extern QPointer<TfrmFiltrarPorPeriodo> frmFiltrarPorPeriodo;

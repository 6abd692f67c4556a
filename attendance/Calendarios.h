#pragma once
#include <QPointer>
#include <QWidget>

#include "attendance/Openers.h"
#include "attendance/ScheduleRules.h"

class QAction;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace velora::grid {
class Grid;
class GridModel;
}
namespace velora::ui {
class IntegerEdit;
class TopBar;
class UnsavedChanges;
}

// The calendar editor (caption "Calendarios"): a calendar is a repeating
// cycle of numbered days, each holding one or more shifts of the catalogue.
// The grid is the editing table (cds): one row per day row, of which only
// the shift button, the day number and the shift key take input; the shift
// pick list or a typed key places a shift on the focused row. Nothing is
// written before "Guardar" or "Suprimir".
class TfraCalendarios : public QWidget,
                        public velora::attendance::CalendarOpener,
                        public velora::attendance::ShiftPlacementOpener {
  Q_OBJECT
 public:
  explicit TfraCalendarios(QWidget* parent = nullptr);

  velora::ui::TopBar* barra;
  QToolButton* btnNuevo;
  QToolButton* btnGuardar;
  QToolButton* btnSuprimir;
  velora::ui::IntegerEdit* edClave;
  QLabel* lblClave;  // the key of the calendar loaded; empty for a new one
  // Asks before changes not saved are lost (closing, loading, "Nuevo").
  velora::ui::UnsavedChanges* cambios = nullptr;
  QLineEdit* edDescripcion;
  QToolButton* btnBuscarCalendario;
  QSpinBox* edRegistros;  // 0 to 140 day rows
  QToolButton* btnAplicar;
  QToolButton* btnBuscarHorario;
  velora::grid::Grid* cxGrid;
  QAction* mnuSuprimir;  // the grid's context menu: removes the focused row

  // The editing table: ID, SelectHorario, Dia, Entrada, Salida,
  // EntradaComida, SalidaComida, Tolerancia, ClaveHorario, Tipo,
  // Descripcion, EntradaAntes, EntradaDespues, SalidaAntes, SalidaDespues,
  // SalidaDia.
  velora::grid::GridModel& cds() const;

  // Loads a stored calendar; "El Calendario no ha sido registrado" when
  // there is none.
  void TraeCalendario(int AClaveCalendario) override;
  // Places the shift on the focused row; a key no shift has changes nothing.
  void TraeHorarioSelect(int AClaveHorario) override;

  // The editing table, with seven empty days.
  void CreaColumnas();
  // Appends empty days numbered after the last, or drops rows from the end.
  void AjustaDias(int NumDias);
  // A new calendar: the proposed key, no label, no description.
  void Nuevo();
  int MaxCalendario();
  bool ExisteCalendario(int AClaveCalendario);
  bool InsertCalendario(int AClaveCalendario);
  bool UpdateCalendario(int AClaveCalendario);
  bool DeleteCalendario(int AClaveCalendario);

  void btnNuevoClick();
  void btnGuardarClick();
  void btnSuprimirClick();
  void btnAplicarClick();
  void btnBuscarCalendarioClick();
  void btnBuscarHorarioClick();
  // A row's "Sel. Horario" button.
  void SelectHorarioClick(int record);
  void mnuSuprimirClick();

  // The key "Guardar" and "Suprimir" act on: the label's, else the edit's.
  int claveActual() const;
  // The day rows as the save checks and writes them, in table order.
  std::vector<velora::attendance::CalendarDay> Dias() const;

 private:
  void agregaFila(const QVariantList& valores);
};

extern QPointer<TfraCalendarios> fraCalendarios;

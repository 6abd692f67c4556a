#pragma once
#include <QDateTime>
#include <QDialog>
#include <QPointer>

#include "attendance/ContextWidgets.h"
#include "attendance/Openers.h"
#include "attendance/PunchEngine.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class TimeEdit;
class DateEdit;
}

// The day adjustment (caption "Ajuste Horario"): corrects one employee-day.
// It replaces the shift applied to the day, adds punches typed by the user
// or the whole day's punches of the shift, and switches single punches off
// and on; after each change the day's punches are filed again by the punch
// engine. Opened modally from a line of the daily review or the time card
// through AbreAjusteDia.
class TfrmAjusteDia : public QDialog, public velora::attendance::DayShiftOpener {
  Q_OBJECT
 public:
  explicit TfrmAjusteDia(QWidget* parent = nullptr, PunchEngine& engine = standardPunchEngine());
  ~TfrmAjusteDia() override;

  // Set by the opener.
  int ClaveEmpleado = 0;
  QDateTime Fecha;  // the day; a punch's moment once a punch is switched
  int ClaveHorario = 0;
  QString Opcion;
  // The type of the shift shown (-1: none yet) and its planned times.
  int lTipo = -1;
  QDateTime lEntrada, lSalida, lEntradaComida, lSalidaComida;

  QToolButton* btnCerrar;  // the side panel's button; closes the window
  QTabWidget* pcAjuste;    // "Cambio de Horario", "Registro Manual", "Mensajes"
  // Page "Cambio de Horario".
  QToolButton* btnBuscarHorario;  // "Buscar Horario"
  QLabel* lblTipo;                // the shift type's text; the engine's status text when generating
  QLabel* lblClaveHorario;
  QLabel* lblDescripcionHorario;
  QToolButton* btnCambiarHorario;  // "Cambiar Horario"
  QLabel* lblSalidaAutomatica;     // "Salida Automática"
  QStackedWidget* pnlTipos;        // one box per type; none for "Descanso"
  QGroupBox* gbHorario;
  QLabel* lblEntrada;
  QLabel* lblSalida;
  QLabel* lblEntradaComida;
  QLabel* lblSalidaComida;
  QLabel* lblTolerancia;
  QLabel* lblTiempoLabor;
  QLabel* lblTiempoComida;
  QGroupBox* gbAbierto;
  QSpinBox* edEstanciaHoras;
  QSpinBox* edEstanciaMinutos;
  QGroupBox* gbControlDeAsistencia;
  QSpinBox* edEstanciaHorasCA;
  QSpinBox* edEstanciaMinutosCA;
  QLabel* lblRegistros;  // "Con un registro" or "Con dos registros"
  // Page "Registro Manual".
  velora::ui::DateEdit* dtFecha;
  velora::ui::TimeEdit* dtHora;
  QCheckBox* chkGenerar;   // "Generar asistencia del día"
  QToolButton* btnAplicar;  // "Generar Registro"
  velora::grid::Grid* cxGrid;
  // Page "Mensajes".
  QPlainTextEdit* mmMensajes;
  QLabel* lblStatus;  // the engine's status text of the other registrations

  // Shows the shift and sets lTipo and the planned times; a key no shift has
  // changes nothing. Also what the shift picker calls.
  void TraeHorario(int AClaveHorario) override;
  void btnCambiarHorarioClick();
  void btnAplicarClick();
  bool OpenDataChecadas();
  // A punch of the list switched on ("Activo") or off ("Inactivo").
  void CambiaStatus(int record, const QString& status);

  bool DeleteAsistencia();
  bool InsertHorario(int AClaveHorario);
  void Reprocesa();
  bool ChecadaAplicada(int AID, int ATipoChecada, const QDateTime& AFecha);
  bool UpdateStatus(int ANumChecada, int AStatus);

  // The shift key shown; 0 when none.
  int ClaveHorarioMostrada() const;

 private:
  TContextoChecada& contexto(StatusSink* estado);
  // The shift's planned times on `dia`, into lEntrada ... lSalidaComida.
  void planea(const QDate& dia);

  PunchEngine& engine_;
  PlainTextEditMessages mensajes_;
  LabelStatus estadoTipo_;
  LabelStatus estado_;
  TContextoChecada contexto_;
  // The shown shift's times of day.
  QTime hEntrada_, hSalida_, hEntradaComida_, hSalidaComida_;
  bool cargando_ = false;  // the list is being filled: status edits are the window's own
};

// The opener's routine, in this order: create the window; set the employee,
// the day (also into "Fecha") and the shift key; add "  Empleado: " + key +
// " | " + name + " | Fecha: " + dd/MM/yyyy to the caption; show the shift;
// list the day's punches; only then let a change of "Fecha" list again; show
// it modally; free it. The opener refreshes its own view afterwards.
int AbreAjusteDia(int claveEmpleado, const QString& nombre, const QDateTime& fecha, int claveHorario,
                  QWidget* centreOn = nullptr, PunchEngine& engine = standardPunchEngine());

extern QPointer<TfrmAjusteDia> frmAjusteDia;

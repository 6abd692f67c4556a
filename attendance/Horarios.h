#pragma once
#include <QPointer>

#include "attendance/ScheduleData.h"
#include "employees/Catalogo.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QSpinBox;
class QStackedWidget;
namespace velora::ui {
class TimeEdit;
}

// The shift catalogue (caption "Horarios"): a shift's planned entry, exit
// and lunch with the acceptance window before and after each, its tolerated
// lateness, and the rules of the open shift types. The grid lists the
// shifts; the editor beside it shows the groups of the chosen type; the exit
// and the lunch end follow from the entry, the lunch start and the two
// lengths.
class TfraHorarios : public velora::employees::CatalogueWindow {
  Q_OBJECT
 public:
  explicit TfraHorarios(QWidget* parent = nullptr);

  QComboBox* cbTipo;  // "Normal", "Abierto", "Control de Asistencia", "Descanso"
  QCheckBox* cbSalidaAutomatica;
  QStackedWidget* pcTipos;  // one page per type; "Descanso" shows an empty one
  QGroupBox* gbNormal;
  QGroupBox* gbAbierto;
  QGroupBox* gbControlDeAsistencia;
  // Normal: the windows (minutes before and after), the planned times, the
  // two lengths, the tolerances and the open lunch.
  QSpinBox* edEntradaAntes;
  velora::ui::TimeEdit* dtEntrada;
  QSpinBox* edEntradaDespues;
  QSpinBox* edHorasTurno;
  QSpinBox* edMinutosTurno;
  QSpinBox* edSalidaAntes;
  velora::ui::TimeEdit* dtSalida;  // read-only: entry plus length
  QSpinBox* edSalidaDespues;
  QSpinBox* edEntradaComidaAntes;
  velora::ui::TimeEdit* dtEntradaComida;
  QSpinBox* edEntradaComidaDespues;
  QSpinBox* edHorasComida;
  QSpinBox* edMinutosComida;
  QSpinBox* edSalidaComidaAntes;
  velora::ui::TimeEdit* dtSalidaComida;  // read-only: lunch start plus length
  QSpinBox* edSalidaComidaDespues;
  QSpinBox* edTolerancia;
  QSpinBox* edToleranciaSalida;
  QCheckBox* cbHorarioDeComidaAbierto;
  QSpinBox* edHorarioDeComidaAbiertoHora;
  QSpinBox* edHorarioDeComidaAbiertoMinutos;
  // Abierto and Control de Asistencia: the minimum stay; the number of
  // punches a day.
  QSpinBox* edEstanciaMinimaHoras;
  QSpinBox* edEstanciaMinimaMinutos;
  QSpinBox* edEstanciaMinimaHorasCA;
  QSpinBox* edEstanciaMinimaMinutosCA;
  QComboBox* cbNumRegistros;  // "Con un registro", "Con dos registros"

  // Fills the editor from the stored shift; false when there is none (the
  // editor as it was). No guard of its own: a database error throws.
  bool TraeHorario(int AClaveHorario);
  bool ExisteHorario(int AClaveHorario) { return keyExists(AClaveHorario); }
  int MaxHorario() { return proposeKey(); }
  bool InsertHorario(int AClaveHorario) { return insertRow(AClaveHorario); }
  bool UpdateHorario(int AClaveHorario) { return updateRow(AClaveHorario); }
  bool DeleteHorario(int AClaveHorario) { return deleteRow(AClaveHorario); }
  // The exit and the lunch end from the entry, the lunch start and the
  // two lengths.
  void CalculaHorario();
  // Shows the groups of the chosen type.
  void cbTipoChange();

  // The row a save writes, from the editor and the clock.
  velora::attendance::FilaHorario FilaDelEditor() const;

  static const velora::employees::CatalogueTexts& Textos();

 protected:
  void setGridColumns(const velora::employees::Filas& filas) override;
  QVariantList valoresPanel() const override;
  QVariantList valoresGrid(int clave) const override;
  void llenaPanel(int record) override;
  void limpiaPanel() override;
  bool revisaPanel() override;

 private:
  void calculaSiLibre();
};

extern QPointer<TfraHorarios> fraHorarios;

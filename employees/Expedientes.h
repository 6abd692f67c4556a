#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "employees/Controles.h"
#include "employees/EmpleadosDatos.h"
#include "platform/Openers.h"
#include "platform/widgets/DateEdit.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace velora::employees {
class Credencial;
}
namespace velora::ui {
class TopBar;
class UnsavedChanges;
}

// The employee master record (caption "Empleados"): one employee at a time is
// created, loaded, changed and deleted. Every save also gives the employee a
// terminal-user row when he has none; a delete removes his attendance days,
// punches, incidences and terminal user with him, in one transaction.
//
// Catalogue references follow one rule: the key edits hold what the user
// types; the labels lblClave… hold the assigned keys, set only by a found
// lookup or a pick and cleared by Nuevo, and a save writes the assigned keys.
class TfrmExpedientes : public QWidget,
                        public velora::employees::EmployeeOpener,
                        public velora::employees::DepartmentOpener,
                        public velora::employees::PositionOpener,
                        public velora::employees::BranchOpener,
                        public velora::employees::CostCentreOpener,
                        public velora::employees::StateOpener,
                        public velora::employees::PlanOpener,
                        public velora::employees::RuleOpener {
  Q_OBJECT
 public:
  explicit TfrmExpedientes(QWidget* parent = nullptr);

  // True while the panel holds a new record not yet stored.
  bool bNuevo = false;
  // The key of the record loaded from the database; empty when none.
  QLabel* lblClaveEmpleado;

  // Top bar.
  velora::ui::TopBar* barra;
  QToolButton* btnNuevo;
  QToolButton* btnGuardar;
  QToolButton* btnSuprimir;
  QToolButton* btnSeleccionarEmpleadoBarra;
  QLabel* lblClaveYNombre;
  QToolButton* btnEnrol;
  QToolButton* btnEnrolUSB;
  QToolButton* btnFiltrarPorEmpleado;
  QToolButton* btnImprimir;  // the ID card: "Imprimir", "Diseñar", "Original"
  velora::employees::Credencial* credencial;

  QTabWidget* pcExpediente;
  // "Generales I"
  QLabel* imgFoto;
  QImage jpgImage;  // the photo shown; null while the background shows
  velora::ui::IntegerEdit* edClaveEmpleado;
  QToolButton* btnSeleccionarEmpleado;
  QLineEdit* edNombre;
  QLineEdit* edApellidoPaterno;
  QLineEdit* edApellidoMaterno;
  QLineEdit* edReferencia;
  QLineEdit* edRFC;
  QLineEdit* edCURP;
  QLineEdit* edSeguroSocial;
  velora::ui::DateEdit* dtFechaDeContratacion;
  velora::ui::DateEdit* dtFechaDeNacimiento;
  QLabel* lblAntiguedad;
  QLabel* lblEdad;
  // "Generales II"
  QComboBox* cbSexo;
  QComboBox* cbStatus;
  QDoubleSpinBox* edSalario;
  QComboBox* cbTipoContrato;
  QComboBox* cbTipoRelacion;
  QComboBox* cbTipoNomina;
  QCheckBox* chkPagoPorHora;
  // "Ubicación", "Dirección" and "Control de Asistencia": the catalogue lines.
  velora::employees::LineaCatalogo Departamento, Puesto, Sucursal, CentroDeCosto, Estado, Plan, Regla;
  // "Dirección"
  QLineEdit* edCalle;
  QLineEdit* edNumeroExterior;
  QLineEdit* edNumeroInterior;
  QLineEdit* edColonia;
  QLineEdit* edCP;
  QLineEdit* edLocalidad;
  QLineEdit* edMunicipio;
  QLineEdit* edEntidad;
  QLineEdit* edCiudad;
  // "Contacto"
  QLineEdit* edTelefonoCasa;
  QLineEdit* edTelefonoTrabajo;
  QLineEdit* edTelefonoCelular;
  QLineEdit* edTelefonoOtro;
  QLineEdit* edEMail;
  QLineEdit* edFacebook;
  QLineEdit* edTwitter;
  QLineEdit* edGooglePlus;
  QLineEdit* edLinkedIn;
  QLineEdit* edSkype;
  // "Control de Asistencia"
  QComboBox* cbRedondeo;
  QCheckBox* chkTiempoExtraAntes;
  QCheckBox* chkTiempoExtraDespues;
  QCheckBox* chkTiempoExtraEnCualquierDia;
  QCheckBox* chkTiempoExtraAutomatico;
  QCheckBox* chkControlDeRetardos;
  QSpinBox* edNumeroDeRetardos;
  QComboBox* cbPeriodoRetardos;

  // Loads the employee; without one, says so and leaves an empty new record
  // with the key in the key edit. Reads everything before it shows anything:
  // a database error (thrown to the general error display) leaves the panel
  // as it was.
  void TraeEmpleado(int AClaveEmpleado) override;
  // The lookups: the key edit, the assigned key and the description.
  void TraeDepartamento(int AClaveDepartamento) override;
  void TraePuesto(int AClavePuesto) override;
  void TraeSucursal(int AClaveSucursal) override;
  void TraeCentroDeCosto(int AClaveCentroDeCosto) override;
  void TraeEstado(int AClaveEstado) override;
  bool TraePlan(int AClavePlan) override;
  void TraeRegla(int AClaveRegla) override;

  // Empties the panel for a new record (the key edit, the lists of
  // "Generales II", "Pago por Hora" and the attendance settings stay).
  void Nuevo();
  // The texts beside the hiring and birth dates; a future date goes back to
  // today.
  void CalculaAntiguedad();
  void CalculaEdad();
  // The employee's active photo, or the background picture.
  void TraeFoto(int AClaveEmpleado);

  void btnNuevoClick();
  void btnGuardarClick();
  void btnSuprimirClick();
  void btnEnrolClick();
  void btnEnrolUSBClick();
  void btnSeleccionarEmpleadoClick(QToolButton* button);
  void btnFiltrarPorEmpleadoClick();

  // The record the panel holds, by column (ColumnasEmpleado), for a save
  // under the key.
  velora::employees::RegistroEmpleado Registro(int clave) const;
  // The stored key as a number, 0 when none.
  int ClaveGuardada() const;
  // Asks before changes not saved are lost (closing, loading, "Nuevo").
  velora::ui::UnsavedChanges* cambios = nullptr;

  // Why the database refused a record, when a text is too long for its
  // column (": el campo ... admite hasta n caracteres ..."); empty otherwise.
  QString CausaDelError(const velora::employees::RegistroEmpleado& registro) const;

 private:
  void creaControles();
  QSqlDatabase db() const;
  // Hands the loaded employee to an enrolment window.
  void enrola(const QString& ventana, bool usb);
  void calculaTexto(velora::ui::DateEdit* fecha, QLabel* etiqueta, const QString& futura);
  QString nombreCompleto() const;
  // The salary as stored (four decimals), written back while the two-decimal
  // edit still shows it unchanged.
  double salarioGuardado_ = 0;
};

extern QPointer<TfrmExpedientes> frmExpedientes;

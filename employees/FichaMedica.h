#pragma once
#include <QPointer>

#include "employees/CamposExpediente.h"
#include "employees/MarcoExpediente.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QToolButton;

// Medical record (caption "Ficha Medica"): blood group, height and weight
// with the body-mass-index calculator, eye and hair colour, glasses,
// disability, allergies, an emergency telephone and ten health questions,
// each with a remark.
class TfrmFichaMedica : public velora::employees::MarcoExpediente {
  Q_OBJECT
 public:
  explicit TfrmFichaMedica(QWidget* parent = nullptr);

  QComboBox* cbGrupoSanguineo;
  QDoubleSpinBox* edEstatura;  // metres, " m"
  QDoubleSpinBox* edPeso;      // kilograms, " Kg"
  QToolButton* btnCalcular;
  QLabel* lblIMC;  // written only by "Calcular"
  QComboBox* cbColorDeOjos;
  QComboBox* cbColorDePelo;
  QCheckBox* chkNecesitaLentes;
  QComboBox* cbDiscapacidad;
  QLineEdit* edDiscapacidadObserva;
  QLineEdit* edTelefonoEmergencia;

  // The body-mass index and its class into the label; nothing without a
  // weight or a height.
  void btnCalcularClick();
  void Nuevo() override;

  // The editors by column: every column but the key, the login and the time
  // of the save.
  const std::vector<velora::employees::Campo>& campos() const { return campos_; }
  QWidget* editor(const QString& columna) const;

 protected:
  bool CargaSeccion(int clave, QString* error) override;
  std::vector<velora::employees::Lote> SentenciasGuardar(int clave) override;
  std::vector<ConsultaReporte> ConsultasReporte() const override;

 private:
  std::vector<velora::employees::Campo> campos_;
};

extern QPointer<TfrmFichaMedica> frmFichaMedica;

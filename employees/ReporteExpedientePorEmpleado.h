#pragma once
#include <QPointer>

#include "employees/MarcoExpediente.h"

// The whole personnel file of one employee on one report (caption "Imprimir
// Expediente por Empleado"): it edits nothing. The medical record prints
// only for a user with the medical record's option (63), the personal data
// with its sports, hobbies and personality only for one with the personal
// data's (62); for anyone else their columns read null and their pages are
// left out.
class TfrmReporteExpedientePorEmpleado : public velora::employees::MarcoExpediente {
  Q_OBJECT
 public:
  explicit TfrmReporteExpedientePorEmpleado(QWidget* parent = nullptr);

  // The key the window shows; 0 until an employee is loaded.
  QLabel* lblClaveEmpleado;

 protected:
  std::vector<ConsultaReporte> ConsultasReporte() const override;
  bool CargaSeccion(int clave, QString* error) override;
};

extern QPointer<TfrmReporteExpedientePorEmpleado> frmReporteExpedientePorEmpleado;

#pragma once
#include <QWidget>

#include "attendance/EscrituraIncidencias.h"

class QCheckBox;
class QLineEdit;

namespace velora::attendance {

// The payroll page of the windows that apply incidences ("DatosNOI"): the
// share of the absence, whether the company pays and how much, the share the
// social security pays, and its certificate.
class PanelDatosNomina : public QWidget {
 public:
  explicit PanelDatosNomina(QWidget* parent = nullptr);

  QLineEdit* edPorCienFalta;  // "% Falta "
  QCheckBox* chkPagaEmpresa;  // "Paga Empresa"
  QLineEdit* edPorCienEmpresa;  // "% "
  QLineEdit* edPorCienIMSS;     // "% a pagar por el IMSS "
  QLineEdit* edCertificadoIMSS;  // "Certificado IMSS "

  // Copies the page into the incidence's values: the shares as typed (an
  // empty box is 0), the company's flag as 1 or 0, the certificate.
  void llena(ValoresIncidencia& valores) const;
};

}  // namespace velora::attendance

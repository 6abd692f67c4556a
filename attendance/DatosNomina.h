#pragma once
#include <QWidget>

#include "attendance/EscrituraIncidencias.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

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

// The remarks memo of those windows ("Observaciones"): it takes no more
// characters than the column holds, so a long remark is cut as it is typed
// or pasted, not when every day of a run fails.
QPlainTextEdit* CreaObservaciones(QWidget* parent);

// The head a run writes on the "Resultados" page: an empty line,
// "Restultados del proceso:", "Fecha y Hora: " with now, an empty line;
// the leading empty line is kept on the first run too.
void EncabezadoResultados(QPlainTextEdit* memo);

}  // namespace velora::attendance

/*
 * Builds the payroll page of an incidence window, the remarks memo beside it and the heading a run
 * writes above its results. The page's constructor creates the boxes, and llena later reads them
 * straight from the widgets into the caller's ValoresIncidencia. The memo enforces its own length
 * limit from a textChanged handler, so its callers need no check of their own.
 */
#include "attendance/DatosNomina.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

#include "platform/Clock.h"
#include "platform/Formato.h"

namespace velora::attendance {
namespace {

// A share with at most four decimals: the column keeps no more, and nothing
// is rounded.
QLineEdit* porcentaje(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(QStringLiteral("0"), parent);
  e->setObjectName(QString::fromLatin1(name));
  // Each part of the pattern is optional, so an empty box or a lone sign passes too. Both "12.5"
  // and "12,5" can be typed; a fifth decimal cannot.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?\\d{0,8}([.,]\\d{0,4})?")), e));
  e->setAlignment(Qt::AlignRight);
  e->setMaximumWidth(110);
  return e;
}

// Text that deTexto gives no value for counts as a default Fijo4, so llena does not stop on it.
Fijo4 valor(const QLineEdit* e) { return Fijo4::deTexto(e->text()).value_or(Fijo4{}); }

}  // namespace

PanelDatosNomina::PanelDatosNomina(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DatosNOI"));
  edPorCienFalta = porcentaje(this, "edPorCienFalta");
  chkPagaEmpresa = new QCheckBox(QStringLiteral("Paga Empresa"), this);
  chkPagaEmpresa->setObjectName(QStringLiteral("chkPagaEmpresa"));
  edPorCienEmpresa = porcentaje(this, "edPorCienEmpresa");
  edPorCienIMSS = porcentaje(this, "edPorCienIMSS");
  edCertificadoIMSS = new QLineEdit(this);
  edCertificadoIMSS->setObjectName(QStringLiteral("edCertificadoIMSS"));
  edCertificadoIMSS->setMaxLength(60);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("% Falta "), edPorCienFalta);
  auto* empresa = new QHBoxLayout;
  empresa->addWidget(chkPagaEmpresa);
  empresa->addWidget(new QLabel(QStringLiteral("% "), this));
  empresa->addWidget(edPorCienEmpresa);
  empresa->addStretch(1);
  form->addRow(empresa);
  form->addRow(QStringLiteral("% a pagar por el IMSS "), edPorCienIMSS);
  form->addRow(QStringLiteral("Certificado IMSS "), edCertificadoIMSS);
}

// The company's share is copied even when chkPagaEmpresa is unticked; only PagaEmpresa tells the
// two cases apart.
void PanelDatosNomina::llena(ValoresIncidencia& v) const {
  v.PorCienFalta = valor(edPorCienFalta);
  v.PagaEmpresa = Fijo4::entero(chkPagaEmpresa->isChecked() ? 1 : 0);
  v.PorCienEmpresa = valor(edPorCienEmpresa);
  v.PorCienIMSS = valor(edPorCienIMSS);
  v.CertificadoIMSS = edCertificadoIMSS->text();
}

QPlainTextEdit* CreaObservaciones(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QStringLiteral("mmObservaciones"));
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
    // characterCount includes the document's closing paragraph mark, hence the 1 taken off.
    const int sobra = int(memo->document()->characterCount()) - 1 - kLargoObservaciones;
    if (sobra <= 0) return;
    // What was just typed or pasted ends at the cursor: that is what goes.
    QTextCursor c = memo->textCursor();
    // With 3 characters too many and the cursor at 10, characters 7 to 10 go. A cursor nearer the
    // start than the excess cannot give up that many, so the end of the text is cut instead.
    const int fin = c.position() >= sobra ? c.position() : memo->document()->characterCount() - 1;
    c.setPosition(fin - sobra);
    c.setPosition(fin, QTextCursor::KeepAnchor);
    // This fires textChanged again; the nested call finds no excess and returns.
    c.removeSelectedText();
    memo->setTextCursor(c);
  });
  return memo;
}

void EncabezadoResultados(QPlainTextEdit* memo) {
  const QStringList lineas{
      QString(), QStringLiteral("Restultados del proceso:"),
      QStringLiteral("Fecha y Hora: ") + velora::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), velora::now()),
      QString()};
  // Appended to an empty memo a line fills its first line, so an empty line
  // first would vanish.
  if (memo->document()->isEmpty()) {
    memo->setPlainText(lineas.join(QLatin1Char('\n')));
    memo->moveCursor(QTextCursor::End);
    return;
  }
  for (const QString& l : lineas) memo->appendPlainText(l);
}

}  // namespace velora::attendance

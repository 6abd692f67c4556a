/*
 * Moves values between the edit widgets of a record and QVariants, choosing the conversion by the
 * widget's class at run time. ValorDeEditor reads and MuestraEnEditor writes; their branches must
 * stay matched, or a value would not survive the round trip. Two helpers create a text box named
 * after its column and fetch a field from a query's first row.
 */
#include "employees/CamposExpediente.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "employees/Controles.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TextBox.h"

namespace velora::employees {
namespace {
// The date part given to values that are a time alone.
const QDate kDiaCero(1899, 12, 30);
}

// A widget of any other class gives an invalid QVariant.
QVariant ValorDeEditor(const QWidget* editor) {
  // The time box is a line edit too: it goes first.
  if (auto* t = qobject_cast<const ui::TimeEdit*>(editor)) return QDateTime(kDiaCero, t->time());
  if (auto* c = qobject_cast<const QCheckBox*>(editor)) return c->isChecked() ? 1 : 0;
  if (auto* c = qobject_cast<const QComboBox*>(editor)) return PosicionDe(c);
  if (auto* e = qobject_cast<const QLineEdit*>(editor)) return e->text();
  if (auto* s = qobject_cast<const QSpinBox*>(editor)) return s->value();
  if (auto* s = qobject_cast<const QDoubleSpinBox*>(editor)) return s->value();
  return {};
}

void MuestraEnEditor(QWidget* editor, const QVariant& valor) {
  if (auto* t = qobject_cast<ui::TimeEdit*>(editor)) {
    const QTime hora = valor.toDateTime().time();
    // A null or unreadable value shows as 00:00.
    return t->setTime(hora.isValid() ? hora : QTime(0, 0));
  }
  // Exactly 1 ticks the box; 0, null or 2 clear it.
  if (auto* c = qobject_cast<QCheckBox*>(editor)) return c->setChecked(valor.toInt() == 1);
  if (auto* c = qobject_cast<QComboBox*>(editor)) return MuestraPosicion(c, valor.toInt());
  if (auto* e = qobject_cast<QLineEdit*>(editor)) return e->setText(valor.toString());
  if (auto* s = qobject_cast<QSpinBox*>(editor)) return s->setValue(valor.toInt());
  if (auto* s = qobject_cast<QDoubleSpinBox*>(editor)) return s->setValue(valor.toDouble());
}

QLineEdit* EditorDeTexto(QWidget* parent, const QString& tabla, const QString& columna, int anchoMinimo) {
  auto* e = new ui::TextBox(tabla, columna, parent);
  e->setObjectName(QStringLiteral("ed") + columna);
  e->setMinimumWidth(anchoMinimo);
  return e;
}

// No rows and an unknown field both give an invalid QVariant, so callers cannot tell them apart.
QVariant ValorDeFila(const Filas& filas, const QString& campo) {
  if (filas.filas.empty()) return {};
  for (int i = 0; i < filas.campos.size(); ++i)
    if (filas.campos[i].compare(campo, Qt::CaseInsensitive) == 0) return filas.filas.front().value(i);
  return {};
}

}  // namespace velora::employees

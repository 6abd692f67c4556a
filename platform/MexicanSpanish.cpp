/*
 * Passes each lookup to Qt's own translator and rewrites the answer, replacing the whole words
 * "fichero" and "ficheros" with "archivo" and "archivos". The pointer to that translator clears
 * itself when it is destroyed; lookups then give a null text and isEmpty() is true.
 */
#include "platform/MexicanSpanish.h"

#include <QRegularExpression>

namespace velora::ui {

MexicanSpanish::MexicanSpanish(const QTranslator* qtTexts, QObject* parent) : QTranslator(parent), qtTexts_(qtTexts) {}

QString MexicanSpanish::translate(const char* context, const char* sourceText, const char* disambiguation,
                                  int n) const {
  if (!qtTexts_) return {};
  const QString text = qtTexts_->translate(context, sourceText, disambiguation, n);
  // A null text sends Qt on to the next translator (or the source text).
  return text.isNull() ? text : mexican(text);
}

bool MexicanSpanish::isEmpty() const { return !qtTexts_ || qtTexts_->isEmpty(); }

QString MexicanSpanish::mexican(const QString& text) {
  static const QRegularExpression fichero(QStringLiteral("\\b([Ff])ichero(s?)\\b"));
  if (!text.contains(QLatin1String("ichero"))) return text;
  QString out;
  qsizetype from = 0;
  // In "Abrir ficheros" the match spans 6 to 14: "Abrir " is copied, "archivo" and the captured
  // "s" follow, and from becomes 14.
  for (auto it = fichero.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += text.mid(from, m.capturedStart() - from);
    out += (m.captured(1) == QLatin1String("F") ? QStringLiteral("Archivo") : QStringLiteral("archivo")) + m.captured(2);
    from = m.capturedEnd();
  }
  return out + text.mid(from);
}

}  // namespace velora::ui

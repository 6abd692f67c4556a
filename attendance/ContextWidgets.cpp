/*
 * Forwards the engine's messages to a memo and its status to a label, dropping them when the
 * widget is gone.
 */
#include "attendance/ContextWidgets.h"

#include <QLabel>
#include <QPlainTextEdit>

PlainTextEditMessages::PlainTextEditMessages(QPlainTextEdit* memo) : memo_(memo) {}

void PlainTextEditMessages::append(const QString& line) {
  if (memo_) memo_->appendPlainText(line);
}

LabelStatus::LabelStatus(QLabel* label) : label_(label) {}

void LabelStatus::setText(const QString& text) {
  if (label_) label_->setText(text);
}

#pragma once
// The engine's message and status sinks over a window's own controls.
#include <QPointer>

#include "attendance/PunchRecords.h"

class QLabel;
class QPlainTextEdit;

class PlainTextEditMessages : public MessageSink {
 public:
  explicit PlainTextEditMessages(QPlainTextEdit* memo);
  void append(const QString& line) override;

 private:
  QPointer<QPlainTextEdit> memo_;
};

class LabelStatus : public StatusSink {
 public:
  explicit LabelStatus(QLabel* label);
  void setText(const QString& text) override;

 private:
  QPointer<QLabel> label_;
};

/*
 * Writes the log line for an opener that could not be called, and centres windows on a screen or
 * over another window.
 */
#include "platform/HandOff.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/Bitacora.h"

namespace velora::ui {

void logMissingOpener(const QString& caption, const QString& opcion) {
  Bitacora(MarcaDeTiempo() + QLatin1Char('|') + caption + QStringLiteral("|Opcion sin referencia: ") + opcion);
}

void centreOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // QWidget::move() places the frame, so the frame rectangle, title bar included, is what has to
  // be centred.
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

void centreOver(QWidget& window, const QWidget& over) {
  QRect frame = window.frameGeometry();
  frame.moveCenter(over.window()->frameGeometry().center());
  window.move(frame.topLeft());
}

}  // namespace velora::ui

#pragma once
#include <QDialog>
#include <QTextBrowser>

// The help window: the local page Ayuda/Ayuda.html of the program folder.
// Both programs show it modally. It runs no scripts and reaches no network:
// only files on this machine load, and a link elsewhere does nothing.
class TfrmAyuda : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAyuda(QWidget* parent = nullptr);

  // Creates the window, shows it modally and frees it.
  static void Muestra(QWidget* parent = nullptr);

  QTextBrowser* wbAyuda;
};

namespace velora {

// A page viewer that loads local files only.
class LocalBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit LocalBrowser(QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& name) override;
  // Follows a clicked link when it leads to a local file.
  void follow(const QUrl& link);
};

}  // namespace velora

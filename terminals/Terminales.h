#pragma once
// "Terminales": the registered terminals, a terminal's description, its
// communication key (in the terminal and in the table), its photo, and the
// read-out of its identity, clock, counters and parameters. Terminals are
// added and deleted by the device manager, not here.

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class UnsavedChanges;
}

namespace velora::terminals {

// The photo page's picture with its viewing options (stretch, centre,
// proportional, automatic size).
class VistaFoto : public QWidget {
  Q_OBJECT
 public:
  explicit VistaFoto(QWidget* parent = nullptr);
  void setImage(const QImage& image);
  const QImage& image() const { return image_; }
  bool stretch = false;
  bool center = true;
  bool proportional = true;
  bool autoSize = true;
  void redraw();
  // Each check mark of a menu sets its viewing option and redraws.
  void followModes(QAction* stretchMode, QAction* centerMode, QAction* proportionalMode, QAction* autoSizeMode);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage image_;
  QLabel* label_;
};

}  // namespace velora::terminals

class TfraTerminales : public QWidget {
  Q_OBJECT
 public:
  explicit TfraTerminales(QWidget* parent = nullptr);
  ~TfraTerminales() override;

  velora::grid::Grid* cxGrid;
  QTabWidget* pcTerminales;
  QLabel* lblEstacion;
  QLabel* lblModelo;
  QLabel* lblIP;
  QLineEdit* edDescripcion;
  QToolButton* btnGuardarDescripcion;
  // Asks before a description not saved is lost (closing, another terminal).
  velora::ui::UnsavedChanges* cambios = nullptr;
  QLineEdit* edPassword;
  QToolButton* imgOjo;  // shows the key in clear while held down
  QToolButton* btnGuardarPassword;
  QPushButton* btnLeerInformacion;
  QPlainTextEdit* mmInfo;
  velora::terminals::VistaFoto* imgFoto;
  QAction* mnuEstirar;
  QAction* mnuCentrar;
  QAction* mnuProporcional;
  QAction* mnuTamanoAutomatico;
  QAction* mnuCopiar;
  QAction* mnuAbrir;
  QAction* mnuGuardarComo;
  QAction* mnuBorrarFoto;

  bool OpenData();
  void RefreshData();
  void TraeFoto(int Estacion);
  void leeInfo(const QString& IP, int Estacion);

  // True while a terminal session of the window runs (closing is refused).
  bool ocupada() const { return ocupada_; }

  void btnGuardarDescripcionClick();
  void btnGuardarPasswordClick();
  void btnLeerInformacionClick();
  void mnuAbrirClick();
  void mnuGuardarComoClick();
  void mnuBorrarFotoClick();
  void mnuCopiarClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QSqlDatabase db() const;
  int estacion() const;  // the number in lblEstacion, 0 when none
  void estado(const QString& texto);
  // Runs a terminal session with the terminal buttons off.
  template <class F> void conTerminal(F f);

  bool creando_ = true;
  bool ocupada_ = false;
  QByteArray foto_;  // the shown photo's bytes as stored
};

extern QPointer<TfraTerminales> fraTerminales;

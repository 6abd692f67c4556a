#pragma once
// "Configurar las teclas de función de la terminal": the legends of F1-F8 of
// one terminal, written to it (and kept as the names of punch types 0-7) or
// read from it into the edits.

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>

#include "terminals/SeleccionarEstaciones.h"
#include "terminals/TeclasFuncion.h"
#include "terminals/TerminalSession.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velora::ui {
class IntegerEdit;
}

class TfrmTeclasDeFuncion : public QDialog, public velora::terminals::OpenerEstacion {
  Q_OBJECT
 public:
  explicit TfrmTeclasDeFuncion(QWidget* parent = nullptr);
  ~TfrmTeclasDeFuncion() override;

  velora::ui::IntegerEdit* edEstacion;
  QToolButton* btnSeleccionaEstaciones;
  QLabel* lblEstacion;
  QLabel* lblDescripcion;
  QLabel* lblIP;
  QLabel* lblModelo;
  QLabel* lblSerial;
  std::array<QLineEdit*, 8> edF{};  // F1 at index 0
  QPushButton* btnEscribeDatosTerminal;
  QPushButton* btnLeeDatosTerminal;
  QLabel* pnlStatus;

  // False when the database could not be reached at creation: the window
  // then closes as soon as it is shown.
  bool conectada() const { return conectada_; }
  // True while a terminal session runs (closing is refused).
  bool ocupada() const;

  void TraeEstacion(int Estacion) override;
  int TraePassword(int Estacion);

  void edEstacionKeyDown();
  void btnSeleccionaEstacionesClick();
  void btnEscribeDatosTerminalClick();
  void btnLeeDatosTerminalClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void estado(const QString& texto);
  void vaciaEstacion();
  // One session with the shown terminal that writes the edits' legends to it
  // or reads its legends (into `leyendas`, starting from the edits'). False,
  // after its message, when no terminal is shown.
  bool sesionTeclas(bool escribe, velora::terminals::Leyendas& leyendas, velora::terminals::PasoTeclas& paso,
                    velora::terminals::Resultado& resultado);

  bool conectada_ = false;
  std::unique_ptr<velora::terminals::Sesion> sesion_;
};

extern QPointer<TfrmTeclasDeFuncion> frmTeclasDeFuncion;

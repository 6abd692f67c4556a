#pragma once
// The frame the terminal-user windows share: the chosen terminal's labels,
// a connection made anew for every read and run, the users the terminal
// holds in a grid with a "Sel" column, marking, the status panel, and the
// guards of a run (one at a time, no close meanwhile).

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>
#include <memory>

#include "terminals/SeleccionarEstaciones.h"
#include "terminals/TextoBiometrico.h"

class CTarkoEM;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class TopBar;
}

class MarcoUsuariosTerminal : public QDialog, public velora::terminals::OpenerEstacion {
  Q_OBJECT
 public:
  ~MarcoUsuariosTerminal() override;

  QLabel* lblEstacion;
  QLabel* lblDescripcion;
  QLabel* lblIP;
  QLabel* lblModelo;
  QLabel* lblSerial;
  QLabel* lblFirmWare;
  QLabel* lblAlgoritmo;
  QLabel* lblSDKVersion;
  QLabel* pnlStatus;
  QCheckBox* cbSelTerminales;
  QPushButton* btnSeleccionar;
  QPushButton* btnLeer;
  QPushButton* btnCancelar;
  velora::grid::Grid* grid;

  // The terminal picker hands the chosen station over here.
  void TraeEstacion(int Estacion) override;
  // Empties the user grid, its fields defined.
  void CreaColumnas();

  QString IP;
  int Estacion = 0;
  bool isConnected = false;
  bool isTFTMachine = false;
  bool bCancelar = false;

  // True while a read or a run works.
  bool ocupada() const { return ocupada_; }

 protected:
  struct Forma {
    QString contexto;       // caption, and the context of every log line
    QString opcion;         // what the picker is opened with
    QString errorBase;      // shown when the database does not open
    QStringList campos;     // the user grid's fields, "Sel" first
  };
  MarcoUsuariosTerminal(QWidget* parent, QSqlDatabase db, Forma forma);
  // Called once the picker has closed.
  virtual void alElegirTerminal();

  // A run of the window: refuses to start while another works; turns its
  // button off and shows the busy cursor while it lives.
  class Corrida {
   public:
    Corrida(MarcoUsuariosTerminal* ventana, QPushButton* boton, bool cursorOcupado = true);
    ~Corrida();
    Corrida(const Corrida&) = delete;
    Corrida& operator=(const Corrida&) = delete;
    explicit operator bool() const { return empezo_; }
    // Shows the busy cursor from here on (runs that connect first).
    void ocupaCursor();

   private:
    MarcoUsuariosTerminal* ventana_;
    QPushButton* boton_;
    bool empezo_ = false;
    bool cursor_ = false;
  };

  // Connects anew, over the network to the labels' terminal or by USB with
  // `claveUsb`; shows what the terminal says of itself. False after the
  // message, status and log line of the failure.
  bool conecta(bool usb = false, int claveUsb = 0);
  // Every way out after a connect: RefreshData (when asked), enable, disconnect.
  void libera(bool refresca);
  // Reads the terminal's users into the grid in "ID" order, each "Sel" set
  // to `marcadas`, and the card into "RFID" when `conTarjeta`. False (status
  // and log written) when the terminal lost or refused the list.
  bool leeLista(bool conTarjeta, bool marcadas);
  // Shows a stored password masked.
  static void ocultaPassword(velora::grid::Grid* rejilla);

  void estado(const QString& texto);
  // A log line: time stamp, the window's context, the message.
  void registra(const QString& mensaje);
  // "station|address" as the log lines give it.
  QString donde() const;
  // A Yes/No question, "No" preselected; true for Yes.
  bool pregunta(const QString& texto, const QString& caption);
  void aviso(const QString& texto, const QString& caption);

  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  const Forma forma_;
  QSqlDatabase db_;
  std::unique_ptr<CTarkoEM> terminal_;
  // What the connected terminal said of itself.
  velora::terminals::OrigenTemplate origen_;
  QString opcionAlgoritmo_;
  velora::ui::TopBar* barra_;
  QVBoxLayout* cuerpo_;  // top bar, labels, grid, status panel

 private:
  void limpiaEtiquetas(bool todas);
  void marcaFila(int fila);

  bool ocupada_ = false;
};

#pragma once
// "Mantenimiento": empties the attendance log, the operation log, or both, of
// every ticked terminal, one session each. An attendance log is emptied only
// when every punch it holds is already in Checadas: the log is read in the
// same session (the terminal disabled) with the download's reader and
// compared with the stored punches, read once per terminal; a punch not yet
// downloaded keeps the whole log on the terminal.

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QObject;
class QPushButton;

namespace velora::grid {
class Grid;
}

namespace velora::terminals {
class CorridaTerminales;
class RejillaTerminales;

// Outcome of one terminal.
enum SalidaMantenimiento : int {
  kMantenimientoOk = 0,
  kMantenimientoSinConexion = 3,
  kMantenimientoProtegida = 4,
  kMantenimientoSinDescargar = 5,  // the attendance log kept: punches not downloaded
  kMantenimientoError = -1,
};

struct Mantenimiento {
  bool suprimirChecadas = false;  // the attendance log
  bool suprimirLogs = false;      // the operation log
  QSqlDatabase db;                // where the stored punches are read
  QObject* dueno = nullptr;
  std::function<void(const QString&)> estado;  // the window's status label
};

// One terminal with key `clave`. `sinDescargar` gets the number of its
// punches that Checadas lacks (0 when the log was not checked).
int MantenimientoTerminal(const Mantenimiento& m, int Estacion, const QString& IP, int clave,
                          int* sinDescargar = nullptr);

// The row's text for a log kept because of punches not downloaded.
QString TextoSinDescargar(int n);

}  // namespace velora::terminals

class TfrmMantenimiento : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMantenimiento(QWidget* parent = nullptr);
  ~TfrmMantenimiento() override;

  QCheckBox* cbSuprimirChecadas;
  QCheckBox* cbSuprimirLogs;
  QCheckBox* cbSelTerminales;
  velora::grid::Grid* gcTerminales;
  QPushButton* btnActualizarTerminales;
  QPushButton* btnCancelar;
  QLabel* pnlStatus;
  bool bCancelar = false;
  velora::terminals::RejillaTerminales* rejilla;
  velora::terminals::CorridaTerminales* corrida;

  bool OpenDataTerminales();
  int TraePassword(int Estacion);
  // One terminal: 0 done, 3 no connection, 4 protected, 5 attendance log
  // kept (punches not downloaded), -1 error.
  int EscribeTerminal(const QString& IP, int Estacion);

  void btnActualizarTerminalesClick();
  void btnCancelarClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
};

QWidget* CreaMantenimiento(QWidget* owner);

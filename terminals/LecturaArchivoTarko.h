#pragma once
#include <QDateTime>
#include <QDialog>
#include <QSqlDatabase>
#include <functional>
#include <memory>

#include "core/Sesion.h"

class QCheckBox;
class QIODevice;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velora::ui {
class DateEdit;
}
namespace velora::attendance {
class StatementCache;
}

// "Lectura de Archivo Tarko": imports a terminal's attendance-log file. Every
// record of the chosen dates (or all) goes to the database procedure
// P_R_ASISTENCIA; the run is booked in VSProcesos. The window works on a
// connection of its own (section [ArchivoTarko] of Velora.ini, else the
// login's), open while a run lasts.
class TfrmLecturaArchivoTarko : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmLecturaArchivoTarko(QWidget* parent = nullptr);
  ~TfrmLecturaArchivoTarko() override;

  QLineEdit* FilenameEdit;
  QToolButton* btnBuscar;  // the file edit's browse button
  velora::ui::DateEdit* dtFechaINI;
  velora::ui::DateEdit* dtFechaFIN;
  QCheckBox* cbLeerTodos;
  QPushButton* btnIniciar;   // "Iniciar proceso"
  QPushButton* btnCancelar;  // "Cancelar"
  QLabel* lblTiempo;
  QLabel* pnlStatus;
  bool bCancelar = false;

  void btnBuscarClick();
  void btnIniciarClick();
  void btnCancelarClick();

  // The routines of the run, on the window's own connection.
  int MaxIDProceso();
  bool InsertProceso(int IDPrograma, int IDProgramaDia, int TipoEjecucion, int TipoProceso, const QString& Serial,
                     const QString& Modelo, const QString& IP, int Estacion, int IDProceso);
  bool UpdateProceso(int IDProceso, int Status, int Estacion);
  int Nuevos(int IDProceso);

  // Where the window's own connection goes: [ArchivoTarko] of Velora.ini
  // (Server, Port, DataBase, UserName, Password enciphered), or the login's
  // when that section is absent.
  static ParametrosConexion ParametrosArchivoTarko();

  // Opens the file to read; tests hand in a device that fails.
  std::function<std::unique_ptr<QIODevice>(const QString& ruta)> abreArchivo;
  // True while a run lasts (closing is refused then).
  bool ocupado() const { return ocupado_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool abreConexion();
  void cierraConexion();
  void muestraTiempo(const QDateTime& inicio, bool fin);

  QString nombreConexion_;
  QSqlDatabase db_;
  std::unique_ptr<velora::attendance::StatementCache> sentencias_;
  bool ocupado_ = false;
};

// The launcher's factory: null (nothing opens) when the main connection
// cannot be reached.
QWidget* CreaLecturaArchivoTarko(QWidget* owner);

#pragma once
// "Lectura de registros de configuración (Bitácora de las Terminales)": the
// operation logs of the terminals ticked in the upper list are read into the
// table Logs (the terminals keep theirs); the lower list shows what the
// table holds, each operation with its readable name, and can be exported.

#include <QDialog>
#include <QPointer>

#include <memory>

#include "terminals/LogsDatos.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::terminals {
class CorridaTerminales;
class RejillaTerminales;
}  // namespace velora::terminals

class TfrmLogs : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmLogs(QWidget* parent = nullptr);
  ~TfrmLogs() override;

  QCheckBox* cbSelTerminales;
  velora::grid::Grid* gcTerminalesDBTableView;
  QPushButton* btnActualizarDB;
  QPushButton* btnRefresh;
  QPushButton* btnCancelar;
  QToolButton* btnExcel;
  QToolButton* btnXML;
  QToolButton* btnTXT;
  QToolButton* btnHTML;
  velora::grid::Grid* gcLogsDBTableView;
  QLabel* pnlStatus;
  velora::terminals::RejillaTerminales* rejilla;
  velora::terminals::CorridaTerminales* corrida;

  // The caption of the description column, and where it stands.
  static const QString kDescripcion;
  static constexpr int kPosicionDescripcion = 9;

  bool OpenDataTerminales();
  // Reads the stored log into the lower list; on an error the list stays
  // as it was. False after a log line.
  bool OpenDataLogs();
  // OpenDataLogs, then the description column after Operacion.
  void RefreshDatos();
  static QString TraeDescripionOperacion(int Operacion) {
    return velora::terminals::TraeDescripionOperacion(Operacion);
  }
  int TraePassword(int Estacion);

  // One terminal (see velora::terminals::LecturaLogs::LeeAttLogs).
  int LeeAttLogs(const QString& IP, int Estacion, int& RegNuevos, int& RegLeidos);
  // The records of the last LeeAttLogs that could not be stored.
  int noGuardados() const { return noGuardados_; }

  // The table's routines (duplicate test, next key, insert).
  velora::terminals::TablaLogs& tabla() { return lectura_->tabla(); }

  void btnActualizarDBClick();
  void btnRefreshClick();
  void btnCancelarClick();
  void btnExcelClick();
  void btnXMLClick();
  void btnTXTClick();
  void btnHTMLClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  std::unique_ptr<velora::terminals::LecturaLogs> lectura_;
  int noGuardados_ = 0;
};

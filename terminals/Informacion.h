#pragma once
// "Leer información básica de las terminales": for every ticked terminal one
// session reads its identity, versions, counters and capacities into extra
// columns of its row; the grid can then be exported. Nothing read here is
// written to Terminales: the grid is read-only.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <vector>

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

// Outcome of one terminal.
enum SalidaInformacion : int { kInfoOk = 0, kInfoSinConexion = 3, kInfoProtegida = 4, kInfoError = -1 };

// The columns the reading adds after the list, in order: caption and name.
struct ColumnaInformacion {
  const char* titulo;
  const char* nombre;
  bool numero;
};
const std::vector<ColumnaInformacion>& ColumnasInformacion();
}  // namespace velora::terminals

class TfrmInformacion : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmInformacion(QWidget* parent = nullptr);
  ~TfrmInformacion() override;

  QCheckBox* cbSelTerminales;
  velora::grid::Grid* cxTerminales;
  QPushButton* btnRefresh;
  QPushButton* btnCancelar;
  QToolButton* btnExportaExcel;
  QToolButton* btnExportaXML;
  QToolButton* btnExportaTXT;
  QToolButton* btnExportaHTML;
  QLabel* pnlStatus;
  bool bCancelar = false;
  velora::terminals::RejillaTerminales* rejilla;
  velora::terminals::CorridaTerminales* corrida;

  bool OpenDataTerminales();
  int TraePassword(int Estacion);
  // The grid column whose field is `nombre` (any case); -1 when none.
  int TraeNumColumn(const QString& nombre) const;
  // One terminal into its row: 0 read, 3 no connection, 4 protected, -1 error.
  int LeeTerminal(const QString& IP, int Estacion, int fila);

  void btnRefreshClick();
  void btnCancelarClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Writes a cell found by its column's name; a missing column takes nothing.
  void escribe(int fila, const QString& nombre, const QVariant& valor);
};

QWidget* CreaInformacion(QWidget* owner);

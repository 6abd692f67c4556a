#pragma once
#include <QDateTime>
#include <QPointer>
#include <vector>

#include "reports/MarcoReporte.h"
#include "reports/PivoteAsistencia.h"

class QSqlQuery;

// The attendance pivot by day (caption "Reporte de Asistencia Por
// Columna"): one line per employee, one column per calendar day of the range
// whose cell sums the day up in a few lines (its kind or verdict and the
// punched times), and five totals: late days, authorised overtime, days
// worked, absences and worked time. A double click on a day opens the punch
// list of that employee and day. The frame's window without print layouts
// or F5; the finder and the filter reach it through the form slot, the
// period picker through the frame slot.
class TfrmReporteAsistenciaPorColumna : public velora::reports::TfraReporte {
  Q_OBJECT
 public:
  explicit TfrmReporteAsistenciaPorColumna(QWidget* parent = nullptr);
  ~TfrmReporteAsistenciaPorColumna() override;

  // The first date of the last run's range (time 00:00:00.001): a day
  // column's position turns back into its date from it.
  QDateTime lFecha;
  // Read by nothing; kept as the period picker leaves them.
  int fClaveIncidencia = 0;
  int StatusPeriodo = 1;

  // Reads the day rows of the range, builds the pivot and sets the grid up
  // for its days. False while NumPeriodo is 0, when nothing came back and
  // after a failed read (logged, grid empty).
  bool OpenDataRegistros(const QDate& FechaINI, const QDate& FechaFIN) override;
  // The pivot of the rows for ADias days from lFecha; a row that cannot be
  // placed stops it (logged), the lines before it stay.
  void CreaColumnas(const std::vector<velora::reports::FilaPivote>& filas, int ADias);
  // Opens the punch list of the employee of the row for the day of the
  // column; the key, name and total columns open nothing.
  void gcAsistenciaDBTableViewCellDblClick(int fila, int columna);
  void btnFiltarPeriodosClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  QString Cabeza() const override;
  QString Orden() const override;
  // Reads the open query's rows; false with the error's text when a fetch
  // fails, the rows read before it kept.
  virtual bool LeeFilas(QSqlQuery& query, std::vector<velora::reports::FilaPivote>* filas, QString* error);

 private:
  void ponColumnas(int dias);
};

extern QPointer<TfrmReporteAsistenciaPorColumna> frmReporteAsistenciaPorColumna;

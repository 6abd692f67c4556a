#pragma once
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::report {
class PrintMenu;
class Report;
class TemplateStore;
}
namespace velora::ui {
class DateEdit;
class TopBar;
}
namespace velora::reports {
class ModeloDataSet;
}

// "Reporte Checadas": every stored punch of a date range, oldest first, with
// its employee, terminal or manual origin, type, verification, calendar
// breakdowns, the employee's terminal-user settings and the download run
// that brought it in. No employee filter, period or kept position. The rows
// are held compactly: a year of a large staff is half a million of them.
class TfraReporteChecadas : public QWidget {
  Q_OBJECT
 public:
  explicit TfraReporteChecadas(QWidget* parent = nullptr);
  ~TfraReporteChecadas() override;

  QString CarpetaPrograma;

  velora::ui::TopBar* barra;
  QToolButton* btnRefresh;
  velora::ui::DateEdit* dtFechaINI;
  velora::ui::DateEdit* dtFechaFIN;
  velora::grid::Grid* gcRegistros;
  QToolButton* btnExportaExcel;
  QToolButton* btnExportaXLM;
  QToolButton* btnExportaTXT;
  QToolButton* btnExportaHTML;
  QToolButton* btnImprimir;  // hint "Exporta HTML"; click and arrow show the menu
  QMenu* PopupMenuImprimir;
  velora::report::Report* frxReport;

  // Reads the punches of the range's days into the grid: true when the read
  // went through (with or without rows); false after a logged failure, the
  // grid then empty.
  bool OpenDataRegistros(const QDate& FechaINI, const QDate& FechaFIN);

  void btnRefreshClick();
  void btnImprimirClick();

 private:
  std::unique_ptr<velora::report::TemplateStore> tienda_;
  std::unique_ptr<velora::reports::ModeloDataSet> dataSet_;
  std::unique_ptr<velora::report::Report> reporte_;
  velora::report::PrintMenu* menuImprimir_;
};

extern QPointer<TfraReporteChecadas> fraReporteChecadas;

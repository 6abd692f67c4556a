#pragma once
#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class DateEdit;
}

// The pay periods of a year and type (caption "Definir Periodos"): weekly
// from a chosen weekday, half-monthly, monthly, fourteen days or a number of
// days from a chosen date. Generating replaces the year's periods of that
// type in one transaction; removing deletes them after a question.
class TfraPeriodos : public QWidget {
  Q_OBJECT
 public:
  explicit TfraPeriodos(QWidget* parent = nullptr);

  QComboBox* cbTipoPeriodo;  // "Semanal" ... "Especial"
  QSpinBox* edAnio;
  QStackedWidget* pcOpciones;  // the options of the chosen type
  QGroupBox* gbSemanal;
  QComboBox* cbDiaInicial;  // "Lunes" ... "Domingo"
  QGroupBox* gbCatorcenal;
  velora::ui::DateEdit* dtFechaCatorcenal;
  QGroupBox* gbEspecial;
  velora::ui::DateEdit* dtFechaEspecial;
  QSpinBox* edDiasEspecial;
  QToolButton* btnAplicar;
  QToolButton* btnRemover;
  velora::grid::Grid* cxPeriodos;

  // The periods of the chosen year and type into the grid.
  void OpenDataPeriodos();
  // Replaces the year's periods of the chosen type by the generated ones;
  // false (logged) when nothing changed.
  bool Genera();
  bool Delete();
  bool UpdateStatus(int ID, int Status);

  void cbTipoPeriodoChange();
  void btnAplicarClick();
  void btnRemoverClick();
  // The hidden status column's editor: "Abierto" becomes "Cerrado" and
  // anything else "Abierto", written at once.
  void StatusChange(int record);

 private:
  QSqlDatabase db() const;
  void avisaFalla();
};

extern QPointer<TfraPeriodos> fraPeriodos;

#pragma once
#include <QDate>
#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>

class QCheckBox;
class QSpinBox;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class DateEdit;
class TextBox;
}  // namespace velora::ui

// The holiday calendar (caption "Festivos"): the official holidays of a
// year by the federal rules, customary days picked from a list, and special
// days typed in. One row per date; storing a date again replaces its
// description and type. The list on the left is grouped by year and changes
// only with what was really written.
class TfraFestivos : public QWidget {
  Q_OBJECT
 public:
  explicit TfraFestivos(QWidget* parent = nullptr);

  velora::grid::Grid* gcFestivos;
  QToolButton* btnExcel;
  QToolButton* btnXML;
  QToolButton* btnTXT;
  QToolButton* btnHTML;
  // "Especiales"
  velora::ui::DateEdit* dtFecha;
  velora::ui::TextBox* edDescripcionFestivo;
  QToolButton* btnInsertaEspecial;
  // "Oficiales"
  QSpinBox* seAnioOficial;
  QToolButton* btnInsertaOficiales;
  // "No Oficiales"
  QSpinBox* seAnioNoOficial;
  QToolButton* btnInsertaNoOficiales;
  QCheckBox* cbSelTerminales;
  velora::grid::Grid* gcNoOficiales;

  // Loads the list from the table; false (after its message or log line)
  // when there is nothing to show.
  bool BuscaFestivos();
  bool ExisteFestivo(const QDate& Fecha);
  bool InsertFestivo(const QString& DescripcionFestivo, int Tipo, const QDate& Fecha);
  bool UpdateFestivo(const QString& DescripcionFestivo, int Tipo, const QDate& Fecha);
  bool DeleteFestivo(const QDate& Fecha);
  // The list's row of the date, added or changed.
  void AnadeFestivo(const QString& DescripcionFestivo, int Tipo, const QDate& Fecha);
  void ActualizaFestivo(const QString& DescripcionFestivo, int Tipo, const QDate& Fecha);
  // Stores one holiday: an update when the date has a row, else an insert;
  // the list follows only a write that succeeded.
  bool GuardaFestivo(const QString& DescripcionFestivo, int Tipo, const QDate& Fecha);
  // The customary list of a year, every row ticked.
  void GeneraNoOficiales(int anio);

  void btnInsertaEspecialClick();
  void btnInsertaOficialesClick();
  void btnInsertaNoOficialesClick();
  void cbSelTerminalesClick();
  void mnuSuprimirClick();

 private:
  QSqlDatabase db() const;
  void ordena();
  void avisaFalla();
};

extern QPointer<TfraFestivos> fraFestivos;

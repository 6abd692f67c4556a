#pragma once
#include <QDateTime>
#include <QDialog>
#include <memory>

#include "attendance/ContextWidgets.h"
#include "attendance/PunchEngine.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class DateEdit;
}
namespace velora::terminals {
class CorridaTerminales;
class DescargaRegistros;
class RejillaTerminales;
}  // namespace velora::terminals

// "Lectura de Registros": downloads the attendance logs of the ticked
// terminals into the punch engine and lists the punches the run stored.
class TfrmLecturaDeRegistros : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmLecturaDeRegistros(QWidget* parent = nullptr, PunchEngine& engine = standardPunchEngine());
  ~TfrmLecturaDeRegistros() override;

  velora::ui::DateEdit* dtFechaINI;
  velora::ui::DateEdit* dtFechaFIN;
  QCheckBox* cbLeerTodos;
  QCheckBox* cbSelTerminales;          // "Sel": every terminal at once
  velora::grid::Grid* cxGridTerminales;  // left: "Sel", "Status", the terminals
  QPushButton* btnActualizarDB;
  QPushButton* btnCancelar;
  velora::grid::Grid* gcChecadas;  // right: the punches of the run
  QLabel* pnlStatus;
  QPlainTextEdit* mmMensajes;  // hidden: the engine's messages
  bool bCancelar = false;
  QDateTime xFechaINI, xFechaFIN;

  bool OpenDataTerminales();
  bool OpenDataChecadas(int IDProgramaDia);
  void btnActualizarDBClick();
  void btnCancelarClick();

  velora::terminals::DescargaRegistros& descarga() { return *descarga_; }
  velora::terminals::RejillaTerminales& rejilla() { return *rejilla_; }
  bool ocupado() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  PunchEngine& engine_;
  std::unique_ptr<PlainTextEditMessages> mensajes_;
  std::unique_ptr<LabelStatus> estado_;
  std::unique_ptr<velora::terminals::DescargaRegistros> descarga_;
  velora::terminals::RejillaTerminales* rejilla_ = nullptr;
  velora::terminals::CorridaTerminales* corrida_ = nullptr;
};

QWidget* CreaLecturaDeRegistros(QWidget* owner);

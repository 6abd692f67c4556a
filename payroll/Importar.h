#pragma once
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "payroll/ImportarDatos.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace velora::ui {
class Sheet;
}

// The spreadsheet import (caption "Importar Datos"): employees, departments
// and positions are typed, pasted or opened from a workbook into a sheet per
// tab, then loaded into the database row by row. A row with a key updates or
// creates that record; a row without one is matched by its short
// description, description, RFC or CURP, or created under the next free key,
// which is then written into column A.
class TfrmImportar : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmImportar(QWidget* parent = nullptr);
  ~TfrmImportar() override;

  QLabel* pnlTop;  // "Los datos se deben introducir a partir de la celda 2A"
  QTabWidget* PageControl;

  // One tab per kind of record: its buttons, the "No Repetir" group with
  // "Clave Alfanumérica" (selected) and "Descripción", and its sheet.
  QToolButton* btnImportaEmpleados;
  QToolButton* btnGenerarClavesEmpleados;
  QGroupBox* rgEmpleados;
  QRadioButton* rbEmpleadosClave;
  QRadioButton* rbEmpleadosDescripcion;
  velora::ui::Sheet* sgEmpleados;

  QToolButton* btnImportaDepartamentos;
  QToolButton* btnGenerarClavesDepartamentos;
  QGroupBox* rgDepartamentos;
  QRadioButton* rbDepartamentosClave;
  QRadioButton* rbDepartamentosDescripcion;
  velora::ui::Sheet* sgDepartamentos;

  QToolButton* btnImportaPuestos;
  QToolButton* btnGenerarClavesPuestos;
  QGroupBox* rgPuestos;
  QRadioButton* rbPuestosClave;
  QRadioButton* rbPuestosDescripcion;
  velora::ui::Sheet* sgPuestos;

  // The number of the row reached ("5/5"); empty at start.
  QLabel* lblStatus;

  // Keys 1 to 100 into A2:A101 of the tab's sheet.
  void btnGenerarClavesEmpleadosClick();
  void btnGenerarClavesDepartamentosClick();
  void btnGenerarClavesPuestosClick();

  // The imports. A failed write shows its box and the next row follows; a
  // failed look-up or an impossible date ends the import with an exception
  // for the general error display (rows written before stay).
  void btnImportaDepartamentosClick();
  void btnImportaPuestosClick();
  void btnImportaEmpleadosClick();

  // The key of the first record found, 0 when none: mode 0 by key, 1 by
  // short description, 2 by description.
  int ExisteClaveDepartamento(const QString& AValor, int AModo);
  int ExisteClavePuesto(const QString& AValor, int AModo);
  // The largest key plus 1 (1 for an empty table).
  int UltimaClaveDepartamento();
  int UltimaClavePuesto();
  // One write in its own transaction; on failure the box "Error al
  // actualizar los datos" with the error and the statement, and false.
  bool ActualizaDato(const QString& ASentencia, const velora::payroll::Parametros& AParametros);
  bool ActualizaDatoEmpleado(const QString& ASentencia, velora::payroll::Parametros AParametros,
                             const QDateTime& AFechaDeContratacion, const QDateTime& AFechaDeNacimiento);

  // True while an import runs.
  bool Importando() const { return importando_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  QWidget* creaPestana(const QString& nombre, QToolButton*& importa, QToolButton*& generar, QGroupBox*& grupo,
                       QRadioButton*& porClave, QRadioButton*& porDescripcion, velora::ui::Sheet*& hoja,
                       bool empleados);
  void generaClaves(velora::ui::Sheet* hoja);
  // The row loop: from row 2 until a row lacks its key cell or its name
  // cell, the status showing the row reached; fila gets each row (from 1).
  void recorreFilas(velora::ui::Sheet* hoja, int columnaNombre, QGroupBox* grupo,
                    const std::function<void(int fila)>& fila);
  void importaCatalogo(const velora::payroll::CatalogoImportado& catalogo, velora::ui::Sheet* hoja, QGroupBox* grupo,
                       bool porCorta);
  int existe(const velora::payroll::CatalogoImportado& catalogo, const QString& valor, int modo);
  void ocupado(bool si);

  std::unique_ptr<velora::payroll::ConsultaImportacion> UniQuery;
  bool importando_ = false;
  bool cierrePendiente_ = false;
};

extern QPointer<TfrmImportar> frmImportar;

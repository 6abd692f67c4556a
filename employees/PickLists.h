#pragma once
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

#include "platform/HandOff.h"
#include "platform/widgets/PickListDialog.h"

class QComboBox;
class QLabel;
class QSqlQuery;
class QToolButton;

namespace velora::grid {
class Grid;
}

// The pick lists of the employee records: modal dialogs listing one catalogue
// or lookup, from which the user picks an entry by a double click; the
// choice goes back to the window that opened the list through the hand-off
// protocol (platform/HandOff.h) and the opener interfaces (Openers.h).
//
// An opener in this library opens one with
//   velora::ui::openHandOff(frmSeleccionarDepartamentos,
//                           {"DepartamentoPadre", velora::ui::Via::Form, this, btnSeleccionarPadre});
// and one in another library through the registry, by class name (after
// RegistraListasDeSeleccion):
//   velora::ui::openHandOffDialog("TfrmSeleccionarEstados", {"Empresa", velora::ui::Via::Form, this, btn});
namespace velora::employees {

// What a pick list hands over: the key of the focused row (its "Clave"
// column) and the row's values under their captions.
struct PickChoice {
  int clave = 0;
  QStringList captions;
  QVariantList values;
  QVariant value(const QString& caption) const;
};

using PickRow = ui::HandOffRow<PickChoice>;

// One member of the family, as data.
struct PickListDefinition {
  QString caption;    // also the context of its log lines
  QString statement;  // its column aliases are the grid's captions
  QString logTable;   // the table as its log lines name it
  bool centred = false;  // on the screen, unless placed below a button
  std::vector<PickRow> dispatch;  // the opener names it serves
  QString keyCaption = QStringLiteral("Clave");  // the column the key is read from
  bool centreCaptions = false;  // the column captions centred
  bool fitWidths = true;        // the widths fitted to the contents
  // Shapes the columns made from the statement (formats, fixed widths,
  // delegates) before the widths are fitted; none: as they come.
  std::function<void(grid::Grid&)> shapeColumns = {};
  // The message of the read-failure line; empty: "Error al leer la tabla "
  // and the log table.
  QString readFailure = {};
};

// The family's common part: a read-only grid filling the window with move
// buttons and the counter "n de m"; the list is read once, when the dialog is
// created, into the grid's own rows. Enter, a double click, Escape and typing
// work as in every pick list (ui::PickListDialog).
class PickList : public ui::PickListDialog {
  Q_OBJECT
 public:
  const PickListDefinition& definition() const { return def_; }

  grid::Grid* cxGrid;

  // Reads the list; false (and the read-failure line in the log) on error,
  // leaving the grid empty.
  bool OpenData();
  // Acceptance by a double click or Enter on the grid: the focused row goes
  // to the opener and the dialog closes; without a focused row nothing
  // happens.
  void cxGridDblClick();
  // The focused row as a choice; false when there is none.
  bool choice(PickChoice* out) const;

 protected:
  PickList(const PickListDefinition& definition, QWidget* parent);
  // Creation: the connection through the main window, then the list; the
  // members call it once their own widgets exist.
  void Inicia();
  // The statement and its parameters for this load (the country list adds
  // its filter).
  virtual QString statement() const { return def_.statement; }
  virtual void bindParameters(QSqlQuery& query) const { Q_UNUSED(query) }
  void pick() override { cxGridDblClick(); }

 private:
  const PickListDefinition& def_;
};

// Puts the eleven pick lists in the dialog registry under their class names.
void RegistraListasDeSeleccion();

}  // namespace velora::employees

// The constructor of a member that adds nothing to the family: its
// definition, object name and creation.
#define VELORA_PICK_LIST(Class, object)                                               \
  Class::Class(QWidget* parent) : velora::employees::PickList(Definicion(), parent) { \
    setObjectName(QStringLiteral(object));                                            \
    Inicia();                                                                         \
  }

class TfrmSeleccionarSucursales : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarSucursales(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarCentrosDeCosto : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarCentrosDeCosto(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarEstados : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarEstados(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

// Countries, with the continent filter above the grid: "Todos" or one of the
// eight continents, applied by the refresh button (changing the box alone
// does not reload).
class TfrmSeleccionarPaises : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarPaises(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
  // "Todos" and the continents, in the order of their keys.
  static const QStringList& Continentes();

  QLabel* lblContinentes;
  QComboBox* cbContinentes;
  QToolButton* btnRefrescar;
  void btnRefrescarClick();

 protected:
  QString statement() const override;
  void bindParameters(QSqlQuery& query) const override;
};

class TfrmSeleccionarNacionalidades : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarNacionalidades(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarIdiomas : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarIdiomas(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarReligiones : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarReligiones(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarDeportes : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarDeportes(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarPasatiempos : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarPasatiempos(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarPuestos : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarPuestos(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

class TfrmSeleccionarDepartamentos : public velora::employees::PickList {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarDepartamentos(QWidget* parent = nullptr);
  static const velora::employees::PickListDefinition& Definicion();
};

// Each pick list's single global reference: set while it is open.
extern QPointer<TfrmSeleccionarSucursales> frmSeleccionarSucursales;
extern QPointer<TfrmSeleccionarCentrosDeCosto> frmSeleccionarCentrosDeCosto;
extern QPointer<TfrmSeleccionarEstados> frmSeleccionarEstados;
extern QPointer<TfrmSeleccionarPaises> frmSeleccionarPaises;
extern QPointer<TfrmSeleccionarNacionalidades> frmSeleccionarNacionalidades;
extern QPointer<TfrmSeleccionarIdiomas> frmSeleccionarIdiomas;
extern QPointer<TfrmSeleccionarReligiones> frmSeleccionarReligiones;
extern QPointer<TfrmSeleccionarDeportes> frmSeleccionarDeportes;
extern QPointer<TfrmSeleccionarPasatiempos> frmSeleccionarPasatiempos;
extern QPointer<TfrmSeleccionarPuestos> frmSeleccionarPuestos;
extern QPointer<TfrmSeleccionarDepartamentos> frmSeleccionarDepartamentos;

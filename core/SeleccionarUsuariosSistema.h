#pragma once
#include <QPointer>
#include <QString>

#include "platform/widgets/PickListDialog.h"

class QLineEdit;
class QToolButton;

namespace velora::grid {
class Grid;
}

namespace velora::usuarios {

// What the system-user picker calls on the window that opens it: load the
// user of the chosen login.
class SystemUserOpener {
 public:
  virtual ~SystemUserOpener() = default;
  virtual void TraeUsuario(const QString& Login) = 0;
};

}  // namespace velora::usuarios

// The picker of system users: the users whose full name contains the text
// typed (without regard to case), by login, with their level and the date
// they were registered. Empty until the first search; a double click hands
// the login to the opener ("UsuariosSistema", through ptr_Form).
class TfrmSeleccionarUsuariosSistema : public velora::ui::PickListDialog {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarUsuariosSistema(QWidget* parent = nullptr);

  QLineEdit* edNombre;
  QToolButton* btnBuscar;
  velora::grid::Grid* cxGrid;

  // Enter in the name box or the search button: ConnectDB, then the list.
  void btnBuscarClick();
  // Reads the list for the name box's text; false after logging a failure.
  bool OpenData();
  // Hands the focused row's login to the opener and closes; without a
  // focused row nothing happens (also Enter on the list).
  void cxGridDblClick();

 protected:
  void pick() override { cxGridDblClick(); }
};

// The picker while it is open.
extern QPointer<TfrmSeleccionarUsuariosSistema> frmSeleccionarUsuariosSistema;

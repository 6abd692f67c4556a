/*
 * Builds a search box over a read-only grid and hands the login of the chosen row to the window
 * that opened the picker. A search first makes sure the main window has a connection, then runs
 * one query and replaces all the grid's rows. Choosing a row goes through a dispatch table that
 * ties the opener's name to the call it receives, and the dialog accepts only if that hand-off
 * succeeds.
 */
#include "core/SeleccionarUsuariosSistema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Bitacora.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"

QPointer<TfrmSeleccionarUsuariosSistema> frmSeleccionarUsuariosSistema;

namespace {

using velora::ui::HandOffRow;
using velora::ui::Via;
using velora::usuarios::SystemUserOpener;

const QString kContexto = QStringLiteral("Seleccionar Usuarios del Sistema");

// The table is a function-local static, so it is built on the first call and the returned
// reference stays valid afterwards. Its single row turns a chosen login into a TraeUsuario call on
// the opener.
const std::vector<HandOffRow<QString>>& despacho() {
  static const std::vector<HandOffRow<QString>> filas{velora::ui::handOffTo<SystemUserOpener, QString>(
      QStringLiteral("UsuariosSistema"), Via::Form,
      [](SystemUserOpener& opener, const QString& login) { opener.TraeUsuario(login); })};
  return filas;
}

}  // namespace

TfrmSeleccionarUsuariosSistema::TfrmSeleccionarUsuariosSistema(QWidget* parent) : velora::ui::PickListDialog(parent) {
  setObjectName(QStringLiteral("frmSeleccionarUsuariosSistema"));
  setWindowTitle(QStringLiteral("Seleccionar Usuarios del Sistema"));
  edNombre = new QLineEdit(this);
  edNombre->setObjectName(QStringLiteral("edNombre"));
  btnBuscar = new QToolButton(this);
  btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
  btnBuscar->setToolTip(QStringLiteral("Buscar"));
  btnBuscar->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  auto* arriba = new QHBoxLayout;
  arriba->addWidget(new QLabel(QStringLiteral("Nombre"), this));
  arriba->addWidget(edNombre, 1);
  arriba->addWidget(btnBuscar);

  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->setMoveButtons(true);
  cxGrid->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows are filled by position, so this order must match the SELECT list in OpenData. The column
  // captions below refer to these field names.
  cxGrid->model().setFields({QStringLiteral("Login"), QStringLiteral("Nombre"), QStringLiteral("ApellidoPaterno"),
                             QStringLiteral("ApellidoMaterno"), QStringLiteral("Nivel"), QStringLiteral("FechaAlta")});
  cxGrid->setColumns({
      {QStringLiteral("Login "), QStringLiteral("Login")},
      {QStringLiteral("Nombre "), QStringLiteral("Nombre")},
      {QStringLiteral("Apellido Paterno"), QStringLiteral("ApellidoPaterno")},
      {QStringLiteral("Apellido Materno"), QStringLiteral("ApellidoMaterno")},
      {QStringLiteral("Rol"), QStringLiteral("Nivel")},
      {QStringLiteral("Fecha Alta"), QStringLiteral("FechaAlta"), true, 110, {},
       QStringLiteral("cxEditRepositoryDateTime")},
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(arriba);
  layout->addWidget(cxGrid, 1);
  resize(620, 360);

  connect(edNombre, &QLineEdit::returnPressed, this, &TfrmSeleccionarUsuariosSistema::btnBuscarClick);
  connect(btnBuscar, &QToolButton::clicked, this, &TfrmSeleccionarUsuariosSistema::btnBuscarClick);
  setPickGrid(cxGrid);
  edNombre->setFocus();
}

// The main window is tested before ConnectDB is called on it. If either check fails, the event is
// logged and the grid keeps its previous rows.
void TfrmSeleccionarUsuariosSistema::btnBuscarClick() {
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) {
    RegistraEvento(kContexto, QStringLiteral("Error al abrir la tabla de Usuarios del Sistema"));
    return;
  }
  OpenData();
}

// Prepare and exec share one failure path, which logs and returns before the grid is touched, so a
// failed search leaves the old list in place. No matches still counts as success and empties the
// grid.
bool TfrmSeleccionarUsuariosSistema::OpenData() {
  QSqlQuery q(ConexionPrincipal());
  q.setForwardOnly(true);
  bool ok = q.prepare(QStringLiteral(
      "SELECT Login, Nombre, ApellidoPaterno, ApellidoMaterno, "
      "TRIM(CASE WHEN Nivel = 0 THEN 'Normal' ELSE 'Administrador' END), FechaAlta FROM UsuariosSistema "
      "WHERE UPPER(Nombre || ' ' || ApellidoPaterno || ' ' || ApellidoMaterno) LIKE :Nombre ORDER BY Login"));
  if (ok) {
    // Both sides are upper-cased and the text is wrapped in wildcards: "ana" becomes "%ANA%",
    // which finds ANA LOPEZ and MARIANA RUIZ alike. An empty box gives "%%", which sets no limit
    // on the name.
    q.bindValue(QStringLiteral(":Nombre"), QLatin1Char('%') + edNombre->text().toUpper() + QLatin1Char('%'));
    ok = q.exec();
  }
  if (!ok) {
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla UsuariosSistema"), q.lastError().text().trimmed());
    return false;
  }
  std::vector<velora::grid::GridModel::Row> filas;
  while (q.next()) {
    QVariantList valores;
    // The 6 is the number of selected columns and must change together with the query and
    // setFields.
    for (int i = 0; i < 6; ++i) valores << q.value(i);
    filas.push_back({std::move(valores), {}, {}});
  }
  cxGrid->model().setRows(std::move(filas));
  cxGrid->fitColumnsToContents();
  // Focus moves to the first row only when there is one; otherwise it stays where it was, ready
  // for another search.
  if (cxGrid->model().count() > 0) {
    cxGrid->setFocusedRecord(0);
    cxGrid->tableView()->setFocus();
  }
  return true;
}

void TfrmSeleccionarUsuariosSistema::cxGridDblClick() {
  const int fila = cxGrid->focusedRecord();
  if (fila < 0) return;
  // A hand-off that returns false leaves the dialog open.
  if (velora::ui::handOff(*this, despacho(), cxGrid->model().value(fila, QStringLiteral("Login")).toString())) accept();
}

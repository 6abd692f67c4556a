#pragma once
// The stored terminal users as the terminal-user windows list them: key,
// name, password (shown masked), role, department, the first 20 characters
// of every template and of the face, and the card.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace velora::grid {
class Grid;
}

namespace velora::terminals {

// The statement and its column names, in order. Column names and aliases
// come from fixed tables.
struct ConsultaUsuarios {
  QString sql;
  QStringList campos;
};
ConsultaUsuarios SentenciaUsuarios();

// Reads the stored users into `grid` (columns from the fields, fitted; the
// first row focused). With `seleccion` a "Sel" check box comes first, ticked
// on every row and changed by a click only. False with the driver's text on
// an error: the grid is then left empty.
bool LlenaUsuariosGuardados(velora::grid::Grid* grid, QSqlDatabase db, bool seleccion, QString* error);

// Shows the grid's "Password" column masked; the value stays as stored.
void OcultaPassword(velora::grid::Grid* grid);

}  // namespace velora::terminals

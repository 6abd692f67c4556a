/*
 * Builds one statement over the stored terminal users and loads its result into a grid. The
 * expressions and the field names are collected together, so result column n belongs to name n and
 * the loader can read by position. Rows are gathered in full before the grid is touched, which
 * lets an error discard them all. Masking changes only the displayed text, not the value in the
 * model.
 */
#include "terminals/UsuariosGuardados.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStyledItemDelegate>

#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "terminals/TextoBiometrico.h"

namespace velora::terminals {

namespace {

const QString kSel = QStringLiteral("Sel");

// Passwords are kept as the terminal needs them and shown masked.
class DelegadoOculto : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale&) const override {
    return QString(value.toString().size(), QLatin1Char('*'));
  }
};

}  // namespace

ConsultaUsuarios SentenciaUsuarios() {
  ConsultaUsuarios c;
  QStringList columnas;
  // Adds an expression and its name in one step; a column added any other way would break the
  // match between them. The quotes allow names with blanks, such as "Template Rostro".
  const auto campo = [&](const QString& expresion, const QString& nombre) {
    columnas << expresion + QStringLiteral(" as \"") + nombre + QLatin1Char('"');
    c.campos << nombre;
  };
  const auto corte = [&](const QString& columna, const QString& nombre) {
    campo(QStringLiteral("Cast(SubString(U.%1 From 1 For 20) As VarChar(20))").arg(columna), nombre);
  };
  campo(QStringLiteral("U.ID"), QStringLiteral("ID"));
  campo(QStringLiteral("U.Nombre"), QStringLiteral("Nombre"));
  campo(QStringLiteral("U.Password"), QStringLiteral("Password"));
  campo(QStringLiteral("U.ClaveRol"), QStringLiteral("Rol"));
  campo(QStringLiteral("U.ClaveDepartamento"), QStringLiteral("ClaveDepartamento"));
  campo(QStringLiteral("D.DescripcionDepartamento"), QStringLiteral("Departamento"));
  // Six fields come before these, so algorithm 9 takes result columns 6 to 15 and algorithm 10
  // takes 16 to 25, each in finger order.
  for (int algoritmo : {9, 10})
    for (int dedo = 0; dedo <= 9; ++dedo) corte(ColumnaTemplate(algoritmo, dedo), AliasDedo(dedo, algoritmo));
  corte(QStringLiteral("TemplateFace"), QStringLiteral("Template Rostro"));
  campo(QStringLiteral("U.RFID"), QStringLiteral("RFID"));
  // The left join keeps users whose department is missing or unknown; their Departamento is NULL.
  c.sql = QStringLiteral("Select ") + columnas.join(QStringLiteral(", ")) +
          QStringLiteral(" From UsuariosTerminal U Left Join Departamentos D On D.ClaveDepartamento = "
                         "U.ClaveDepartamento Order By U.ID");
  return c;
}

bool LlenaUsuariosGuardados(velora::grid::Grid* grid, QSqlDatabase db, bool seleccion, QString* error) {
  using velora::grid::GridColumn;
  using velora::grid::GridModel;
  GridModel& m = grid->model();
  // The names are the window's own: the server may hand back a non-ASCII
  // alias in another encoding.
  const ConsultaUsuarios consulta = SentenciaUsuarios();
  QStringList campos = consulta.campos;
  if (seleccion) campos.prepend(kSel);
  std::vector<GridModel::Row> filas;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  bool ok = q.exec(consulta.sql);
  while (ok && q.next()) {
    QVariantList valores;
    valores.reserve(campos.size());
    if (seleccion) valores << true;
    // Counts over the statement's fields, without "Sel": with the check box in front, result
    // column 0 lands in grid column 1.
    for (int c = 0; c < consulta.campos.size(); ++c) valores << q.value(c);
    filas.push_back({valores, {}, {}});
  }
  // next() also ends the loop when a fetch fails, so the error is checked again here and the rows
  // read so far are dropped.
  if (!ok || q.lastError().isValid()) {
    ok = false;
    if (error) *error = q.lastError().text();
    filas.clear();
  }
  // Fields and columns are set after an error too, so the grid then shows its headings without
  // rows.
  m.setFields(campos);
  if (seleccion) m.setEditable(kSel, true);
  std::vector<GridColumn> columnas;
  for (const QString& campo : campos) {
    GridColumn c;
    c.caption = campo;
    c.field = campo;
    if (seleccion && campo == kSel) {
      c.width = 40;
      c.alignment = Qt::AlignCenter;
      c.editor = QStringLiteral("cxEditRepositoryCheckBox");
    }
    columnas.push_back(c);
  }
  grid->setColumns(std::move(columnas));
  m.setRows(std::move(filas));
  grid->fitColumnsToContents();
  if (m.count() > 0) grid->setFocusedRecord(0);
  return ok;
}

void OcultaPassword(velora::grid::Grid* grid) {
  // The grid is the delegate's parent and deletes it; each call creates another one that lives as
  // long as the grid.
  grid->setFieldDelegate(QStringLiteral("Password"), new DelegadoOculto(grid));
}

}  // namespace velora::terminals

/*
 * Lets a user's three time zones and access group be typed or picked, shows what the keys stand
 * for and stores them in UsuariosTerminal. TraeZH and TraeGrupo look a key up and put it in the
 * labels; the handlers then store the key the label holds, not the text typed, and only when id_()
 * gives a user above 0. NumZH is shared state that must be set before TraeZH runs: 1 to 3 aim at
 * the personal page, 11 to 13 at the group page. Both pages can also show the stored rows of their
 * zones in a grid, through perfil.
 */
#include "terminals/PerfilAcceso.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Bitacora.h"
#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"
#include "terminals/EnrolDatos.h"
#include "terminals/ZonaHoraria.h"

namespace velora::terminals {

namespace {

// A label's key: its whole number, `siNo` when it holds none.
int clave(const QLabel* l, int siNo) {
  // `ok` separates a label holding a real 0 from an empty one, for which the caller chooses the
  // value.
  bool ok = false;
  const int n = l->text().trimmed().toInt(&ok);
  return ok ? n : siNo;
}

QLabel* etiqueta(const QString& nombre, QWidget* padre) {
  auto* l = new QLabel(padre);
  l->setObjectName(nombre);
  l->setMinimumWidth(40);
  return l;
}

velora::grid::Grid* rejilla(const QString& nombre, QWidget* padre) {
  auto* g = new velora::grid::Grid(padre);
  g->setObjectName(nombre);
  return g;
}

}  // namespace

// The connection and the user's ID are kept as functions and called at each use, so the panel
// follows whatever is current then. ClearZH comes last because it touches widgets of both pages.
PerfilAcceso::PerfilAcceso(std::function<QSqlDatabase()> db, std::function<int()> id, ContextosPerfil contextos,
                           QWidget* parent)
    : QWidget(parent), db_(std::move(db)), id_(std::move(id)), contextos_(std::move(contextos)) {
  // Made without a parent, so it belongs to no one until a container takes it. The widgets of the
  // group page hang on it and go with it.
  paginaGrupo = new QWidget;
  paginaGrupo->setObjectName(QStringLiteral("paginaGrupo"));
  // The upper limit is the largest 32-bit int, so toInt can't overflow on an accepted key. An
  // empty field isn't acceptable to the validator, and QLineEdit then sends no returnPressed.
  auto* validador = new QIntValidator(0, 2147483647, this);
  const auto campo = [validador](const QString& nombre, QWidget* padre) {
    auto* e = new QLineEdit(QStringLiteral("0"), padre);
    e->setObjectName(nombre);
    e->setValidator(validador);
    e->setMaximumWidth(80);
    return e;
  };
  const auto busca = [](const QString& nombre, QWidget* padre) {
    auto* b = new QToolButton(padre);
    b->setObjectName(nombre);
    b->setText(QStringLiteral("..."));
    return b;
  };

  // Personal page.
  auto* zonas = new QGridLayout;
  for (int n = 1; n <= 3; ++n) {
    // Names, captions and handlers count slots from 1, the arrays from 0: slot 3 is edClaveZH[2].
    const size_t i = size_t(n - 1);
    edClaveZH[i] = campo(QStringLiteral("edClaveZH%1").arg(n), this);
    btnBuscaZH[i] = busca(QStringLiteral("btnBuscaZH%1").arg(n), this);
    lblClaveZH[i] = etiqueta(QStringLiteral("lblClaveZH%1").arg(n), this);
    lblDescripcionZH[i] = etiqueta(QStringLiteral("lblDescripcionZH%1").arg(n), this);
    auto* et = new QLabel(QStringLiteral("Zona Horaria &%1:").arg(n), this);
    et->setBuddy(edClaveZH[i]);
    zonas->addWidget(et, n, 0);
    zonas->addWidget(edClaveZH[i], n, 1);
    zonas->addWidget(btnBuscaZH[i], n, 2);
    zonas->addWidget(lblClaveZH[i], n, 3);
    zonas->addWidget(lblDescripcionZH[i], n, 4);
    connect(edClaveZH[i], &QLineEdit::returnPressed, this, [this, n] { edClaveZHKeyDown(n); });
    connect(btnBuscaZH[i], &QToolButton::clicked, this, [this, n] { btnBuscaZHClick(n); });
  }
  zonas->setColumnStretch(4, 1);
  btnVerPerfilDeAccesoPersonal = new QPushButton(QStringLiteral("Ver Perfil de Acceso Personal"), this);
  btnVerPerfilDeAccesoPersonal->setObjectName(QStringLiteral("btnVerPerfilDeAccesoPersonal"));
  // In a dialog an auto-default button would be clicked by Return, the key that starts the lookup
  // in the edit fields.
  btnVerPerfilDeAccesoPersonal->setAutoDefault(false);
  cxGridPersonal = rejilla(QStringLiteral("cxGridPersonal"), this);
  auto* capa = new QVBoxLayout(this);
  capa->addLayout(zonas);
  capa->addWidget(btnVerPerfilDeAccesoPersonal, 0, Qt::AlignLeft);
  capa->addWidget(cxGridPersonal, 1);

  // Group page.
  QWidget* g = paginaGrupo;
  edClaveGrupo = campo(QStringLiteral("edClaveGrupo"), g);
  btnBuscaGrupos = busca(QStringLiteral("btnBuscaGrupos"), g);
  lblClaveGrupo = etiqueta(QStringLiteral("lblClaveGrupo"), g);
  lblDescripcionGrupo = etiqueta(QStringLiteral("lblDescripcionGrupo"), g);
  auto* grupo = new QGridLayout;
  auto* etGrupo = new QLabel(QStringLiteral("&Grupo:"), g);
  etGrupo->setBuddy(edClaveGrupo);
  grupo->addWidget(etGrupo, 0, 0);
  grupo->addWidget(edClaveGrupo, 0, 1);
  grupo->addWidget(btnBuscaGrupos, 0, 2);
  grupo->addWidget(lblClaveGrupo, 0, 3);
  grupo->addWidget(lblDescripcionGrupo, 0, 4);
  for (int n = 1; n <= 3; ++n) {
    const size_t i = size_t(n - 1);
    lblClaveZHG[i] = etiqueta(QStringLiteral("lblClaveZHG%1").arg(n), g);
    lblDescripcionZHG[i] = etiqueta(QStringLiteral("lblDescripcionZHG%1").arg(n), g);
    grupo->addWidget(new QLabel(QStringLiteral("Zona Horaria %1:").arg(n), g), n, 0);
    grupo->addWidget(lblClaveZHG[i], n, 3);
    grupo->addWidget(lblDescripcionZHG[i], n, 4);
  }
  grupo->setColumnStretch(4, 1);
  btnVerPerfilDeAccesoPorGrupo = new QPushButton(QStringLiteral("Ver Perfil de Acceso Personal"), g);
  btnVerPerfilDeAccesoPorGrupo->setObjectName(QStringLiteral("btnVerPerfilDeAccesoPorGrupo"));
  btnVerPerfilDeAccesoPorGrupo->setAutoDefault(false);
  cxGridGrupo = rejilla(QStringLiteral("cxGridGrupo"), g);
  auto* capaGrupo = new QVBoxLayout(g);
  capaGrupo->addLayout(grupo);
  capaGrupo->addWidget(btnVerPerfilDeAccesoPorGrupo, 0, Qt::AlignLeft);
  capaGrupo->addWidget(cxGridGrupo, 1);

  connect(edClaveGrupo, &QLineEdit::returnPressed, this, &PerfilAcceso::edClaveGrupoKeyDown);
  connect(btnBuscaGrupos, &QToolButton::clicked, this, &PerfilAcceso::btnBuscaGruposClick);
  connect(btnVerPerfilDeAccesoPersonal, &QPushButton::clicked, this, [this] {
    // Takes the keys from the labels, so a number typed but not yet looked up has no part in the
    // profile. An empty label counts as 0.
    TraePerfilHorario(clave(lblClaveZH[0], 0), clave(lblClaveZH[1], 0), clave(lblClaveZH[2], 0));
  });
  connect(btnVerPerfilDeAccesoPorGrupo, &QPushButton::clicked, this, [this] {
    TraePerfilHorarioPorGrupo(clave(lblClaveZHG[0], 0), clave(lblClaveZHG[1], 0), clave(lblClaveZHG[2], 0));
  });
  ClearZH();
}

// Resets the screen only. setText does not send returnPressed, so writing "0" here triggers no
// lookup and stores nothing for the user.
void PerfilAcceso::ClearZH() {
  for (velora::grid::Grid* grid : {cxGridPersonal, cxGridGrupo}) {
    grid->model().setFields({});
    grid->setColumns({});
  }
  for (size_t i = 0; i < 3; ++i) {
    edClaveZH[i]->setText(QStringLiteral("0"));
    for (QLabel* l : {lblClaveZH[i], lblDescripcionZH[i], lblClaveZHG[i], lblDescripcionZHG[i]}) l->clear();
  }
  edClaveGrupo->setText(QStringLiteral("0"));
  lblClaveGrupo->clear();
  lblDescripcionGrupo->clear();
}

// Looks a zone up and shows it in the slot NumZH names. The result is seen only in the labels: an
// unknown key or a failed query leaves them as they were, and the handlers count on that.
void PerfilAcceso::TraeZH(int ClaveZH) {
  QSqlQuery q(db_());
  q.setForwardOnly(true);
  const QString mensaje = QStringLiteral("Error al leer la tabla ZonasHorarias");
  if (!q.prepare(QStringLiteral("Select First 1 ClaveZH as \"ClaveZH\", DescripcionZH as \"DescripcionZH\" From "
                                "ZonasHorarias Where ClaveZH = :ClaveZH"))) {
    RegistraError(contextos_.lectura, mensaje, q.lastError().text().trimmed());
    return;
  }
  q.bindValue(QStringLiteral(":ClaveZH"), ClaveZH);
  if (!q.exec() || !q.next()) {
    // exec failing and a result without rows both end here; only the first leaves a valid error,
    // so a missing zone isn't logged as one.
    if (q.lastError().isValid()) RegistraError(contextos_.lectura, mensaje, q.lastError().text().trimmed());
    return;  // no such zone: nothing changes
  }
  const QString clave = q.value(0).toString();
  const QString descripcion = q.value(1).toString();
  // A personal slot also gets its edit field rewritten, which brings the typed text in line with
  // the key found.
  if (NumZH >= 1 && NumZH <= 3) {
    const size_t i = size_t(NumZH - 1);
    edClaveZH[i]->setText(clave);
    lblClaveZH[i]->setText(clave);
    lblDescripcionZH[i]->setText(descripcion);
  } else if (NumZH >= 11 && NumZH <= 13) {
    // The group page shows its zones in labels alone. NumZH 12 gives index 1, the second zone of
    // the group.
    const size_t i = size_t(NumZH - 11);
    lblClaveZHG[i]->setText(clave);
    lblDescripcionZHG[i]->setText(descripcion);
  }
}

// Shows the group and then its three zones. Nothing is stored here; that is left to
// edClaveGrupoKeyDown and btnBuscaGruposClick.
void PerfilAcceso::TraeGrupo(int ClaveGrupo) {
  QSqlQuery q(db_());
  q.setForwardOnly(true);
  const QString mensaje = QStringLiteral("Error al leer la tabla ZonasHorarias");
  bool ok = q.prepare(QStringLiteral(
      "Select First 1 DescripcionGrupo as \"DescripcionGrupo\", ClaveZH1 as \"ClaveZH1\", ClaveZH2 as \"ClaveZH2\", "
      "ClaveZH3 as \"ClaveZH3\" From Grupos Where ClaveGrupo = :ClaveGrupo"));
  if (ok) {
    q.bindValue(QStringLiteral(":ClaveGrupo"), ClaveGrupo);
    ok = q.exec();
  }
  if (!ok) {
    RegistraError(contextos_.lectura, mensaje, q.lastError().text().trimmed());
    return;
  }
  const bool fila = q.next();
  // next answers false both at the end of the rows and on a read error, so lastError decides.
  // After an error the screen stays as it was.
  if (!fila && q.lastError().isValid()) {
    RegistraError(contextos_.lectura, mensaje, q.lastError().text().trimmed());
    return;
  }
  if (!fila) {
    edClaveGrupo->setText(QStringLiteral("0"));
    lblClaveGrupo->clear();
    lblDescripcionGrupo->clear();
  }
  edClaveGrupo->setText(QString::number(ClaveGrupo));
  lblClaveGrupo->setText(QString::number(ClaveGrupo));
  lblDescripcionGrupo->setText(fila ? q.value(0).toString() : QString());
  // The keys are copied out now because the row can't be read after finish.
  const std::array<int, 3> z = fila ? std::array<int, 3>{q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()}
                                    : std::array<int, 3>{0, 0, 0};
  // Releases the result before TraeZH runs its own queries, one for each zone.
  q.finish();
  for (int n = 0; n < 3; ++n) {
    // Sends zones 1, 2 and 3 to the group slots 11, 12 and 13. NumZH is left at 13, so each
    // personal handler sets it anew.
    NumZH = 11 + n;
    TraeZH(z[size_t(n)]);
  }
}

bool PerfilAcceso::UpdateZH(int ID, int slot, int ClaveZH) {
  // The column comes from a fixed list; any other slot stores nothing.
  static const char* const kColumnas[3] = {"ClaveZH1", "ClaveZH2", "ClaveZH3"};
  const QString mensaje = QStringLiteral("Error al actualizar la ZonaHoraria del usuario");
  if (slot < 1 || slot > 3) {
    RegistraError(contextos_.escritura, mensaje, QStringLiteral("Zona horaria %1 no válida").arg(slot));
    return false;
  }
  // A column name can't be a bound parameter, so it is put into the text, while key and ID are
  // bound. Slot 2 takes kColumnas[1], "ClaveZH2".
  return EscribeUsuarioTerminal(
      db_(), QStringLiteral("Update UsuariosTerminal Set %1 = :ClaveZH Where ID = :ID").arg(QLatin1String(kColumnas[slot - 1])),
      {{QStringLiteral(":ClaveZH"), ClaveZH}, {QStringLiteral(":ID"), ID}}, contextos_.escritura, mensaje);
}

bool PerfilAcceso::UpdateGrupo(int ID, int ClaveGrupo) {
  return EscribeUsuarioTerminal(db_(), QStringLiteral("Update UsuariosTerminal Set ClaveGrupo = :ClaveGrupo Where ID = :ID"),
                                {{QStringLiteral(":ClaveGrupo"), ClaveGrupo}, {QStringLiteral(":ID"), ID}},
                                contextos_.escritura, QStringLiteral("Error al actualizar el Grupo del usuario"));
}

// Fills the grid with the rows of up to three zones. They come in key order, not slot order: 7, 2,
// 5 are listed as 2, 5, 7. A key given twice doesn't repeat its row, since the conditions are
// joined by "or".
bool PerfilAcceso::perfil(velora::grid::Grid* grid, int z1, int z2, int z3) {
  QSqlQuery q(db_());
  q.setForwardOnly(true);
  bool ok = q.prepare(QStringLiteral("Select ClaveZH as \"ClaveZH\", ") + ColumnasDiasZona() +
                      QStringLiteral(" From ZonasHorarias Where ClaveZH = :ClaveZH1 or ClaveZH = :ClaveZH2 or "
                                     "ClaveZH = :ClaveZH3 Order By ClaveZH "));
  if (ok) {
    q.bindValue(QStringLiteral(":ClaveZH1"), z1);
    q.bindValue(QStringLiteral(":ClaveZH2"), z2);
    q.bindValue(QStringLiteral(":ClaveZH3"), z3);
    ok = q.exec();
  }
  std::vector<velora::grid::GridModel::Row> filas;
  while (ok && q.next()) {
    velora::grid::GridModel::Row r;
    for (int c = 0; c < q.record().count(); ++c) r.values << q.value(c);
    filas.push_back(std::move(r));
  }
  // Tested after the loop because a read error also ends it. The grid hasn't been touched yet, so
  // a failure leaves the former profile on show.
  if (!ok || q.lastError().isValid()) {
    RegistraError(contextos_.perfil, QStringLiteral("Error al leer la tabla de Zonas Horarias"),
                  q.lastError().text().trimmed());
    return false;
  }
  // The grid's columns are the result's fields.
  QStringList campos;
  std::vector<velora::grid::GridColumn> columnas;
  // Taken from the record and not from the rows, so the columns appear even when no zone matches.
  for (int c = 0; c < q.record().count(); ++c) {
    const QString nombre = q.record().fieldName(c);
    campos << nombre;
    velora::grid::GridColumn col;
    col.caption = nombre;
    col.field = nombre;
    columnas.push_back(col);
  }
  // The fields are defined before the rows, whose values follow the same order.
  grid->model().setFields(campos);
  grid->setColumns(std::move(columnas));
  grid->model().setRows(std::move(filas));
  grid->refresh();
  grid->fitColumnsToContents();
  return true;
}

bool PerfilAcceso::TraePerfilHorario(int ClaveZH1, int ClaveZH2, int ClaveZH3) {
  return perfil(cxGridPersonal, ClaveZH1, ClaveZH2, ClaveZH3);
}

bool PerfilAcceso::TraePerfilHorarioPorGrupo(int ClaveZH1, int ClaveZH2, int ClaveZH3) {
  return perfil(cxGridGrupo, ClaveZH1, ClaveZH2, ClaveZH3);
}

// NumZH is set before the lookup, so that TraeZH writes to this slot and not to the one used last.
void PerfilAcceso::edClaveZHKeyDown(int n) {
  if (n < 1 || n > 3) return;
  const size_t i = size_t(n - 1);
  NumZH = n;
  TraeZH(edClaveZH[i]->text().trimmed().toInt());
  // A key without a zone leaves the label, and so the stored key, as it was.
  if (id_() > 0) UpdateZH(id_(), n, clave(lblClaveZH[i], 0));
}

void PerfilAcceso::edClaveGrupoKeyDown() {
  TraeGrupo(edClaveGrupo->text().trimmed().toInt());
  // The key is read from the label after TraeGrupo has run. Without a user the group is only
  // shown.
  if (id_() > 0) UpdateGrupo(id_(), clave(lblClaveGrupo, 0));
}

// Storing after the picker works through the label, so closing it without a choice writes the same
// key again.
void PerfilAcceso::btnBuscaZHClick(int n) {
  if (n < 1 || n > 3) return;
  // Must come before the picker opens, since TraeZH goes by NumZH to place the zone it is given.
  NumZH = n;
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarZonasHorarias"),
                                {contextos_.opcion, velora::ui::Via::Form, this, btnBuscaZH[size_t(n - 1)]});
  QApplication::processEvents();
  // Whether a zone was chosen or not, the slot's key is stored.
  if (id_() > 0) UpdateZH(id_(), n, clave(lblClaveZH[size_t(n - 1)], 0));
}

void PerfilAcceso::btnBuscaGruposClick() {
  NumZH = 1;
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarGrupos"),
                                {contextos_.opcion, velora::ui::Via::Form, this, btnBuscaGrupos});
  QApplication::processEvents();
  // Stores the group the label shows once the picker is done, or 0 when the label is empty.
  if (id_() > 0) UpdateGrupo(id_(), clave(lblClaveGrupo, 0));
}

// Gives a group number that is at least 1: an empty label and a 0 both become 1, while 4 stays 4.
// UpdateGrupo, in contrast, is given 0 for an empty label.
int PerfilAcceso::grupoTerminal() const {
  const int g = clave(lblClaveGrupo, 1);
  return g > 0 ? g : 1;
}

// Joins the three personal keys with colons. Only an empty label turns into 1; a 0 is kept, unlike
// in grupoTerminal. Labels holding 3, nothing and 0 give "3:1:0".
QString PerfilAcceso::zonasTerminal() const {
  return QStringLiteral("%1:%2:%3")
      .arg(clave(lblClaveZH[0], 1))
      .arg(clave(lblClaveZH[1], 1))
      .arg(clave(lblClaveZH[2], 1));
}

}  // namespace velora::terminals

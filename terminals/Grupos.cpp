/*
 * Edits groups and assigns each up to three time zones, on top of the list and record handling of
 * CatalogueWindow, which gets its table description, texts and panel overrides from here. A zone
 * key is looked up by TraeZH, and NumZH must name the slot before that call, because only the key
 * is passed. A lookup that succeeds fills the slot's edit, key label and description label. Saving
 * and the profile grid both read the key labels through claveDeSlot, so a number typed but never
 * looked up has no effect on either.
 */
#include "terminals/Grupos.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "employees/CatalogoDatos.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/HandOff.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "terminals/ZonaHoraria.h"

// Turns null by itself when the window is destroyed, so test it before use. The constructor
// overwrites it, so it refers to the window built last.
QPointer<TfraGrupos> fraGrupos;

namespace {

const QString kContexto = QStringLiteral("Grupos");

}  // namespace

// Static because the base constructor takes the result before any member of TfraGrupos exists. The
// local object is built on the first call and lives until the program ends, so references to it
// stay valid. Its four data columns stand in the same order as the values of valoresPanel; change
// both together.
const velora::employees::TablaCatalogo& TfraGrupos::Tabla() {
  static const velora::employees::TablaCatalogo t{
      QStringLiteral("Grupos"),
      QStringLiteral("ClaveGrupo"),
      {QStringLiteral("DescripcionGrupo"), QStringLiteral("ClaveZH1"), QStringLiteral("ClaveZH2"),
       QStringLiteral("ClaveZH3")},
      velora::terminals::SentenciaGrupos(),
      {kContexto, QStringLiteral("Error al leer la tabla de Grupos")},
      {kContexto, QStringLiteral("Error al leer la tabla Grupos")},
      {kContexto, QStringLiteral("Error al leer la tabla Grupos")},
      {kContexto, QStringLiteral("Error al actualizar el Grupo en la DB")},
      {kContexto, QStringLiteral("Error al modificar el grupo en la DB")},
      {kContexto, QStringLiteral("Error al suprimir el Grupo")}};
  return t;
}

const velora::employees::CatalogueTexts& TfraGrupos::Textos() {
  static const velora::employees::CatalogueTexts t{
      QStringLiteral("Grupos"),
      QStringLiteral("Velora Grupos"),
      QStringLiteral("Error al abrir la tabla de Grupos"),
      QStringLiteral("Para registrar un nuevo Grupo oprima el botón Nuevo"),
      QStringLiteral("Error al añadir el Grupo, consulte la bitácora"),
      QStringLiteral("Error al modificar el Grupo, consulte la bitácora"),
      QStringLiteral("Seleccione el Grupo que desea suprimir"),
      QStringLiteral("El Grupo ya ha sido suprimido o no existe"),
      QStringLiteral("Error al suprimir el Grupo, consulte la bitácora"),
      QStringLiteral("Velora Server"),
      QStringLiteral("¡Se suprimió el Grupo de la DB!")};
  return t;
}

TfraGrupos::TfraGrupos(QWidget* parent) : CatalogueWindow(Tabla(), Textos(), parent) {
  setObjectName(QStringLiteral("fraGrupos"));
  fraGrupos = this;
  captionCajas = QStringLiteral("Velora Server");
  edClave->setObjectName(QStringLiteral("edClaveGrupo"));
  lblClave->setObjectName(QStringLiteral("lblClaveGrupo"));
  edDescripcion->setObjectName(QStringLiteral("edDescripcionGrupo"));
  // A group has no short description.
  formulario->setRowVisible(edDescripcionCorta, false);

  // i indexes the arrays (0-2) while n is the slot number (1-3) used in captions, object names and
  // handlers.
  for (int i = 0; i < 3; ++i) {
    const int n = i + 1;
    auto* caja = new QGroupBox(QStringLiteral("Zona Horaria %1").arg(n), this);
    caja->setObjectName(QStringLiteral("gbZonaHoraria%1").arg(n));
    QLabel* clave = nullptr;
    velora::ui::IntegerEdit* edit = nullptr;
    // These byte arrays must be named locals: constData points into them, and the pointers have to
    // stay valid during the call to FilaDeClave.
    const QByteArray editName = QStringLiteral("edClaveZH%1").arg(n).toLatin1();
    const QByteArray labelName = QStringLiteral("lblClaveZH%1").arg(n).toLatin1();
    QHBoxLayout* fila = velora::employees::FilaDeClave(caja, &edit, editName.constData(), &clave, labelName.constData());
    auto* busca = new QToolButton(caja);
    busca->setObjectName(QStringLiteral("btnBuscaZH%1").arg(n));
    busca->setText(QStringLiteral("..."));
    fila->insertWidget(1, busca);
    auto* descripcion = new QLabel(caja);
    descripcion->setObjectName(QStringLiteral("lblDescripcionZH%1").arg(n));
    auto* l = new QVBoxLayout(caja);
    l->addLayout(fila);
    l->addWidget(descripcion);
    panel->addWidget(caja);
    // The arrays are filled here, so vaciaSlots, TraeZH and claveDeSlot may not run before this
    // loop has finished; they dereference the entries without a null test.
    edClaveZH[size_t(i)] = edit;
    lblClaveZH[size_t(i)] = clave;
    lblDescripcionZH[size_t(i)] = descripcion;
    btnBuscaZH[size_t(i)] = busca;
    // n is captured by value, so each button keeps its own slot number after the loop has moved
    // on.
    connect(busca, &QToolButton::clicked, this, velora::ui::atSlot(this, [this, n] { btnBuscaZHClick(n); }));
    connect(edit, &QLineEdit::returnPressed, this, velora::ui::atSlot(this, [this, n] { edClaveZHKeyDown(n); }));
  }
  btnVerPerfilDeAccesoPersonal = new QPushButton(QStringLiteral("Ver Perfil de Acceso Personal"), this);
  btnVerPerfilDeAccesoPersonal->setObjectName(QStringLiteral("btnVerPerfilDeAccesoPersonal"));
  connect(btnVerPerfilDeAccesoPersonal, &QPushButton::clicked, this,
          velora::ui::atSlot(this, &TfraGrupos::btnVerPerfilDeAccesoPersonalClick));
  panel->addWidget(btnVerPerfilDeAccesoPersonal);
  cxPerfil = new velora::grid::Grid(this);
  cxPerfil->setObjectName(QStringLiteral("cxPerfil"));
  cxPerfil->setMinimumHeight(120);
  panel->addWidget(cxPerfil, 1);

  // Called after the slots and the profile grid exist, since the overrides of this class use them.
  // A call from the base constructor would not reach those overrides, as virtual calls there stop
  // at the base.
  Inicia();
  NumZH = 1;
}

TfraGrupos::~TfraGrupos() = default;

// Reads the label and not the edit: with label "3" and an unconfirmed 7 in the edit the result is
// 3. Empty text gives 0, the value an unassigned slot is saved with.
int TfraGrupos::claveDeSlot(int indice) const { return lblClaveZH[size_t(indice)]->text().trimmed().toInt(); }

// Clearing the key label is what unassigns a slot; the edit's 0 is only what the user sees.
void TfraGrupos::vaciaSlots() {
  for (size_t i = 0; i < 3; ++i) {
    edClaveZH[i]->setValue(0);
    lblClaveZH[i]->clear();
    lblDescripcionZH[i]->clear();
  }
}

void TfraGrupos::TraeZH(int ClaveZH) {
  // NumZH is a public member, so its range is tested before it becomes an array index.
  if (NumZH < 1 || NumZH > 3) return;
  velora::employees::Filas filas;
  QString error;
  if (!velora::employees::LeeSentencia(
          db(),
          QStringLiteral("Select First 1 ClaveZH as \"ClaveZH\", DescripcionZH as \"DescripcionZH\" "
                         "From ZonasHorarias Where ClaveZH = :ClaveZH"),
          {{QStringLiteral(":ClaveZH"), ClaveZH}}, &filas, &error)) {
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla de Zonas Horarias"), error);
    return;
  }
  if (filas.filas.empty()) {
    RegistraEvento(kContexto, QStringLiteral("La Zona Horaria %1 no existe").arg(ClaveZH));
    return;
  }
  // Reached only when the zone exists. The three widgets are set together from the row read, so
  // key and description in a slot belong to the same zone.
  const size_t i = size_t(NumZH - 1);
  const int clave = filas.filas[0].value(0).toInt();
  edClaveZH[i]->setValue(clave);
  lblClaveZH[i]->setText(QString::number(clave));
  lblDescripcionZH[i]->setText(filas.filas[0].value(1).toString());
}

// The three keys are joined with "or" in one query, so a repeated key yields one row: 2, 2 and 5
// give at most two rows, zone 2 before zone 5.
bool TfraGrupos::TraePerfilHorario(int ClaveZH1, int ClaveZH2, int ClaveZH3) {
  velora::employees::Filas filas;
  QString error;
  const bool leido = velora::employees::LeeSentencia(
      db(),
      QStringLiteral("Select ClaveZH as \"ClaveZH\", ") + velora::terminals::ColumnasDiasZona() +
          QStringLiteral(" From ZonasHorarias Where ClaveZH = :ClaveZH1 or ClaveZH = :ClaveZH2 or "
                         "ClaveZH = :ClaveZH3 Order By ClaveZH "),
      {{QStringLiteral(":ClaveZH1"), ClaveZH1},
       {QStringLiteral(":ClaveZH2"), ClaveZH2},
       {QStringLiteral(":ClaveZH3"), ClaveZH3}},
      &filas, &error);
  velora::grid::GridModel& model = cxPerfil->model();
  // Emptied before the result is tested, so a failed read leaves a blank grid and not the profile
  // of an earlier request.
  model.clear();
  if (!leido) {
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla de Zonas Horarias"), error);
    return false;
  }
  model.setFields(filas.campos);
  std::vector<velora::grid::GridModel::Row> rows;
  // Moves the values out of filas; after this loop its rows must not be read, only its field list.
  for (QVariantList& fila : filas.filas) rows.push_back({std::move(fila), {}, {}});
  model.setRows(std::move(rows));
  velora::employees::ColumnasDeAlias(*cxPerfil, filas);
  cxPerfil->fitColumnsToContents();
  return true;
}

// Records the slot before the selection window opens, so that a later TraeZH fills the slot whose
// button was pressed.
void TfraGrupos::btnBuscaZHClick(int slot) {
  NumZH = slot;
  velora::ui::openHandOff(frmSeleccionarZonasHorarias,
                          {QStringLiteral("Grupos"), velora::ui::Via::Frame, this, btnBuscaZH[size_t(slot - 1)]});
}

void TfraGrupos::edClaveZHKeyDown(int slot) {
  NumZH = slot;
  TraeZH(edClaveZH[size_t(slot - 1)]->value());
}

void TfraGrupos::btnVerPerfilDeAccesoPersonalClick() {
  // An empty slot passes 0, which adds a row only if a zone with key 0 exists.
  TraePerfilHorario(claveDeSlot(0), claveDeSlot(1), claveDeSlot(2));
}

void TfraGrupos::setGridColumns(const velora::employees::Filas& filas) {
  velora::employees::ColumnasDeAlias(*cxGrid, filas);
}

QVariantList TfraGrupos::valoresPanel() const {
  // Same order as the data columns in Tabla; the key is not among them.
  return {edDescripcion->text(), claveDeSlot(0), claveDeSlot(1), claveDeSlot(2)};
}

QVariantList TfraGrupos::valoresGrid(int clave) const {
  // The valoresPanel values with the key in front, which gives the column positions llenaPanel
  // reads: 0 key, 1 description, 2-4 zones.
  return {clave, edDescripcion->text(), claveDeSlot(0), claveDeSlot(1), claveDeSlot(2)};
}

void TfraGrupos::llenaPanel(int record) {
  // Needed because TraeZH leaves a slot untouched when its zone is not found. Without it the
  // previous group's zone would stay in the label and be saved with this group.
  vaciaSlots();
  const velora::grid::GridModel& model = cxGrid->model();
  for (int n = 1; n <= 3; ++n) {
    NumZH = n;
    // Slot 1 comes from grid column 2, slot 3 from column 4. TraeZH writes to slot NumZH, hence
    // the assignment before each call.
    TraeZH(model.value(record, 1 + n).toInt());
  }
  NumZH = 1;
  // The profile shown belonged to the group selected before; it is filled again only on request.
  cxPerfil->model().clear();
}

void TfraGrupos::limpiaPanel() { vaciaSlots(); }

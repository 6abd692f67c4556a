/*
 * Adds to the generic CatalogueWindow what the incidence catalogue needs: table description,
 * messages, extra fields, colours and a guard for two reserved keys. Tabla() and Textos() feed the
 * base class; TraeIncidencia moves a stored row into the widgets and valoresEditor moves them back
 * into a list of values. That list is matched to columns by position alone, so it, Tabla() and the
 * offset kColor must change together. Colours have a path of their own: pnlColorClick can store
 * them at once through UpdateColor, without the rest of the panel.
 */
#include "attendance/CatalogoIncidencias.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

#include "core/dialogs/SelectColor.h"
#include "employees/Controles.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/ColorPanel.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/RecordColorDelegate.h"

QPointer<TfraCatalogoIncidencias> fraCatalogoIncidencias;

namespace {

using velora::employees::TablaCatalogo;
using velora::employees::TextoBitacora;

const QString kContexto = QStringLiteral("Catálogo de Incidencias");
// Order matters: item i of the day list is paired by index with the i-th "Aplica" column, Monday
// first, both when loading and when saving.
const char* const kDias[] = {"Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado", "Domingo"};
// Counted with the key at 0, as in the SELECT. Lists without the key, such as columnas and
// valoresEditor(), have Red one place earlier, at 16.
constexpr int kColor = 17;  // index of Red among the editor's columns

// Keeps the low byte of each part, because QColor accepts only 0 to 255 and would otherwise be
// invalid: a stored 300 becomes 44.
QColor colorDe(int red, int green, int blue) { return QColor(red & 0xFF, green & 0xFF, blue & 0xFF); }

QSpinBox* maximo(QWidget* parent, const char* name) {
  auto* e = new QSpinBox(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setRange(0, 9999);
  e->setAlignment(Qt::AlignRight);
  e->setMaximumWidth(80);
  return e;
}

// Keys that revisaPanel and revisaSuprimir refuse to modify or delete; a further reserved key
// needs adding only here.
bool esReservada(int clave) { return clave == 100 || clave == 200; }

}  // namespace

// Two orders live here. The column list has no key and ends in Fecha, as valoresPanel() delivers
// it; the SELECT starts with the key and leaves Fecha out, as valoresGrid() delivers it. Between
// those ends both run alike, and a column added to one must go to the same place in the other and
// in valoresEditor(). The object is built on the first call and lives until the program ends, so
// references to it stay valid.
const TablaCatalogo& TfraCatalogoIncidencias::Tabla() {
  static const TablaCatalogo t{
      QStringLiteral("CatalogoIncidencias"),
      QStringLiteral("ClaveIncidencia"),
      {QStringLiteral("DescripcionIncidencia"), QStringLiteral("DescripcionIncidenciaCorta"), QStringLiteral("Tipo"),
       QStringLiteral("MaxAnual"), QStringLiteral("MaxMensual"), QStringLiteral("MaxQuincenal"),
       QStringLiteral("MaxSemanal"), QStringLiteral("MaxConsecutivos"), QStringLiteral("AplicaLunes"),
       QStringLiteral("AplicaMartes"), QStringLiteral("AplicaMiercoles"), QStringLiteral("AplicaJueves"),
       QStringLiteral("AplicaViernes"), QStringLiteral("AplicaSabado"), QStringLiteral("AplicaDomingo"),
       QStringLiteral("ConGoceDeSueldo"), QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
       QStringLiteral("FontRed"), QStringLiteral("FontGreen"), QStringLiteral("FontBlue"), QStringLiteral("Fecha")},
      QStringLiteral("SELECT ClaveIncidencia, DescripcionIncidencia, DescripcionIncidenciaCorta, Tipo, MaxAnual, "
                     "MaxMensual, MaxQuincenal, MaxSemanal, MaxConsecutivos, AplicaLunes, AplicaMartes, "
                     "AplicaMiercoles, AplicaJueves, AplicaViernes, AplicaSabado, AplicaDomingo, ConGoceDeSueldo, Red, "
                     "Green, Blue, FontRed, FontGreen, FontBlue FROM CatalogoIncidencias ORDER BY ClaveIncidencia"),
      {QStringLiteral("Velora"), QStringLiteral("Error al abrir la tabla del Catálogo de Incidencias")},
      {kContexto, QStringLiteral("Error al leer la tabla del Catálogo de Incidencias")},
      {kContexto, QStringLiteral("Error al leer la tabla del Catálogo de Incidencias")},
      {kContexto, QStringLiteral("Error al añadir en el Catálogo de Incidencias")},
      {kContexto, QStringLiteral("Error al modificar el Catálogo de Incidencias")},
      {kContexto, QStringLiteral("Error al suprimir del Catálogo de Incidencias")}};
  return t;
}

const velora::employees::CatalogueTexts& TfraCatalogoIncidencias::Textos() {
  static const velora::employees::CatalogueTexts t{
      QStringLiteral("Catálogo de Incidencias"),
      QStringLiteral("Velora Catálogo de Incidencias"),
      QStringLiteral("Error al abrir la tabla del Catálogo de Incidencias"),
      QStringLiteral("Para registrar una nueva Incidencia oprima el botón Nuevo"),
      QStringLiteral("Error al añadir en el Catálogo de Incidencias, consulte la bitácora"),
      QStringLiteral("Error al modificar el Catálogo de Incidencias, consulte la bitácora"),
      QStringLiteral("Seleccione la Incidencia que desea suprimir"),
      QStringLiteral("La Incidencia ya ha sido suprimida o no existe"),
      QStringLiteral("Error al suprimir del Catálogo de Incidencias, consulte la bitácora"),
      QStringLiteral("Velora"),
      QStringLiteral("¡Se suprimió la Incidencia de la DB!")};
  return t;
}

TfraCatalogoIncidencias::TfraCatalogoIncidencias(QWidget* parent) : CatalogueWindow(Tabla(), Textos(), parent) {
  setObjectName(QStringLiteral("fraCatalogoIncidencias"));
  fraCatalogoIncidencias = this;
  // The new fields share the parent of the description edit, so they sit in the same container as
  // the form the base class built.
  QWidget* host = edDescripcion->parentWidget();
  edDescripcionCorta->setMaxLength(20);

  cbTipo = new QComboBox(host);
  cbTipo->setObjectName(QStringLiteral("cbTipo"));
  // The position in this list is the number stored in Tipo, from 0 for "Justifica Día" to 4 for
  // "Sanción". Reordering or inserting texts would change the meaning of rows already stored; new
  // types belong at the end.
  cbTipo->addItems({QStringLiteral("Justifica Día"), QStringLiteral("Justifica Entrada"),
                    QStringLiteral("Justifica Salida"), QStringLiteral("Falta"), QStringLiteral("Sanción")});
  cbTipo->setCurrentIndex(0);
  formulario->addRow(QStringLiteral("Tipo: "), cbTipo);
  chkConGoceDeSueldo = new QCheckBox(QStringLiteral("Con goce de sueldo"), host);
  chkConGoceDeSueldo->setObjectName(QStringLiteral("chkConGoceDeSueldo"));
  formulario->addRow(chkConGoceDeSueldo);

  pnlColor = new velora::ui::ColorPanel(QStringLiteral("Color"), host);
  pnlColor->setObjectName(QStringLiteral("pnlColor"));
  pnlColor->setCursor(Qt::PointingHandCursor);
  pnlColor->setMinimumHeight(30);
  pnlColor->setColor(Qt::white);
  pnlColor->setFontColor(Qt::black);
  pnlColor->setFocusPolicy(Qt::StrongFocus);  // Space opens the dialog too
  // Clicks and keys on the panel reach this window through eventFilter, which opens the colour
  // dialog.
  pnlColor->installEventFilter(this);

  gbReglas = new QGroupBox(QStringLiteral("Reglas"), host);
  gbReglas->setObjectName(QStringLiteral("gbReglas"));
  auto* reglas = new QFormLayout(gbReglas);
  const auto fila = [&](QSpinBox* e, const char* sufijo) {
    auto* l = new QHBoxLayout;
    l->addWidget(e);
    l->addWidget(new QLabel(QString::fromUtf8(sufijo), gbReglas), 1);
    reglas->addRow(QStringLiteral("Máximo "), l);
  };
  fila(seMaxAnual = maximo(gbReglas, "seMaxAnual"), " al año");
  fila(seMaxMensual = maximo(gbReglas, "seMaxMensual"), " al mes");
  fila(seMaxQuincenal = maximo(gbReglas, "seMaxQuincenal"), " a la quincena");
  fila(seMaxSemanal = maximo(gbReglas, "seMaxSemanal"), " a la semana");
  fila(seMaxConsecutivos = maximo(gbReglas, "seMaxConsecutivos"), " consecutivas");
  auto* lblDias = new QLabel(QStringLiteral(" Días Permitidos"), gbReglas);
  clbDias = new QListWidget(gbReglas);
  clbDias->setObjectName(QStringLiteral("clbDias"));
  for (const char* d : kDias) {
    auto* item = new QListWidgetItem(QString::fromLatin1(d), clbDias);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    // A list item shows its check box only once a check state is set. A new type thus starts with
    // all seven days allowed.
    item->setCheckState(Qt::Checked);
  }
  clbDias->setMaximumHeight(140);
  reglas->addRow(lblDias);
  reglas->addRow(clbDias);

  panel->addWidget(pnlColor);
  panel->addWidget(gbReglas);
  panel->addStretch(1);

  cxGrid->setFieldDelegate(QStringLiteral("DescripcionIncidenciaCorta"),
                           velora::grid::RecordColorDelegate::fromByteColumns(*cxGrid, this));
  // Called last, when the widgets that valoresEditor and TraeIncidencia use exist and virtual
  // calls reach this class, which they would not do from the base constructor.
  Inicia();
}

void TfraCatalogoIncidencias::setGridColumns(const velora::employees::Filas& filas) {
  if (!cxGrid->columns().empty()) return;  // designed once
  std::vector<velora::grid::GridColumn> columns{
      {QStringLiteral("Clave"), QStringLiteral("ClaveIncidencia"), true, 50},
      {QStringLiteral("Descripción"), QStringLiteral("DescripcionIncidencia"), true, 200},
      {QStringLiteral("Descripción Corta"), QStringLiteral("DescripcionIncidenciaCorta"), true, 100},
  };
  // Starts at 3 because the SELECT opens with the key and the two descriptions, already designed
  // above. The remaining fields are added under their own names and with false where those three
  // have true.
  for (int i = 3; i < filas.campos.size(); ++i) columns.push_back({filas.campos[i], filas.campos[i], false});
  cxGrid->setColumns(std::move(columns));
}

// Yields 22 values in the order of Tabla().columnas, without the closing Fecha. When the stored
// type has no entry in the combo, the index is -1 and tipoGuardado_ goes back instead: a stored 9
// is saved as 9 again, unless the user picks a type.
QVariantList TfraCatalogoIncidencias::valoresEditor() const {
  QVariantList v{edDescripcion->text(),
                 edDescripcionCorta->text(),
                 cbTipo->currentIndex() >= 0 ? cbTipo->currentIndex() : tipoGuardado_,
                 seMaxAnual->value(),
                 seMaxMensual->value(),
                 seMaxQuincenal->value(),
                 seMaxSemanal->value(),
                 seMaxConsecutivos->value()};
  for (int i = 0; i < 7; ++i) v << (clbDias->item(i)->checkState() == Qt::Checked ? 1 : 0);
  v << (chkConGoceDeSueldo->isChecked() ? 1 : 0);
  const QColor fondo = pnlColor->color(), letra = pnlColor->fontColor();
  v << fondo.red() << fondo.green() << fondo.blue() << letra.red() << letra.green() << letra.blue();
  return v;
}

QVariantList TfraCatalogoIncidencias::valoresPanel() const {
  const QDateTime ahora = velora::now();
  // Takes the local date and time and labels them UTC without converting, so 14:30 on the clock
  // stays 14:30 and no later conversion to UTC shifts it. It is the last value, matching Fecha at
  // the end of the column list.
  return valoresEditor() << QVariant(QDateTime(ahora.date(), ahora.time(), Qt::UTC));
}

QVariantList TfraCatalogoIncidencias::valoresGrid(int clave) const { return QVariantList{clave} + valoresEditor(); }

// Uses just the key from the grid, in column 0, and reads the row again, so the panel shows what
// the database holds now and not the copy loaded into the grid.
void TfraCatalogoIncidencias::llenaPanel(int record) {
  TraeIncidencia(cxGrid->model().value(record, 0).toInt());
}

// Returns false both when the read fails and when the key has no row. The widgets are written only
// after those two exits, so in either case the panel keeps what it showed.
bool TfraCatalogoIncidencias::TraeIncidencia(int AClaveIncidencia) {
  std::optional<QSqlRecord> fila;
  try {
    fila = velora::employees::PrimeraFila(
        db(), QStringLiteral("SELECT * FROM CatalogoIncidencias WHERE ClaveIncidencia = :ClaveIncidencia"),
        {{QStringLiteral(":ClaveIncidencia"), AClaveIncidencia}});
  } catch (const std::exception& e) {
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla CatalogoIncidencias"), QString::fromUtf8(e.what()));
    return false;
  }
  if (!fila) return false;
  // A null or non-numeric value comes out as 0, so a null day column leaves its day unchecked and
  // a null colour part counts as 0.
  const auto entero = [&](const char* campo) { return fila->value(QString::fromLatin1(campo)).toInt(); };
  edDescripcion->setText(fila->value(QStringLiteral("DescripcionIncidencia")).toString());
  edDescripcionCorta->setText(fila->value(QStringLiteral("DescripcionIncidenciaCorta")).toString());
  tipoGuardado_ = entero("Tipo");
  // A type outside the list selects nothing, rather than showing a wrong text; the number itself
  // is kept in tipoGuardado_ for the next save.
  cbTipo->setCurrentIndex(tipoGuardado_ >= 0 && tipoGuardado_ < cbTipo->count() ? tipoGuardado_ : -1);
  seMaxAnual->setValue(entero("MaxAnual"));
  seMaxMensual->setValue(entero("MaxMensual"));
  seMaxQuincenal->setValue(entero("MaxQuincenal"));
  seMaxSemanal->setValue(entero("MaxSemanal"));
  seMaxConsecutivos->setValue(entero("MaxConsecutivos"));
  const char* const columnas[] = {"AplicaLunes",  "AplicaMartes", "AplicaMiercoles", "AplicaJueves",
                                  "AplicaViernes", "AplicaSabado", "AplicaDomingo"};
  for (int i = 0; i < 7; ++i) clbDias->item(i)->setCheckState(entero(columnas[i]) == 1 ? Qt::Checked : Qt::Unchecked);
  pnlColor->setColor(colorDe(entero("Red"), entero("Green"), entero("Blue")));
  pnlColor->setFontColor(colorDe(entero("FontRed"), entero("FontGreen"), entero("FontBlue")));
  chkConGoceDeSueldo->setChecked(entero("ConGoceDeSueldo") == 1);
  return true;
}

bool TfraCatalogoIncidencias::revisaPanel() {
  if (!esReservada(claveActual())) return true;
  velora::employees::Informa(this, QStringLiteral("Esta incidencia es de uso interno y no puede ser modificada"));
  return false;
}

bool TfraCatalogoIncidencias::revisaSuprimir() {
  if (!esReservada(claveActual())) return true;
  velora::employees::Informa(this, QStringLiteral("Esta incidencia es de uso interno y no puede ser suprimida"));
  return false;
}

// Cuts the same six places, 16 to 21, out of the column names and the values, which are Red to
// FontBlue. The other columns are not written, so edits still pending in the panel wait for
// "Guardar".
bool TfraCatalogoIncidencias::UpdateColor(int AClaveIncidencia) {
  const TablaCatalogo& t = Tabla();
  const QVariantList v = valoresEditor();
  return velora::employees::ModificaColumnas(db(), t, AClaveIncidencia, t.columnas.mid(kColor - 1, 6),
                                             v.mid(kColor - 1, 6),
                                             {kContexto, QStringLiteral("Error al modificar el Color en la DB")});
}

void TfraCatalogoIncidencias::pnlColorClick() {
  TfrmSelectColor::Selecciona(pnlColor);
  // A new type keeps the colours in the panel for "Guardar"; a stored one
  // takes them at once.
  const int clave = velora::employees::EnteroDe(lblClave);
  if (clave <= 0 || !ExisteIncidencia(clave)) return;
  UpdateColor(clave);
  const int record = cxGrid->focusedRecord();
  OpenData();
  // OpenData reloads the grid, so the record focused before is restored by its position, provided
  // the reloaded table still reaches that far.
  if (record >= 0 && record < cxGrid->model().count()) cxGrid->setFocusedRecord(record);
}

// A left button release or Space on the panel opens the dialog, and true stops the event there.
// Everything else goes on to the base class, whose own filtering would be lost without that call.
bool TfraCatalogoIncidencias::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlColor &&
      ((event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) ||
       (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space))) {
    pnlColorClick();
    return true;
  }
  return CatalogueWindow::eventFilter(watched, event);
}

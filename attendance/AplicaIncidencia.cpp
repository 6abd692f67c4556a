/*
 * Looks up an incidence by key, description or short description and writes it into, or clears it
 * from, one slot of an employee's day. The three lists lead through trae to TraeIncidencia, which
 * shows the record found and keeps its key in ClaveIncidencia; both buttons act on that key, not
 * on the text typed. Employee, day, slot and Opcion must be set before a button is pressed. A
 * write goes through the slot writer first, and after it succeeds the line in the opener's frame
 * is updated and the dialog closes as accepted.
 */
#include "attendance/AplicaIncidencia.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "attendance/AttendanceData.h"
#include "attendance/DatosNomina.h"
#include "attendance/EscrituraIncidencias.h"
#include "attendance/Openers.h"
#include "attendance/SchedulePickLists.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/Controles.h"
#include "platform/Application.h"
#include "platform/ColorPanel.h"
#include "platform/Dialogs.h"

// A QPointer, so it turns null by itself when the dialog is destroyed; the constructor sets it,
// and a second dialog would take the first one's place.
QPointer<TfrmAplicaIncidencia> frmAplicaIncidencia;

namespace {

namespace att = velora::attendance;

// Both buttons compare Opcion with this text exactly, case included. With any other value they
// write nothing and just close the dialog.
const QString kControlAsistencia = QStringLiteral("ControlAsistencia");

QLabel* etiqueta(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

QComboBox* lista(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(true);
  // Text typed and confirmed with Enter is a search, so it must not become a new entry of the
  // list.
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setMinimumWidth(120);
  return c;
}

// Indexed by the record's Tipo, so the order matters: 3 shows "Falta". The texts hold accents and
// are read as UTF-8. The range check in TraeIncidencia repeats the count of six and has to change
// along with this table.
const char* const kTipos[] = {"Justifica Día", "Justifica Entrada", "Justifica Salida", "Falta", "Sanción",
                              "Vacaciones"};

}  // namespace

TfrmAplicaIncidencia::TfrmAplicaIncidencia(QWidget* parent) : HandOffDialog(parent) {
  setObjectName(QStringLiteral("frmAplicaIncidencia"));
  setWindowTitle(QStringLiteral("Aplicar Incidencia"));
  frmAplicaIncidencia = this;
  using velora::employees::Boton;

  cbClave = lista(this, "cbClave");
  cbDescripcion = lista(this, "cbDescripcion");
  cbDescripcionCorta = lista(this, "cbDescripcionCorta");
  btnAplicar = Boton(this, "btnAplicar", QStringLiteral("Aplicar Incidencia"), QStyle::SP_DialogApplyButton);
  btnSuprimir = Boton(this, "btnSuprimir", QStringLiteral("Suprimir Incidencia"), QStyle::SP_TrashIcon);
  auto* arriba = new QHBoxLayout;
  arriba->addWidget(new QLabel(QStringLiteral("Clave: "), this));
  arriba->addWidget(cbClave);
  arriba->addWidget(new QLabel(QString::fromUtf8("Descripción: "), this));
  arriba->addWidget(cbDescripcion, 2);
  arriba->addWidget(new QLabel(QStringLiteral("Desc. Corta: "), this));
  arriba->addWidget(cbDescripcionCorta, 1);
  arriba->addWidget(btnAplicar);
  arriba->addWidget(btnSuprimir);

  pcIncidencia = new QTabWidget(this);
  pcIncidencia->setObjectName(QStringLiteral("pcIncidencia"));
  auto* descripcion = new QWidget(pcIncidencia);
  lblClave = etiqueta(descripcion, "lblClave");
  lblDescripcion = etiqueta(descripcion, "lblDescripcion");
  pnlDescripcionCorta = new velora::ui::ColorPanel(descripcion);
  pnlDescripcionCorta->setObjectName(QStringLiteral("pnlDescripcionCorta"));
  pnlDescripcionCorta->setMinimumSize(120, 22);
  lblTipo = etiqueta(descripcion, "lblTipo");
  lblConSueldo = etiqueta(descripcion, "lblConSueldo");
  auto* d = new QFormLayout(descripcion);
  d->addRow(QStringLiteral("Clave"), lblClave);
  d->addRow(QString::fromUtf8("Descripción"), lblDescripcion);
  d->addRow(QStringLiteral("Desc. Corta"), pnlDescripcionCorta);
  d->addRow(QStringLiteral("Tipo"), lblTipo);
  d->addRow(QStringLiteral("Con Sueldo"), lblConSueldo);
  pcIncidencia->addTab(descripcion, QString::fromUtf8("Descripción"));

  auto* reglas = new QWidget(pcIncidencia);
  lblMaxAnual = etiqueta(reglas, "lblMaxAnual");
  lblMaxMensual = etiqueta(reglas, "lblMaxMensual");
  lblMaxQuincenal = etiqueta(reglas, "lblMaxQuincenal");
  lblMaxSemanal = etiqueta(reglas, "lblMaxSemanal");
  lblMaxConsecutivos = etiqueta(reglas, "lblMaxConsecutivos");
  auto* r = new QGridLayout(reglas);
  // The numbers get labels of their own between the fixed texts, so a lookup sets bare figures and
  // the right-aligned column keeps them in line.
  const std::pair<QLabel*, const char*> maximos[] = {{lblMaxAnual, " al año"},
                                                     {lblMaxMensual, " al mes"},
                                                     {lblMaxQuincenal, " a la quincena"},
                                                     {lblMaxSemanal, " a la semana"},
                                                     {lblMaxConsecutivos, " consecutivas"}};
  int fila = 0;
  for (const auto& [valor, unidad] : maximos) {
    r->addWidget(new QLabel(QString::fromUtf8("Máximo "), reglas), fila, 0);
    r->addWidget(valor, fila, 1, Qt::AlignRight);
    r->addWidget(new QLabel(QString::fromUtf8(unidad), reglas), fila, 2);
    ++fila;
  }
  clbDias = new QListWidget(reglas);
  clbDias->setObjectName(QStringLiteral("clbDias"));
  // The row order is tied to the record's Aplica array: row 0, "Lunes", shows Aplica[0] and row 6,
  // "Domingo", shows Aplica[6]. Reordering the names would put the ticks on the wrong days.
  for (const char* dia : {"Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado", "Domingo"}) {
    auto* item = new QListWidgetItem(QString::fromLatin1(dia), clbDias);
    item->setFlags(Qt::ItemIsEnabled);  // the limits only show here
    item->setCheckState(Qt::Unchecked);
  }
  r->addWidget(new QLabel(QString::fromUtf8(" Días Permitidos"), reglas), 0, 3);
  r->addWidget(clbDias, 1, 3, 5, 1);
  r->setColumnStretch(4, 1);
  pcIncidencia->addTab(reglas, QStringLiteral("Reglas"));

  mmObservaciones = att::CreaObservaciones(pcIncidencia);
  pcIncidencia->addTab(mmObservaciones, QStringLiteral("Observaciones"));

  pnlDatosNomina = new att::PanelDatosNomina(pcIncidencia);
  pcIncidencia->addTab(pnlDatosNomina, QStringLiteral("DatosNOI"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(arriba);
  layout->addWidget(pcIncidencia, 1);
  resize(720, 320);

  connect(btnAplicar, &QToolButton::clicked, this, &TfrmAplicaIncidencia::btnAplicarClick);
  connect(btnSuprimir, &QToolButton::clicked, this, &TfrmAplicaIncidencia::btnSuprimirClick);
  // The second value is the kind of search, handed on unchanged to trae and TraeIncidencia, where
  // it picks the query and the "not registered" message. 0 is the key, 1 the description, 2 the
  // short description.
  const std::pair<QComboBox*, int> listas[] = {{cbClave, 0}, {cbDescripcion, 1}, {cbDescripcionCorta, 2}};
  for (const auto& [combo, kind] : listas) {
    // The lambdas outlive the loop, so they take a copy of the number; a plain local is used
    // because C++17 does not let a lambda capture a structured binding.
    const int k = kind;
    QComboBox* c = combo;
    connect(c, &QComboBox::activated, this, [this, k] { trae(k); });
    // Enter looks up what the list's box holds, whether the list has it or
    // not (a list that inserts nothing does not activate an item on Enter).
    connect(c->lineEdit(), &QLineEdit::returnPressed, this, [this, k] { trae(k); });
  }

  if (frmMainVelora) frmMainVelora->ConnectDB();
  pcIncidencia->setCurrentIndex(0);
  // Comes last because it clears labels that must already exist.
  Nuevo();
}

// The lists are loaded at the first show, not in the constructor. The flag is set before loading,
// so a failed load is reported once and not tried again at a later show; searching by typed text
// still works then, as trae reads the edit box and not the list. The exception is caught here
// because it must not travel through Qt's event delivery.
void TfrmAplicaIncidencia::showEvent(QShowEvent* event) {
  HandOffDialog::showEvent(event);
  if (mostrado_) return;
  mostrado_ = true;
  try {
    LlenaListas();
  } catch (const std::exception& e) {
    velora::ui::showUnhandledError(e);
  }
}

void TfrmAplicaIncidencia::LlenaListas() {
  const att::ListasIncidencias l = att::LeeListasIncidencias(ConexionPrincipal());
  const std::pair<QComboBox*, const QStringList*> listas[] = {
      {cbClave, &l.claves}, {cbDescripcion, &l.descripciones}, {cbDescripcionCorta, &l.cortas}};
  for (const auto& [combo, textos] : listas) {
    // Refilling changes the current index and text several times; none of that should reach
    // listeners as a change.
    const QSignalBlocker quieto(combo);
    // What was shown before stays shown.
    const QString actual = combo->currentText();
    combo->clear();
    combo->addItems(*textos);
    // Adding items to an empty combo box selects the first one. Dropping the selection also
    // empties the edit box, so the saved text has to be put back after this call, not before.
    combo->setCurrentIndex(-1);
    combo->setEditText(actual);
  }
}

// Runs one search from a list's current text and reports exceptions here, since it is called from
// signal handlers. A key is trimmed and read as a number: " 12 " looks up 12, while "abc" or an
// empty box looks up 0.
void TfrmAplicaIncidencia::trae(int kind) {
  try {
    if (kind == 0) {
      bool numero = false;
      const int clave = cbClave->currentText().trimmed().toInt(&numero);
      TraeIncidencia(numero ? clave : 0, {}, 0);
    } else {
      TraeIncidencia(0, (kind == 1 ? cbDescripcion : cbDescripcionCorta)->currentText().trimmed(), kind);
    }
  } catch (const std::exception& e) {
    velora::ui::showUnhandledError(e);
  }
}

// Clears the shown description and sets the key to 0, which keeps both buttons from writing until
// a search succeeds. The three lists are left alone, so after a failed search the typed text is
// still there to correct.
void TfrmAplicaIncidencia::Nuevo() {
  for (QLabel* l : {lblClave, lblDescripcion, lblTipo, lblConSueldo}) l->clear();
  pnlDescripcionCorta->clear();
  ClaveIncidencia = 0;
}

// AKind must be 0, 1 or 2, as it indexes the messages below. For kind 0 the key is searched, for
// the others the text.
void TfrmAplicaIncidencia::TraeIncidencia(int AClaveIncidencia, const QString& ATexto, int AKind) {
  if (bEditing) return;
  bEditing = true;
  // Releases the flag on every way out, including the early return and an exception from the
  // query; left set, it would make all later searches return at once.
  const auto libre = qScopeGuard([this] { bEditing = false; });
  const auto t = att::LeeTipoIncidencia(ConexionPrincipal(), att::BuscaIncidencia(AKind), AClaveIncidencia, ATexto);
  if (!t) {
    static const char* const kNoRegistrada[] = {"La clave de la Incidencia %1 no ha sido registrada",
                                                "El Incidencia %1 no ha sido registrada",
                                                "La Clave Corta de la Incidencia %1 no ha sido registrada"};
    velora::ui::showMessage(
        QString::fromUtf8(kNoRegistrada[AKind]).arg(AKind == 0 ? QString::number(AClaveIncidencia) : ATexto), this);
    Nuevo();
    return;
  }
  Nuevo();
  // Taken from the record and not from the argument, which is 0 when the search was by text.
  ClaveIncidencia = t->ClaveIncidencia;
  lblClave->setText(QString::number(t->ClaveIncidencia));
  lblDescripcion->setText(t->DescripcionIncidencia);
  pnlDescripcionCorta->setText(t->DescripcionIncidenciaCorta);
  {
    // All three lists are brought in step with the record, whichever one was searched, without the
    // change being signalled.
    const QSignalBlocker a(cbClave), b(cbDescripcion), c(cbDescripcionCorta);
    cbClave->setEditText(QString::number(t->ClaveIncidencia));
    cbDescripcion->setEditText(t->DescripcionIncidencia);
    cbDescripcionCorta->setEditText(t->DescripcionIncidenciaCorta);
  }
  // A type outside 0 to 5 shows an empty text instead of reading past the table.
  lblTipo->setText(t->Tipo >= 0 && t->Tipo < 6 ? QString::fromUtf8(kTipos[t->Tipo]) : QString());
  lblConSueldo->setText(t->ConGoceDeSueldo != 0 ? QStringLiteral("Si") : QStringLiteral("No"));
  lblMaxAnual->setText(QString::number(t->MaxAnual));
  lblMaxMensual->setText(QString::number(t->MaxMensual));
  lblMaxQuincenal->setText(QString::number(t->MaxQuincenal));
  lblMaxSemanal->setText(QString::number(t->MaxSemanal));
  lblMaxConsecutivos->setText(QString::number(t->MaxConsecutivos));
  for (int i = 0; i < 7; ++i) clbDias->item(i)->setCheckState(t->Aplica[i] == 1 ? Qt::Checked : Qt::Unchecked);
  pnlDescripcionCorta->setColor(ColorDeIncidencia(t->Red, t->Green, t->Blue));
  pnlDescripcionCorta->setFontColor(ColorDeIncidencia(t->FontRed, t->FontGreen, t->FontBlue));
}

namespace {
// The dialog's failures are logged under its own texts.
att::IncidenceSlotWriter escritor() {
  return att::IncidenceSlotWriter(ConexionPrincipal(), QStringLiteral("Incidencias"),
                                  QStringLiteral("Error al actualizar el Horario en la DB"));
}
}  // namespace

// Gathers the values and writes them to the slot numbered Incidencia on the day of Fecha, whose
// time part is dropped. Login and remarks are cut to the writer's length limits, so longer remarks
// lose their end without a message. True means the writer reports the row as written.
bool TfrmAplicaIncidencia::InsertIncidencia() {
  att::ValoresIncidencia v;
  v.LoginAplico = LoginUsuario.left(att::kLargoLogin);
  v.Observaciones = mmObservaciones->toPlainText().left(att::kLargoObservaciones);
  pnlDatosNomina->llena(v);
  return escritor().apply(ClaveEmpleado, Fecha.date(), Incidencia, ClaveIncidencia, v).escrita();
}

// The slot is emptied whatever incidence it holds (the review's line shows
// only one per slot).
bool TfrmAplicaIncidencia::DeleteIncidencia() {
  // Only a negative result is a failure; 0 counts as success.
  return escritor().removeSlot(ClaveEmpleado, Fecha.date(), Incidencia) >= 0;
}

// A failed write returns before accept, so the dialog stays open with its entries and the opener's
// line keeps its old content. When Opcion differs or no incidence is loaded, it closes as accepted
// without writing, so the opener cannot take acceptance as proof of a change.
void TfrmAplicaIncidencia::btnAplicarClick() {
  if (Opcion == kControlAsistencia && ClaveIncidencia > 0) {
    // Vacation days are kept by the vacation window alone.
    if (ClaveIncidencia == 200) {
      velora::ui::showMessage(QStringLiteral("Registre las Vacaciones en Calendarios => Vacaciones"), this);
      return;
    }
    if (!InsertIncidencia()) {
      velora::employees::MuestraError(this, QString::fromUtf8("Error al aplicar la incidencia, consulte la bitácora"));
      return;
    }
    // The frame is asked at run time whether it can show an incidence in its line; a null frame or
    // one without that interface is skipped, and the write stands all the same.
    if (auto* linea = dynamic_cast<att::IncidenceLineOpener*>(ptr_Frame.data()))
      linea->PonIncidenciaEnLinea(Incidencia, ClaveIncidencia, pnlDescripcionCorta->text(), lblDescripcion->text());
  }
  accept();
}

// Follows the same order as applying: write, then line, then close. The loaded key only has to be
// above 0 for the button to act; it is not compared with what the slot holds.
void TfrmAplicaIncidencia::btnSuprimirClick() {
  if (Opcion == kControlAsistencia && ClaveIncidencia > 0) {
    if (!DeleteIncidencia()) {
      velora::employees::MuestraError(this, QString::fromUtf8("Error al suprimir la incidencia, consulte la bitácora"));
      return;
    }
    // Key 0 with empty texts makes the line show the slot as empty.
    if (auto* linea = dynamic_cast<att::IncidenceLineOpener*>(ptr_Frame.data()))
      linea->PonIncidenciaEnLinea(Incidencia, 0, QString(), QString());
  }
  accept();
}

/*
 * Builds and fills the small controls that the employee windows have in common: buttons, lists,
 * search boxes, catalogue lines, photo labels and message boxes. The functions keep no window
 * state of their own; what has to be remembered sits in the widgets, such as a position the list
 * could not show or the assigned key in a label. A catalogue line is made by CreaLineaCatalogo,
 * wired with AlEnter, filled by TraeDeCatalogo or MuestraDeCatalogo and read back through clave().
 */
#include "employees/Controles.h"

#include <QComboBox>
#include <QCompleter>
#include <QStringListModel>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QToolButton>

#include "core/MainVelora.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/HandOff.h"
#include "platform/IntegerEdit.h"
#include "platform/widgets/TextBox.h"

namespace velora::employees {

QToolButton* Boton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon,
                   const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setIcon(parent->style()->standardIcon(icon));
  if (!text.isEmpty()) {
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  return b;
}

QComboBox* Lista(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->addItems(items);
  c->setCurrentIndex(0);
  return c;
}

QComboBox* CajaDeBusqueda(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(true);
  // Without this, Enter on typed text would add that text to the list.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setModel(new QStringListModel(box));
  // The completer works on the box's own model, so the texts LlenaCaja sets later serve the list
  // and the typing help alike.
  auto* completer = new QCompleter(box->model(), box);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchContains);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  box->setCompleter(completer);
  box->setMinimumWidth(260);
  return box;
}

void LlenaCaja(QComboBox* box, const QStringList& items) {
  // The cast is unchecked: the box must come from CajaDeBusqueda, which gives it a
  // QStringListModel; one made by Lista has another model.
  static_cast<QStringListModel*>(box->model())->setStringList(items);
  box->setCurrentIndex(-1);
  box->clearEditText();
}

void MuestraEnCaja(QComboBox* box, const QString& texto) {
  const int i = box->findText(texto);
  // With no match i is -1, and selecting it empties the edit, so the text has to be set
  // afterwards.
  box->setCurrentIndex(i);
  if (i < 0) box->setEditText(texto);
}

namespace {
const char* const kPosicionGuardada = "posicionGuardada";

// Enter in a search box: it reaches the box (which hands it to its edit) or
// the edit itself.
class EnterBusca : public QObject {
 public:
  EnterBusca(QComboBox* caja, std::function<void(QComboBox*)> busca)
      : QObject(caja), caja_(caja), busca_(std::move(busca)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        busca_(caja_);
        // Consuming the key keeps the box from handing it to its edit, where the same filter would
        // start the search a second time.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QComboBox* caja_;
  std::function<void(QComboBox*)> busca_;
};
}  // namespace

void BuscaDesdeCajas(QObject* contexto, std::initializer_list<QComboBox*> cajas,
                     const std::function<void(QComboBox*)>& busca) {
  for (QComboBox* caja : cajas) {
    // One filter, owned by the box, watches both the box and its edit, since either may get the
    // key. The end of contexto drops only the connection for picked items.
    auto* filtro = new EnterBusca(caja, busca);
    caja->installEventFilter(filtro);
    if (caja->lineEdit()) caja->lineEdit()->installEventFilter(filtro);
    QObject::connect(caja, &QComboBox::activated, contexto, [caja, busca] { busca(caja); });
  }
}

void MuestraPosicion(QComboBox* lista, int posicion) {
  // In a list of 5 items, position 7 selects index -1 and stays in the property, so PosicionDe
  // returns 7; once the user picks item 2 the index wins and it returns 2.
  lista->setCurrentIndex(posicion >= 0 && posicion < lista->count() ? posicion : -1);
  lista->setProperty(kPosicionGuardada, posicion);
}

int PosicionDe(const QComboBox* lista) {
  if (lista->currentIndex() >= 0) return lista->currentIndex();
  const QVariant guardada = lista->property(kPosicionGuardada);
  // -1 here means that no item is chosen and MuestraPosicion was never called on this list.
  return guardada.isValid() ? guardada.toInt() : -1;
}

const QStringList& ItemsTipoNomina() {
  static const QStringList items{QStringLiteral("Semanal"), QStringLiteral("Quincenal"), QStringLiteral("Mensual"),
                                 QStringLiteral("Catorcenal"), QStringLiteral("Especial")};
  return items;
}

const QStringList& ItemsTipoContrato() {
  static const QStringList items{QStringLiteral("Base"), QStringLiteral("Eventual"), QStringLiteral("Honorarios"),
                                 QStringLiteral("Otro")};
  return items;
}

const QStringList& ItemsTipoRelacion() {
  static const QStringList items{QStringLiteral("Sindicalizado"), QStringLiteral("Confianza"),
                                 QStringLiteral("Externo"), QStringLiteral("Otro")};
  return items;
}

QDoubleSpinBox* EditSalario(QWidget* parent, const char* name) {
  auto* e = new QDoubleSpinBox(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setDecimals(2);
  e->setRange(0, 99999999999.99);
  e->setPrefix(QStringLiteral("$"));
  e->setGroupSeparatorShown(true);
  e->setAlignment(Qt::AlignRight);
  return e;
}

QLineEdit* FilaTexto(QFormLayout* form, const char* caption, const QString& tabla, const char* columna) {
  auto* e = new ui::TextBox(tabla, QString::fromLatin1(columna), form->parentWidget());
  e->setObjectName(QStringLiteral("ed") + QString::fromLatin1(columna));
  e->setMinimumWidth(360);
  form->addRow(QString::fromUtf8(caption), e);
  return e;
}

void CentraEnVentanaPrincipal(QWidget& window) {
  if (frmMainVelora) ui::centreOver(window, *frmMainVelora);
}

int LineaCatalogo::clave() const { return EnteroDe(lblClave); }

void LineaCatalogo::limpia() const {
  lblClave->clear();
  lblDescripcion->clear();
}

LineaCatalogo CreaLineaCatalogo(QWidget* parent, const QString& nombre, const QString& hint) {
  LineaCatalogo l;
  l.edClave = new ui::IntegerEdit(parent);
  l.edClave->setObjectName(QStringLiteral("edClave") + nombre);
  l.edClave->setMinimumWidth(60);
  l.edClave->setMaximumWidth(90);
  l.btnSeleccionar = Boton(parent, "", hint, QStyle::SP_ArrowDown);
  l.btnSeleccionar->setObjectName(QStringLiteral("btnSeleccionar") + nombre);
  l.lblClave = new QLabel(parent);
  l.lblClave->setObjectName(QStringLiteral("lblClave") + nombre);
  l.lblClave->setMinimumWidth(40);
  l.lblDescripcion = new QLabel(parent);
  l.lblDescripcion->setObjectName(QStringLiteral("lbl") + nombre);
  l.lblDescripcion->setMinimumWidth(160);
  // The row has no parent yet; whoever builds the page must add it to a layout.
  l.fila = new QHBoxLayout;
  l.fila->addWidget(l.edClave);
  l.fila->addWidget(l.btnSeleccionar);
  l.fila->addWidget(l.lblClave);
  l.fila->addWidget(l.lblDescripcion, 1);
  return l;
}

void AlEnter(const LineaCatalogo& linea, QObject* contexto, std::function<void(int)> trae) {
  ui::IntegerEdit* edit = linea.edClave;
  // contexto limits the life of the connection: when it is destroyed, the lookup is no longer
  // called.
  QObject::connect(edit, &QLineEdit::returnPressed, contexto, velora::ui::atSlot(contexto, [edit, trae] { trae(edit->value()); }));
}

bool TraeDeCatalogo(QWidget* parent, QSqlDatabase db, const LineaCatalogo& linea, const BusquedaCatalogo& busqueda,
                    int clave) {
  if (clave == 0) {
    if (busqueda.ceroEsError) Informa(parent, QStringLiteral("La clave no puede ser cero"));
    else linea.limpia();
    return false;
  }
  // LeeCatalogo runs as an argument, before MuestraDeCatalogo touches a widget; this is what
  // leaves the line as it was when the read throws.
  return MuestraDeCatalogo(parent, linea, busqueda, clave, LeeCatalogo(db, busqueda.catalogo, clave));
}

bool MuestraDeCatalogo(QWidget* parent, const LineaCatalogo& linea, const BusquedaCatalogo& busqueda, int clave,
                       const std::optional<FilaCatalogo>& fila) {
  // The key edit keeps what was typed. With limpiaClave false the assigned key stays too: with 5
  // assigned and 99 not found, clave() still gives 5 beside an empty description.
  if (!fila) {
    linea.lblDescripcion->clear();
    if (busqueda.limpiaClave) linea.lblClave->clear();
    ui::showMessage(busqueda.noRegistrada + QString::number(clave) + QStringLiteral(" no ha sido registrada"), parent);
    return false;
  }
  linea.edClave->setValue(clave);
  linea.lblClave->setText(QString::number(clave));
  linea.lblDescripcion->setText(busqueda.catalogo == Catalogo::Estado
                                    ? fila->descripcion + QStringLiteral(" (") + fila->abreviado + QLatin1Char(')')
                                    : busqueda.prefijo + fila->descripcion);
  return true;
}

// toInt() gives 0 for text that is not a whole number or does not fit an int, so such a label
// cannot be told apart from an empty one.
int EnteroDe(const QLabel* label) { return label->text().trimmed().toInt(); }

void Informa(QWidget* parent, const QString& texto) {
  ui::messageBox(texto, QStringLiteral("Velora"), ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, parent);
}

void MuestraError(QWidget* parent, const QString& texto) {
  ui::messageBox(texto, QStringLiteral("Velora"), ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, parent);
}

// The first call needs a running QGuiApplication, because the QPixmap is made then; later calls
// hand out cheap shared copies.
QPixmap FotoFondo() {
  // A grey head and shoulders on a light ground, drawn once.
  static const QPixmap fondo = [] {
    QPixmap p(150, 180);
    p.fill(QColor(236, 238, 242));
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(178, 184, 194));
    painter.drawEllipse(QRectF(45, 28, 60, 68));
    // Reaches down to 104 + 90 = 194 in a picture 180 high, so the lower corners are cut off and
    // the shoulders run out of the frame.
    painter.drawRoundedRect(QRectF(20, 104, 110, 90), 48, 40);
    painter.setPen(QColor(160, 166, 176));
    painter.setBrush(Qt::NoBrush);
    // A 1 pixel outline reaches one pixel beyond the right and bottom of its rectangle, so 149 by
    // 179 keeps it inside.
    painter.drawRect(p.rect().adjusted(0, 0, -1, -1));
    return p;
  }();
  return fondo;
}

QLabel* CreaFoto(QWidget* parent) {
  auto* foto = new QLabel(parent);
  foto->setObjectName(QStringLiteral("imgFoto"));
  foto->setAlignment(Qt::AlignCenter);
  foto->setFixedSize(FotoFondo().size());
  foto->setPixmap(FotoFondo());
  return foto;
}

void MuestraFoto(QLabel* label, const QImage& foto) {
  const QPixmap fondo = FotoFondo();
  if (foto.isNull()) {
    label->setPixmap(fondo);
    return;
  }
  // Keeps the proportions: a photo of 300 by 300 becomes 150 by 150, centred by the alignment
  // CreaFoto gives the label.
  label->setPixmap(QPixmap::fromImage(foto).scaled(fondo.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace velora::employees

/*
 * Reads the department hierarchy from the database and shows it as a chart of boxes and links that
 * can be folded, turned, fitted to the window and saved as a picture. A refresh walks the
 * departments recursively into modelo_, which knows nothing of the screen. dibuja() then lays the
 * model out and fills the scene with new items, and folding or turning the chart ends there too.
 * The items keep only an index into modelo_, so whatever empties the model has to redraw before
 * the scene is painted again.
 */
#include "core/Organigrama.h"

#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/Bitacora.h"
#include "core/Imagenes.h"
#include "core/MainVelora.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/TopBar.h"

QPointer<TfrmOrganigrama> frmOrganigrama;

namespace velora::organigrama {
namespace {

constexpr int kAnchoSuperior = 180;
constexpr int kAnchoOtros = 160;
// Height of a department placed beside another one; top departments and those hanging below use
// Modelo::kAltoNormal, 50.
constexpr int kAltoAlLado = 60;
constexpr double kBoton = 11;  // the expand and collapse button

const QString kContexto = QStringLiteral("Organigrama");

// One department as read.
struct Departamento {
  int clave = 0;
  QString nombre;
  int jerarquia = 0;
  QColor color;
  // Empty when no employee matches: the LEFT JOIN gives NULL, and a NULL in any part of the
  // concatenation makes the whole name NULL.
  QString titular;
};

// The departments of a condition, with the head's full name, by key; false
// after logging the failure.
bool leeDepartamentos(const QString& condicion, int clavePadre, std::vector<Departamento>* out) {
  QSqlQuery q(ConexionPrincipal());
  q.setForwardOnly(true);
  // The condition becomes part of the SQL text, so it has to be a fixed string from this code; the
  // parent key travels through the placeholder.
  bool ok = q.prepare(QStringLiteral(
      "SELECT D.ClaveDepartamento, D.DescripcionDepartamento, D.Jerarquia, D.Red, D.Green, D.Blue, "
      "E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno "
      "FROM Departamentos D LEFT JOIN Empleados E ON (E.ClaveEmpleado = D.Titular) "
      "WHERE %1 ORDER BY D.ClaveDepartamento").arg(condicion));
  // The query for the top level has no placeholder, and the key passed with it goes unused.
  if (ok && condicion.contains(QLatin1String(":ClavePadre"))) q.bindValue(QStringLiteral(":ClavePadre"), clavePadre);
  if (ok) ok = q.exec();
  if (!ok) {
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla"), q.lastError().text().trimmed());
    return false;
  }
  while (q.next())
    out->push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(),
                    ColorDeComponentes(q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt()),
                    q.value(6).toString()});
  return true;
}

// The two LF CR pairs come out as two line breaks when drawn, which leaves a blank line between
// name and head.
QString textoDeNodo(const QString& nombre, const QString& titular) {
  return nombre + QStringLiteral("\n\r\n\r") + titular;
}

// A node as drawn: its box in its colour (rounded on the top level), its
// text, and the button that shows or hides what hangs from it.
class CajaNodo : public QGraphicsItem {
 public:
  CajaNodo(TfrmOrganigrama& ventana, int indice, const QRectF& caja, bool conHijos, Orientacion orientacion,
           const QColor& resalte)
      : ventana_(ventana), indice_(indice), caja_(caja), resalte_(resalte) {
    setFlag(ItemIsSelectable);
    // dibuja() reads this index back to carry the selection over to the new items.
    setData(0, indice);
    if (conHijos) {
      // The button sits centred on the edge the children hang from. A 180 by 50 box at (12, 12),
      // top-down, has it centred on (102, 62), so it covers 96.5 to 107.5 across and 56.5 to 67.5
      // down, half of it outside the box.
      const QPointF centro = orientacion == Orientacion::Vertical ? QPointF(caja.center().x(), caja.bottom())
                                                                  : QPointF(caja.right(), caja.center().y());
      boton_ = QRectF(centro - QPointF(kBoton / 2, kBoton / 2), QSizeF(kBoton, kBoton));
    }
  }

  // Has to cover all that paint() touches, or traces stay behind on the screen: the half of the
  // button outside the box and the outer half of a pen up to 2.5 wide. Without children boton_ is
  // null and united() returns the box alone.
  QRectF boundingRect() const override { return caja_.united(boton_).adjusted(-2, -2, 2, 2); }

  void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
    const Nodo& n = ventana_.modelo().nodo(indice_);
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(isSelected() ? resalte_ : n.color.darker(160), isSelected() ? 2.5 : 1));
    p->setBrush(n.color);
    if (n.redondeado) p->drawRoundedRect(caja_, 10, 10);
    else p->drawRect(caja_);
    QFont fuente = p->font();
    fuente.setPixelSize(11);
    p->setFont(fuente);
    // Dark boxes get white text, the others black.
    p->setPen(n.color.lightnessF() < 0.45 ? Qt::white : Qt::black);
    p->drawText(caja_.adjusted(4, 2, -4, -2), int(Qt::AlignCenter | Qt::TextWordWrap), n.textoMostrado());
    if (boton_.isNull()) return;
    p->setPen(QPen(resalte_, 1));
    p->setBrush(Qt::white);
    p->drawRect(boton_);
    const QPointF c = boton_.center();
    p->drawLine(QPointF(boton_.left() + 2.5, c.y()), QPointF(boton_.right() - 2.5, c.y()));
    // The bar alone reads as a minus, for an open node; the second stroke makes it a plus.
    if (!n.expandido) p->drawLine(QPointF(c.x(), boton_.top() + 2.5), QPointF(c.x(), boton_.bottom() - 2.5));
  }

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
    // The item itself is never moved from the origin, so the event position and the rectangles
    // share the same coordinates. Two units of slack make the small button easier to hit.
    if (!boton_.isNull() && boton_.adjusted(-2, -2, 2, 2).contains(event->pos())) {
      // The chart is drawn anew, this item with it: after the event.
      const bool expandido = ventana_.modelo().nodo(indice_).expandido;
      // The call gets copies of what it needs, because this item is deleted by the redraw it
      // causes. The new state is settled at the press, not when the call runs.
      QPointer<TfrmOrganigrama> ventana(&ventana_);
      const int indice = indice_;
      QMetaObject::invokeMethod(
          &ventana_, [ventana, indice, expandido] { if (ventana) ventana->expande(indice, !expandido); },
          Qt::QueuedConnection);
      event->accept();
      return;
    }
    QGraphicsItem::mousePressEvent(event);
  }

 private:
  TfrmOrganigrama& ventana_;
  int indice_;
  QRectF caja_;
  QRectF boton_;
  QColor resalte_;
};

QToolButton* boton(QWidget* parent, const char* nombre, const QString& texto, const QIcon& icono) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(nombre));
  b->setText(texto);
  b->setToolTip(texto);
  b->setIcon(icono);
  b->setIconSize(QSize(24, 24));
  b->setAutoRaise(true);
  // A button without text shows its icon only, and as the tooltip above is then empty too, the
  // caller sets one, as for btnRefrescar.
  b->setToolButtonStyle(texto.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  return b;
}

}  // namespace
}  // namespace velora::organigrama

using namespace velora::organigrama;

TfrmOrganigrama::TfrmOrganigrama(QWidget* parent) : QWidget(parent) {
  frmOrganigrama = this;
  setObjectName(QStringLiteral("frmOrganigrama"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Organigrama"));

  // The main window's image list supplies the icons; without that window the style's standard ones
  // stand in.
  const auto icono = [this](int imagen, QStyle::StandardPixmap otro) {
    return frmMainVelora ? frmMainVelora->ImageList32->icon(imagen) : style()->standardIcon(otro);
  };
  btnRefrescar = boton(this, "btnRefrescar", QString(), icono(imagenes::Actualizar, QStyle::SP_BrowserReload));
  btnRefrescar->setToolTip(QStringLiteral("Actualizar"));
  btnZoom = boton(this, "btnZoom", QStringLiteral("Zoom"), icono(imagenes::Buscar, QStyle::SP_FileDialogContentsView));
  btnZoom->setCheckable(true);  // pressed while the chart fits the window
  btnRotar = boton(this, "btnRotar", QStringLiteral("Rotar"), icono(imagenes::Organigrama, QStyle::SP_BrowserReload));
  btnExportar = boton(this, "btnExportar", QStringLiteral("Exportar a BMP"), icono(imagenes::Texto, QStyle::SP_DialogSaveButton));
  auto* barra = new velora::ui::TopBar(this);
  for (QToolButton* b : {btnRefrescar, btnZoom, btnRotar, btnExportar}) barra->addCommand(b);

  escena_ = new QGraphicsScene(this);
  dxOrgChart = new QGraphicsView(escena_, this);
  dxOrgChart->setObjectName(QStringLiteral("dxOrgChart"));
  dxOrgChart->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  dxOrgChart->setRenderHint(QPainter::Antialiasing);
  dxOrgChart->setBackgroundBrush(Qt::white);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addWidget(dxOrgChart, 1);

  connect(btnRefrescar, &QToolButton::clicked, this, &TfrmOrganigrama::btnRefrescarClick);
  connect(btnZoom, &QToolButton::clicked, this, &TfrmOrganigrama::btnZoomClick);
  connect(btnRotar, &QToolButton::clicked, this, &TfrmOrganigrama::btnRotarClick);
  connect(btnExportar, &QToolButton::clicked, this, &TfrmOrganigrama::btnExportarClick);
}

TfrmOrganigrama::~TfrmOrganigrama() {
  // A newer window may have taken the pointer over; only the window it points to clears it.
  if (frmOrganigrama == this) frmOrganigrama = nullptr;
}

void TfrmOrganigrama::NodosPadre() {
  modelo_.limpia();
  // Drawing the emptied model removes the old items, whose indices no longer lead to a node. If
  // the read fails or finds nothing, the chart stays empty.
  dibuja();
  std::vector<Departamento> superiores;
  if (!leeDepartamentos(QStringLiteral("D.Jerarquia = 2"), 0, &superiores)) return;
  if (superiores.empty()) {
    velora::ui::showMessage(QStringLiteral("No hay departamentos con \"Más alta jerarquía\""), this);
    return;
  }
  for (const Departamento& d : superiores) {
    Nodo n;
    n.clave = d.clave;
    n.texto = textoDeNodo(d.nombre, d.titular);
    n.color = d.color;
    n.redondeado = true;
    n.ancho = kAnchoSuperior;
    n.alto = Modelo::kAltoNormal;
    const int nodo = modelo_.agrega(-1, n);
    // Each top department starts a chain of its own, so the cycle check covers one branch at a
    // time.
    std::vector<int> cadena{d.clave};
    nodosHijo(d.clave, nodo, cadena);
  }
  modelo_.expandeTodo();
  dibuja();
}

void TfrmOrganigrama::NodosHijo(int AClaveDepartamento, int ANodo) {
  // Fills the model only; the new nodes appear at the next dibuja().
  std::vector<int> cadena{AClaveDepartamento};
  nodosHijo(AClaveDepartamento, ANodo, cadena);
}

// Goes depth first. `cadena` holds the keys from the starting department down to `clave`: with 1
// above 2 and 2 above 1, the chain is {1, 2} when 1 turns up again, and that child is logged and
// skipped.
bool TfrmOrganigrama::nodosHijo(int clave, int nodo, std::vector<int>& cadena) {
  std::vector<Departamento> hijos;
  // The rows are all in `hijos` before the recursion starts, so no query stays open while the next
  // level is read.
  if (!leeDepartamentos(QStringLiteral("D.ClavePadre = :ClavePadre"), clave, &hijos)) return false;
  for (const Departamento& d : hijos) {
    if (std::find(cadena.begin(), cadena.end(), d.clave) != cadena.end()) {
      RegistraEvento(kContexto, QStringLiteral("Ciclo de departamentos|Clave: %1").arg(d.clave));
      continue;
    }
    Nodo n;
    n.clave = d.clave;
    n.texto = textoDeNodo(d.nombre.trimmed(), d.titular.trimmed());
    n.color = d.color;
    n.ancho = kAnchoOtros;
    n.alto = Modelo::kAltoNormal;
    int padre = nodo;
    if (d.jerarquia != 0) {
      // Beside the given node: on its level, under its parent.
      padre = modelo_.nodo(nodo).padre;
      n.alto = kAltoAlLado;
    }
    const int nuevo = modelo_.agrega(padre, n);
    cadena.push_back(d.clave);
    // A failed read below is already logged; that branch ends there and the siblings go on.
    nodosHijo(d.clave, nuevo, cadena);
    cadena.pop_back();
  }
  return true;
}

void TfrmOrganigrama::expande(int nodo, bool expandido) {
  modelo_.expande(nodo, expandido);
  dibuja();
}

void TfrmOrganigrama::dibuja() {
  int seleccionado = -1;
  // Taken before clear(), which deletes the items. A node hidden by the new layout loses its
  // selection.
  for (QGraphicsItem* item : escena_->selectedItems()) seleccionado = item->data(0).toInt();
  escena_->clear();
  ubicacion_ = Acomoda(modelo_, orientacion_);
  const QColor resalte = palette().color(QPalette::Highlight);
  // Items of equal depth stack in the order they are added, so the links go first and the boxes
  // and buttons cover them.
  for (const QLineF& l : ubicacion_.lineas) escena_->addLine(l, QPen(resalte, 1.5));
  for (int i = 0; i < modelo_.cantidad(); ++i) {
    const QRectF& caja = ubicacion_.cajas[size_t(i)];
    if (caja.isNull()) continue;
    auto* item = new CajaNodo(*this, i, caja, !modelo_.nodo(i).hijos.empty(), orientacion_, resalte);
    escena_->addItem(item);
    if (i == seleccionado) item->setSelected(true);
  }
  // Set explicitly because a scene left to itself only grows: after a collapse the scroll range
  // would keep its old size.
  escena_->setSceneRect(ubicacion_.limites);
  ajustaZoom();
}

void TfrmOrganigrama::ajustaZoom() {
  if (zoom_ && !ubicacion_.limites.isEmpty()) dxOrgChart->fitInView(ubicacion_.limites, Qt::KeepAspectRatio);
  else dxOrgChart->resetTransform();
}

void TfrmOrganigrama::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The fitted scale depends on the size of the view; at natural size there is nothing to
  // recompute.
  if (zoom_) ajustaZoom();
}

void TfrmOrganigrama::btnRefrescarClick() { NodosPadre(); }

void TfrmOrganigrama::btnZoomClick() {
  zoom_ = !zoom_;
  // The click has already toggled the button; setting it from zoom_ keeps both equal when the
  // method is called directly.
  btnZoom->setChecked(zoom_);
  ajustaZoom();
}

void TfrmOrganigrama::btnRotarClick() {
  orientacion_ = orientacion_ == Orientacion::Vertical ? Orientacion::Horizontal : Orientacion::Vertical;
  dibuja();
}

void TfrmOrganigrama::btnExportarClick() {
  if (ubicacion_.limites.isEmpty()) {
    velora::ui::showMessage(QStringLiteral("El organigrama está vacío"), this);
    return;
  }
  const QString carpeta = velora::programPath(QStringLiteral("Exportaciones"));
  QDir().mkpath(carpeta);
  velora::ui::FileDialogRequest request;
  request.kind = velora::ui::FileDialogRequest::Kind::Save;
  request.title = QStringLiteral("Velora 3 - Organigarma");
  request.folder = carpeta;
  request.fileName = QStringLiteral("Organigrama.bmp");
  request.filter = QStringLiteral(" (*.bmp)");
  request.defaultSuffix = QStringLiteral("bmp");
  const QString archivo = velora::ui::fileDialog(request, this);
  if (archivo.trimmed().isEmpty()) {
    velora::ui::showMessage(QStringLiteral("Seleccione un Nombre de Archivo"), this);
    return;
  }
  // The whole chart as laid out, whatever the zoom and the scroll show.
  const QRectF limites = ubicacion_.limites;
  // Rounded up so that no fraction of a unit is cut off. A lone top department, 180 by 50 with
  // margins of 12, gives 204 by 74 pixels.
  QImage imagen(int(std::ceil(limites.width())), int(std::ceil(limites.height())), QImage::Format_RGB32);
  // A new QImage holds undefined pixels, and the white background belongs to the view, which
  // render() on the scene does not draw.
  imagen.fill(Qt::white);
  {
    // The block ends the painter before the image is saved.
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    escena_->render(&p, QRectF(imagen.rect()), limites);
  }
  // Written aside and put in place when complete: a failure leaves no half file.
  QSaveFile archivoBmp(archivo);
  // Stops at the first step that fails; without commit() the target file stays as it was.
  const bool ok = archivoBmp.open(QIODevice::WriteOnly) && imagen.save(&archivoBmp, "BMP") && archivoBmp.commit();
  if (!ok) {
    const QString error = archivoBmp.errorString();
    RegistraError(kContexto, QStringLiteral("Error al exportar a BMP: ") + archivo, error);
    velora::ui::messageBox(QStringLiteral("No se pudo guardar el archivo ") + archivo + QStringLiteral(": ") + error,
                           QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton,
                           this);
    return;
  }
  velora::ui::openWithShell(archivo);
}

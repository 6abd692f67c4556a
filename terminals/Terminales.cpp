/*
 * Shows the registered terminals in a grid beside two pages, one with the focused terminal's data
 * and read-out, the other with its photo, and stores what is edited there. A focus change leads to
 * RefreshData, which copies the row into the page and fetches the photo. From then on the station
 * label holds the current station: saving and the photo commands take it from there through
 * estacion(), not from the grid. creando_ mutes the focus handler while code moves the focus, and
 * ocupada_ marks work with a terminal, during which a second one is not started.
 */
#include "terminals/Terminales.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/MainVelora.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/UnsavedChanges.h"
#include "terminals/CambioClave.h"
#include "terminals/LeeInfo.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalesDatos.h"

// The constructor sets it, and QPointer turns null by itself when the window is destroyed, so it
// can be tested for an open window.
QPointer<TfraTerminales> fraTerminales;

namespace velora::terminals {

namespace {
const QString kContexto = QStringLiteral("Terminales");
const QString kFiltroJpeg = QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)");
}  // namespace

// The label sits in no layout: redraw gives it its geometry, which is what allows a picture to be
// centred or to reach beyond the frame.
VistaFoto::VistaFoto(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
  label_->setObjectName(QStringLiteral("imgFotoImagen"));
}

// The picture is kept at its original size and scaled anew from it on each redraw, so repeated
// resizing does not wear it down.
void VistaFoto::setImage(const QImage& image) {
  image_ = image;
  redraw();
}

void VistaFoto::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  redraw();
}

// Works out the size from the modes, then the position. With stretch off and proportional and
// center on, an 800x600 picture in a 400x400 frame becomes 400x300 at (0, 50), while a 200x100 one
// keeps its size and sits at (100, 150).
void VistaFoto::redraw() {
  if (image_.isNull()) {
    label_->clear();
    label_->setGeometry(rect());
    return;
  }
  // With stretch and proportional both off, autoSize decides. On, the 800x600 picture keeps its
  // size and, centred, lies at (-200, -100), so the frame shows its middle. Off, boundedTo caps
  // each side separately, and an 800x300 picture becomes 400x300, losing its shape.
  QSize size = image_.size();
  const QSize frame = this->size();
  // Stretching fills the frame; proportional scaling shrinks (or, with
  // stretching, grows) the picture keeping its shape.
  if (stretch) size = proportional ? size.scaled(frame, Qt::KeepAspectRatio) : frame;
  else if (proportional && (size.width() > frame.width() || size.height() > frame.height()))
    size = size.scaled(frame, Qt::KeepAspectRatio);
  else if (!autoSize) size = size.boundedTo(frame);
  // The aspect ratio is ignored here because size already has the final shape.
  label_->setPixmap(QPixmap::fromImage(image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  const QPoint at = center ? QPoint((frame.width() - size.width()) / 2, (frame.height() - size.height()) / 2) : QPoint();
  label_->setGeometry(QRect(at, size));
}

// Ties each menu mark to its field through a pointer to member. Just later toggles are followed;
// the marks present when connecting are not read, so the fields must start with the values the
// menu shows.
void VistaFoto::followModes(QAction* stretchMode, QAction* centerMode, QAction* proportionalMode,
                            QAction* autoSizeMode) {
  const std::pair<QAction*, bool VistaFoto::*> modes[] = {{stretchMode, &VistaFoto::stretch},
                                                          {centerMode, &VistaFoto::center},
                                                          {proportionalMode, &VistaFoto::proportional},
                                                          {autoSizeMode, &VistaFoto::autoSize}};
  for (const auto& [a, field] : modes)
    connect(a, &QAction::toggled, this, [this, field = field](bool on) {
      // The member pointer was copied into the lambda, because the modes array is gone by the time
      // an action is toggled.
      this->*field = on;
      redraw();
    });
}

}  // namespace velora::terminals

using namespace velora::terminals;

// Builds the widgets, then connects them, and loads the terminals last, because loading fills
// labels and edits and uses cambios, which must exist by then.
TfraTerminales::TfraTerminales(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfraTerminales"));
  setWindowTitle(QStringLiteral("Terminales"));
  // Closing the window destroys it, so work that still uses its widgets must have ended by then;
  // ocupada_ is what closeEvent goes by.
  setAttribute(Qt::WA_DeleteOnClose);
  fraTerminales = this;

  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  // The list kind and the flag are the same ones OpenData gives LlenaRejilla; keep the two calls
  // in step.
  PreparaRejilla(cxGrid, ListaTerminales::Todas, false);

  pcTerminales = new QTabWidget(this);
  pcTerminales->setObjectName(QStringLiteral("pcTerminales"));

  // Page "Información".
  auto* info = new QWidget;
  const auto etiqueta = [info](const char* nombre) {
    auto* l = new QLabel(info);
    l->setObjectName(QLatin1String(nombre));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
  };
  const auto boton = [info](const char* nombre, const QString& pista, QStyle::StandardPixmap icono) {
    auto* b = new QToolButton(info);
    b->setObjectName(QLatin1String(nombre));
    b->setToolTip(pista);
    b->setIcon(b->style()->standardIcon(icono));
    return b;
  };
  lblEstacion = etiqueta("lblEstacion");
  lblModelo = etiqueta("lblModelo");
  lblIP = etiqueta("lblIP");
  edDescripcion = new QLineEdit(info);
  edDescripcion->setObjectName(QStringLiteral("edDescripcion"));
  edDescripcion->setMaxLength(100);
  btnGuardarDescripcion = boton("btnGuardarDescripcion", QStringLiteral("Guardar"), QStyle::SP_DialogSaveButton);
  edPassword = new QLineEdit(QStringLiteral("0"), info);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  edPassword->setMaxLength(20);
  imgOjo = boton("imgOjo", QStringLiteral("Mostrar la clave mientras se mantiene presionado"),
                 QStyle::SP_FileDialogContentsView);
  // Without a focus policy, pressing the eye leaves the focus and the cursor in the password edit.
  imgOjo->setFocusPolicy(Qt::NoFocus);
  btnGuardarPassword = boton("btnGuardarPassword", QStringLiteral("Guardar"), QStyle::SP_DialogSaveButton);
  btnLeerInformacion = new QPushButton(QStringLiteral("Leer información de la terminal"), info);
  btnLeerInformacion->setObjectName(QStringLiteral("btnLeerInformacion"));
  mmInfo = new QPlainTextEdit(info);
  mmInfo->setObjectName(QStringLiteral("mmInfo"));
  mmInfo->setReadOnly(true);
  mmInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  mmInfo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* datos = new QFormLayout;
  datos->addRow(QStringLiteral("Estación: "), lblEstacion);
  datos->addRow(QStringLiteral("Modelo: "), lblModelo);
  datos->addRow(QStringLiteral("IP: "), lblIP);
  auto* descripcion = new QHBoxLayout;
  descripcion->addWidget(edDescripcion, 1);
  descripcion->addWidget(btnGuardarDescripcion);
  auto* etDescripcion = new QLabel(QStringLiteral("&Descripción: "), info);
  etDescripcion->setBuddy(edDescripcion);
  datos->addRow(etDescripcion, descripcion);
  auto* clave = new QHBoxLayout;
  clave->addWidget(edPassword, 1);
  clave->addWidget(imgOjo);
  clave->addWidget(btnGuardarPassword);
  auto* etClave = new QLabel(QStringLiteral("&Clave: "), info);
  etClave->setBuddy(edPassword);
  datos->addRow(etClave, clave);
  auto* infoLayout = new QVBoxLayout(info);
  infoLayout->addLayout(datos);
  infoLayout->addWidget(btnLeerInformacion, 0, Qt::AlignLeft);
  infoLayout->addWidget(mmInfo, 1);
  pcTerminales->addTab(info, QStringLiteral("Información"));

  // Page "Foto".
  imgFoto = new VistaFoto;
  imgFoto->setObjectName(QStringLiteral("imgFoto"));
  // Qt builds this context menu from the widget's actions in the order they were added, so the
  // order of the accion and separador calls below is the order of the menu.
  imgFoto->setContextMenuPolicy(Qt::ActionsContextMenu);
  // marcada tells commands from modes: -1 is a plain command, 0 a checkable mode that starts off,
  // 1 one that starts on.
  const auto accion = [this](const char* nombre, const QString& texto, const QString& pista, int marcada) {
    auto* a = new QAction(texto, imgFoto);
    a->setObjectName(QLatin1String(nombre));
    a->setToolTip(pista);
    a->setStatusTip(pista);
    if (marcada >= 0) {
      a->setCheckable(true);
      a->setChecked(marcada == 1);
    }
    imgFoto->addAction(a);
    return a;
  };
  const auto separador = [this] {
    auto* s = new QAction(imgFoto);
    s->setSeparator(true);
    imgFoto->addAction(s);
  };
  mnuEstirar = accion("mnuEstirar", QStringLiteral("Estirar"), QStringLiteral("Ajusta la imagen al tamaño del marco"), 0);
  mnuCentrar = accion("mnuCentrar", QStringLiteral("Centrar"), QStringLiteral("Centra la imagen dentro del marco"), 1);
  mnuProporcional = accion("mnuProporcional", QStringLiteral("Proporcional"),
                           QStringLiteral("Ajusta la imagen a su tamaño proporcional"), 1);
  mnuTamanoAutomatico = accion("mnuTamanoAutomatico", QStringLiteral("Tamaño automático"),
                               QStringLiteral("Ajusta el tamaño de la imagen"), 1);
  separador();
  mnuCopiar = accion("mnuCopiar", QStringLiteral("Copiar"), QStringLiteral("Copia la imagen al portapapeles"), -1);
  mnuCopiar->setShortcut(QKeySequence::Copy);
  // The copy shortcut works just while the photo or a child of it has the focus, so it does not
  // compete with copying text from the edits or the read-out.
  mnuCopiar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  separador();
  mnuAbrir = accion("mnuAbrir", QStringLiteral("Abrir"), QStringLiteral("Abre una imagen desde un archivo"), -1);
  mnuGuardarComo = accion("mnuGuardarComo", QStringLiteral("Guardar como..."),
                          QStringLiteral("Guarda la imagen a un archivo"), -1);
  separador();
  mnuBorrarFoto = accion("mnuBorrarFoto", QStringLiteral("Borrar Foto"), QString(), -1);
  pcTerminales->addTab(imgFoto, QStringLiteral("Foto"));

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(cxGrid);
  splitter->addWidget(pcTerminales);
  // The read-out's lines are long: the page gets the larger part.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({400, 600});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(splitter);

  connect(btnGuardarDescripcion, &QToolButton::clicked, this, &TfraTerminales::btnGuardarDescripcionClick);
  connect(btnGuardarPassword, &QToolButton::clicked, this, &TfraTerminales::btnGuardarPasswordClick);
  connect(btnLeerInformacion, &QPushButton::clicked, this, &TfraTerminales::btnLeerInformacionClick);
  connect(edDescripcion, &QLineEdit::returnPressed, this, &TfraTerminales::btnGuardarDescripcionClick);
  connect(edPassword, &QLineEdit::returnPressed, this, &TfraTerminales::btnGuardarPasswordClick);
  // The key is readable while the button is held down; released puts the mask back.
  connect(imgOjo, &QToolButton::pressed, this, [this] { edPassword->setEchoMode(QLineEdit::Normal); });
  connect(imgOjo, &QToolButton::released, this, [this] { edPassword->setEchoMode(QLineEdit::Password); });
  imgFoto->followModes(mnuEstirar, mnuCentrar, mnuProporcional, mnuTamanoAutomatico);
  connect(mnuCopiar, &QAction::triggered, this, &TfraTerminales::mnuCopiarClick);
  connect(mnuAbrir, &QAction::triggered, this, &TfraTerminales::mnuAbrirClick);
  connect(mnuGuardarComo, &QAction::triggered, this, &TfraTerminales::mnuGuardarComoClick);
  connect(mnuBorrarFoto, &QAction::triggered, this, &TfraTerminales::mnuBorrarFotoClick);
  // The watcher gets the same save the button uses, so both ways of saving share its station check
  // and its failure path.
  cambios = new velora::ui::UnsavedChanges(this, [this] { btnGuardarDescripcionClick(); });
  cambios->watch(edDescripcion);
  // The grid has already moved when this runs. Going from row 2 to row 5 with an unsaved
  // description, the focus returns to row 2, the question is asked, and then either the focus
  // stays there with the edit intact or it goes on to row 5 and RefreshData loads that row.
  connect(cxGrid, &velora::grid::Grid::focusedRecordChanged, this, [this](int fila) {
    if (creando_) return;
    if (cambios->isModified()) {
      // The terminal shown stays focused while the question is open.
      const int mostrada = estacion(), elegida = fila;
      const velora::grid::GridModel& m = cxGrid->model();
      // These moves of the focus come from code, not from the user; the flag makes the handler
      // return at once instead of asking again.
      creando_ = true;
      for (int r = 0; r < m.count(); ++r)
        if (m.value(r, QStringLiteral("Estacion")).toInt() == mostrada) cxGrid->setFocusedRecord(r);
      creando_ = false;
      // A save made from the question writes the description into the focused row, which is why
      // the row shown has to be focused again before asking.
      if (!cambios->confirm()) return;
      creando_ = true;
      cxGrid->setFocusedRecord(elegida);
      creando_ = false;
    }
    RefreshData();
  });

  // While this is on, OpenData does not call RefreshData and the focus handler does nothing; the
  // page is filled once, after loading.
  creando_ = true;
  lblEstacion->clear();
  lblModelo->clear();
  lblIP->clear();
  if (frmMainVelora && frmMainVelora->ConnectDB()) {
    if (!OpenData()) Bitacora(MarcaDeTiempo() + QStringLiteral("|Terminales|Error al abrir la tabla de Terminales"));
  }
  creando_ = false;
  if (cxGrid->model().count() > 0) {
    // RefreshData is called outright, so the page is filled even if row 0 had the focus already
    // and no change is signalled. With no rows the labels stay blank and estacion() gives 0.
    cxGrid->setFocusedRecord(0);
    RefreshData();
  }
}

TfraTerminales::~TfraTerminales() = default;

QSqlDatabase TfraTerminales::db() const {
  return ConexionPrincipal();
}

// Reads the station back from the label. Blank or non-numeric text gives 0, which the save and
// photo handlers treat as no terminal.
int TfraTerminales::estacion() const {
  bool ok = false;
  const int e = lblEstacion->text().trimmed().toInt(&ok);
  return ok ? e : 0;
}

void TfraTerminales::estado(const QString& texto) {
  // The main window may be gone or not there yet; the text is then dropped.
  if (frmMainVelora) frmMainVelora->setStatusPanelText(0, texto);
}

// Loads the grid again and, outside the constructor, the page with it. On failure the page is not
// refreshed and the caller gets false.
bool TfraTerminales::OpenData() {
  const bool ok = LlenaRejilla(cxGrid, db(), ListaTerminales::Todas, false, kContexto);
  if (ok && !creando_) RefreshData();
  return ok;
}

void TfraTerminales::RefreshData() {
  const int n = cxGrid->model().count();
  if (n == 0) return;
  int fila = cxGrid->focusedRecord();
  // No focused row, or an index past the end after the list got shorter, falls back to the first
  // row.
  if (fila < 0 || fila >= n) fila = 0;
  const velora::grid::GridModel& m = cxGrid->model();
  const int e = m.value(fila, QStringLiteral("Estacion")).toInt();
  lblEstacion->setText(QString::number(e));
  edDescripcion->setText(m.value(fila, QStringLiteral("Descripcion")).toString());
  lblModelo->setText(m.value(fila, QStringLiteral("Modelo")).toString());
  lblIP->setText(m.value(fila, QStringLiteral("IP")).toString());
  if (e > 0) TraeFoto(e);
  // Has to come last: setText changes the watched edit, and a text just loaded must not count as
  // an unsaved change, or the next move in the grid would raise the question.
  cambios->markSaved();
}

// Clears the old photo before reading, so a failed read or a terminal without a photo shows an
// empty frame and not the previous terminal's picture. foto_ keeps the bytes as they came from the
// database, for saving them unchanged later.
void TfraTerminales::TraeFoto(int Estacion) {
  foto_.clear();
  imgFoto->setImage(QImage());
  QByteArray bytes;
  // The full name is needed because the member function of the same name hides the free one.
  if (!velora::terminals::TraeFoto(db(), Estacion, &bytes, kContexto) || bytes.isNull()) return;
  foto_ = bytes;
  imgFoto->setImage(QImage::fromData(bytes));
}

void TfraTerminales::btnGuardarDescripcionClick() {
  const int e = estacion();
  if (e == 0) {
    velora::ui::showMessage(QStringLiteral("El ID es inválido"), this);
    return;
  }
  // Returning before markSaved keeps the description marked as changed, so the text is not taken
  // for stored.
  if (!UpdateDescripcion(db(), e, edDescripcion->text(), kContexto)) return;
  const int fila = cxGrid->focusedRecord();
  // The new text goes straight into the grid's row, which spares a reload and leaves the focus
  // where it is.
  if (fila >= 0) cxGrid->model().setValue(fila, cxGrid->model().fieldIndex(QStringLiteral("Descripcion")), edDescripcion->text());
  cambios->markSaved();
}

// Runs f with the session flag on and the two terminal buttons off. Fin undoes both in its
// destructor, so they come back even if f throws. Since that destructor touches the window's
// widgets, the window has to outlive the call.
template <class F> void TfraTerminales::conTerminal(F f) {
  struct Fin {
    TfraTerminales& w;
    ~Fin() {
      w.ocupada_ = false;
      for (QWidget* b : std::initializer_list<QWidget*>{w.btnLeerInformacion, w.btnGuardarPassword}) b->setEnabled(true);
    }
  } fin{*this};
  ocupada_ = true;
  for (QWidget* b : std::initializer_list<QWidget*>{btnLeerInformacion, btnGuardarPassword}) b->setEnabled(false);
  f();
}

void TfraTerminales::btnGuardarPasswordClick() {
  // Disabling the button is not enough: Enter in the password edit calls this too, and that edit
  // stays enabled during a session.
  if (ocupada_) return;
  const int e = estacion();
  if (e == 0) {
    velora::ui::showMessage(QStringLiteral("Error en el número de estación"), this);
    return;
  }
  const QString ip = lblIP->text();
  if (ip.trimmed().isEmpty()) {
    mmInfo->appendPlainText(QStringLiteral("La IP no es válida"));
    return;
  }
  CambioClave c;
  c.db = db();
  c.contexto = kContexto;
  c.estilo = EstiloCambioClave();
  c.dueno = this;
  c.ventana = this;
  c.estado = [this](const QString& t) { estado(t); };
  // The lambda may capture the locals by reference because conTerminal runs it before returning.
  conTerminal([&] { CambiaClave(c, e, ip, edPassword->text()); });
}

void TfraTerminales::btnLeerInformacionClick() {
  if (ocupada_) return;
  conTerminal([this] { leeInfo(lblIP->text(), estacion()); });
}

// Bundles the connection, the memo and the status callback for the free function of the same name,
// which needs its full name here since this member hides it. The buttons are handled by
// conTerminal in the caller.
void TfraTerminales::leeInfo(const QString& IP, int Estacion) {
  LecturaTerminal l;
  l.db = db();
  l.memo = mmInfo;
  l.estado = [this](const QString& t) { estado(t); };
  l.dueno = this;
  l.ventana = this;
  velora::terminals::leeInfo(l, IP, Estacion);
}

void TfraTerminales::mnuAbrirClick() {
  velora::ui::FileDialogRequest r;
  r.kind = velora::ui::FileDialogRequest::Kind::Open;
  r.filter = kFiltroJpeg;
  const QString archivo = velora::ui::fileDialog(r, this);
  if (archivo.isEmpty()) return;
  // The file is read once: the picture shown is the one stored.
  QFile f(archivo);
  QByteArray bytes;
  QImage imagen;
  if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
  // Nothing has been replaced up to here: a file that cannot be opened, is empty or does not
  // decode leaves the photo on screen and foto_ as they were.
  if (bytes.isEmpty() || !imagen.loadFromData(bytes, "JPEG")) {
    velora::ui::showMessage(QStringLiteral("No se pudo leer la imagen ") + QFileInfo(archivo).fileName(), this);
    return;
  }
  foto_ = bytes;
  imgFoto->setImage(imagen);
  const int e = estacion();
  if (e == 0) {
    velora::ui::showMessage(QStringLiteral("La estación no es válida"), this);
    return;
  }
  // The file's own bytes are stored, not a new encoding of the decoded picture, so the photo loses
  // no quality on its way to the database.
  UpdateFoto(db(), e, bytes, kContexto);
}

void TfraTerminales::mnuGuardarComoClick() {
  if (imgFoto->image().isNull()) return;
  velora::ui::FileDialogRequest r;
  r.kind = velora::ui::FileDialogRequest::Kind::Save;
  r.filter = kFiltroJpeg;
  r.defaultSuffix = QStringLiteral("jpg");
  const QString archivo = velora::ui::fileDialog(r, this);
  if (archivo.isEmpty()) return;
  QSaveFile f(archivo);
  // With foto_ filled, its bytes are written as they are, and a short write counts as failure;
  // otherwise the picture is encoded as JPEG. QSaveFile puts the data under the chosen name at
  // commit(), so a failure before that leaves an existing file of that name intact.
  const bool ok = f.open(QIODevice::WriteOnly) &&
                  (foto_.isEmpty() ? imgFoto->image().save(&f, "JPEG") : f.write(foto_) == foto_.size()) && f.commit();
  if (!ok) velora::ui::showMessage(QStringLiteral("No se pudo guardar la imagen ") + QFileInfo(archivo).fileName(), this);
}

void TfraTerminales::mnuBorrarFotoClick() {
  foto_.clear();
  imgFoto->setImage(QImage());
  const int e = estacion();
  if (e == 0) {
    velora::ui::showMessage(QStringLiteral("La estación no es válida"), this);
    return;
  }
  // A default QByteArray is null as well as empty and stands for no photo; TraeFoto tests isNull()
  // on the way back.
  UpdateFoto(db(), e, QByteArray(), kContexto);
}

void TfraTerminales::mnuCopiarClick() {
  // Copies the picture at its original size, not the scaled one on screen. Without a picture the
  // clipboard keeps what it had.
  if (!imgFoto->image().isNull()) QApplication::clipboard()->setImage(imgFoto->image());
}

void TfraTerminales::closeEvent(QCloseEvent* event) {
  // When RehusaCierre answers true the base class handler is skipped; ocupada_ is the one
  // condition this window gives it.
  if (RehusaCierre(event, {ocupada_})) return;
  QWidget::closeEvent(event);
}

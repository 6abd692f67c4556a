/*
 * Shows and edits the three photos of a terminal user. TraeFoto loads them from the row into two
 * parallel arrays, the decoded images and the original JPEG bytes, and the load and delete actions
 * change both together. Display goes through pintaMiniatura for the thumbnails and muestraActiva
 * for the large view, its caption and the optional mirror view. User actions update the screen
 * first and then write the row through UpdateFoto or UpdateFotoActiva, if id_ gives a user above
 * 0. Photo numbers run from 1 to 3, array indexes from 0 to 2.
 */
#include "terminals/FotosUsuario.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "terminals/EnrolDatos.h"
#include "terminals/Terminales.h"

namespace velora::terminals {

namespace {

// Decodes stored or loaded bytes as JPEG only; the reader's complaint in `error`.
QImage jpeg(const QByteArray& bytes, QString* error) {
  // QBuffer wants a pointer to a non-const array. The copy shares its data with the original, so
  // it costs little.
  QByteArray copia = bytes;
  QBuffer buffer(&copia);
  QImageReader reader(&buffer, "JPEG");
  reader.setDecideFormatFromContent(false);
  QImage imagen;
  // A failed read leaves the image null, which is how callers detect the failure; `error` may be
  // null when the reason is not wanted.
  if (!reader.read(&imagen) && error) *error = reader.errorString();
  return imagen;
}

// Box for the thumbnail icons. A picture keeps its proportions inside it: the 150 by 180
// placeholder shrinks to about 93 by 112.
const QSize kMiniatura(96, 112);

}  // namespace

QImage FotoVacia() {
  // Drawn on the first call and kept, so later calls return the same image without painting again.
  static const QImage vacia = [] {
    QImage i(150, 180, QImage::Format_RGB32);
    i.fill(QColor(240, 242, 246));
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 156, 168), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(48, 30, 54, 62));
    // Qt measures arcs in sixteenths of a degree, so 180 * 16 is a half turn. Starting at 0 it
    // draws the upper half of the ellipse, the shoulders under the head.
    p.drawArc(QRectF(22, 104, 106, 110), 0, 180 * 16);
    return i;
  }();
  return vacia;
}

// The database and the user are taken as functions and asked at each use, so the page follows the
// window when its current user changes. Nothing is loaded here: the page starts with placeholders
// until TraeFoto is called.
FotosUsuario::FotosUsuario(std::function<QSqlDatabase()> db, std::function<int()> id, ContextosFotos contextos,
                           QWidget* parent)
    : QWidget(parent), db_(std::move(db)), id_(std::move(id)), contextos_(std::move(contextos)) {
  auto* rejilla = new QGridLayout;
  for (int n = 1; n <= 3; ++n) {
    auto* m = new QToolButton(this);
    m->setObjectName(QStringLiteral("imgFoto%1").arg(n));
    m->setIconSize(kMiniatura);
    m->setAutoRaise(true);
    m->setToolTip(QStringLiteral("Foto %1").arg(n));
    imgFoto[size_t(n - 1)] = m;
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("btnLeeFoto%1").arg(n));
    b->setText(QStringLiteral("..."));
    btnLeeFoto[size_t(n - 1)] = b;
    rejilla->addWidget(m, 0, n - 1, Qt::AlignCenter);
    rejilla->addWidget(b, 1, n - 1, Qt::AlignCenter);
    // n is captured by value, so each button keeps its own photo number after the loop has moved
    // on.
    connect(m, &QToolButton::clicked, this, [this, n] { ActivaFoto(n); });
    connect(b, &QToolButton::clicked, this, [this, n] {
      velora::ui::FileDialogRequest r;
      r.kind = velora::ui::FileDialogRequest::Kind::Open;
      r.filter = QStringLiteral("All (*.jpg *.jpeg);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)");
      const QString archivo = velora::ui::fileDialog(r, this);
      if (!archivo.isEmpty()) LeeFoto(n, archivo);
    });
  }
  pnlTopFoto = new QLabel(QStringLiteral("Foto Activa: 1"), this);
  pnlTopFoto->setObjectName(QStringLiteral("pnlTopFoto"));
  pnlTopFoto->setAlignment(Qt::AlignCenter);
  pnlTopFoto->setFrameShape(QFrame::StyledPanel);
  imgFotoActiva = new VistaFoto(this);
  imgFotoActiva->setObjectName(QStringLiteral("imgFotoActiva"));
  imgFotoActiva->autoSize = false;  // centred and proportional at start
  imgFotoActiva->setMinimumSize(200, 200);
  imgFotoActiva->setContextMenuPolicy(Qt::ActionsContextMenu);
  // `marcada` picks the kind of entry: -1 is a plain command, 0 a checkable entry that starts
  // unchecked, 1 one that starts checked.
  const auto accion = [this](const char* nombre, const QString& texto, int marcada) {
    auto* a = new QAction(texto, imgFotoActiva);
    a->setObjectName(QLatin1String(nombre));
    if (marcada >= 0) {
      a->setCheckable(true);
      a->setChecked(marcada == 1);
    }
    imgFotoActiva->addAction(a);
    return a;
  };
  const auto separador = [this] {
    auto* s = new QAction(imgFotoActiva);
    s->setSeparator(true);
    imgFotoActiva->addAction(s);
  };
  mnuEstirar = accion("mnuEstirar", QStringLiteral("Estirar"), 0);
  mnuCentrar = accion("mnuCentrar", QStringLiteral("Centrar"), 1);
  mnuProporcional = accion("mnuProporcional", QStringLiteral("Proporcional"), 1);
  mnuTamanoAutomatico = accion("mnuTamanoAutomatico", QStringLiteral("Tamaño automático"), 1);
  separador();
  mnuCopiar = accion("mnuCopiar", QStringLiteral("Copiar"), -1);
  mnuGuardarComo = accion("mnuGuardarComo", QStringLiteral("Guardar como..."), -1);
  separador();
  mnuBorrarFoto = accion("mnuBorrarFoto", QStringLiteral("Borrar Foto"), -1);
  // Must follow the creation of the four mode actions, whose pointers are not set before that.
  imgFotoActiva->followModes(mnuEstirar, mnuCentrar, mnuProporcional, mnuTamanoAutomatico);
  connect(mnuCopiar, &QAction::triggered, this, &FotosUsuario::CopiaFoto);
  connect(mnuGuardarComo, &QAction::triggered, this, &FotosUsuario::GuardaFotoComo);
  connect(mnuBorrarFoto, &QAction::triggered, this, &FotosUsuario::BorraFoto);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(rejilla);
  layout->addWidget(pnlTopFoto);
  layout->addWidget(imgFotoActiva, 1);
  for (int n = 1; n <= 3; ++n) pintaMiniatura(n);
  muestraActiva(0);
}

void FotosUsuario::setEspejo(VistaFoto* espejo) {
  espejo_ = espejo;
  // Shows the current photo again so that the new mirror has a picture at once instead of waiting
  // for the next change.
  muestraActiva(activa_);
}

void FotosUsuario::pintaMiniatura(int n) {
  const QImage& f = fotos_[size_t(n - 1)];
  imgFoto[size_t(n - 1)]->setIcon(QPixmap::fromImage(f.isNull() ? FotoVacia() : f));
}

// Any n outside 1 to 3, or an empty slot, shows the placeholder. The caption falls back to 1 when
// n is out of range, so after muestraActiva(0) activa_ is 0 while the caption reads "Foto Activa:
// 1".
void FotosUsuario::muestraActiva(int n) {
  activa_ = n;
  const QImage imagen = n >= 1 && n <= 3 && !fotos_[size_t(n - 1)].isNull() ? fotos_[size_t(n - 1)] : FotoVacia();
  imgFotoActiva->setImage(imagen);
  if (espejo_) espejo_->setImage(imagen);
  pnlTopFoto->setText(QStringLiteral("Foto Activa: %1").arg(n >= 1 && n <= 3 ? n : 1));
}

void FotosUsuario::TraeFoto(int ID) {
  // Both arrays and the views are emptied before the query, so a failed read or a missing row
  // never leaves the previous user's photos on screen.
  fotos_ = {};
  bytes_ = {};
  for (int n = 1; n <= 3; ++n) pintaMiniatura(n);
  muestraActiva(0);
  QSqlQuery q(db_());
  q.setForwardOnly(true);
  const auto falla = [&](const QString& error) {
    Bitacora(MarcaDeTiempo() + QLatin1Char('|') + contextos_.lectura +
             QStringLiteral("|Formato de foto no soportado. Use JPG|ID: ") + QString::number(ID) +
             QStringLiteral("|Error") + error);
  };
  // The column order matters: FotoActiva is column 0, which lets photo n be read as column n in
  // the loop below.
  if (!q.prepare(QStringLiteral("Select FotoActiva, Foto1, Foto2, Foto3 From UsuariosTerminal Where ID = :ID")))
    return falla(q.lastError().text());
  q.bindValue(QStringLiteral(":ID"), ID);
  if (!q.exec()) return falla(q.lastError().text());
  if (!q.next()) {
    // A user without a row is not an error and logs nothing; only a failure reported by the driver
    // does.
    if (q.lastError().isValid()) falla(q.lastError().text());
    return;
  }
  // A photo that is no JPEG is left out (and logged); the others still show.
  for (int n = 1; n <= 3; ++n) {
    const QByteArray bytes = q.value(n).toByteArray();
    if (q.value(n).isNull() || bytes.isEmpty()) continue;
    QString error;
    const QImage imagen = jpeg(bytes, &error);
    if (imagen.isNull()) {
      falla(error);
      continue;
    }
    fotos_[size_t(n - 1)] = imagen;
    bytes_[size_t(n - 1)] = bytes;
    pintaMiniatura(n);
  }
  const int activa = q.value(0).toInt();
  // Done after the loop because the view takes its picture from fotos_. A null or out of range
  // FotoActiva, such as 7, becomes 0 and shows the placeholder.
  muestraActiva(activa >= 1 && activa <= 3 ? activa : 0);
}

void FotosUsuario::LeeFoto(int n, const QString& archivo) {
  if (n < 1 || n > 3) return;
  const QFileInfo info(archivo);
  if (archivo.trimmed().isEmpty() || !info.isFile()) return;  // a missing file stores nothing
  // The file is read once: the picture shown is the one stored.
  QFile f(archivo);
  QByteArray bytes;
  if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
  // An unreadable file, an empty one and one that does not decode all end as a null image, so a
  // single message covers the three. The slot keeps its earlier photo in that case.
  const QImage imagen = bytes.isEmpty() ? QImage() : jpeg(bytes, nullptr);
  if (imagen.isNull()) {
    velora::ui::showMessage(QStringLiteral("No se pudo leer la imagen ") + info.fileName(), this);
    return;
  }
  fotos_[size_t(n - 1)] = imagen;
  bytes_[size_t(n - 1)] = bytes;
  pintaMiniatura(n);
  muestraActiva(n);
  // Without a user the photo is only shown. With one, UpdateFoto also makes n the active photo in
  // the row, matching the view.
  if (id_() > 0) UpdateFoto(id_(), bytes, n);
}

// Also works on an empty slot: the placeholder appears under caption n, and n is stored as active.
void FotosUsuario::ActivaFoto(int n) {
  if (n < 1 || n > 3) return;
  muestraActiva(n);
  if (id_() > 0) UpdateFotoActiva(id_(), n);
}

void FotosUsuario::BorraFoto() {
  const int id = id_();
  if (id <= 0) return;
  for (int n = 1; n <= 3; ++n) {
    // The photo to clear is taken from the caption, not from activa_. "Foto Activa: 2" matches
    // only n = 2, so changing the caption's wording to include another digit from 1 to 3 would
    // clear more than one photo.
    if (!pnlTopFoto->text().contains(QString::number(n))) continue;
    fotos_[size_t(n - 1)] = QImage();
    bytes_[size_t(n - 1)].clear();
    pintaMiniatura(n);
    muestraActiva(n);
    // Empty bytes make UpdateFoto write null; the cleared slot stays the active one in the row.
    UpdateFoto(id, QByteArray(), n);
  }
}

void FotosUsuario::CopiaFoto() {
  if (!imgFotoActiva->image().isNull()) QApplication::clipboard()->setImage(imgFotoActiva->image());
}

void FotosUsuario::GuardaFotoComo() {
  if (imgFotoActiva->image().isNull()) return;
  velora::ui::FileDialogRequest r;
  r.kind = velora::ui::FileDialogRequest::Kind::Save;
  r.filter = QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)");
  r.defaultSuffix = QStringLiteral("jpg");
  const QString archivo = velora::ui::fileDialog(r, this);
  if (archivo.isEmpty()) return;
  // The stored bytes when the active photo has them, else the picture shown.
  const QByteArray bytes = activa_ >= 1 && activa_ <= 3 ? bytes_[size_t(activa_ - 1)] : QByteArray();
  QSaveFile f(archivo);
  // The steps run in order and stop at the first failure. QSaveFile replaces the target only on
  // commit, so a failed or short write leaves an existing file as it was.
  const bool ok = f.open(QIODevice::WriteOnly) &&
                  (bytes.isEmpty() ? imgFotoActiva->image().save(&f, "JPEG") : f.write(bytes) == bytes.size()) &&
                  f.commit();
  if (!ok) velora::ui::showMessage(QStringLiteral("No se pudo guardar la imagen ") + QFileInfo(archivo).fileName(), this);
}

bool FotosUsuario::UpdateFoto(int ID, const QByteArray& bytes, int FotoActiva) {
  // The number becomes part of a column name, which cannot be a bound parameter, so this check
  // limits the statement to Foto1, Foto2 and Foto3.
  if (FotoActiva < 1 || FotoActiva > 3) return false;
  const QString columna = QStringLiteral("Foto%1").arg(FotoActiva);
  ValoresSentencia valores{{QStringLiteral(":ID"), ID}};
  QString sql = QStringLiteral("Update UsuariosTerminal Set FotoActiva = %1, %2 = null Where ID = :ID");
  if (!bytes.isEmpty()) {
    sql = QStringLiteral("Update UsuariosTerminal Set FotoActiva = %1, %2 = :Foto Where ID = :ID");
    // Bound only in the statement that has the :Foto placeholder; the null version carries :ID
    // alone.
    valores.emplace_back(QStringLiteral(":Foto"), bytes);
  }
  // For photo 2 with bytes the text becomes "Set FotoActiva = 2, Foto2 = :Foto", so the photo and
  // the active number change in one statement.
  return EscribeUsuarioTerminal(db_(), sql.arg(FotoActiva).arg(columna), valores, contextos_.actualiza,
                                QStringLiteral("Error al actualizar la foto del usuario"));
}

// Leaves the photo columns alone and does not check the range itself; ActivaFoto has already
// limited the number to 1 to 3.
bool FotosUsuario::UpdateFotoActiva(int ID, int FotoActiva) {
  return EscribeUsuarioTerminal(db_(), QStringLiteral("Update UsuariosTerminal Set FotoActiva = :FotoActiva Where ID = :ID"),
                                {{QStringLiteral(":FotoActiva"), FotoActiva}, {QStringLiteral(":ID"), ID}},
                                contextos_.activa, QStringLiteral("Error al actualizar la foto activa del usuario"));
}

}  // namespace velora::terminals

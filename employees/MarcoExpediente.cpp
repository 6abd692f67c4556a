/*
 * Runs the window shared by the sections of an employee's file: choosing the employee, showing up
 * to three photos, saving and printing. TraeEmpleado is the way in; it resets the section through
 * Nuevo, records the key in clave_, loads the photos and lets the derived class load its section.
 * A clave_ of 0 means that no employee is selected, and both saving and printing refuse to run
 * then. Saving writes the batches given by SentenciasGuardar, while printing runs the queries
 * given by ConsultasReporte into data sets that dataSets_ owns and the report merely points to.
 */
#include "employees/MarcoExpediente.h"

#include <QBuffer>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QRegularExpression>
#include <QMenu>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/Bitacora.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/Controles.h"
#include "employees/Credencial.h"
#include "employees/EmpleadosDatos.h"
#include "employees/ExpedienteReporte.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/grid/Grid.h"
#include "platform/report/PrintMenu.h"
#include "platform/widgets/TextBox.h"
#include "platform/widgets/TopBar.h"

namespace velora::employees {
namespace {

// Both sizes have the same 5:6 shape, the large one three times the small, so a photo is fitted
// alike in both.
const QSize kMiniatura(75, 90);
const QSize kGrande(225, 270);

// A null image becomes the background picture, so callers need no case for a missing photo. The
// proportions are kept: a 300x300 photo becomes 75x75 as a miniature and 225x225 when large.
QPixmap ajusta(const QImage& imagen, QSize tamano) {
  const QPixmap p = imagen.isNull() ? FotoFondo() : QPixmap::fromImage(imagen);
  return p.scaled(tamano, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// The report takes its layout from the parameter before def_ moves the definition away. Members
// are initialised in declaration order, so frxReport has to stay declared ahead of def_; the body
// must read def_, not the moved-from parameter.
MarcoExpediente::MarcoExpediente(Definicion definicion, QWidget* parent)
    : QWidget(parent), frxReport(definicion.layout), def_(std::move(definicion)) {
  setObjectName(QStringLiteral("frm") + def_.opcion);
  setWindowTitle(def_.caption);
  setAttribute(Qt::WA_DeleteOnClose);
  if (def_.contextoFotos.isEmpty()) def_.contextoFotos = def_.contexto;

  // In a narrow window the commands that do not fit stay reachable through
  // the bar's overflow menu.
  barra = new ui::TopBar(this);
  barra->setObjectName(QStringLiteral("barra"));
  // A window that edits nothing gets no btnGuardar, so code that uses the button must check
  // def_.editable first.
  if (def_.editable) {
    btnGuardar =
        Boton(this, "btnGuardar", QStringLiteral("Guardar"), QStyle::SP_DialogSaveButton, QStringLiteral("Guardar"));
    barra->addCommand(btnGuardar);
    barra->addSeparator();
    connect(btnGuardar, &QToolButton::clicked, this, &MarcoExpediente::btnGuardarClick);
  }
  barra->addWidget(new QLabel(QStringLiteral(" Empleado "), this));
  btnSeleccionarEmpleado =
      Boton(this, "btnSeleccionarEmpleado", QStringLiteral("Seleccionar Empleado"), QStyle::SP_ArrowDown);
  barra->addCommand(btnSeleccionarEmpleado);
  lblClaveYNombre = new QLabel(this);
  lblClaveYNombre->setObjectName(QStringLiteral("lblClaveYNombre"));
  lblClaveYNombre->setMinimumWidth(160);
  QFont negrita = lblClaveYNombre->font();
  negrita.setBold(true);
  lblClaveYNombre->setFont(negrita);
  barra->addWidget(lblClaveYNombre, 1);
  btnFiltrarPorEmpleado = Boton(this, "btnFiltrarPorEmpleado", QStringLiteral("Filtrar por Empleado"),
                                QStyle::SP_FileDialogContentsView);
  barra->addCommand(btnFiltrarPorEmpleado);
  btnImprimir = Boton(this, "btnImprimir", def_.hintImprimir, QStyle::SP_FileIcon, QStringLiteral("Imprimir"));
  btnImprimir->setPopupMode(QToolButton::InstantPopup);
  barra->addCommand(btnImprimir);
  connect(btnSeleccionarEmpleado, &QToolButton::clicked, this, &MarcoExpediente::btnSeleccionarEmpleadoClick);
  connect(btnFiltrarPorEmpleado, &QToolButton::clicked, this, &MarcoExpediente::btnFiltrarPorEmpleadoClick);

  // The report: the variables every layout of the file reads, and the menu.
  frxReport.variables().setValue(QStringLiteral("Empresa"),
                                 std::function<report::Value()>([] { return report::Value(RazonSocialEmpresa); }));
  frxReport.variables().setValue(QStringLiteral("Version"), report::Value(QStringLiteral("Velora 3")));
  frxReport.variables().setValue(QStringLiteral("UserName"),
                                 std::function<report::Value()>([] { return report::Value(LoginUsuario); }));
  // The store is kept in a member because the menu receives only a raw pointer to it.
  tienda_ = TiendaDeReportes();
  mnuImprimir = new report::PrintMenu(tienda_.get(), this);
  report::PrintMenu::Layout l;
  l.key = def_.claveReporte;
  l.report = &frxReport;
  // Runs at print time with the clave_ of that moment. False means there is nothing ready to
  // print, and the user has been told why.
  l.prepare = [this] {
    if (clave_ == 0) {
      ui::showMessage(QStringLiteral("Seleccione un Empleado"), this);
      return false;
    }
    if (OpenDataReporte(clave_)) return true;
    MuestraError(this, QStringLiteral("Error al preparar el Reporte, consulte la bitácora"));
    return false;
  };
  mnuImprimir->addLayout(std::move(l));
  btnImprimir->setMenu(mnuImprimir->menu());

  pcExpediente = new QTabWidget(this);
  pcExpediente->setObjectName(QStringLiteral("pcExpediente"));
  tsFotos = new QWidget;
  tsFotos->setObjectName(QStringLiteral("tsFotos"));
  auto* fotos = new QGridLayout(tsFotos);
  // The index is captured by value, so each button keeps its own photo: i = 0 is imgFoto1, sits in
  // row 0 and shows fotos_[0].
  for (int i = 0; i < 3; ++i) {
    auto* b = new QToolButton(tsFotos);
    b->setObjectName(QStringLiteral("imgFoto%1").arg(i + 1));
    b->setToolTip(QStringLiteral("Foto %1").arg(i + 1));
    b->setIconSize(kMiniatura);
    b->setAutoRaise(true);
    fotos->addWidget(b, i, 0);
    connect(b, &QToolButton::clicked, this, [this, i] { MuestraFotoGrande(i); });
    imgMiniaturas[size_t(i)] = b;
  }
  imgFoto = new QLabel(tsFotos);
  imgFoto->setObjectName(QStringLiteral("imgFotoGrande"));
  imgFoto->setFixedSize(kGrande);
  imgFoto->setAlignment(Qt::AlignCenter);
  fotos->addWidget(imgFoto, 0, 1, 3, 1, Qt::AlignTop | Qt::AlignLeft);
  // Column 2 and row 3 are empty and take the spare space, which keeps the photos together in the
  // top left corner.
  fotos->setColumnStretch(2, 1);
  fotos->setRowStretch(3, 1);
  // The photos are page 0, and derived windows count their own pages from 1.
  pcExpediente->addTab(tsFotos, QStringLiteral("Fotos"));
  // Needs the name label, the miniatures and the large picture to exist already. Nuevo is not
  // called here, because a virtual call in this constructor would not reach the derived class.
  muestraSinEmpleado();

  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(0, 0, 0, 0);
  principal->addWidget(barra);
  principal->addWidget(pcExpediente, 1);
}

// The body runs before any member is destroyed, so the data sets still exist while the report lets
// go of them.
MarcoExpediente::~MarcoExpediente() {
  // The report object outlives nothing it points to.
  frxReport.clearDataSets();
}

QSqlDatabase MarcoExpediente::db() const { return ConexionPrincipal(); }

void MarcoExpediente::limitaTextos() { ui::applyColumnLengths(this, db()); }

// Returns the page itself even when the tab really holds a scroll area around it, so looking up a
// scrolling page in pcExpediente by this pointer finds nothing.
QWidget* MarcoExpediente::agregaPagina(const QString& caption, QWidget* pagina, bool desplazable) {
  if (!desplazable) {
    pcExpediente->addTab(pagina, caption);
    return pagina;
  }
  // A page that scrolls rather than crowd a small window.
  auto* scroll = new QScrollArea;
  scroll->setWidget(pagina);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  pcExpediente->addTab(scroll, caption);
  return pagina;
}

// The pointers stay owned by dataSets_ and die at the next successful OpenDataReporte, so they
// must not be kept.
std::vector<report::MemoryDataSet*> MarcoExpediente::dataSetsReporte() const {
  std::vector<report::MemoryDataSet*> d;
  for (const auto& ds : dataSets_) d.push_back(ds.get());
  return d;
}

// Clears just the name and the photos; a caller that drops an employee must also call Nuevo and
// set clave_ to 0.
void MarcoExpediente::muestraSinEmpleado() {
  lblClaveYNombre->clear();
  for (QImage& f : fotos_) f = QImage();
  for (QToolButton* b : imgMiniaturas) b->setIcon(QIcon(ajusta(QImage(), kMiniatura)));
  imgFoto->setPixmap(ajusta(QImage(), kGrande));
}

void MarcoExpediente::TraeEmpleado(int AClaveEmpleado) {
  std::optional<QSqlRecord> fila;
  try {
    fila = LeeEmpleado(db(), AClaveEmpleado);
  } catch (const std::exception& e) {
    // The window stays as it was.
    ui::showUnhandledError(e);
    return;
  }
  if (!fila) {
    ui::showMessage(QStringLiteral("La clave de Empleado %1 no ha sido registrada").arg(AClaveEmpleado), this);
    if (!def_.editable) return;  // a window that edits nothing keeps what it shows
    // An editable window lets go of the previous employee, so a later save cannot write to a
    // record the user believes is no longer shown.
    Nuevo();
    clave_ = 0;
    muestraSinEmpleado();
    return;
  }
  // Reset first, so the section is loaded over a new state and not over the previous employee's
  // data.
  Nuevo();
  const int clave = fila->value(QStringLiteral("ClaveEmpleado")).toInt();
  // The key goes in first and the three names together in one call, so a percent sign followed by
  // a digit inside a name is not taken for a placeholder.
  lblClaveYNombre->setText(QStringLiteral("  %1 | %2 %3 %4")
                               .arg(clave)
                               .arg(fila->value(QStringLiteral("Nombre")).toString(),
                                    fila->value(QStringLiteral("ApellidoPaterno")).toString(),
                                    fila->value(QStringLiteral("ApellidoMaterno")).toString()));
  clave_ = clave;
  // A photo failure is only logged there and does not stop the section from loading.
  TraeFoto(clave);
  QString error;
  if (!CargaSeccion(clave, &error)) {
    // Half a load must never be saved over the stored section.
    RegistraError(def_.contexto, QStringLiteral("Error al leer los datos del Empleado"), error);
    MuestraError(this, QStringLiteral("Error al leer los datos del Empleado"));
    Nuevo();
    clave_ = 0;
    muestraSinEmpleado();
  }
}

// The old photos are dropped first, so whichever way the load ends, the window shows what was read
// for this employee and the background for the rest.
void MarcoExpediente::TraeFoto(int AClaveEmpleado) {
  for (QImage& f : fotos_) f = QImage();
  const auto muestra = [this] {
    for (size_t i = 0; i < 3; ++i) imgMiniaturas[i]->setIcon(QIcon(ajusta(fotos_[i], kMiniatura)));
    imgFoto->setPixmap(ajusta(fotos_[0], kGrande));
  };
  const auto falla = [&](const QString& error) {
    // A failed query and an unreadable picture share this fixed text; the error at the end tells
    // them apart.
    Bitacora(MarcaDeTiempo() + QLatin1Char('|') + def_.contextoFotos +
             QStringLiteral("|Formato de foto no soportado. Use JPG|ID: ") + QString::number(AClaveEmpleado) +
             QStringLiteral("|Error") + error);
    muestra();
  };
  QSqlQuery q(db());
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("Select FotoActiva, Foto1, Foto2, Foto3 From UsuariosTerminal Where ID = :ID")))
    return falla(TextoError(q));
  q.bindValue(QStringLiteral(":ID"), AClaveEmpleado);
  if (!q.exec()) return falla(TextoError(q));
  if (!q.next()) {
    // next() also returns false on a fetch error, so lastError separates that from an employee
    // without a photo row, which is no failure.
    if (q.lastError().isValid()) return falla(TextoError(q));
    return muestra();
  }
  for (int i = 0; i < 3; ++i) {
    // Column 0 is FotoActiva, hence i + 1: Foto1 is column 1. The array must outlive the buffer,
    // which reads from it without copying.
    QByteArray bytes = q.value(i + 1).toByteArray();
    // A gap is allowed: with Foto2 empty, Foto3 is still read into its own place.
    if (bytes.isEmpty()) continue;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "JPEG");
    // Keeps the reader to the JPEG handler; left on, it could detect another format from the bytes
    // and accept it.
    reader.setDecideFormatFromContent(false);
    QImage imagen;
    // The first photo that is no JPEG ends the load; the others keep the
    // background.
    if (!reader.read(&imagen)) return falla(reader.errorString());
    fotos_[size_t(i)] = imagen;
  }
  muestra();
}

void MarcoExpediente::MuestraFotoGrande(int indice) {
  // Clicking a miniature that has no photo leaves the large picture as it is.
  if (indice < 0 || indice > 2 || fotos_[size_t(indice)].isNull()) return;
  imgFoto->setPixmap(ajusta(fotos_[size_t(indice)], kGrande));
}

// Checks that an employee is selected and still registered, then asks the section for its batches
// and writes them. Each way out tells the user the result, and the window keeps its contents after
// a failure, so the user can correct them and save again.
void MarcoExpediente::btnGuardarClick() {
  if (clave_ == 0) return Informa(this, QStringLiteral("Seleccione el Registro que desea Modificar"));
  const auto falla = [this](const QString& error, const QString& causa = {}) {
    RegistraError(def_.contexto, QStringLiteral("Error al modificar al Empleado en la DB"), error);
    MuestraError(this, QStringLiteral("Error al actualizar los datos") + causa);
  };
  try {
    // The employee may have been deleted since it was loaded, so the key is looked up again before
    // the section is written.
    if (!ExisteClaveEmpleado(db(), clave_))
      return Informa(this, QStringLiteral("Necesita dar primero de alta al Empleado en Emplados"));
  } catch (const std::exception& e) {
    return falla(QString::fromStdString(e.what()));
  }
  QString error;
  // The batches are kept in a variable because, after a failed write, CausaDelError searches the
  // same values for the cause.
  const std::vector<Lote> lotes = SentenciasGuardar(clave_);
  if (!EscribeLotes(db(), lotes, &error)) return falla(error, CausaDelError(lotes));
  Informa(this, QStringLiteral("El registro ha sido Actualizado"));
}

// Looks for a value too long for its column and returns the first cause found, with a leading
// colon so that it can be appended to the message, or an empty string. Batches whose text has no
// "into", such as a plain delete, are skipped.
QString MarcoExpediente::CausaDelError(const std::vector<Lote>& lotes) const {
  // The tables written: "Insert Into X" and "Update Or Insert Into X".
  static const QRegularExpression tabla(QStringLiteral("\\binto\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
  // A list's field is named by its grid's column.
  const auto captionDe = [this](const QString& columna) {
    for (const grid::Grid* g : findChildren<grid::Grid*>())
      for (const grid::GridColumn& c : g->columns())
        if (c.field.compare(columna, Qt::CaseInsensitive) == 0 && !c.caption.isEmpty()) return c.caption;
    return QString();
  };
  for (const Lote& l : lotes) {
    const QRegularExpressionMatch m = tabla.match(l.texto);
    if (!m.hasMatch()) continue;
    for (const Parametros& fila : l.filas) {
      QVariantMap valores;
      // Parameter names start with a colon, which is cut to get the column: ":Empresa" becomes
      // "Empresa". This works only while parameters are named after their columns.
      for (const auto& [nombre, valor] : fila) valores.insert(nombre.mid(1), valor);
      const QString causa = ui::tooLongCause(db(), m.captured(1), valores, this, captionDe);
      if (!causa.isEmpty()) return QStringLiteral(": ") + causa;
    }
  }
  return {};
}

void MarcoExpediente::btnSeleccionarEmpleadoClick() {
  ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEmpleados"),
                        {def_.opcion, ui::Via::Form, this, btnSeleccionarEmpleado});
}

void MarcoExpediente::btnFiltrarPorEmpleadoClick() {
  ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), {def_.opcion, ui::Via::Frame, this});
}

MarcoExpediente::ConsultaReporte MarcoExpediente::ConsultaEncabezado() const {
  return {[](QSqlDatabase db, int clave, QString* error) {
            // The clock is read when the query runs, not when the list of queries is built.
            return LeeFilaExpediente(db, clave, velora::now(), FilaExpediente{}, error);
          },
          def_.contexto, def_.contexto};
}

// The returned query holds its own copies of the name and the statement, since it runs after the
// arguments may be gone. The statement takes the employee through :ClaveEmpleado. The first
// context is logged when the read returns nothing, the second when it throws.
MarcoExpediente::ConsultaReporte MarcoExpediente::ConsultaLista(const QString& dataSet, const QString& sentencia,
                                                               const QString& contexto, const QString& contextoOtro) {
  return {[dataSet, sentencia](QSqlDatabase db, int clave, QString* error) {
            return LeeDataSet(db, dataSet, sentencia, {{QStringLiteral(":ClaveEmpleado"), clave}}, error);
          },
          contexto, contextoOtro};
}

// Empties the sets but leaves them registered with the report, so a failed preparation does not
// leave another employee's rows in it.
void MarcoExpediente::vaciaDataSets() {
  for (const auto& d : dataSets_) d->clear();
}

bool MarcoExpediente::OpenDataReporte(int AClaveEmpleado) {
  // The new sets are collected apart and replace the old ones only after the last query has
  // succeeded, so the report never holds a mix of two employees.
  std::vector<std::unique_ptr<report::MemoryDataSet>> nuevos;
  for (const ConsultaReporte& c : ConsultasReporte()) {
    QString error;
    std::unique_ptr<report::MemoryDataSet> ds;
    try {
      ds = c.lee(db(), AClaveEmpleado, &error);
      if (!ds) {
        RegistraError(c.contexto, QStringLiteral("Error al preparar el Reporte"), error);
        vaciaDataSets();
        return false;
      }
    } catch (const std::exception& e) {
      RegistraError(c.contextoOtro, QStringLiteral("Error al leer la tabla Empleados"), QString::fromStdString(e.what()));
      vaciaDataSets();
      return false;
    }
    nuevos.push_back(std::move(ds));
  }
  // The order matters: the assignment destroys the old sets, so the report must drop its pointers
  // before it, and the new sets can be added only after it.
  for (const auto& d : dataSets_) frxReport.removeDataSet(d.get());
  dataSets_ = std::move(nuevos);
  for (const auto& d : dataSets_) frxReport.addDataSet(d.get());
  return true;
}

}  // namespace velora::employees

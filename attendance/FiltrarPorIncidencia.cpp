/*
 * Builds a dialog of three linked search boxes over CatalogoIncidencias and passes the key in the
 * first box on to another window. A search goes from buscaDesde to TraeIncidencia, which reads one
 * row and fills the labels, the day checks, the colour sample and all three boxes from it. Those
 * writes would start new searches, so the code that fills the boxes holds bEditing true meanwhile.
 * The button reads the key box again and sends its number through the table in despacho.
 */
#include "attendance/FiltrarPorIncidencia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "attendance/Openers.h"
#include "attendance/SchedulePickLists.h"
#include "platform/Bitacora.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "platform/ColorPanel.h"
#include "platform/Dialogs.h"

QPointer<TfrmFiltrarPorIncidencia> frmFiltrarPorIncidencia;

namespace {

using velora::employees::LlenaCaja;
using velora::employees::MuestraEnCaja;

// Serves as the window title and also as the source named in the log when a list cannot be read.
const QString kCaption = QStringLiteral("Filtrar por Incidencia");
const QString kDosBlancos = QStringLiteral("  ");

// The labels are empty when the constructor fixes the window's size, so the minimum width is what
// reserves room for the values shown later.
QLabel* etiqueta(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setMinimumWidth(200);
  return l;
}

// These texts carry their two leading blanks themselves, so the caller adds no kDosBlancos. A code
// outside 0 to 4 gives an empty label.
QString tipoDeIncidencia(int tipo) {
  switch (tipo) {
    case 0: return QStringLiteral("  Justifica Día");
    case 1: return QStringLiteral("  Justifica Entrada");
    case 2: return QStringLiteral("  Justifica Salida");
    case 3: return QStringLiteral("  Falta");
    case 4: return QStringLiteral("  Sanción");
    default: return {};
  }
}

// The windows that can receive the key: each row joins a window name and the slot it is reached
// through with the call that delivers the value. A further receiver needs its own row here. The
// table is static, so it is built once, at the first use.
const std::vector<velora::ui::HandOffRow<int>>& despacho() {
  static const std::vector<velora::ui::HandOffRow<int>> rows{
      velora::ui::handOffTo<velora::attendance::IncidenceOpener, int>(
          QStringLiteral("AplicarIncidencias"), velora::ui::Via::Frame,
          [](velora::attendance::IncidenceOpener& opener, const int& clave) { opener.TraeIncidencia(clave); })};
  return rows;
}

}  // namespace

// The widget pointers have no value until they are set here, so the lists are filled and the
// labels cleared only at the end, when every control exists.
TfrmFiltrarPorIncidencia::TfrmFiltrarPorIncidencia(QWidget* parent) : velora::ui::HandOffDialog(parent) {
  setObjectName(QStringLiteral("frmFiltrarPorIncidencia"));
  setWindowTitle(kCaption);

  cbClave = velora::employees::CajaDeBusqueda(this, "cbClave");
  cbDescripcion = velora::employees::CajaDeBusqueda(this, "cbDescripcion");
  cbDescripcionCorta = velora::employees::CajaDeBusqueda(this, "cbDescripcionCorta");
  auto* busqueda = new QFormLayout;
  busqueda->addRow(QStringLiteral("Clave:"), cbClave);
  busqueda->addRow(QStringLiteral("Descripción:"), cbDescripcion);
  busqueda->addRow(QStringLiteral("Desc. Corta:"), cbDescripcionCorta);

  lblClave = etiqueta(this, "lblClave");
  lblDescripcion = etiqueta(this, "lblDescripcion");
  lblDescripcionCorta = etiqueta(this, "lblDescripcionCorta");
  lblTipo = etiqueta(this, "lblTipo");
  lblConSueldo = etiqueta(this, "lblConSueldo");
  pnlDescripcionCorta = new velora::ui::ColorPanel(this);
  pnlDescripcionCorta->setObjectName(QStringLiteral("pnlDescripcionCorta"));
  pnlDescripcionCorta->setMinimumHeight(24);
  auto* detalle = new QFormLayout;
  detalle->addRow(QStringLiteral("Clave:"), lblClave);
  detalle->addRow(QStringLiteral("Descripción:"), lblDescripcion);
  detalle->addRow(QStringLiteral("Desc. Corta:"), lblDescripcionCorta);
  detalle->addRow(QStringLiteral("Tipo:"), lblTipo);
  detalle->addRow(QStringLiteral("Con Sueldo:"), lblConSueldo);
  detalle->addRow(QString(), pnlDescripcionCorta);

  gbReglas = new QGroupBox(QStringLiteral("Reglas"), this);
  gbReglas->setObjectName(QStringLiteral("gbReglas"));
  lblMaxAnual = etiqueta(gbReglas, "lblMaxAnual");
  lblMaxMensual = etiqueta(gbReglas, "lblMaxMensual");
  lblMaxQuincenal = etiqueta(gbReglas, "lblMaxQuincenal");
  lblMaxSemanal = etiqueta(gbReglas, "lblMaxSemanal");
  lblMaxConsecutivos = etiqueta(gbReglas, "lblMaxConsecutivos");
  // Replaces the 200 set by etiqueta: the limits are short numbers, and the wider labels would
  // stretch the whole fixed-size window.
  for (QLabel* l : {lblMaxAnual, lblMaxMensual, lblMaxQuincenal, lblMaxSemanal, lblMaxConsecutivos})
    l->setMinimumWidth(60);
  auto* maximos = new QFormLayout;
  maximos->addRow(QStringLiteral("Máximo Anual:"), lblMaxAnual);
  maximos->addRow(QStringLiteral("Máximo Mensual:"), lblMaxMensual);
  maximos->addRow(QStringLiteral("Máximo Quincenal:"), lblMaxQuincenal);
  maximos->addRow(QStringLiteral("Máximo Semanal:"), lblMaxSemanal);
  maximos->addRow(QStringLiteral("Máximo Consecutivos:"), lblMaxConsecutivos);
  auto* dias = new QVBoxLayout;
  const char* nombres[7] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
  for (int i = 0; i < 7; ++i) {
    // The day names hold accented letters, so they are read as UTF-8.
    chkDias[i] = new QCheckBox(QString::fromUtf8(nombres[i]), gbReglas);
    // The names count from 1 and the array from 0: chkDias[0] is "chkDia1", Monday, and chkDias[6]
    // is "chkDia7", Sunday.
    chkDias[i]->setObjectName(QStringLiteral("chkDia%1").arg(i + 1));
    // Shown, never changed here.
    chkDias[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignoring the mouse is not enough: a check box with the focus could still be switched with
    // the space bar.
    chkDias[i]->setFocusPolicy(Qt::NoFocus);
    dias->addWidget(chkDias[i]);
  }
  auto* reglas = new QHBoxLayout(gbReglas);
  reglas->addLayout(maximos);
  reglas->addLayout(dias);

  btnAplicarFiltro = new QPushButton(QStringLiteral("Aplicar filtro"), this);
  btnAplicarFiltro->setObjectName(QStringLiteral("btnAplicarFiltro"));
  // Push buttons in a dialog are automatic defaults in Qt, so without this Enter in a search box
  // could press the button and hand the key over.
  btnAplicarFiltro->setAutoDefault(false);

  auto* izquierda = new QVBoxLayout;
  izquierda->addLayout(busqueda);
  izquierda->addSpacing(8);
  izquierda->addLayout(detalle);
  izquierda->addStretch(1);
  auto* arriba = new QHBoxLayout;
  arriba->addLayout(izquierda, 1);
  arriba->addWidget(gbReglas);
  auto* abajo = new QHBoxLayout;
  abajo->addStretch(1);
  abajo->addWidget(btnAplicarFiltro);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(arriba);
  layout->addLayout(abajo);
  // Taken after all layouts are in place, so the size hint is complete. Each side is at least the
  // given minimum: a hint of 500 x 400 gives 640 x 400.
  setFixedSize(sizeHint().expandedTo(QSize(640, 360)));

  velora::employees::BuscaDesdeCajas(this, {cbClave, cbDescripcion, cbDescripcionCorta}, [this](QComboBox* box) { buscaDesde(box); });
  connect(btnAplicarFiltro, &QPushButton::clicked, this, &TfrmFiltrarPorIncidencia::btnAplicarFiltroClick);

  bEditing = false;
  // Without a main window or a connection the dialog still opens, with its lists unfilled.
  if (frmMainVelora && frmMainVelora->ConnectDB()) llenaListas();
  limpiaEtiquetas();
}

void TfrmFiltrarPorIncidencia::showEvent(QShowEvent* event) {
  velora::ui::HandOffDialog::showEvent(event);
  velora::employees::CentraEnVentanaPrincipal(*this);
}

// Each box is filled by its own query, sorted by its own column, so the same position in two boxes
// need not be the same type. That is why searches go by text and not by position.
void TfrmFiltrarPorIncidencia::llenaListas() {
  // The boxes are already connected at this point; filling them must not count as a search.
  QScopedValueRollback<bool> editando(bEditing, true);
  const auto lee = [](const char* columna) {
    QSqlQuery q(ConexionPrincipal());
    q.setForwardOnly(true);
    QStringList out;
    // A column name cannot be a bound value, so it is put into the statement, at both %1 marks.
    // Pass only column names written in the code, never typed text.
    if (!q.exec(QStringLiteral("Select %1 From CatalogoIncidencias Where ClaveIncidencia <> 200 Order By %1")
                    .arg(QLatin1String(columna)))) {
      // A failed read is logged and gives an empty list; the other boxes are still read.
      RegistraError(kCaption, QStringLiteral("Error al leer la tabla CatalogoIncidencias"),
                    velora::employees::TextoError(q));
      return out;
    }
    while (q.next()) out << q.value(0).toString();
    return out;
  };
  LlenaCaja(cbClave, lee("ClaveIncidencia"));
  LlenaCaja(cbDescripcion, lee("DescripcionIncidencia"));
  LlenaCaja(cbDescripcionCorta, lee("DescripcionIncidenciaCorta"));
}

// Empties the text labels only; the day checks, the colour sample and the search boxes are left
// alone.
void TfrmFiltrarPorIncidencia::limpiaEtiquetas() {
  for (QLabel* l : {lblClave, lblDescripcion, lblDescripcionCorta, lblTipo, lblConSueldo, lblMaxAnual, lblMaxMensual,
                    lblMaxQuincenal, lblMaxSemanal, lblMaxConsecutivos})
    l->clear();
}

// The key goes on untrimmed because TraeIncidencia trims it before making it a number. The
// descriptions are compared as text, so outer blanks must go here.
void TfrmFiltrarPorIncidencia::buscaDesde(QComboBox* box) {
  if (bEditing) return;
  const QString texto = box->currentText();
  if (box == cbClave) TraeIncidencia(PorClave, texto);
  else if (box == cbDescripcion) TraeIncidencia(PorDescripcion, texto.trimmed());
  else TraeIncidencia(PorDescripcionCorta, texto.trimmed());
}

// Searches for the whole value, not for a part of it. When several types share a description, the
// one with the lowest key is shown.
void TfrmFiltrarPorIncidencia::TraeIncidencia(int tipo, const QString& texto) {
  if (bEditing) return;
  // Put back on either way out, and still true while the message box is open, so a box event then
  // starts no second search.
  QScopedValueRollback<bool> editando(bEditing, true);
  // Used for the key search and its message: " 205 " looks for 205, while "20x" looks for 0 and
  // the message names 0.
  const int clave = texto.trimmed().toInt();  // 0 when it is not a number
  QString condicion;
  velora::employees::Parametros parametros;
  switch (tipo) {
    case PorClave:
      condicion = QStringLiteral("ClaveIncidencia = :Valor");
      parametros.emplace_back(QStringLiteral(":Valor"), clave);
      break;
    case PorDescripcion:
      condicion = QStringLiteral("DescripcionIncidencia = :Valor");
      parametros.emplace_back(QStringLiteral(":Valor"), texto);
      break;
    default:
      condicion = QStringLiteral("DescripcionIncidenciaCorta = :Valor");
      parametros.emplace_back(QStringLiteral(":Valor"), texto);
      break;
  }
  // Only fixed column names are joined into the statement. The searched value travels as a
  // parameter, so quotes in a description do not disturb it.
  const auto fila = velora::employees::PrimeraFila(
      ConexionPrincipal(),
      QStringLiteral("Select * From CatalogoIncidencias Where ") + condicion + QStringLiteral(" Order By ClaveIncidencia"),
      parametros);
  // Done before the result is tested, so that no text of the earlier type stands behind the
  // message when nothing is found.
  limpiaEtiquetas();
  if (!fila) {
    QString mensaje;
    switch (tipo) {
      case PorClave: mensaje = QStringLiteral("La clave de la Incidencia %1 no ha sido registrada").arg(clave); break;
      case PorDescripcion: mensaje = QStringLiteral("El Incidencia %1 no ha sido registrada").arg(texto); break;
      default: mensaje = QStringLiteral("La Clave Corta de la Incidencia %1 no ha sido registrada").arg(texto); break;
    }
    velora::ui::showMessage(mensaje, this);
    return;
  }
  // Columns are fetched by name, so the order in which Select * returns them does not matter.
  const auto v = [&](const char* columna) { return fila->value(QString::fromLatin1(columna)); };
  const QString encontrada = v("ClaveIncidencia").toString();
  const QString descripcion = v("DescripcionIncidencia").toString();
  const QString corta = v("DescripcionIncidenciaCorta").toString();
  lblClave->setText(kDosBlancos + encontrada);
  lblDescripcion->setText(kDosBlancos + descripcion);
  lblDescripcionCorta->setText(kDosBlancos + corta);
  // All three boxes take the row found, whichever one started the search. The key box matters
  // most, since btnAplicarFiltroClick reads it.
  MuestraEnCaja(cbClave, encontrada);
  MuestraEnCaja(cbDescripcion, descripcion);
  MuestraEnCaja(cbDescripcionCorta, corta);
  lblTipo->setText(tipoDeIncidencia(v("Tipo").toInt()));
  // Any value but 0 counts as paid here, while a day below is ticked only by exactly 1.
  lblConSueldo->setText(v("ConGoceDeSueldo").toInt() != 0 ? QStringLiteral("  Si") : QStringLiteral("  No"));
  lblMaxAnual->setText(v("MaxAnual").toString());
  lblMaxMensual->setText(v("MaxMensual").toString());
  lblMaxQuincenal->setText(v("MaxQuincenal").toString());
  lblMaxSemanal->setText(v("MaxSemanal").toString());
  lblMaxConsecutivos->setText(v("MaxConsecutivos").toString());
  const char* aplica[7] = {"AplicaLunes", "AplicaMartes", "AplicaMiercoles", "AplicaJueves",
                           "AplicaViernes", "AplicaSabado", "AplicaDomingo"};
  // Both arrays run from Monday to Sunday; changing the order of one alone would tick the wrong
  // days.
  for (int i = 0; i < 7; ++i) chkDias[i]->setChecked(v(aplica[i]).toInt() == 1);
  pnlDescripcionCorta->setText(corta);
  pnlDescripcionCorta->setColor(ColorDeIncidencia(v("Red").toInt(), v("Green").toInt(), v("Blue").toInt()));
  pnlDescripcionCorta->setFontColor(
      ColorDeIncidencia(v("FontRed").toInt(), v("FontGreen").toInt(), v("FontBlue").toInt()));
}

void TfrmFiltrarPorIncidencia::btnAplicarFiltroClick() {
  // Read from the box and not from the last search, so a key typed without searching is handed
  // over as typed.
  const int clave = cbClave->currentText().trimmed().toInt();
  // The dialog closes only when handOff reports success; otherwise it stays open.
  if (velora::ui::handOff(*this, despacho(), clave)) accept();
}

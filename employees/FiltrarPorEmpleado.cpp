/*
 * Finds one employee, shows his data and photo, and hands his key to the opener. The first show
 * loads the three search boxes; after that a choice or Enter in a box goes through buscaDesde to
 * TraeEmpleado, which runs one statement and writes the row into the labels and back into the
 * boxes. Those writes could start new searches, so bEditing stays true during a search or refill,
 * and the search methods return at once while it is set. The key label is the result:
 * btnAplicarFiltroClick reads the key from it, not from the boxes.
 */
#include "employees/FiltrarPorEmpleado.h"

#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "employees/Despacho.h"
#include "employees/EmpleadosDatos.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

QPointer<TfrmFiltrarPorEmpleado> frmFiltrarPorEmpleado;

namespace {

using velora::employees::NombreParaComparar;
using velora::employees::CajaDeBusqueda;
using velora::employees::LlenaCaja;
using velora::employees::MuestraEnCaja;

// The texts of a statement's first column.
QStringList textos(const QString& sentencia) {
  QSqlQuery q(ConexionPrincipal());
  q.setForwardOnly(true);
  // The failure leaves as an exception, so no caller mistakes it for an empty list; Editando
  // lowers bEditing on the way out.
  if (!q.exec(sentencia)) throw std::runtime_error(velora::employees::TextoError(q).toStdString());
  QStringList out;
  while (q.next()) out << q.value(0).toString();
  return out;
}

QLabel* etiqueta(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  // The labels are still empty when the constructor fixes the dialog's size, so this width keeps
  // room for the values to come.
  l->setMinimumWidth(220);
  return l;
}

// The column of the third box by kind.
const char* columnaClaves(int tipo) {
  // The result is placed in the SQL text itself, where a column name cannot be a bound parameter,
  // so it must come from this fixed list. PorClave and PorNombre fall to RFC.
  switch (tipo) {
    case TfrmFiltrarPorEmpleado::PorCURP: return "CURP";
    case TfrmFiltrarPorEmpleado::PorReferencia: return "Referencia";
    default: return "RFC";
  }
}

// bEditing for the length of a search or refill, also when it throws.
struct Editando {
  bool& flag;
  explicit Editando(bool& f) : flag(f) { flag = true; }
  // Sets false rather than the earlier value, so two of these must not be nested on the same flag:
  // the inner one would lower it while the outer work still runs.
  ~Editando() { flag = false; }
};

}  // namespace

TfrmFiltrarPorEmpleado::TfrmFiltrarPorEmpleado(QWidget* parent) : velora::ui::HandOffDialog(parent) {
  setObjectName(QStringLiteral("frmFiltrarPorEmpleado"));
  setWindowTitle(QStringLiteral("Buscar Empleado"));

  cbClave = CajaDeBusqueda(this, "cbClave");
  cbNombre = CajaDeBusqueda(this, "cbNombre");
  cbClaves = CajaDeBusqueda(this, "cbClaves");
  btnRFC = velora::employees::Boton(this, "btnRFC", QStringLiteral("Buscar por RFC"), QStyle::SP_ArrowRight,
                                    QStringLiteral("RFC"));
  btnCURP = velora::employees::Boton(this, "btnCURP", QStringLiteral("Buscar por CURP"), QStyle::SP_ArrowRight,
                                     QStringLiteral("CURP"));
  btnRef = velora::employees::Boton(this, "btnRef", QStringLiteral("Buscar por Referencia"), QStyle::SP_ArrowRight,
                                    QStringLiteral("Ref"));
  auto* tipos = new QHBoxLayout;
  tipos->addWidget(btnRFC);
  tipos->addWidget(btnCURP);
  tipos->addWidget(btnRef);
  tipos->addStretch(1);
  auto* busqueda = new QFormLayout;
  busqueda->addRow(QStringLiteral("Clave:"), cbClave);
  busqueda->addRow(QStringLiteral("Nombre:"), cbNombre);
  busqueda->addRow(tipos);
  lblClaves = new QLabel(QStringLiteral("RFC:"), this);
  lblClaves->setObjectName(QStringLiteral("lblClaves"));
  busqueda->addRow(lblClaves, cbClaves);

  lblClaveEmpleado = etiqueta(this, "lblClaveEmpleado");
  lblNombre = etiqueta(this, "lblNombre");
  lblRFC = etiqueta(this, "lblRFC");
  lblCURP = etiqueta(this, "lblCURP");
  lblReferencia = etiqueta(this, "lblReferencia");
  lblDepartamento = etiqueta(this, "lblDepartamento");
  lblPlan = etiqueta(this, "lblPlan");
  auto* detalle = new QFormLayout;
  detalle->addRow(QStringLiteral("Clave:"), lblClaveEmpleado);
  detalle->addRow(QStringLiteral("Nombre:"), lblNombre);
  detalle->addRow(QStringLiteral("RFC:"), lblRFC);
  detalle->addRow(QStringLiteral("CURP:"), lblCURP);
  detalle->addRow(QStringLiteral("Referencia:"), lblReferencia);
  detalle->addRow(QStringLiteral("Departamento:"), lblDepartamento);
  detalle->addRow(QStringLiteral("Plan:"), lblPlan);

  imgFoto = velora::employees::CreaFoto(this);

  btnAplicarFiltro = new QPushButton(QStringLiteral("Aplicar filtro"), this);
  btnAplicarFiltro->setObjectName(QStringLiteral("btnAplicarFiltro"));
  // Without this, Enter in a search box could also press the button as the dialog's default.
  btnAplicarFiltro->setAutoDefault(false);

  auto* datos = new QVBoxLayout;
  datos->addLayout(busqueda);
  datos->addSpacing(8);
  datos->addLayout(detalle);
  auto* arriba = new QHBoxLayout;
  arriba->addLayout(datos, 1);
  arriba->addWidget(imgFoto, 0, Qt::AlignTop);
  auto* abajo = new QHBoxLayout;
  abajo->addStretch(1);
  abajo->addWidget(btnAplicarFiltro);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(arriba);
  layout->addLayout(abajo);
  // The larger of the hint and 620 by 380 in each direction: a hint of 700 by 350 gives 700 by
  // 380.
  setFixedSize(sizeHint().expandedTo(QSize(620, 380)));

  velora::employees::BuscaDesdeCajas(this, {cbClave, cbNombre, cbClaves},
                                     velora::ui::atSlot(this, [this](QComboBox* box) { buscaDesde(box); }));
  connect(btnRFC, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmFiltrarPorEmpleado::btnRFCClick));
  connect(btnCURP, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmFiltrarPorEmpleado::btnCURPClick));
  connect(btnRef, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmFiltrarPorEmpleado::btnRefClick));
  connect(btnAplicarFiltro, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmFiltrarPorEmpleado::btnAplicarFiltroClick));

  if (frmMainVelora) frmMainVelora->ConnectDB();
  limpiaEtiquetas();
}

void TfrmFiltrarPorEmpleado::showEvent(QShowEvent* event) {
  velora::ui::HandOffDialog::showEvent(event);
  velora::employees::CentraEnVentanaPrincipal(*this);
  // Once per show: a message box that takes the focus away and gives it
  // back leaves the boxes as they are.
  if (llenas_) return;
  // Raised before the fill, so another show event in the course of it starts no second one.
  // Nothing lowers it again: the lists are read once in the life of the dialog object.
  llenas_ = true;
  llenaListas();
}

void TfrmFiltrarPorEmpleado::llenaListas() {
  {
    // The block ends Editando before LlenaClaves is called. With bEditing still true, LlenaClaves
    // would return at once and the third box would stay empty.
    Editando editando(bEditing);
    LlenaCaja(cbClave, textos(QStringLiteral("Select ClaveEmpleado From Empleados Order By ClaveEmpleado")));
    LlenaCaja(cbNombre, textos(QStringLiteral("Select Nombre || ' ' || ApellidoPaterno || ' ' || ApellidoMaterno "
                                          "From Empleados Order By Nombre, ApellidoPaterno, ApellidoMaterno")));
  }
  LlenaClaves(PorRFC);
}

void TfrmFiltrarPorEmpleado::LlenaClaves(int tipo) {
  if (bEditing) return;
  Editando editando(bEditing);
  // Kept for later: buscaDesde searches by this kind, and TraeEmpleado picks the value for the
  // third box by it.
  xClavesTipo = tipo;
  const QString columna = QString::fromLatin1(columnaClaves(tipo));
  lblClaves->setText(tipo == PorReferencia ? QStringLiteral("Referencia:") : columna + QLatin1Char(':'));
  // Emptied first, so that if the query throws, no RFC values remain under a CURP label.
  LlenaCaja(cbClaves, {});
  // The values as stored, those blank after trimming left out.
  LlenaCaja(cbClaves, textos(QStringLiteral("Select %1 From Empleados Where Trim(%1) <> '' Order By %1").arg(columna)));
}

void TfrmFiltrarPorEmpleado::limpiaEtiquetas() {
  for (QLabel* l : {lblClaveEmpleado, lblNombre, lblRFC, lblCURP, lblReferencia, lblDepartamento, lblPlan}) l->clear();
}

void TfrmFiltrarPorEmpleado::buscaDesde(QComboBox* box) {
  if (bEditing) return;
  const QString texto = box->currentText();
  // Only the key goes on untrimmed, as TraeEmpleado trims it before the conversion. The third box
  // has no fixed kind and takes the one last loaded.
  if (box == cbClave) TraeEmpleado(PorClave, texto);
  else if (box == cbNombre) TraeEmpleado(PorNombre, texto.trimmed());
  else TraeEmpleado(xClavesTipo, texto.trimmed());
}

void TfrmFiltrarPorEmpleado::TraeEmpleado(int tipo, const QString& texto) {
  if (bEditing) return;
  Editando editando(bEditing);
  bool esNumero = false;
  // Text that is no whole number gives 0: " 42 " searches for key 42, "12a" for key 0, and a
  // message about the latter names 0 too.
  const int clave = tipo == PorClave ? texto.trimmed().toInt(&esNumero) : 0;
  QString condicion;
  // If several employees share an RFC, CURP or reference, the lowest key is taken.
  QString orden = QStringLiteral("E.ClaveEmpleado");
  velora::employees::Parametros parametros;
  switch (tipo) {
    case PorClave:
      condicion = QStringLiteral("E.ClaveEmpleado = :Clave");
      parametros.emplace_back(QStringLiteral(":Clave"), esNumero ? clave : 0);
      break;
    case PorRFC:
    case PorCURP:
    case PorReferencia:
      condicion = QStringLiteral("E.%1 = :Texto").arg(QString::fromLatin1(columnaClaves(tipo)));
      parametros.emplace_back(QStringLiteral(":Texto"), texto);
      break;
    default: {
      // Several names may contain the text: the one that is the text wins,
      // then the lowest key.
      const QString nombre = NombreParaComparar(QStringLiteral("E."));
      condicion = nombre + QStringLiteral(" Like :Patron");
      // For "ana b c", key 3 "Mariana B C" and key 9 "Ana B C" both fit the pattern. Key 9 equals
      // the text and sorts as 0, key 3 as 1, so 9 is shown although 3 is lower.
      orden = QStringLiteral("Case When Trim(%1) = :Exacto Then 0 Else 1 End, E.ClaveEmpleado").arg(nombre);
      parametros.emplace_back(QStringLiteral(":Patron"), QLatin1Char('%') + texto.toLower() + QLatin1Char('%'));
      parametros.emplace_back(QStringLiteral(":Exacto"), texto.toLower());
      break;
    }
  }
  // The left joins keep an employee without a matching department or plan; the description is then
  // empty. An inner join would report him as not registered.
  const auto fila = velora::employees::PrimeraFila(
      ConexionPrincipal(),
      QStringLiteral("Select E.ClaveEmpleado, E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno As "
                     "Nombre, E.RFC, E.CURP, E.Referencia, E.ClaveDepartamento, D.DescripcionDepartamento, "
                     "E.ClavePlan, P.DescripcionPlan From Empleados E "
                     "Left Join Departamentos D On (E.ClaveDepartamento = D.ClaveDepartamento) "
                     "Left Join PlanAsistenciaMaestro P On (E.ClavePlan = P.ClavePlan) Where ") +
          condicion + QStringLiteral(" Order By ") + orden,
      parametros);
  // Cleared before the result is tested, so after a search without a match the key label is empty
  // and no earlier key can be handed over.
  limpiaEtiquetas();
  if (!fila) {
    QString mensaje;
    switch (tipo) {
      case PorClave:
        mensaje = QStringLiteral("La clave de Empleado %1 no ha sido registrada").arg(esNumero ? clave : 0);
        break;
      case PorRFC: mensaje = QStringLiteral("El RFC %1 no ha sido registrado").arg(texto); break;
      case PorCURP: mensaje = QStringLiteral("El CURP %1 no ha sido registrado").arg(texto); break;
      case PorReferencia: mensaje = QStringLiteral("La Referencia %1 no ha sido registrada").arg(texto); break;
      default: mensaje = QStringLiteral("El Nombre %1 no ha sido registrado").arg(texto); break;
    }
    // bEditing is still true while the message is open, so box changes in that time start no
    // search.
    velora::ui::showMessage(mensaje, this);
    return;
  }
  const QString dosBlancos = QStringLiteral("  ");
  const int encontrada = fila->value(QStringLiteral("ClaveEmpleado")).toInt();
  lblClaveEmpleado->setText(dosBlancos + QString::number(encontrada));
  lblNombre->setText(dosBlancos + fila->value(QStringLiteral("Nombre")).toString());
  lblRFC->setText(dosBlancos + fila->value(QStringLiteral("RFC")).toString());
  lblCURP->setText(dosBlancos + fila->value(QStringLiteral("CURP")).toString());
  lblReferencia->setText(dosBlancos + fila->value(QStringLiteral("Referencia")).toString());
  lblDepartamento->setText(dosBlancos + fila->value(QStringLiteral("ClaveDepartamento")).toString() +
                           QLatin1Char(' ') + fila->value(QStringLiteral("DescripcionDepartamento")).toString());
  lblPlan->setText(dosBlancos + fila->value(QStringLiteral("ClavePlan")).toString() + QLatin1Char(' ') +
                   fila->value(QStringLiteral("DescripcionPlan")).toString());
  MuestraEnCaja(cbClave, QString::number(encontrada));
  MuestraEnCaja(cbNombre, fila->value(QStringLiteral("Nombre")).toString());
  // Goes by the kind the box lists, not the kind searched: after a search by key with CURP loaded,
  // it shows the CURP.
  MuestraEnCaja(cbClaves, fila->value(QLatin1String(columnaClaves(xClavesTipo))).toString());
  jpgImage = velora::employees::LeeFoto(ConexionPrincipal(), encontrada);
  velora::employees::MuestraFoto(imgFoto, jpgImage);
}

void TfrmFiltrarPorEmpleado::btnAplicarFiltroClick() {
  // Only a finished search counts. With 57 in the label and 60 typed in the key box but not
  // searched, 57 is handed over.
  const int clave = velora::employees::EnteroDe(lblClaveEmpleado);
  if (velora::ui::handOff(*this, velora::employees::DespachoBuscadorEmpleado(), clave)) accept();
}

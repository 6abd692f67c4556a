/*
 * Builds a window with a sheet each for employees, departments and positions, and writes the typed
 * rows to the main database. A button's handler passes a row function to a common loop, which
 * calls it for successive rows until a needed cell is missing, the limit is reached or a close is
 * requested. A row with a key of 1 or more updates or inserts that record; one without is matched
 * by another field or given the next key, which then goes back into the sheet. The loop processes
 * events between rows, so flags shared with the close event and the key generator block re-entry
 * and postpone closing.
 */
#include "payroll/Importar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/MainVelora.h"
#include "platform/Textos.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/sheet/Sheet.h"
#include "platform/widgets/TopBar.h"

// A QPointer turns null when the window is destroyed, which matters because the window deletes
// itself on close.
QPointer<TfrmImportar> frmImportar;

namespace {

using velora::payroll::CatalogoImportado;
using velora::payroll::Parametros;
using velora::ui::Sheet;

constexpr int kUltimaFila = 10000;  // sheet rows 2 to 10001
constexpr int kClavesGeneradas = 100;

// Column letters of the employee sheet.
enum ColumnaEmpleado { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U };

// Listed in the order of ColumnaEmpleado, 21 entries for A to U. The import reads cells by
// position, so a heading moved here without its enumerator would label the wrong data.
const char* const kEncabezadosEmpleados[] = {
    "ClaveEmpleado", "RFC",          "CURP",          "Nombre",    "ApellidoPaterno",     "ApellidoMaterno",
    "ClaveDepartamento", "ClavePuesto", "ClavePlan",  "Calle",     "Colonia",             "Municipio",
    "TelefonoCasa",  "EMail",        "FechaDeContratacion", "FechaDeNacimiento", "Sexo", "Salario",
    "SeguroSocial",  "Relación",     "Referencia"};

// A cell's text as a whole number; 0 when it is not one (or is missing). A
// number its column cannot hold stays as it is and fails its row's write.
QVariant entero(const QString& texto) { return velora::payroll::EnteroLeido(texto); }

// Fills row 0 and makes a column as wide as its heading plus 16 pixels, measured with the sheet's
// own font.
void escribeEncabezados(Sheet* hoja, const QStringList& textos) {
  const QFontMetrics metricas(hoja->font());
  for (int c = 0; c < textos.size(); ++c) {
    hoja->setCellText(0, c, textos.at(c));
    hoja->setColumnWidth(c, metricas.horizontalAdvance(textos.at(c)) + 16);
  }
}

// A date column of the employee sheet: a missing or blank cell gives
// 1 January 1960 at 12:00; otherwise day, month and year are read by
// position from "dd/MM/aaaa" (a part that is not a number counts as 1, 1 and
// 1910). A date that cannot be, or a year below 1000 (a short year such as
// "5/3/90"), stops the import at this row.
QDateTime fechaDe(const Sheet* hoja, int fila, int columna) {
  const QString texto = hoja->cellText(fila, columna);
  if (!hoja->hasCell(fila, columna) || texto.trimmed().isEmpty()) return QDateTime(QDate(1960, 1, 1), QTime(12, 0));
  const auto parte = [&texto](int desde, int largo, int omision) {
    // A part that does not parse falls back instead of failing, so the checks below judge the
    // final numbers and not the text.
    bool ok = false;
    const int valor = texto.mid(desde, largo).toInt(&ok);
    return ok ? valor : omision;
  };
  // The positions assume two-digit days and months: "05/03/1990" gives 5, 3 and 1990. "05/03/90"
  // gives year 90, which the check below rejects.
  const int dia = parte(0, 2, 1), mes = parte(3, 2, 1), anio = parte(6, 4, 1910);
  const QDate fecha(anio, mes, dia);
  // QDate refuses days such as 31 February, but accepts year 90 as it stands, hence the separate
  // limit. The message adds 1 to the row because the sheet's index starts at 0.
  if (!fecha.isValid() || anio < 1000)
    throw std::runtime_error(QStringLiteral("Fecha inválida en la fila %1, columna %2: %3")
                                 .arg(fila + 1)
                                 .arg(Sheet::columnName(columna), texto)
                                 .toStdString());
  return QDateTime(fecha, QTime(0, 0));
}

}  // namespace

// The order matters: creaPestana fills the member pointers, the button table then copies them, and
// FormCreate writes headings into sheets that must already exist.
TfrmImportar::TfrmImportar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmImportar"));
  setWindowTitle(QStringLiteral("Importar Datos"));
  setAttribute(Qt::WA_DeleteOnClose);
  frmImportar = this;

  pnlTop = new QLabel(QStringLiteral("Los datos se deben introducir a partir de la celda 2A"), this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  pnlTop->setAlignment(Qt::AlignCenter);
  pnlTop->setFrameShape(QFrame::StyledPanel);
  pnlTop->setMargin(6);
  QFont negrita = pnlTop->font();
  negrita.setBold(true);
  pnlTop->setFont(negrita);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->addTab(creaPestana(QStringLiteral("Empleados"), btnImportaEmpleados, btnGenerarClavesEmpleados,
                                  rgEmpleados, rbEmpleadosClave, rbEmpleadosDescripcion, sgEmpleados, true),
                      QStringLiteral("Empleados"));
  PageControl->addTab(creaPestana(QStringLiteral("Departamentos"), btnImportaDepartamentos,
                                  btnGenerarClavesDepartamentos, rgDepartamentos, rbDepartamentosClave,
                                  rbDepartamentosDescripcion, sgDepartamentos, false),
                      QStringLiteral("Departamentos"));
  PageControl->addTab(creaPestana(QStringLiteral("Puestos"), btnImportaPuestos, btnGenerarClavesPuestos, rgPuestos,
                                  rbPuestosClave, rbPuestosDescripcion, sgPuestos, false),
                      QStringLiteral("Puestos"));

  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setAlignment(Qt::AlignCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(pnlTop);
  layout->addWidget(PageControl, 1);
  layout->addWidget(lblStatus);

  // Holds copies of the button pointers, so it must come after the tabs are built.
  const std::pair<QToolButton*, void (TfrmImportar::*)()> botones[] = {
      {btnImportaEmpleados, &TfrmImportar::btnImportaEmpleadosClick},
      {btnGenerarClavesEmpleados, &TfrmImportar::btnGenerarClavesEmpleadosClick},
      {btnImportaDepartamentos, &TfrmImportar::btnImportaDepartamentosClick},
      {btnGenerarClavesDepartamentos, &TfrmImportar::btnGenerarClavesDepartamentosClick},
      {btnImportaPuestos, &TfrmImportar::btnImportaPuestosClick},
      {btnGenerarClavesPuestos, &TfrmImportar::btnGenerarClavesPuestosClick},
  };
  // What stops an import (a failed look-up, an impossible date) reaches the
  // general error display here, not through the button's own code.
  for (const auto& [boton, handler] : botones)
    connect(boton, &QToolButton::clicked, this, [this, h = handler] {
      // Qt does not support exceptions that leave a slot and pass through its event loop, so they
      // end here. By then the row loop has already unwound and enabled the controls again.
      try {
        (this->*h)();
      } catch (const std::exception& error) {
        velora::ui::showUnhandledError(error);
      }
    });

  FormCreate();
}

TfrmImportar::~TfrmImportar() {
  // The query goes with the window.
  UniQuery.reset();
}

// Builds one tab and hands its controls back through the reference parameters. Object names are
// put together from `nombre`: "Empleados" gives "tsEmpleados", "btnImportaEmpleados" and
// "rbEmpleadosClave", so changing that text renames the widgets too.
QWidget* TfrmImportar::creaPestana(const QString& nombre, QToolButton*& importa, QToolButton*& generar,
                                   QGroupBox*& grupo, QRadioButton*& porClave, QRadioButton*& porDescripcion,
                                   Sheet*& hoja, bool empleados) {
  auto* pestana = new QWidget;
  pestana->setObjectName(QStringLiteral("ts") + nombre);
  const auto boton = [pestana](const QString& objeto, const QString& texto, QStyle::StandardPixmap icono) {
    auto* b = new QToolButton(pestana);
    b->setObjectName(objeto);
    b->setText(texto);
    b->setToolTip(texto);
    b->setIcon(pestana->style()->standardIcon(icono));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
  };
  importa = boton(QStringLiteral("btnImporta") + nombre, QStringLiteral("Importar"), QStyle::SP_DialogSaveButton);
  generar = boton(QStringLiteral("btnGenerarClaves") + nombre, QStringLiteral("Generar Claves"),
                  QStyle::SP_FileDialogListView);

  grupo = new QGroupBox(QStringLiteral("No Repetir"), pestana);
  grupo->setObjectName(QStringLiteral("rg") + nombre);
  // recorreFilas moves the focus to this box before it reads the rows, which takes it out of the
  // sheet.
  grupo->setFocusPolicy(Qt::StrongFocus);
  porClave = new QRadioButton(QStringLiteral("Clave Alfanumérica"), grupo);
  porClave->setObjectName(QStringLiteral("rb") + nombre + QStringLiteral("Clave"));
  porDescripcion = new QRadioButton(QStringLiteral("Descripción"), grupo);
  porDescripcion->setObjectName(QStringLiteral("rb") + nombre + QStringLiteral("Descripcion"));
  // One option is checked from the start, and radio buttons with the same parent exclude each
  // other. The handlers can therefore read this button alone and take unchecked to mean the other.
  porClave->setChecked(true);
  auto* radios = new QHBoxLayout(grupo);
  radios->setContentsMargins(6, 2, 6, 2);
  radios->addWidget(porClave);
  radios->addWidget(porDescripcion);

  auto* formato = new QLabel(QStringLiteral("El formato de fecha es: dd/MM/aaaa"), pestana);
  formato->setObjectName(QStringLiteral("lblFormato") + nombre);

  // The shared top bar: what a narrow window cannot show of the commands
  // stays reachable through its overflow menu; the legends give way first.
  auto* barra = new velora::ui::TopBar(pestana);
  barra->setObjectName(QStringLiteral("barra") + nombre);
  barra->addCommand(importa);
  barra->addCommand(generar);
  barra->addSeparator();
  barra->addWidget(grupo);
  barra->addSeparator();
  barra->addWidget(formato);
  if (empleados) {
    const auto leyenda = [pestana](const char* objeto, const QString& titulo, const QStringList& lineas) {
      auto* caja = new QWidget(pestana);
      caja->setObjectName(QString::fromLatin1(objeto));
      auto* fila = new QHBoxLayout(caja);
      fila->setContentsMargins(8, 0, 8, 0);
      auto* t = new QLabel(titulo, caja);
      t->setAlignment(Qt::AlignTop);
      fila->addWidget(t);
      fila->addWidget(new QLabel(lineas.join(QLatin1Char('\n')), caja));
      return caja;
    };
    barra->addSeparator();
    // These are the codes for column T. It is read as a whole number, so a blank or non-numeric
    // cell is stored as 0, the first entry of this legend.
    barra->addWidget(leyenda("pnlRelacion", QStringLiteral("Relación:"),
                             {QStringLiteral("0 = Sindicalizado"), QStringLiteral("1 = Confianza"),
                              QStringLiteral("2 = Externo"), QStringLiteral("3 = Otro")}));
    barra->addWidget(leyenda("pnlSexo", QStringLiteral("Sexo:"),
                             {QStringLiteral("F = Femenino"), QStringLiteral("M = Masculino")}));
  }

  hoja = new Sheet(pestana);
  hoja->setObjectName(QStringLiteral("sg") + nombre);
  auto* layout = new QVBoxLayout(pestana);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addWidget(hoja, 1);
  return pestana;
}

void TfrmImportar::FormCreate() {
  // The look-ups and writes of the window go through this object, so it must exist before a button
  // can be clicked.
  UniQuery = std::make_unique<velora::payroll::ConsultaImportacion>(ConexionPrincipal());
  lblStatus->clear();
  QStringList empleados;
  for (const char* e : kEncabezadosEmpleados) empleados << QString::fromUtf8(e);
  escribeEncabezados(sgEmpleados, empleados);
  // importaCatalogo reads these columns by position: 0 is the numeric key, 1 the description and 2
  // the short key. The positions sheet below has the same layout.
  escribeEncabezados(sgDepartamentos, {QStringLiteral("Clave Numérica"), QStringLiteral("Descripción Departamento"),
                                       QStringLiteral("Clave Alfanumérica")});
  escribeEncabezados(sgPuestos, {QStringLiteral("Clave Numérica"), QStringLiteral("Descripción Puesto"),
                                 QStringLiteral("Clave Alfanumérica")});
  PageControl->setCurrentIndex(0);
}

// ---- Keys --------------------------------------------------------------------

void TfrmImportar::generaClaves(Sheet* hoja) {
  // The import lets events through between rows, so this guard keeps keys from changing under a
  // running loop.
  if (importando_) return;
  // Overwrites whatever keys rows 1 to 100 hold. The import treats them like typed keys: the row
  // that gets 5 updates record 5 if there is one, and inserts it otherwise.
  for (int n = 1; n <= kClavesGeneradas; ++n) hoja->setCellText(n, 0, QString::number(n));
}

void TfrmImportar::btnGenerarClavesEmpleadosClick() { generaClaves(sgEmpleados); }
void TfrmImportar::btnGenerarClavesDepartamentosClick() { generaClaves(sgDepartamentos); }
void TfrmImportar::btnGenerarClavesPuestosClick() { generaClaves(sgPuestos); }

// ---- Look-ups and writes -------------------------------------------------------

int TfrmImportar::existe(const CatalogoImportado& catalogo, const QString& valor, int modo) {
  // The numeric key is bound as a number, so "12" searches for 12 and "12a" for 0. The other modes
  // bind the cell's text unchanged. Callers take a result of 0 as no match.
  const QVariant parametro = modo == velora::payroll::PorClave ? entero(valor) : QVariant(valor);
  return UniQuery->PrimerValor(velora::payroll::BuscaEnCatalogo(catalogo, modo),
                               {{velora::payroll::ParametroDeBusqueda(catalogo, modo), parametro}});
}

int TfrmImportar::ExisteClaveDepartamento(const QString& AValor, int AModo) {
  return existe(velora::payroll::kDepartamentos, AValor, AModo);
}
int TfrmImportar::ExisteClavePuesto(const QString& AValor, int AModo) {
  return existe(velora::payroll::kPuestos, AValor, AModo);
}
int TfrmImportar::UltimaClaveDepartamento() {
  // The next free key is one above the value read: 14 gives 15.
  return UniQuery->PrimerValor(velora::payroll::UltimaClaveDe(velora::payroll::kDepartamentos)) + 1;
}
int TfrmImportar::UltimaClavePuesto() {
  return UniQuery->PrimerValor(velora::payroll::UltimaClaveDe(velora::payroll::kPuestos)) + 1;
}

// A failed write is shown and reported as false, not thrown, so the import goes on with the next
// row once the message is closed. A failed look-up, by contrast, throws and ends the import.
bool TfrmImportar::ActualizaDato(const QString& ASentencia, const Parametros& AParametros) {
  QString error;
  if (UniQuery->Escribe(ASentencia, AParametros, &error)) return true;
  velora::ui::messageBox(
      QStringLiteral("Error al actualizar los datos \r\r") + error + QStringLiteral("\r\r") + ASentencia,
      QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
  return false;
}

bool TfrmImportar::ActualizaDatoEmpleado(const QString& ASentencia, Parametros AParametros,
                                         const QDateTime& AFechaDeContratacion, const QDateTime& AFechaDeNacimiento) {
  // The list was taken by value, so adding the dates leaves the caller's copy alone.
  AParametros.emplace_back(QStringLiteral(":FechaDeContratacion"), AFechaDeContratacion);
  AParametros.emplace_back(QStringLiteral(":FechaDeNacimiento"), AFechaDeNacimiento);
  return ActualizaDato(ASentencia, AParametros);
}

// ---- The row loop --------------------------------------------------------------

void TfrmImportar::ocupado(bool si) {
  // Covers the controls of all three tabs, not just the one in use, because the loop processes
  // events and a click on another tab would otherwise get through. The window itself stays enabled
  // so that it can still be closed.
  for (QWidget* w : std::initializer_list<QWidget*>{
           btnImportaEmpleados, btnGenerarClavesEmpleados, rgEmpleados, sgEmpleados, btnImportaDepartamentos,
           btnGenerarClavesDepartamentos, rgDepartamentos, sgDepartamentos, btnImportaPuestos,
           btnGenerarClavesPuestos, rgPuestos, sgPuestos})
    w->setEnabled(!si);
}

// Calls `fila` for successive rows from index 1, the first below the headings. It works
// synchronously, so callbacks may capture their caller's locals by reference.
void TfrmImportar::recorreFilas(Sheet* hoja, int columnaNombre, QGroupBox* grupo,
                                const std::function<void(int fila)>& fila) {
  // This return has to stay ahead of Fin: a nested call that ran its destructor would clear the
  // flag and enable the controls of the import still in progress.
  if (importando_) return;
  importando_ = true;
  // However the loop ends (also by an exception), the controls come back and
  // a close asked for meanwhile is carried out.
  struct Fin {
    TfrmImportar* w;
    ~Fin() {
      w->ocupado(false);
      w->importando_ = false;
      // The flag is cleared first, since closeEvent would otherwise refuse again. Queuing the call
      // lets the import handler return before the window, which deletes itself on close, goes
      // away.
      if (w->cierrePendiente_) QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
    }
  } fin{this};
  // A cell still being edited is finished when the focus leaves the sheet.
  grupo->setFocus();
  // Lets the focus change take effect while the sheet is still enabled, so that an open edit is in
  // its cell before the rows are read.
  QCoreApplication::processEvents();
  ocupado(true);
  for (int n = 1; n <= kUltimaFila && !cierrePendiente_; ++n) {
    // A missing cell in either column ends the import, even with data further down: with rows 1 to
    // 3 filled and 4 missing, row 5 is not read. A cell that exists but is blank does not stop the
    // loop; the row function decides what to do with it.
    if (!hoja->hasCell(n, 0) || !hoja->hasCell(n, columnaNombre)) break;
    lblStatus->setText(QStringLiteral("%1/%1").arg(n));
    // Repaints the status and lets a close request arrive. The test that follows keeps this row
    // from being written once one has.
    QCoreApplication::processEvents();
    if (cierrePendiente_) break;
    fila(n);
  }
}

void TfrmImportar::closeEvent(QCloseEvent* event) {
  if (importando_) {
    // The import stops after the row in hand; then the window closes.
    cierrePendiente_ = true;
    // Refusing the event keeps the window and its sheets alive while the loop is still using them,
    // as an accepted close would delete them.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// ---- Departments and positions -------------------------------------------------

void TfrmImportar::importaCatalogo(const CatalogoImportado& catalogo, Sheet* hoja, QGroupBox* grupo, bool porCorta) {
  using namespace velora::payroll;
  // The bound names are the catalogue's column names with a colon, so one row function serves both
  // departments and positions.
  const QString clave = QLatin1Char(':') + QLatin1String(catalogo.clave);
  const QString descripcion = QLatin1Char(':') + QLatin1String(catalogo.descripcion);
  const QString corta = QLatin1Char(':') + QLatin1String(catalogo.corta);
  recorreFilas(hoja, 1, grupo, [&](int n) {
    const QString textoDescripcion = hoja->cellText(n, 1);
    const QString textoCorta = hoja->cellText(n, 2);
    // Returns from the row function alone: the row is skipped and the loop continues.
    if (textoDescripcion.trimmed().isEmpty()) return;
    const auto escribe = [&](const QString& sentencia, const QVariant& k) {
      return ActualizaDato(sentencia, {{clave, k}, {descripcion, textoDescripcion}, {corta, textoCorta}});
    };
    const QVariant claveHoja = entero(hoja->cellText(n, 0));
    // Compared as a double because a number too long for 64 bits arrives as one. Blank cells,
    // text, fractions, 0 and negatives fall through to the path without a key.
    if (claveHoja.toDouble() >= 1) {
      // A typed key decides alone whether to update or insert; the "No Repetir" option has no
      // effect on such rows.
      escribe(existe(catalogo, hoja->cellText(n, 0), PorClave) ? ActualizaCatalogo(catalogo)
                                                               : InsertaCatalogo(catalogo),
              claveHoja);
      return;
    }
    if (porCorta && textoCorta.trimmed().isEmpty()) return;
    // Searches by the chosen field and gets the matching record's key, or 0 when there is none. If
    // the last key is 14, a new row gets 15, and since 15 is then put in the sheet, importing
    // again updates that record instead of adding another.
    int k = porCorta ? existe(catalogo, textoCorta, PorCorta) : existe(catalogo, textoDescripcion, PorDescripcion);
    const bool nuevo = k == 0;
    if (nuevo) k = UniQuery->PrimerValor(UltimaClaveDe(catalogo)) + 1;
    // The key goes into the sheet only once the record holds it.
    if (escribe(nuevo ? InsertaCatalogo(catalogo) : ActualizaCatalogo(catalogo), k))
      hoja->setCellText(n, 0, QString::number(k));
  });
}

void TfrmImportar::btnImportaDepartamentosClick() {
  // "Clave Alfanumérica" matches rows without a key by their short key, the other option by
  // description.
  importaCatalogo(velora::payroll::kDepartamentos, sgDepartamentos, rgDepartamentos, rbDepartamentosClave->isChecked());
}

void TfrmImportar::btnImportaPuestosClick() {
  importaCatalogo(velora::payroll::kPuestos, sgPuestos, rgPuestos, rbPuestosClave->isChecked());
}

// ---- Employees -----------------------------------------------------------------

void TfrmImportar::btnImportaEmpleadosClick() {
  using namespace velora::payroll;
  // On this tab the same two options mean other fields: "Clave Alfanumérica" matches by RFC and
  // "Descripción" by CURP.
  const bool porRFC = rbEmpleadosClave->isChecked();
  Sheet* hoja = sgEmpleados;
  // The loop needs a cell in the key column and in D, the name, to go on.
  recorreFilas(hoja, D, rgEmpleados, [&](int n) {
    if (hoja->cellText(n, D).trimmed().isEmpty()) return;
    const auto texto = [&](int c) { return hoja->cellText(n, c); };
    // Both dates are read before any look-up or write for the row. An impossible date therefore
    // stops the import with this row untouched, after the rows above it have been handled.
    const QDateTime contratacion = fechaDe(hoja, n, O);
    const QDateTime nacimiento = fechaDe(hoja, n, P);
    // Just the first letter counts, in either case: "femenino" is stored as F, while a blank cell
    // or any other text is stored as M.
    const QString sexo = texto(Q).trimmed();
    // A blank salary is stored as 0 and does not go through TextoANumero.
    const QString salario = texto(R).trimmed();
    // B to U in the order of the statements' columns; the dates are bound
    // by ActualizaDatoEmpleado.
    Parametros columnas{
        {QStringLiteral(":RFC"), texto(B)},
        {QStringLiteral(":CURP"), texto(C)},
        {QStringLiteral(":Nombre"), texto(D)},
        {QStringLiteral(":ApellidoPaterno"), texto(E)},
        {QStringLiteral(":ApellidoMaterno"), texto(F)},
        {QStringLiteral(":ClaveDepartamento"), entero(texto(G))},
        {QStringLiteral(":ClavePuesto"), entero(texto(H))},
        {QStringLiteral(":ClavePlan"), entero(texto(I))},
        {QStringLiteral(":Calle"), texto(J)},
        {QStringLiteral(":Colonia"), texto(K)},
        {QStringLiteral(":Municipio"), texto(L)},
        {QStringLiteral(":TelefonoCasa"), texto(M)},
        {QStringLiteral(":EMail"), texto(N)},
        {QStringLiteral(":Sexo"), sexo.startsWith(QLatin1Char('F'), Qt::CaseInsensitive) ? QStringLiteral("F")
                                                                                          : QStringLiteral("M")},
        {QStringLiteral(":Salario"), salario.isEmpty() ? 0.0 : TextoANumero(salario)},
        {QStringLiteral(":SeguroSocial"), texto(S)},
        {QStringLiteral(":TipoRelacion"), entero(texto(T))},
        {QStringLiteral(":Referencia"), texto(U)},
    };
    // Works on a fresh copy of the row's values, adding the key and, for an insert with a typed
    // key, a status of 0. The other two statements are run without :Status, so an update does not
    // bind a new status for an existing employee.
    const auto escribe = [&](const QString& sentencia, const QVariant& k, bool conStatus) {
      Parametros p = columnas;
      p.emplace_back(QStringLiteral(":ClaveEmpleado"), k);
      if (conStatus) p.emplace_back(QStringLiteral(":Status"), 0);
      return ActualizaDatoEmpleado(sentencia, std::move(p), contratacion, nacimiento);
    };

    const QVariant claveHoja = entero(texto(A));
    if (claveHoja.toDouble() >= 1) {
      // Any result other than 0 counts as found. The typed key is kept in both branches, so
      // nothing needs writing back to the sheet.
      if (UniQuery->PrimerValor(BuscaEmpleadoPorClave(), {{QStringLiteral(":ClaveEmpleado"), claveHoja}}))
        escribe(ActualizaEmpleado(), claveHoja, false);
      else
        escribe(InsertaEmpleadoConClave(), claveHoja, true);
      return;
    }
    // Without a key: matched by RFC or by CURP; a blank one skips the row.
    const QString identificador = porRFC ? texto(B) : texto(C);
    // The blank test trims, but the search below uses the text as typed, with any surrounding
    // spaces.
    if (identificador.trimmed().isEmpty()) return;
    int k = UniQuery->PrimerValor(porRFC ? BuscaEmpleadoPorRFC() : BuscaEmpleadoPorCURP(),
                                  {{porRFC ? QStringLiteral(":RFC") : QStringLiteral(":CURP"), identificador}});
    const bool nuevo = k == 0;
    // A new employee takes the key after the last one, and cell A receives it once the write has
    // succeeded. A failed row keeps its cell unchanged and is matched by RFC or CURP again on the
    // next import.
    if (nuevo) k = UniQuery->PrimerValor(UltimaClaveEmpleado()) + 1;
    if (escribe(nuevo ? InsertaEmpleadoNuevo() : ActualizaEmpleado(), k, false))
      hoja->setCellText(n, A, QString::number(k));
  });
}

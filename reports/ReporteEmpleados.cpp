/*
 * Builds two employee list windows, a full one and a short one with cards and photos, on a common
 * base. One column list yields both the Select and the model's field names, which keeps values and
 * fields in the same positions. The base constructor makes the widgets, the report and the print
 * menu; the derived one then sets its fields and views and calls FormCreate last, which runs the
 * first read. Each read joins the window's own Select head with the shared filter's conditions,
 * binds the filter's values and replaces the model's rows. The finder and filter buttons work on
 * that same filter and then read again.
 */
#include "reports/ReporteEmpleados.h"

#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/FiltrosDeVentana.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "employees/Credencial.h"
#include "employees/EmpleadosDatos.h"
#include "platform/Bitacora.h"
#include "platform/ProgramFolder.h"
#include "platform/grid/Grid.h"
#include "platform/report/PrintMenu.h"
#include "platform/report/Report.h"
#include "platform/widgets/TopBar.h"
#include "reports/ColumnasReporte.h"
#include "reports/Consultas.h"
#include "reports/ModeloDataSet.h"
#include "reports/PiezasReporte.h"

// Set by the constructors to the window built last; a QPointer turns null by itself once its
// window is deleted.
QPointer<TfrmReporteEmpleados> frmReporteEmpleados;
QPointer<TfrmReporteEmpleadosAbreviado> frmReporteEmpleadosAbreviado;

namespace velora::reports {
namespace {

// The source texts are UTF-8, so captions with accents have to be decoded as such.
QString s(const char* text) { return QString::fromUtf8(text); }

const QString kContexto = QStringLiteral("Reporte Empleados");

// A coded column of the employee as its text.
QString caso(const char* columna, std::initializer_list<std::pair<int, const char*>> textos, const char* otro) {
  // Puts the Empleados alias before the column, as CabezaEmpleados names that table E. The pairs
  // give the text of the known codes and otro the text for the rest: TipoRelacion reads 0 as
  // Sindicalizado, 1 as Confianza and, say, 5 as Externo.
  return TextoDeCodigo(QStringLiteral("E.") + QLatin1String(columna), textos, otro);
}

// Shared by the payroll type and the late-arrival period, which use the same codes; a code outside
// 0 to 3 reads Especial.
QString tipoNomina(const char* columna) {
  return caso(columna, {{0, "Semanal"}, {1, "Quincenal"}, {2, "Mensual"}, {3, "Catorcenal"}}, "Especial");
}
// Just 0 is listed, so 1, 2 or -1 come out alike as Si.
QString siNo(const char* columna) { return caso(columna, {{0, "No"}}, "Si"); }

// Pairs each field name with the SQL expression that fills it. The order is the order of the
// Select and of the model's fields, so both have to be taken from this list with the same
// abreviado. The short list adds Nombre2 after the names and leaves out Estado.
Columnas columnas(bool abreviado) {
  Columnas c;
  // Adds a column of Empleados under its own name: "RFC" becomes the field RFC filled by E.RFC.
  const auto e = [&c](const char* campo) { c.push_back({s(campo), QStringLiteral("E.") + s(campo)}); };
  for (const char* campo :
       {"ClaveEmpleado", "RFC", "CURP", "SeguroSocial", "Referencia", "Nombre", "ApellidoPaterno", "ApellidoMaterno"})
    e(campo);
  if (abreviado)
    c.push_back({s("Nombre2"), s("E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno")});
  // Anything other than 'M' reads Femenino, a null included, since a comparison with null does not
  // hold. The two texts have 9 and 8 letters; Trim drops the blank a database may pad the shorter
  // one with.
  c.push_back({s("Sexo"), s("Trim(Case When E.Sexo = 'M' Then 'Masculino' Else 'Femenino' End)")});
  c.push_back({s("Status"), caso("Status", {{0, "Alta"}, {1, "Baja Temporal"}, {2, "Baja"}}, nullptr)});
  c.push_back({s("TipoNomina"), tipoNomina("TipoNomina")});
  c.push_back({s("TipoContrato"), caso("TipoContrato",
                                       {{0, "Base o Permanente"}, {1, "Temporal o Eventual"}, {2, "Honorarios"}}, "Otro")});
  c.push_back({s("TipoRelacion"), caso("TipoRelacion", {{0, "Sindicalizado"}, {1, "Confianza"}}, "Externo")});
  for (const char* campo : {"FechaAlta", "UserNameAlta", "FechaUltimaModificacion", "UserNameUltimaModificacion",
                            "FechaDeContratacion", "FechaDeNacimiento", "FechaDeInicioDeLabores", "FechaDeFinDeLabores"})
    e(campo);
  // Each catalogue gives two columns, the key from the employee and the description from the
  // joined table: ClavePlan yields E.ClavePlan and PAM.DescripcionPlan. The aliases have to match
  // the joins in CabezaEmpleados.
  const struct {
    const char* clave;
    const char* descripcion;
    const char* alias;
  } catalogos[] = {{"ClaveDepartamento", "DescripcionDepartamento", "D"},
                   {"ClavePuesto", "DescripcionPuesto", "P"},
                   {"ClaveCentroDeCosto", "DescripcionCentroDeCosto", "CC"},
                   {"ClaveSucursal", "DescripcionSucursal", "S"},
                   {"ClavePlan", "DescripcionPlan", "PAM"}};
  for (const auto& k : catalogos) {
    e(k.clave);
    c.push_back({s(k.descripcion), s(k.alias) + QLatin1Char('.') + s(k.descripcion)});
  }
  for (const char* campo : {"TiempoExtraAntes", "TiempoExtraDespues", "TiempoExtraEnCualquierDia", "TiempoExtraAutomatico"})
    c.push_back({s(campo), siNo(campo)});
  c.push_back({s("RedondeoTiempoExtra"), caso("RedondeoTiempoExtra", {{0, "Horas"}, {1, "Medias Horas"}}, "Sin redondeo")});
  c.push_back({s("ControlDeRetardos"), siNo("ControlDeRetardos")});
  e("NumeroDeRetardos");
  c.push_back({s("PeriodoRetardos"), tipoNomina("PeriodoRetardos")});
  for (const char* campo :
       {"Salario", "Calle", "NumeroExterior", "NumeroInterior", "Colonia", "CP", "Localidad", "Municipio", "Entidad",
        "Ciudad", "ClaveEstado"})
    e(campo);
  // ES is joined for the full list alone; selecting it in the short one would name a table the
  // statement does not have.
  if (!abreviado) c.push_back({s("Estado"), s("ES.Estado")});
  for (const char* campo : {"TelefonoCasa", "TelefonoTrabajo", "TelefonoCelular", "TelefonoOtro", "EMail"}) e(campo);
  return c;
}

// The table view's columns: caption and field (the full list's captions
// serve the short list too).
struct Caption {
  const char* campo;
  const char* caption;
};
// Also decides which fields can become columns: a field without an entry here, such as Nombre2,
// Estado or FechaDeInicioDeLabores, stays in the model but gets no column.
const Caption kCaptions[] = {
    {"ClaveEmpleado", "Clave Empleado"},
    {"RFC", "RFC "},
    {"CURP", "CURP "},
    {"SeguroSocial", "Seguro Social"},
    {"Referencia", "Referencia "},
    {"Nombre", "Nombre "},
    {"ApellidoPaterno", "Apellido Paterno"},
    {"ApellidoMaterno", "Apellido Materno"},
    {"Sexo", "Sexo "},
    {"Status", "Status "},
    {"TipoNomina", "Tipo Nómina"},
    {"TipoContrato", "Tipo Contrato"},
    {"TipoRelacion", "Tipo Relación"},
    {"FechaAlta", "Fecha Alta"},
    {"UserNameAlta", "Usuario Alta"},
    {"FechaUltimaModificacion", "Última Modificación"},
    {"UserNameUltimaModificacion", "Usuario Última Modificación"},
    {"FechaDeContratacion", "Fecha de Contratación"},
    {"FechaDeNacimiento", "Fecha de Nacimiento"},
    {"ClaveDepartamento", "Clave Departamento"},
    {"DescripcionDepartamento", "Descripción Departamento"},
    {"ClavePuesto", "Clave Puesto"},
    {"DescripcionPuesto", "Descripción Puesto"},
    {"ClaveCentroDeCosto", "Clave Centro de Costo"},
    {"DescripcionCentroDeCosto", "Descripción Centro de Costo"},
    {"ClaveSucursal", "Clave Sucursal"},
    {"DescripcionSucursal", "Descripción Sucursal"},
    {"ClavePlan", "Clave Plan"},
    {"DescripcionPlan", "Descripción Plan"},
    {"TiempoExtraAntes", "¿Tiempo Extra Antes de Entrar?"},
    {"TiempoExtraDespues", "¿Tiempo Extra Después de Salir?"},
    {"TiempoExtraEnCualquierDia", "¿Tiempo Extra en Cualquier Día?"},
    {"TiempoExtraAutomatico", "¿Tiempo Extra Automático?"},
    {"RedondeoTiempoExtra", "Redondeo Tiempo Extra"},
    {"ControlDeRetardos", "¿Control de Retardos?"},
    {"NumeroDeRetardos", "Número de Retardos"},
    {"PeriodoRetardos", "Período Retardos"},
    {"Salario", "Salario "},
    {"Calle", "Calle "},
    {"NumeroExterior", "Número Exterior"},
    {"NumeroInterior", "Número Interior"},
    {"Colonia", "Colonia"},
    {"CP", "CP "},
    {"Localidad", "Localidad "},
    {"Municipio", "Municipio "},
    {"Entidad", "Entidad "},
    {"Ciudad", "Ciudad "},
    {"ClaveEstado", "Clave Estado"},
    {"TelefonoCasa", "Teléfono Casa"},
    {"TelefonoTrabajo", "Teléfono Trabajo"},
    {"TelefonoCelular", "Teléfono Celular"},
    {"TelefonoOtro", "Teléfono Otro"},
    {"EMail", "eMail"},
};

// Makes the grid columns in the order of campos, not of the caption table. The kind and width of a
// column follow from its field's name, so a new field that begins with Fecha, Clave or Descripcion
// is treated like its namesakes.
std::vector<velora::grid::GridColumn> columnasTabla(const QStringList& campos) {
  ColumnasGrid c;
  for (const QString& campo : campos) {
    const Caption* k = nullptr;
    for (const Caption& x : kCaptions)
      if (campo == QLatin1String(x.campo)) k = &x;
    // A field without a caption is passed over, not reported.
    if (!k) continue;
    const QByteArray nombre = campo.toLatin1();
    if (campo.startsWith(QLatin1String("Fecha"))) {
      // These two are shown with their time of day and need 120 of width; the other dates, such as
      // FechaDeNacimiento, show the day alone in 85.
      const bool conHora = campo == QLatin1String("FechaAlta") || campo == QLatin1String("FechaUltimaModificacion");
      c.agrega(k->caption, k->campo, conHora ? "cxEditRepositoryDateTime" : "cxEditRepositoryDate", conHora ? 120 : 85);
    } else if (campo == QLatin1String("Salario")) {
      // Salario is the one amount of money, so it is matched by its full name.
      c.agrega(k->caption, k->campo, "cxEditRepositoryCurrency2Decimales", 80);
    } else if (campo.startsWith(QLatin1String("Clave")) || campo == QLatin1String("NumeroDeRetardos")) {
      // NumeroDeRetardos is compared whole because NumeroExterior and NumeroInterior share its
      // beginning and have to stay text.
      c.entero(k->caption, k->campo);
    } else {
      c.texto(k->caption, k->campo, campo.startsWith(QLatin1String("Descripcion")) ? 150 : 100);
    }
  }
  return std::move(c.columnas);
}

}  // namespace

QString CabezaEmpleados(bool abreviado) {
  // The text ends in "and", so it is no complete statement yet: the caller has to append at least
  // one condition, even when nothing is filtered. Left joins keep an employee whose department,
  // post or other catalogue row is absent; the description is then null.
  return QStringLiteral("Select ") + ListaSelect(columnas(abreviado)) +
         QStringLiteral(" From Empleados E "
                        "Left Join Departamentos D On D.ClaveDepartamento = E.ClaveDepartamento "
                        "Left Join Puestos P On P.ClavePuesto = E.ClavePuesto "
                        "Left Join CentrosDeCosto CC On CC.ClaveCentroDeCosto = E.ClaveCentroDeCosto "
                        "Left Join Sucursales S On S.ClaveSucursal = E.ClaveSucursal "
                        "Left Join PlanAsistenciaMaestro PAM On PAM.ClavePlan = E.ClavePlan ") +
         (abreviado ? QString() : QStringLiteral("Left Join Estados ES On ES.ClaveEstado = E.ClaveEstado ")) +
         QStringLiteral("Where 1=1 and ");
}

// Comes from the same list as the Select, so field i names the value in position i of a row.
QStringList CamposEmpleados(bool abreviado) { return Campos(columnas(abreviado)); }

// ---------------------------------------------------------------------------

TfrmListaEmpleados::TfrmListaEmpleados(DatosLista datos, QWidget* parent)
    : QWidget(parent), datos_(std::move(datos)), tienda_(velora::employees::TiendaDeReportes()) {
  // Builds the parts both windows share from datos_; the parameter itself has been moved from and
  // must not be read here. Nothing is read from the database yet: during base construction a
  // virtual call such as Cabeza() would not reach the derived class. The derived constructor
  // therefore sets its fields and calls FormCreate itself.
  setObjectName(QLatin1String(datos_.objectName));
  setWindowTitle(datos_.caption);
  setAttribute(Qt::WA_DeleteOnClose);
  using velora::employees::Boton;
  btnFiltrarUbicacion =
      Boton(this, "btnFiltrarUbicacion", s("Filtrar por ubicación"), QStyle::SP_FileDialogListView);
  btnFiltrarEmpleado =
      Boton(this, "btnFiltrarEmpleado", QStringLiteral("Filtrar por Empleado"), QStyle::SP_FileDialogContentsView);
  btnRefresh = Boton(this, "btnRefresh", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  cbVista = velora::employees::Lista(this, "cbVista", datos_.vistas);
  auto* barra = new velora::ui::TopBar(this);
  barra->addCommand(btnFiltrarUbicacion);
  barra->addCommand(btnFiltrarEmpleado);
  barra->addCommand(btnRefresh);
  barra->addWidget(new QLabel(QStringLiteral("Vista: "), this));
  barra->addWidget(cbVista);

  gcRegistros = new velora::grid::Grid(this);
  gcRegistros->setObjectName(QStringLiteral("gcRegistros"));
  gcRegistros->setMoveButtons(true);
  // Cells cannot be edited in place: the list is for reading, and nothing here writes back to the
  // database.
  gcRegistros->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The report's data come from the grid's own model, so it has to exist before the report is
  // created below.
  dataSet_ = std::make_unique<ModeloDataSet>(QStringLiteral("frxDBDataset"), gcRegistros->model());

  const BotonesExporta exporta = CreaBotonesExporta(this, *gcRegistros, QStringLiteral("Velora Empleados"));
  btnExportaExcel = exporta.btnExportaExcel;
  btnExportaXLM = exporta.btnExportaXLM;
  btnExportaTXT = exporta.btnExportaTXT;
  btnExportaHTML = exporta.btnExportaHTML;
  btnImprimir = Boton(this, "btnImprimir", QStringLiteral("Imprimir"), QStyle::SP_DialogSaveButton,
                      QStringLiteral("Imprimir"));
  btnImprimir->setPopupMode(QToolButton::MenuButtonPopup);
  exporta.fila->addWidget(btnImprimir);
  exporta.fila->addStretch(1);

  menuImprimir = new velora::report::PrintMenu(tienda_.get(), this);
  reporte_ = CreaReporte(datos_.layout, dataSet_.get());
  frxReport = reporte_.get();
  velora::report::PrintMenu::Layout l;
  l.key = datos_.clave;
  l.report = frxReport;
  // The rows are already in the model, so there is nothing to load before printing.
  l.prepare = [] { return true; };
  l.withArchivo = datos_.conArchivo;
  menuImprimir->addLayout(std::move(l));
  PopupMenuImprimir = menuImprimir->menu();
  btnImprimir->setMenu(PopupMenuImprimir);
  NombraMenu(*PopupMenuImprimir, {{"mnuImprimir", "mnuDisenarReporte", "mnuReporteOriginal", "mnuArchivo"}});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addWidget(gcRegistros, 1);
  layout->addLayout(exporta.fila);

  connect(btnRefresh, &QToolButton::clicked, this, &TfrmListaEmpleados::btnRefreshClick);
  connect(btnFiltrarEmpleado, &QToolButton::clicked, this, &TfrmListaEmpleados::btnFiltrarEmpleadoClick);
  connect(btnFiltrarUbicacion, &QToolButton::clicked, this, &TfrmListaEmpleados::btnFiltrarUbicacionClick);
  connect(btnImprimir, &QToolButton::clicked, this, &TfrmListaEmpleados::btnImprimirClick);
  // Connected last, so filling cbVista above does not call the virtual handler during
  // construction. The lambda drops the index the signal carries and reaches the derived window's
  // version.
  connect(cbVista, &QComboBox::currentIndexChanged, this, [this] { cbVistaPropertiesChange(); });
}

TfrmListaEmpleados::~TfrmListaEmpleados() {
  // Detaches the report from dataSet_ before either is destroyed, so the order of the members does
  // not matter for it.
  if (reporte_) reporte_->clearDataSets();
}

// The model gets all the fields, the grid just those with a caption. It has to run before the
// first read, because rows hold values by position and get their names from here.
void TfrmListaEmpleados::PonCampos(const QStringList& campos) {
  gcRegistros->model().setFields(campos);
  gcRegistros->setColumns(columnasTabla(campos));
}

// Called at the end of the derived constructors, when Cabeza() resolves to the window's own
// version. Starts with an empty filter; without a connection the window opens with no rows and
// Refrescar can read them later.
void TfrmListaEmpleados::FormCreate() {
  CarpetaPrograma = programFolder();
  filtro = {};
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataRegistros();
}

QString TfrmListaEmpleados::Sentencia() const {
  // The conditions need the E. prefix because the joined catalogues repeat key names: a bare
  // ClaveDepartamento would be ambiguous between E and D.
  return Cabeza() + filtro.Condiciones(QStringLiteral("E.")) + QStringLiteral(" Order By E.ClaveEmpleado ");
}

// Unlike a read that empties the grid first, this one leaves the old rows in place until the new
// ones are complete, then replaces them in one go. On failure the grid is emptied, so it does not
// show rows that no longer match the filter.
bool TfrmListaEmpleados::OpenDataRegistros() {
  QSqlQuery q(ConexionPrincipal());
  q.setForwardOnly(true);
  std::vector<velora::grid::GridModel::Row> rows;
  QString error;
  bool ok = q.prepare(Sentencia());
  if (ok) {
    // The values can be bound only to a prepared statement, so Asigna comes after prepare;
    // LeeFilasReporte gets the query bound but not yet run.
    filtro.Asigna(q);
    ok = LeeFilasReporte(q, &rows, &error);
  } else {
    // LeeFilasReporte fills error itself; a failed prepare has to fetch the text from the query.
    error = velora::employees::TextoError(q);
  }
  if (!ok) {
    // Rows read before the failure are dropped with the local vector.
    gcRegistros->model().clear();
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  gcRegistros->model().setRows(std::move(rows));
  return true;
}

// Common end of the refresh, finder and filter buttons. When there is no connection the rows on
// screen stay.
void TfrmListaEmpleados::refresca() {
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataRegistros();
}

void TfrmListaEmpleados::btnRefreshClick() { refresca(); }

void TfrmListaEmpleados::btnFiltrarEmpleadoClick() {
  // The finder works on the window's filtro, which Sentencia() and Asigna() use in the next read.
  // No result is checked, so the list is read again even if the filter did not change.
  velora::attendance::AbreBuscadorDeEmpleado(this, datos_.opcion, filtro);
  refresca();
}

void TfrmListaEmpleados::btnFiltrarUbicacionClick() {
  velora::attendance::AbreFiltroDeEmpleados(this, datos_.opcion, filtro);
  refresca();
}

void TfrmListaEmpleados::btnImprimirClick() {
  PopupMenuImprimir->popup(btnImprimir->mapToGlobal(btnImprimir->rect().bottomLeft()));
}

}  // namespace velora::reports

// ---------------------------------------------------------------------------

namespace {

using velora::grid::BandCell;
using velora::grid::CardField;

// Same as s() above, which belongs to velora::reports and cannot be called by its bare name here.
QString u(const char* text) { return QString::fromUtf8(text); }

// Each band holds lines of cells given as caption, field and width. The lines of Generales add up
// to the same width, 60+90+90+90 = 330 and 165+165 = 330, and those of Ubicación to 60+150 = 210,
// so a changed width calls for a change in the other lines. The field names have to be among those
// given to PonCampos.
std::vector<velora::grid::GridBand> bandas() {
  const auto c = [](const char* caption, const char* campo, int ancho = 80) {
    return BandCell{u(caption), u(campo), ancho};
  };
  return {
      {u("Generales"),
       {{c("Clave Empleado", "ClaveEmpleado", 60), c(" Nombre ", "Nombre", 90), c("Apellido Paterno", "ApellidoPaterno", 90),
         c("Apellido Materno", "ApellidoMaterno", 90)},
        {c(" Referencia ", "Referencia", 60), c("RFC", "RFC", 90), c("CURP", "CURP", 90), c("Seguro Social", "SeguroSocial", 90)},
        {c("Fecha de Contratación", "FechaDeContratacion", 165), c("Fecha de Nacimiento", "FechaDeNacimiento", 165)}}},
      {u("Generales II"),
       {{c(" Sexo ", "Sexo"), c(" Status ", "Status")},
        {c(" Salario ", "Salario"), c("Tipo Contrato", "TipoContrato", 110)},
        {c("Relación", "TipoRelacion"), c("Tipo Nómina", "TipoNomina")}}},
      {u("Ubicación"),
       {{c("Clave Depto.", "ClaveDepartamento", 60), c("Departamento", "DescripcionDepartamento", 150)},
        {c("Clave Puesto", "ClavePuesto", 60), c("Puesto", "DescripcionPuesto", 150)},
        {c("Clave Suc.", "ClaveSucursal", 60), c("Sucursal", "DescripcionSucursal", 150)}}},
  };
}

}  // namespace

TfrmReporteEmpleados::TfrmReporteEmpleados(QWidget* parent)
    : TfrmListaEmpleados({"frmReporteEmpleados", QStringLiteral("Reporte Empleados"), QStringLiteral("ReporteEmpleados"),
                          -2, QStringLiteral(":/reports/ReporteEmpleados.vrl"), true,
                          {QStringLiteral("Normal"), QStringLiteral("Compacta")}},
                         parent) {
  // The steps keep an order: fields first, then the bands that name them, and FormCreate last,
  // since it runs the first read.
  frmReporteEmpleados = this;
  PonCampos(velora::reports::CamposEmpleados(false));
  gcRegistros->setBands(bandas());
  FormCreate();
}

TfrmReporteEmpleados::~TfrmReporteEmpleados() = default;

// The flag has to be the one the constructor gave CamposEmpleados. With true, Nombre2 would come
// in position 8, where the model expects Sexo, and later values would sit one field too far.
QString TfrmReporteEmpleados::Cabeza() const { return velora::reports::CabezaEmpleados(false); }

void TfrmReporteEmpleados::cbVistaPropertiesChange() {
  // Follows the order of the view names passed in the constructor: 0 is Normal, the table, and
  // Compacta shows the bands.
  gcRegistros->showView(cbVista->currentIndex() == 0 ? velora::grid::Grid::View::Table
                                                     : velora::grid::Grid::View::Banded);
}

TfrmReporteEmpleadosAbreviado::TfrmReporteEmpleadosAbreviado(QWidget* parent)
    : TfrmListaEmpleados({"frmReporteEmpleadosAbreviado", QStringLiteral("Reporte Empleados Abreviado"),
                          QStringLiteral("ReporteEmpleadosAbreviado"), -3,
                          QStringLiteral(":/reports/ReporteEmpleadosAbreviado.vrl"), false,
                          {QStringLiteral("Normal"), QStringLiteral("Por Columna"), QStringLiteral("Por Linea"),
                           QStringLiteral("Carrusel")}},
                         parent) {
  frmReporteEmpleadosAbreviado = this;
  const QStringList campos = velora::reports::CamposEmpleados(true);
  // The table view: fewer columns; the card view: the first line, the
  // photo, then four lines.
  PonCampos(campos);
  {
    // Sets the order of the table's columns as well as the choice, because the loop below runs
    // through these names first.
    static const char* const kTabla[] = {
        "ClaveEmpleado", "RFC", "CURP", "SeguroSocial", "Referencia", "Nombre", "ApellidoPaterno", "ApellidoMaterno",
        "Sexo", "Status", "TipoNomina", "TipoContrato", "TipoRelacion", "ClaveDepartamento",
        "DescripcionDepartamento", "ClavePuesto", "DescripcionPuesto", "ClaveCentroDeCosto",
        "DescripcionCentroDeCosto", "ClaveSucursal", "DescripcionSucursal", "ClavePlan", "DescripcionPlan", "Salario",
        "TelefonoCasa", "TelefonoCelular", "EMail"};
    // Copies the columns PonCampos made, with their captions, widths and editors. They gather in a
    // separate vector because the loops still read the grid's own list, which is replaced once
    // they are done.
    std::vector<velora::grid::GridColumn> tabla;
    for (const char* campo : kTabla)
      for (const auto& c : gcRegistros->columns())
        if (c.field == QLatin1String(campo)) tabla.push_back(c);
    // Not in the table, but the cards show it as a date.
    for (const auto& c : gcRegistros->columns())
      if (c.field == QLatin1String("FechaDeContratacion")) {
        tabla.push_back(c);
        tabla.back().visible = false;
        tabla.back().choosable = false;
      }
    gcRegistros->setColumns(std::move(tabla));
  }
  // Nombre2 has no table column and is taken from the model by name. Foto is no field of the
  // query: its picture comes from the callback set below.
  gcRegistros->setCardFields({{u("Clave"), u("ClaveEmpleado"), CardField::Kind::Top},
                              {u("Nombre"), u("Nombre2"), CardField::Kind::Top},
                              {{}, u("Foto"), CardField::Kind::Picture},
                              {u("Depto."), u("DescripcionDepartamento"), CardField::Kind::Line},
                              {u("Puesto"), u("DescripcionPuesto"), CardField::Kind::Line},
                              {u("Sucursal"), u("DescripcionSucursal"), CardField::Kind::Line},
                              {u("Contratación"), u("FechaDeContratacion"), CardField::Kind::Line}});
  // Position of the key in the model's rows, looked up once and captured by value in both
  // callbacks.
  const int clave = int(campos.indexOf(QStringLiteral("ClaveEmpleado")));
  gcRegistros->setCardPicture(
      [this, clave](int record) { return Foto(gcRegistros->model().value(record, clave).toInt()); });
  // "Foto" for a layout that prints it: read only when the layout asks.
  datosReporte().addComputed(QStringLiteral("Foto"), [this, clave](int row) {
    const QImage foto = Foto(gcRegistros->model().value(row, clave).toInt());
    // An employee without a photo gives an empty value instead of the bytes of an empty picture.
    if (foto.isNull()) return velora::report::Value();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes into bytes and has to be open before save() can use it.
    buffer.open(QIODevice::WriteOnly);
    foto.save(&buffer, "JPEG", 90);
    return velora::report::Value(bytes);
  });
  // Last, so the first rows arrive when the columns, cards and photo callbacks are in place.
  FormCreate();
}

TfrmReporteEmpleadosAbreviado::~TfrmReporteEmpleadosAbreviado() = default;

QString TfrmReporteEmpleadosAbreviado::Cabeza() const { return velora::reports::CabezaEmpleados(true); }

void TfrmReporteEmpleadosAbreviado::cbVistaPropertiesChange() {
  using velora::grid::CardMode;
  using View = velora::grid::Grid::View;
  // The cases follow the order of the view names in the constructor. The card mode is set before
  // the cards are shown, so they appear in the chosen arrangement at once; index 0, or no
  // selection, gives the table.
  switch (cbVista->currentIndex()) {
    case 1: gcRegistros->setCardMode(CardMode::Columns); gcRegistros->showView(View::Cards); break;
    case 2: gcRegistros->setCardMode(CardMode::Rows); gcRegistros->showView(View::Cards); break;
    case 3: gcRegistros->setCardMode(CardMode::Carousel); gcRegistros->showView(View::Cards); break;
    default: gcRegistros->showView(View::Table); break;
  }
  // Moves the keyboard from the combo box to the view just shown, so the arrow keys move through
  // employees and do not change the view again.
  if (QWidget* w = gcRegistros->shownWidget()) w->setFocus();
}

// Returns the photo from the cache, or reads it, shrinks it if needed and stores it. A photo of
// 1008 by 588 becomes 504 by 294, one of 1000 by 1000 becomes 294 by 294, and one of 200 by 200
// keeps its size. A null image is stored too, so an employee without a photo is not looked up
// again for each repaint.
QImage TfrmReporteEmpleadosAbreviado::Foto(int AClaveEmpleado) {
  if (const QImage* guardada = fotos_.object(AClaveEmpleado)) return *guardada;
  // Counts the reads that the cache could not answer.
  ++leidas_;
  QImage foto = velora::employees::LeeFoto(ConexionPrincipal(), AClaveEmpleado, QStringLiteral("Reporte Empleados"));
  // Kept at no more than twice the card's box, so the cache stays small.
  if (!foto.isNull() && (foto.width() > 504 || foto.height() > 294))
    foto = foto.scaled(504, 294, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  auto* guardada = new QImage(std::move(foto));
  // Copied before insert(): the cache takes ownership and deletes the image at once if its cost
  // exceeds the limit, so guardada must not be used afterwards. The copy shares the pixels and
  // costs little.
  const QImage copia = *guardada;
  // The cost is in kilobytes: 504 by 294 at 4 bytes a pixel is 592704 bytes, so 578. The minimum
  // of 1 makes null images count as well; at 0 they would pile up without ever pushing others out.
  fotos_.insert(AClaveEmpleado, guardada, std::max<qsizetype>(1, guardada->sizeInBytes() / 1024));
  return copia;
}

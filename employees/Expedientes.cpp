/*
 * Runs the employee form: it builds the tabs, loads a row of Empleados into them and writes the
 * fields back as an insert or an update. The hidden label lblClaveEmpleado holds the key of the
 * loaded record and bNuevo tells which kind of write comes next. Nuevo() empties the key and sets
 * bNuevo; a load or a successful save does the reverse. The text columns are driven by three
 * tables that creation, clearing, loading and saving all walk. Catalogue keys have a typed side
 * and an assigned side, which a lookup brings together. Signals are connected after the controls
 * are built, and programmatic date changes block them.
 */
#include "employees/Expedientes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/Antiguedad.h"
#include "employees/Credencial.h"
#include "employees/FiltrarPorEmpleado.h"
#include "employees/PickLists.h"
#include "employees/SeleccionarEmpleados.h"
#include "platform/Clock.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TextBox.h"
#include "platform/widgets/TopBar.h"

// The form deletes itself on close, and a QPointer then turns null by itself, so a check of this
// pointer tells whether the form is open.
QPointer<TfrmExpedientes> frmExpedientes;

namespace {

using velora::employees::BusquedaCatalogo;
using velora::employees::Catalogo;
using velora::employees::FilaCatalogo;
using velora::employees::Informa;
using velora::ui::Via;

// Goes as the first field of every hand-off request this form makes, whichever window it opens.
const QString kOpcion = QStringLiteral("Expedientes");

// Key 0 is refused with a message; a key not found keeps the assigned key,
// but for the plan.
BusquedaCatalogo busqueda(Catalogo catalogo) {
  // Each entry pairs a catalogue with the words of its message. The plan is the one case whose
  // last flag is true, which sets it apart when the key is not found.
  switch (catalogo) {
    case Catalogo::Departamento:
      return {catalogo, QStringLiteral("La clave de departamento "), QStringLiteral(" "), true, false};
    case Catalogo::Puesto: return {catalogo, QStringLiteral("La clave de puesto "), QStringLiteral(" "), true, false};
    case Catalogo::Sucursal: return {catalogo, QStringLiteral("La clave de sucursal "), QStringLiteral(" "), true, false};
    case Catalogo::CentroDeCosto:
      return {catalogo, QStringLiteral("La clave del centro de costo "), QStringLiteral(" "), true, false};
    case Catalogo::Estado: return {catalogo, QStringLiteral("La clave del Estado "), {}, true, false};
    case Catalogo::Plan: return {catalogo, QStringLiteral("La clave del Plan de Asistencia "), {}, true, true};
  }
  // Reached by a catalogue without a case above. The vacation rule does not come through here:
  // TraeRegla() and TraeEmpleado() read it with LeeRegla().
  return {};
}

// The state given here is just the starting one. Nuevo() does not set the boxes again, so they
// change through the user or through a loaded employee.
QCheckBox* casilla(QWidget* parent, const char* name, const QString& caption, bool checked) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setChecked(checked);
  return c;
}

// Starts at today by the application's clock, not the system's. This happens before dateChanged is
// connected, so the text beside the date stays empty until a date changes or an employee is
// loaded.
velora::ui::DateEdit* fecha(QWidget* parent, const char* name) {
  auto* d = new velora::ui::DateEdit(parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setDate(velora::now().date());
  return d;
}

QLabel* etiqueta(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// A tab whose page scrolls rather than crowd a small window.
void agregaPestana(QTabWidget* tabs, QWidget* page, const QString& caption) {
  // Neither the scroll area nor the page needs a parent here: setWidget() hands the page to the
  // scroll area, and addTab() hands the scroll area to the tabs, which delete them with the form.
  auto* scroll = new QScrollArea;
  scroll->setWidget(page);
  // Lets the page take the width of the tab; scroll bars appear once the tab is smaller than the
  // page's minimum size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  tabs->addTab(scroll, caption);
}

// A tab holding one form whose fields keep their own widths.
QFormLayout* pestana(QTabWidget* tabs, const QString& caption) {
  // The layout installs itself on the page, so callers get the page back from form->parentWidget()
  // when they need a parent for their controls.
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  agregaPestana(tabs, page, caption);
  return form;
}

// Gives the 1 or 0 that Registro() stores. TraeEmpleado() reads these columns back as integers, so
// the two must agree on the values.
int flag(const QCheckBox* c) { return c->isChecked() ? 1 : 0; }

// The text columns: their edit (object name "ed" + column) and caption, by
// tab, in the order the tab shows them.
struct CampoTexto {
  // A pointer to member, not to an edit: the tables can be constants shared by every instance, and
  // the edit is reached as w.*c.edit once there is a form. The captions are UTF-8, as captionDe()
  // decodes them; the column names are plain ASCII.
  QLineEdit* TfrmExpedientes::*edit;
  const char* caption;
  const char* columna;
};
using T = TfrmExpedientes;
// One entry is enough to have a column shown, cleared, loaded and saved. The column name must
// match the one in the row LeeEmpleado() returns, since the same text is the key for reading and
// for writing.
constexpr CampoTexto kGeneralesI[] = {
    {&T::edNombre, "Nombre", "Nombre"},          {&T::edApellidoPaterno, "A. Paterno", "ApellidoPaterno"},
    {&T::edApellidoMaterno, "A. Materno", "ApellidoMaterno"}, {&T::edReferencia, "Referencia", "Referencia"},
    {&T::edRFC, "RFC", "RFC"},                   {&T::edCURP, "CURP", "CURP"},
    {&T::edSeguroSocial, "S. Social", "SeguroSocial"}};
// The state is not among these texts: it is a catalogue key with its own line, added below them in
// the same tab.
constexpr CampoTexto kDireccion[] = {
    {&T::edCalle, "Calle", "Calle"},           {&T::edNumeroExterior, "Número Exterior", "NumeroExterior"},
    {&T::edNumeroInterior, "Número Interior", "NumeroInterior"}, {&T::edColonia, "Colonia", "Colonia"},
    {&T::edCP, "CP", "CP"},                    {&T::edLocalidad, "Localidad", "Localidad"},
    {&T::edMunicipio, "Municipio", "Municipio"}, {&T::edEntidad, "Entidad", "Entidad"},
    {&T::edCiudad, "Ciudad", "Ciudad"}};
// The order is that of the tab. Moving an entry to another table moves the field to that tab and
// changes nothing in loading or saving.
constexpr CampoTexto kContacto[] = {
    {&T::edTelefonoCasa, "Tel. Casa", "TelefonoCasa"},     {&T::edTelefonoTrabajo, "Tel. Trabajo", "TelefonoTrabajo"},
    {&T::edTelefonoCelular, "Tel. Celular", "TelefonoCelular"}, {&T::edTelefonoOtro, "Tel. Otro", "TelefonoOtro"},
    {&T::edEMail, "email", "EMail"},                       {&T::edFacebook, "Facebook", "Facebook"},
    {&T::edTwitter, "Twitter", "Twitter"},                 {&T::edGooglePlus, "Google+", "GooglePlus"},
    {&T::edLinkedIn, "LinkedIn", "LinkedIn"},              {&T::edSkype, "skype", "Skype"}};

// Every text column, whatever its tab.
template <class F>
void paraCadaTexto(F f) {
  // Callers that dereference c.edit need the edits of all three tables to exist, so they must not
  // run before creaControles() has gone through the three creaTextos() calls.
  for (const CampoTexto& c : kGeneralesI) f(c);
  for (const CampoTexto& c : kDireccion) f(c);
  for (const CampoTexto& c : kContacto) f(c);
}

// The caption under which a column shows, or the column itself.
QString captionDe(const QString& columna) {
  // Starts from the column name, so a column in none of the tables keeps it: "ApellidoPaterno"
  // gives "A. Paterno", while "Salario" comes back as "Salario".
  QString caption = columna;
  paraCadaTexto([&](const CampoTexto& c) {
    // The case is ignored because the name may come from somewhere that spells it differently. The
    // walk does not stop at a match, which is harmless as each column appears once.
    if (columna.compare(QLatin1String(c.columna), Qt::CaseInsensitive) == 0) caption = QString::fromUtf8(c.caption);
  });
  return caption;
}

// A tab's text edits, added to its form.
template <size_t N>
void creaTextos(TfrmExpedientes& w, QFormLayout* form, const CampoTexto (&campos)[N]) {
  // The array is taken by reference so that its length is deduced. Each edit is stored through its
  // member pointer, which is what makes the later walks over the tables valid.
  for (const CampoTexto& c : campos)
    w.*c.edit = velora::employees::FilaTexto(form, c.caption, QStringLiteral("Empleados"), c.columna);
}

}  // namespace

// creaControles() comes before the rest because both the column lengths and the tab index work on
// controls it creates.
TfrmExpedientes::TfrmExpedientes(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmExpedientes"));
  setWindowTitle(QStringLiteral("Empleados"));
  setAttribute(Qt::WA_DeleteOnClose);
  frmExpedientes = this;
  creaControles();
  // Without a main window or a connection the form still opens, with the edits not limited to the
  // lengths of their columns.
  if (frmMainVelora && frmMainVelora->ConnectDB()) velora::ui::applyColumnLengths(this, db());
  pcExpediente->setCurrentIndex(0);
  // With no key stored either, this is the state in which saving is refused until an employee is
  // loaded or "Nuevo" is pressed.
  bNuevo = false;
}

// The connection is asked for at each use and not kept in a member, so the form holds no copy of
// its own.
QSqlDatabase TfrmExpedientes::db() const {
  return ConexionPrincipal();
}

// Builds the bar, then the tabs in the order they show, and connects the signals at the end. The
// initial values set while building therefore run no handler.
void TfrmExpedientes::creaControles() {
  using velora::employees::Boton;
  using velora::employees::CreaLineaCatalogo;
  using velora::employees::Lista;
  // Never shown: its text is the record of which employee is loaded. Empty means none, and
  // edClaveEmpleado cannot serve for this because the user types over it.
  lblClaveEmpleado = etiqueta(this, "lblClaveEmpleado");
  lblClaveEmpleado->hide();

  // Top bar.
  btnNuevo = Boton(this, "btnNuevo", QStringLiteral("Nuevo"), QStyle::SP_FileDialogNewFolder, QStringLiteral("Nuevo"));
  btnGuardar =
      Boton(this, "btnGuardar", QStringLiteral("Guardar"), QStyle::SP_DialogSaveButton, QStringLiteral("Guardar"));
  btnSuprimir = Boton(this, "btnSuprimir", QStringLiteral("Suprimir"), QStyle::SP_TrashIcon, QStringLiteral("Suprimir"));
  btnSeleccionarEmpleadoBarra =
      Boton(this, "btnSeleccionarEmpleadoBarra", QStringLiteral("Seleccionar Empleado"), QStyle::SP_ArrowDown);
  lblClaveYNombre = etiqueta(this, "lblClaveYNombre");
  lblClaveYNombre->setMinimumWidth(130);  // the whole bar, the ID card included, fits 1024 pixels
  QFont negrita = lblClaveYNombre->font();
  negrita.setBold(true);
  lblClaveYNombre->setFont(negrita);
  btnEnrol = Boton(this, "btnEnrol", QStringLiteral("Enrol"), QStyle::SP_DriveNetIcon, QStringLiteral("Enrol"));
  btnEnrolUSB = Boton(this, "btnEnrolUSB", QStringLiteral("Enrol desde Lector de Huella USB"), QStyle::SP_DriveHDIcon,
                      QStringLiteral("Enrol desde Lector de Huella USB"));
  btnFiltrarPorEmpleado = Boton(this, "btnFiltrarPorEmpleado", QStringLiteral("Filtrar por Empleado"),
                                QStyle::SP_FileDialogContentsView, QStringLiteral("Filtrar por Empleado"));
  // In a narrow window the commands that do not fit stay reachable through
  // the bar's overflow menu.
  barra = new velora::ui::TopBar(this);
  // The ID card's drop-down ("Imprimir", "Diseñar", "Original"), an icon
  // under its hint so the whole bar fits a 1024-pixel screen.
  credencial = new velora::employees::Credencial(this, [this] { return ClaveGuardada(); }, [this] { Nuevo(); });
  btnImprimir = Boton(this, "btnImprimir", QStringLiteral("Imprimir"), QStyle::SP_FileIcon);
  // The menu belongs to the ID card object, which must exist by now. That object gets the stored
  // key and Nuevo() as callbacks, so it asks for the key when it needs it and not when it is
  // built.
  btnImprimir->setMenu(credencial->menu());
  // A click anywhere on the button drops the menu, so the button has no click handler of its own.
  btnImprimir->setPopupMode(QToolButton::InstantPopup);
  for (QToolButton* b : {btnNuevo, btnGuardar, btnSuprimir, btnImprimir}) barra->addCommand(b);
  barra->addSeparator();
  barra->addWidget(new QLabel(QStringLiteral(" Empleado "), this));
  barra->addCommand(btnSeleccionarEmpleadoBarra);
  // The stretch gives the key and name the width that the commands leave free.
  barra->addWidget(lblClaveYNombre, 1);
  for (QToolButton* b : {btnEnrol, btnEnrolUSB, btnFiltrarPorEmpleado}) barra->addCommand(b);

  pcExpediente = new QTabWidget(this);
  pcExpediente->setObjectName(QStringLiteral("pcExpediente"));

  // "Generales I": the photo beside the form.
  {
    // Made by hand and not with pestana(), because the form shares its page with the photo. The
    // form layout has no parent until addLayout() puts it in the row.
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    imgFoto = velora::employees::CreaFoto(page);
    auto* fila = new QHBoxLayout(page);
    fila->addWidget(imgFoto, 0, Qt::AlignTop);
    fila->addLayout(form, 1);
    edClaveEmpleado = new velora::ui::IntegerEdit(page);
    edClaveEmpleado->setObjectName(QStringLiteral("edClaveEmpleado"));
    edClaveEmpleado->setMaximumWidth(110);
    btnSeleccionarEmpleado =
        Boton(page, "btnSeleccionarEmpleado", QStringLiteral("Seleccionar Empleado"), QStyle::SP_ArrowDown);
    auto* clave = new QHBoxLayout;
    clave->addWidget(edClaveEmpleado);
    clave->addWidget(btnSeleccionarEmpleado);
    clave->addStretch(1);
    form->addRow(QStringLiteral("Clave"), clave);
    creaTextos(*this, form, kGeneralesI);
    // Creates a date and the label for the text computed from it. Both pointers are taken by
    // reference so that the form's own members are filled, and the row is returned for addRow().
    const auto conTexto = [page](velora::ui::DateEdit*& edit, const char* name, QLabel*& texto, const char* textName) {
      edit = fecha(page, name);
      texto = etiqueta(page, textName);
      auto* fila = new QHBoxLayout;
      fila->addWidget(edit);
      fila->addWidget(texto, 1);
      return fila;
    };
    form->addRow(QStringLiteral("F. Contratación"),
                 conTexto(dtFechaDeContratacion, "dtFechaDeContratacion", lblAntiguedad, "lblAntiguedad"));
    form->addRow(QStringLiteral("F. Nacimiento"),
                 conTexto(dtFechaDeNacimiento, "dtFechaDeNacimiento", lblEdad, "lblEdad"));
    agregaPestana(pcExpediente, page, QStringLiteral("Generales I"));
  }

  // "Generales II"
  {
    QFormLayout* form = pestana(pcExpediente, QStringLiteral("Generales II"));
    QWidget* page = form->parentWidget();
    // The order is part of the saved data: Registro() writes "M" for index 1 and "F" otherwise,
    // and TraeEmpleado() selects these same positions.
    cbSexo = Lista(page, "cbSexo", {QStringLiteral("Femenino"), QStringLiteral("Masculino")});
    // Status goes to the table as the position PosicionDe() reads from this list, so inserting or
    // reordering items would change what existing rows mean. The same holds for the other lists
    // saved by position.
    cbStatus = Lista(page, "cbStatus", {QStringLiteral("Alta"), QStringLiteral("Baja Temporal"), QStringLiteral("Baja")});
    edSalario = velora::employees::EditSalario(page, "edSalario");
    cbTipoContrato = Lista(page, "cbTipoContrato", velora::employees::ItemsTipoContrato());
    cbTipoRelacion = Lista(page, "cbTipoRelacion", velora::employees::ItemsTipoRelacion());
    cbTipoNomina = Lista(page, "cbTipoNomina", velora::employees::ItemsTipoNomina());
    chkPagoPorHora = casilla(page, "chkPagoPorHora", QStringLiteral("Pago por Hora"), false);
    form->addRow(QStringLiteral("Sexo"), cbSexo);
    form->addRow(QStringLiteral("Estatus"), cbStatus);
    form->addRow(QStringLiteral("Salario"), edSalario);
    form->addRow(QStringLiteral("Tipo Contrato"), cbTipoContrato);
    form->addRow(QStringLiteral("Relación"), cbTipoRelacion);
    form->addRow(QStringLiteral("Tipo Nómina"), cbTipoNomina);
    form->addRow(QString(), chkPagoPorHora);
  }

  // "Ubicación"
  {
    QFormLayout* form = pestana(pcExpediente, QStringLiteral("Ubicación"));
    QWidget* page = form->parentWidget();
    // The name is the base for the controls of the line, which holds an edit for the typed key,
    // labels for the assigned key and its description, and a button that opens the pick list.
    Departamento = CreaLineaCatalogo(page, QStringLiteral("Departamento"), QStringLiteral("Seleccionar Departamento"));
    Puesto = CreaLineaCatalogo(page, QStringLiteral("Puesto"), QStringLiteral("Seleccionar Puesto"));
    Sucursal = CreaLineaCatalogo(page, QStringLiteral("Sucursal"), QStringLiteral("Seleccionar Sucursal"));
    CentroDeCosto =
        CreaLineaCatalogo(page, QStringLiteral("CentroDeCosto"), QStringLiteral("Seleccionar Centro de Costo"));
    form->addRow(QStringLiteral("Departamento"), Departamento.fila);
    form->addRow(QStringLiteral("Puesto"), Puesto.fila);
    form->addRow(QStringLiteral("Sucursal"), Sucursal.fila);
    form->addRow(QStringLiteral("Centro de Costo"), CentroDeCosto.fila);
  }

  // "Dirección"
  {
    QFormLayout* form = pestana(pcExpediente, QStringLiteral("Dirección"));
    creaTextos(*this, form, kDireccion);
    // Shares the tab with the text edits, so it takes the page from the form as its parent.
    Estado = CreaLineaCatalogo(form->parentWidget(), QStringLiteral("Estado"), QStringLiteral("Seleccionar Estado"));
    form->addRow(QStringLiteral("Estado"), Estado.fila);
  }

  // "Contacto"
  {
    QFormLayout* form = pestana(pcExpediente, QStringLiteral("Contacto"));
    creaTextos(*this, form, kContacto);
  }

  // "Control de Asistencia"
  {
    QFormLayout* form = pestana(pcExpediente, QStringLiteral("Control de Asistencia"));
    QWidget* page = form->parentWidget();
    Plan = CreaLineaCatalogo(page, QStringLiteral("Plan"), QStringLiteral("Seleccionar Plan de Asistencia"));
    Regla = CreaLineaCatalogo(page, QStringLiteral("Regla"), QStringLiteral("Seleccionar Regla de Vacaciones"));
    form->addRow(QStringLiteral("Plan de Asistencia"), Plan.fila);
    form->addRow(QStringLiteral("Regla de Vacaciones"), Regla.fila);
    form->addRow(new QLabel(QStringLiteral("Los siguientes parámetros solo aplican a días con horario normal:"), page));

    auto* extra = new QGroupBox(QStringLiteral("Tiempo Extra"), page);
    extra->setMaximumWidth(560);
    // Saved by position as RedondeoTiempoExtra, so the order of the three items must stay.
    cbRedondeo = Lista(extra, "cbRedondeo",
                       {QStringLiteral("Horas"), QStringLiteral("Medias Horas"), QStringLiteral("Sin Redondeo")});
    chkTiempoExtraAntes = casilla(extra, "chkTiempoExtraAntes", QStringLiteral("Antes de Entrar"), false);
    chkTiempoExtraDespues = casilla(extra, "chkTiempoExtraDespues", QStringLiteral("Después de Salir"), true);
    chkTiempoExtraEnCualquierDia = casilla(extra, "chkTiempoExtraEnCualquierDia",
                                           QStringLiteral("En descansos, vacaciones y días festivos"), true);
    chkTiempoExtraAutomatico =
        casilla(extra, "chkTiempoExtraAutomatico", QStringLiteral("Se autoriza automáticamente"), true);
    auto* extraForm = new QFormLayout(extra);
    extraForm->addRow(QStringLiteral("Redondeo"), cbRedondeo);
    for (QCheckBox* c : {chkTiempoExtraAntes, chkTiempoExtraDespues, chkTiempoExtraEnCualquierDia,
                         chkTiempoExtraAutomatico})
      extraForm->addRow(c);
    form->addRow(extra);

    auto* retardos = new QGroupBox(QStringLiteral("Control de Retardos"), page);
    retardos->setMaximumWidth(560);
    chkControlDeRetardos =
        casilla(retardos, "chkControlDeRetardos", QStringLiteral("Activar Control de Retardos"), false);
    edNumeroDeRetardos = new QSpinBox(retardos);
    edNumeroDeRetardos->setObjectName(QStringLiteral("edNumeroDeRetardos"));
    // A spin box clamps what it is given: a stored count of 12000 would show as 9999, and the next
    // save writes the number shown.
    edNumeroDeRetardos->setRange(0, 9999);
    auto* numero = new QHBoxLayout;
    numero->addWidget(edNumeroDeRetardos);
    numero->addWidget(new QLabel(QStringLiteral("retardos generan una falta"), retardos), 1);
    // The period of the late arrivals uses the items of the payroll type, so a change to
    // ItemsTipoNomina() reaches both lists and the two columns saved from them.
    cbPeriodoRetardos = Lista(retardos, "cbPeriodoRetardos", velora::employees::ItemsTipoNomina());
    auto* retardosForm = new QFormLayout(retardos);
    retardosForm->addRow(chkControlDeRetardos);
    retardosForm->addRow(numero);
    retardosForm->addRow(QStringLiteral("Periodo"), cbPeriodoRetardos);
    form->addRow(retardos);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(barra);
  layout->addWidget(pcExpediente, 1);

  // Keys typed by hand: Enter loads or looks up.
  connect(edClaveEmpleado, &QLineEdit::returnPressed, this, velora::ui::atSlot(this, [this] { TraeEmpleado(edClaveEmpleado->value()); }));
  using velora::employees::AlEnter;
  // Looking a key up is what assigns it. Each line passes the typed number to the same Trae method
  // that shows the description or reports that the key is not registered.
  AlEnter(Departamento, this, [this](int k) { TraeDepartamento(k); });
  AlEnter(Puesto, this, [this](int k) { TraePuesto(k); });
  AlEnter(Sucursal, this, [this](int k) { TraeSucursal(k); });
  AlEnter(CentroDeCosto, this, [this](int k) { TraeCentroDeCosto(k); });
  AlEnter(Estado, this, [this](int k) {
    TraeEstado(k);
    // The lookup's message box takes the focus; the key edit keeps it.
    Estado.edClave->setFocus();
  });
  // TraePlan() tells its caller whether the plan was taken; typing the key has no use for the
  // answer and drops it.
  AlEnter(Plan, this, [this](int k) { TraePlan(k); });
  AlEnter(Regla, this, [this](int k) { TraeRegla(k); });

  // dateChanged also fires when code sets a date, which is why Nuevo(), TraeEmpleado() and
  // calculaTexto() block the signals around their own setDate() calls.
  connect(dtFechaDeContratacion, &velora::ui::DateEdit::dateChanged, this, velora::ui::atSlot(this, &TfrmExpedientes::CalculaAntiguedad));
  connect(dtFechaDeNacimiento, &velora::ui::DateEdit::dateChanged, this, velora::ui::atSlot(this, &TfrmExpedientes::CalculaEdad));

  connect(btnNuevo, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmExpedientes::btnNuevoClick));
  connect(btnGuardar, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmExpedientes::btnGuardarClick));
  connect(btnSuprimir, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmExpedientes::btnSuprimirClick));
  connect(btnEnrol, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmExpedientes::btnEnrolClick));
  connect(btnEnrolUSB, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmExpedientes::btnEnrolUSBClick));
  connect(btnFiltrarPorEmpleado, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmExpedientes::btnFiltrarPorEmpleadoClick));
  for (QToolButton* b : {btnSeleccionarEmpleadoBarra, btnSeleccionarEmpleado})
    connect(b, &QToolButton::clicked, this, velora::ui::atSlot(this, [this, b] { btnSeleccionarEmpleadoClick(b); }));

  // The pick lists drop below their buttons; the state list is centred on
  // the main window instead; plans and rules come with the attendance rules.
  const auto abre = [this](const velora::employees::LineaCatalogo& linea, auto& global) {
    // The click handler keeps references to the line and to the window's pointer, and it runs long
    // after this function ends. Pass only members of the form and global pointers, never a local.
    connect(linea.btnSeleccionar, &QToolButton::clicked, this,
            velora::ui::atSlot(this, [this, &linea, &global] { velora::ui::openHandOff(global, {kOpcion, Via::Frame, this, linea.btnSeleccionar}); }));
  };
  abre(Departamento, frmSeleccionarDepartamentos);
  abre(Puesto, frmSeleccionarPuestos);
  abre(Sucursal, frmSeleccionarSucursales);
  abre(CentroDeCosto, frmSeleccionarCentrosDeCosto);
  // The main window's pointer is read at the click, not when connecting.
  connect(Estado.btnSeleccionar, &QToolButton::clicked, this, velora::ui::atSlot(this, [this] {
    velora::ui::openHandOff(frmSeleccionarEstados, {kOpcion, Via::Frame, this, nullptr, frmMainVelora});
  }));
  // The window is asked for by its class name, so this code needs neither its header nor its
  // global pointer.
  connect(Plan.btnSeleccionar, &QToolButton::clicked, this, velora::ui::atSlot(this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarPlanes"), {kOpcion, Via::Frame, this, Plan.btnSeleccionar});
  }));
  // The one request of this form sent as Via::Form; the others go as Via::Frame.
  connect(Regla.btnSeleccionar, &QToolButton::clicked, this, velora::ui::atSlot(this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarReglas"), {kOpcion, Via::Form, this, Regla.btnSeleccionar});
  }));
}

// Joins the three edits as they stand, without trimming: "Ana", "Ruiz" and an empty second surname
// give "Ana Ruiz " with a space at the end.
QString TfrmExpedientes::nombreCompleto() const {
  return edNombre->text() + QLatin1Char(' ') + edApellidoPaterno->text() + QLatin1Char(' ') + edApellidoMaterno->text();
}

// The key of the record on screen, which may differ from the one typed in edClaveEmpleado. Callers
// take 0 as no record.
int TfrmExpedientes::ClaveGuardada() const { return velora::employees::EnteroDe(lblClaveEmpleado); }

// Puts the form in insert mode, and also serves as the reset before a load, after a delete and for
// a key not found. It leaves edClaveEmpleado alone, so callers decide which key shows. The check
// boxes, the late-arrival count and the lists other than cbSexo also keep their values.
void TfrmExpedientes::Nuevo() {
  lblClaveEmpleado->clear();
  bNuevo = true;
  // Names, codes, address and contacts.
  paraCadaTexto([this](const CampoTexto& c) { (this->*c.edit)->clear(); });
  {
    // The texts beside the dates are emptied below, whatever the dates say.
    QSignalBlocker contratacion(dtFechaDeContratacion);
    QSignalBlocker nacimiento(dtFechaDeNacimiento);
    dtFechaDeContratacion->setDate(velora::now().date());
    dtFechaDeNacimiento->setDate(velora::now().date());
  }
  // Must be reset together with the edit. Otherwise Registro() could take a salary typed for the
  // new employee as the previous one's untouched salary: with 1500.004 left here, a typed 1500.00
  // would be saved as 1500.004.
  salarioGuardado_ = 0;
  edSalario->setValue(0);
  cbSexo->setCurrentIndex(0);
  for (const velora::employees::LineaCatalogo* l : {&Departamento, &Puesto, &Sucursal, &CentroDeCosto, &Estado, &Plan, &Regla}) {
    // Clears what is assigned; the typed key is a separate control and is set to 0 on the next
    // line.
    l->limpia();
    l->edClave->setValue(0);
  }
  lblAntiguedad->clear();
  lblEdad->clear();
  // The null image is kept as well as shown, so that jpgImage and the picture on screen agree.
  jpgImage = QImage();
  velora::employees::MuestraFoto(imgFoto, jpgImage);
  lblClaveYNombre->clear();
}

// Loads an employee in three stages: read the row, its catalogue entries and its rule; reset the
// form with Nuevo(); fill it. The messages about missing catalogue entries come once the fields
// are in place.
void TfrmExpedientes::TraeEmpleado(int AClaveEmpleado) {
  using velora::employees::LeeCatalogo;
  // Everything is read before anything is shown: a failed read leaves the
  // panel as it was.
  const auto fila = velora::employees::LeeEmpleado(db(), AClaveEmpleado);
  if (!fila) {
    velora::ui::showMessage(
        QStringLiteral("La clave de Empleado %1 no ha sido registrada").arg(AClaveEmpleado), this);
    // The form is left ready to insert, with the requested key in the edit, so the user can go on
    // to register that employee under it.
    Nuevo();
    edClaveEmpleado->setValue(AClaveEmpleado);
    return;
  }
  // Reads one column of the row. A null converts to 0, empty text or an invalid date in the calls
  // below, so a catalogue key that is null counts as unassigned.
  const auto valor = [&fila](const char* columna) { return fila->value(QLatin1String(columna)); };
  // Keeps each catalogue line together with its stored key and the entry read for it, from the
  // reading stage to the showing stage.
  struct Referencia {
    const velora::employees::LineaCatalogo* linea;
    Catalogo catalogo;
    int clave;
    std::optional<FilaCatalogo> fila;
  };
  // The state is missing from this list because its name and abbreviation come with the employee's
  // own row. The order here is the order in which messages about missing entries appear.
  std::vector<Referencia> referencias{{&Departamento, Catalogo::Departamento, valor("ClaveDepartamento").toInt(), {}},
                                      {&Puesto, Catalogo::Puesto, valor("ClavePuesto").toInt(), {}},
                                      {&CentroDeCosto, Catalogo::CentroDeCosto, valor("ClaveCentroDeCosto").toInt(), {}},
                                      {&Sucursal, Catalogo::Sucursal, valor("ClaveSucursal").toInt(), {}},
                                      {&Plan, Catalogo::Plan, valor("ClavePlan").toInt(), {}}};
  // A key of 0 is not looked up and its entry stays empty; the loop that shows the entries applies
  // the same test and skips it.
  for (Referencia& r : referencias)
    if (r.clave > 0) r.fila = LeeCatalogo(db(), r.catalogo, r.clave);
  const int claveRegla = valor("ClaveRegla").toInt();
  // An empty result alone is ambiguous. This flag separates a read that failed from a rule that
  // does not exist, and just the second is reported as not registered.
  bool reglaFallo = false;
  const std::optional<QString> regla =
      claveRegla > 0 ? velora::employees::LeeRegla(db(), claveRegla, &reglaFallo) : std::nullopt;

  Nuevo();
  // Has to follow Nuevo(), which sets it to true; the other way round, saving would try to insert
  // the loaded employee again.
  bNuevo = false;
  const int clave = valor("ClaveEmpleado").toInt();
  // The three name parts go in one arg() call, which replaces them together. In separate calls, a
  // name containing a mark such as "%3" would be taken as a place to fill.
  lblClaveYNombre->setText(QStringLiteral("  %1 | %2 %3 %4")
                               .arg(clave)
                               .arg(valor("Nombre").toString(), valor("ApellidoPaterno").toString(),
                                    valor("ApellidoMaterno").toString()));
  edClaveEmpleado->setValue(clave);
  // From here on ClaveGuardada() returns this employee, so saving, deleting and enrolling act on
  // it.
  lblClaveEmpleado->setText(QString::number(clave));
  paraCadaTexto([&](const CampoTexto& c) { (this->*c.edit)->setText(valor(c.columna).toString()); });
  // Kept unrounded next to the edit, which shows cents; Registro() compares the two to tell
  // whether the salary was touched.
  salarioGuardado_ = valor("Salario").toDouble();
  edSalario->setValue(salarioGuardado_);
  chkPagoPorHora->setChecked(valor("PagoPorHora").toInt() != 0);
  velora::employees::MuestraPosicion(cbStatus, valor("Status").toInt());
  velora::employees::MuestraPosicion(cbTipoNomina, valor("TipoNomina").toInt());
  velora::employees::MuestraPosicion(cbTipoContrato, valor("TipoContrato").toInt());
  velora::employees::MuestraPosicion(cbTipoRelacion, valor("TipoRelacion").toInt());
  const int claveEstado = valor("ClaveEstado").toInt();
  // The name with its abbreviation in brackets: "Jalisco" and "JAL" show as "Jalisco (JAL)".
  Estado.lblDescripcion->setText(valor("Estado").toString() + QStringLiteral(" (") + valor("EstadoAbreviado").toString() +
                                 QLatin1Char(')'));
  // The assigned key is written directly because no lookup runs for the state here, and Registro()
  // reads it from this label.
  Estado.lblClave->setText(QString::number(claveEstado));
  Estado.edClave->setValue(claveEstado);
  // Shows each stored key in its edit, even when its entry was not found; the description comes
  // with the lookups further down.
  for (const Referencia& r : referencias) r.linea->edClave->setValue(r.clave);
  Regla.edClave->setValue(claveRegla);
  {
    // Each text once, after its date is in place.
    QSignalBlocker contratacion(dtFechaDeContratacion);
    QSignalBlocker nacimiento(dtFechaDeNacimiento);
    dtFechaDeContratacion->setDate(valor("FechaDeContratacion").toDate());
    dtFechaDeNacimiento->setDate(valor("FechaDeNacimiento").toDate());
  }
  // Called by hand because the blocked signals did not run them. Either one can still move a
  // future date back to today.
  CalculaAntiguedad();
  CalculaEdad();
  // Any value but "F", an empty one included, selects "Masculino", and the next save then writes
  // "M".
  cbSexo->setCurrentIndex(valor("Sexo").toString() != QLatin1String("F") ? 1 : 0);
  const std::pair<QCheckBox*, const char*> banderas[] = {{chkTiempoExtraAntes, "TiempoExtraAntes"},
                                                         {chkTiempoExtraDespues, "TiempoExtraDespues"},
                                                         {chkTiempoExtraEnCualquierDia, "TiempoExtraEnCualquierDia"},
                                                         {chkTiempoExtraAutomatico, "TiempoExtraAutomatico"},
                                                         {chkControlDeRetardos, "ControlDeRetardos"}};
  // Just the value 1 checks these boxes, whereas PagoPorHora above accepts any number other than
  // 0.
  for (const auto& [check, columna] : banderas) check->setChecked(valor(columna).toInt() == 1);
  velora::employees::MuestraPosicion(cbRedondeo, valor("RedondeoTiempoExtra").toInt());
  edNumeroDeRetardos->setValue(valor("NumeroDeRetardos").toInt());
  velora::employees::MuestraPosicion(cbPeriodoRetardos, valor("PeriodoRetardos").toInt());

  // The lookups of the stored keys (0 leaves them unassigned).
  for (const Referencia& r : referencias)
    if (r.clave > 0) velora::employees::MuestraDeCatalogo(this, *r.linea, busqueda(r.catalogo), r.clave, r.fila);
  // After a failed read the rule's key stays in the edit with no description and no message from
  // here.
  if (claveRegla > 0 && !reglaFallo) {
    if (regla) {
      Regla.lblClave->setText(QString::number(claveRegla));
      Regla.lblDescripcion->setText(*regla);
    } else {
      velora::employees::Informa(this, QStringLiteral("La Regla de Vacaciones no ha sido registrada"));
    }
  }
  // Comes last because it makes its own read: by now the rest of the employee is on screen and
  // does not depend on the photo.
  TraeFoto(clave);
}

// Reads the entry at the moment of the call, for a key given by itself. TraeEmpleado() does not
// come this way, as it has already read its entries before touching the form.
void TfrmExpedientes::TraeDepartamento(int AClaveDepartamento) {
  velora::employees::TraeDeCatalogo(this, db(), Departamento, busqueda(Catalogo::Departamento), AClaveDepartamento);
}
void TfrmExpedientes::TraePuesto(int AClavePuesto) {
  velora::employees::TraeDeCatalogo(this, db(), Puesto, busqueda(Catalogo::Puesto), AClavePuesto);
}
void TfrmExpedientes::TraeSucursal(int AClaveSucursal) {
  velora::employees::TraeDeCatalogo(this, db(), Sucursal, busqueda(Catalogo::Sucursal), AClaveSucursal);
}
void TfrmExpedientes::TraeCentroDeCosto(int AClaveCentroDeCosto) {
  velora::employees::TraeDeCatalogo(this, db(), CentroDeCosto, busqueda(Catalogo::CentroDeCosto), AClaveCentroDeCosto);
}
void TfrmExpedientes::TraeEstado(int AClaveEstado) {
  velora::employees::TraeDeCatalogo(this, db(), Estado, busqueda(Catalogo::Estado), AClaveEstado);
}
// Unlike its neighbours it returns the result of the lookup, for callers that depend on the plan
// having been taken.
bool TfrmExpedientes::TraePlan(int AClavePlan) {
  return velora::employees::TraeDeCatalogo(this, db(), Plan, busqueda(Catalogo::Plan), AClavePlan);
}

// There are three outcomes: a failed read returns with nothing changed and no message from here, a
// missing rule is reported and the assigned one stays, and a rule found replaces key, typed key
// and description together.
void TfrmExpedientes::TraeRegla(int AClaveRegla) {
  bool fallo = false;
  const std::optional<QString> regla = velora::employees::LeeRegla(db(), AClaveRegla, &fallo);
  if (fallo) return;
  if (!regla) {
    Informa(this, QStringLiteral("La Regla de Vacaciones no ha sido registrada"));
    return;
  }
  Regla.lblClave->setText(QString::number(AClaveRegla));
  Regla.edClave->setValue(AClaveRegla);
  Regla.lblDescripcion->setText(*regla);
}

// Shared by seniority and age. It measures from midnight of the date to now and writes the result
// beside the edit; `futura` is the text for a date still to come.
void TfrmExpedientes::calculaTexto(velora::ui::DateEdit* edit, QLabel* label, const QString& futura) {
  const QDateTime ahora = velora::now();
  const velora::employees::Antiguedad a =
      velora::employees::CalculaDiferencia(QDateTime(edit->date(), QTime(0, 0)), ahora);
  // If now is 10 March at 9:00 and the date is 11 March, the edit returns to 10 March and the
  // label shows the given text instead of a length of time.
  if (a.futura) {
    // Back to today without running this again, so the text stays.
    QSignalBlocker quieto(edit);
    edit->setDate(ahora.date());
    label->setText(futura);
    return;
  }
  label->setText(velora::employees::TextoAntiguedad(a));
}

void TfrmExpedientes::CalculaAntiguedad() {
  calculaTexto(dtFechaDeContratacion, lblAntiguedad, QStringLiteral("Sin antigüedad"));
}

// The same computation as the seniority; the difference is the text for a birth date in the
// future.
void TfrmExpedientes::CalculaEdad() { calculaTexto(dtFechaDeNacimiento, lblEdad, QStringLiteral("?")); }

// The old picture is removed before the read, so a photo that cannot be read leaves the frame
// without one and not with the previous employee's.
void TfrmExpedientes::TraeFoto(int AClaveEmpleado) {
  jpgImage = QImage();
  velora::employees::MuestraFoto(imgFoto, jpgImage);
  jpgImage = velora::employees::LeeFoto(db(), AClaveEmpleado);
  velora::employees::MuestraFoto(imgFoto, jpgImage);
}

// Collects the form into column and value pairs, used alike for the insert and the update. The key
// is a parameter because it comes from the edit for a new employee and from the hidden label for a
// stored one.
velora::employees::RegistroEmpleado TfrmExpedientes::Registro(int clave) const {
  // Taken once so that the two dates of employment filled from it are the same instant.
  const QDateTime ahora = velora::now();
  // The assigned key, not the typed one: a number typed without looking it up is not saved. An
  // empty label is saved as 0.
  const QString estado = Estado.lblClave->text().trimmed();
  // The edit rounds to cents: an untouched salary keeps the cents' fractions
  // it was stored with.
  const double mostrado = edSalario->value();
  // A stored 1234.567 shows as 1234.57, a difference of 0.003, so 1234.567 is written back. Typing
  // 1234.58 makes it 0.013, over half a cent, and 1234.58 is written.
  const double salario = std::abs(mostrado - salarioGuardado_) < 0.005 ? salarioGuardado_ : mostrado;
  // The hiring and birth dates are stored at midnight, the same point calculaTexto() measures
  // from. The lists are stored by position and the boxes as 1 or 0.
  velora::employees::RegistroEmpleado r{
      {QStringLiteral("ClaveEmpleado"), clave},
      {QStringLiteral("Status"), velora::employees::PosicionDe(cbStatus)},
      {QStringLiteral("TipoNomina"), velora::employees::PosicionDe(cbTipoNomina)},
      {QStringLiteral("TipoContrato"), velora::employees::PosicionDe(cbTipoContrato)},
      {QStringLiteral("TipoRelacion"), velora::employees::PosicionDe(cbTipoRelacion)},
      {QStringLiteral("UserNameAlta"), LoginUsuario},
      {QStringLiteral("UserNameUltimaModificacion"), LoginUsuario},
      {QStringLiteral("FechaDeContratacion"), QDateTime(dtFechaDeContratacion->date(), QTime(0, 0))},
      {QStringLiteral("FechaDeNacimiento"), QDateTime(dtFechaDeNacimiento->date(), QTime(0, 0))},
      {QStringLiteral("FechaDeInicioDeLabores"), ahora},
      {QStringLiteral("FechaDeFinDeLabores"), ahora},
      {QStringLiteral("ClaveDepartamento"), Departamento.clave()},
      {QStringLiteral("ClavePuesto"), Puesto.clave()},
      {QStringLiteral("ClaveCentroDeCosto"), CentroDeCosto.clave()},
      {QStringLiteral("ClaveSucursal"), Sucursal.clave()},
      {QStringLiteral("ClavePlan"), Plan.clave()},
      {QStringLiteral("ClaveRegla"), Regla.clave()},
      {QStringLiteral("TiempoExtraAntes"), flag(chkTiempoExtraAntes)},
      {QStringLiteral("TiempoExtraDespues"), flag(chkTiempoExtraDespues)},
      {QStringLiteral("TiempoExtraEnCualquierDia"), flag(chkTiempoExtraEnCualquierDia)},
      {QStringLiteral("TiempoExtraAutomatico"), flag(chkTiempoExtraAutomatico)},
      {QStringLiteral("RedondeoTiempoExtra"), velora::employees::PosicionDe(cbRedondeo)},
      {QStringLiteral("ControlDeRetardos"), flag(chkControlDeRetardos)},
      {QStringLiteral("NumeroDeRetardos"), edNumeroDeRetardos->value()},
      {QStringLiteral("PeriodoRetardos"), velora::employees::PosicionDe(cbPeriodoRetardos)},
      {QStringLiteral("Salario"), salario},
      {QStringLiteral("PagoPorHora"), flag(chkPagoPorHora)},
      {QStringLiteral("Sexo"), cbSexo->currentIndex() == 1 ? QStringLiteral("M") : QStringLiteral("F")},
      {QStringLiteral("ClaveEstado"), estado.isEmpty() ? 0 : estado.toInt()},
  };
  // The texts as typed.
  paraCadaTexto([&](const CampoTexto& c) { r.insert(QLatin1String(c.columna), (this->*c.edit)->text()); });
  return r;
}

// The suggested key is read first, so the form is cleared after that read is done, and Nuevo()
// leaves the suggestion in place. The user may change it; saving checks that it is free.
void TfrmExpedientes::btnNuevoClick() {
  const int clave = velora::employees::MaxEmpleado(db());
  edClaveEmpleado->setValue(clave);
  Nuevo();
}

// Checks first, then writes, then updates the form's own state. Each failed check returns before
// anything is written, with the fields as the user left them.
void TfrmExpedientes::btnGuardarClick() {
  // Neither new nor loaded: the state of a form just opened. The test on bNuevo is needed because
  // a new employee has no stored key either.
  if (!bNuevo && ClaveGuardada() == 0) return Informa(this, QStringLiteral("Seleccione el Registro que desea Modificar"));
  if (edNombre->text().trimmed().isEmpty()) return Informa(this, QStringLiteral("Falta el nombre del empleado"));
  // For a new employee this is 0 until the typed key replaces it below.
  int clave = ClaveGuardada();
  // The row may have been deleted since it was loaded; without this check the update would have no
  // row to change.
  if (!bNuevo && !velora::employees::ExisteClaveEmpleado(db(), clave))
    return Informa(this, QStringLiteral("El registro del Empleado ha sido suprimido por otro medio"));
  if (bNuevo) {
    clave = edClaveEmpleado->value();
    if (clave < 1) return Informa(this, QStringLiteral("La clave del empleado debe ser mayor que cero"));
    // Asked just before the insert, since another user may have taken the key after it was
    // suggested.
    if (velora::employees::ExisteClaveEmpleado(db(), clave))
      return Informa(this, QStringLiteral("La clave %1 ya esta asignada a otro empleado").arg(clave));
  }
  const velora::employees::RegistroEmpleado registro = Registro(clave);
  const bool guardado = bNuevo ? velora::employees::InsertEmpleado(db(), registro)
                               : velora::employees::UpdateEmpleado(db(), clave, registro);
  // bNuevo and the stored key are untouched at this point, so the user can correct the field named
  // in the message and save again with the same kind of write.
  if (!guardado) return velora::employees::MuestraError(this, QStringLiteral("Error al actualizar los datos") + CausaDelError(registro));
  const bool eraNuevo = bNuevo;
  // Storing the key and clearing bNuevo below turn the next save into an update of this same
  // employee.
  lblClaveEmpleado->setText(QString::number(clave));
  lblClaveYNombre->setText(QStringLiteral("  %1 | %2").arg(clave).arg(nombreCompleto()));
  Informa(this, eraNuevo ? QStringLiteral("El registro ha sido Añadido") : QStringLiteral("El registro ha sido Modificado"));
  bNuevo = false;
  // Every employee has a terminal-user row; a failure here is retried by the
  // next save.
  if (!velora::employees::ExisteID(db(), clave) &&
      !velora::employees::InsertUsuario(db(), clave, Departamento.clave(), nombreCompleto(), QString(), QString(), 0))
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Empleados|Error al inicializar al empleado en la tabla de UsuariosTerminal"));
}

// Looks for a text too long for its column and names the field by its caption. With a cause the
// message reads "Error al actualizar los datos: " and the cause; with none, nothing is added, not
// even the colon.
QString TfrmExpedientes::CausaDelError(const velora::employees::RegistroEmpleado& registro) const {
  const QString causa = velora::ui::tooLongCause(db(), QStringLiteral("Empleados"), registro, this, captionDe);
  return causa.isEmpty() ? causa : QStringLiteral(": ") + causa;
}

// Acts on the stored key, so a different number typed in the edit does not change which employee
// is deleted.
void TfrmExpedientes::btnSuprimirClick() {
  bool esNumero = false;
  const int clave = lblClaveEmpleado->text().trimmed().toInt(&esNumero);
  // An empty label does not convert to a number, which is how having no employee loaded shows
  // here.
  if (!esNumero) return Informa(this, QStringLiteral("Seleccione el Registro que desea Suprimir"));
  if (!velora::employees::ExisteClaveEmpleado(db(), clave))
    return Informa(this, QStringLiteral("El registro del Empleado ha sido suprimido por otro medio"));
  const QString saltos = QStringLiteral("\r\n\r\n");
  const QString pregunta =
      QStringLiteral("Esta opción borrará historial del Empleado:") + saltos +
      QStringLiteral("Registro de Asistencia, Checadas, Incidencias, Registro Biométrico, etc.") + saltos +
      QStringLiteral("Si desea conservar el historial, solo cambie") + saltos +
      QStringLiteral("el estatus a baja o baja temporal.") + saltos +
      QStringLiteral("¿Esta seguro de suprimir este registro?");
  // "No" is the default button, so pressing Enter deletes nothing; any answer other than "Yes"
  // leaves the employee as it is.
  if (velora::ui::messageBox(pregunta, QStringLiteral("Velora ¡Advertencia!"), velora::ui::Icon::Warning,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No, this) != QMessageBox::Yes)
    return;
  if (!velora::employees::DeleteEmpleado(db(), clave))
    return velora::employees::MuestraError(this, QStringLiteral("Error al actualizar los datos"));
  Informa(this, QStringLiteral("El registro ha sido Suprimido"));
  // Leaves the form in insert mode. The deleted key still shows in edClaveEmpleado, so the same
  // key can be registered again from here.
  Nuevo();
}

// Common to both enrolment buttons: `ventana` is the class name of the dialog to open, and `usb`
// says whether it also gets the name for its own label.
void TfrmExpedientes::enrola(const QString& ventana, bool usb) {
  const int clave = ClaveGuardada();
  if (clave == 0) return velora::ui::showMessage(QStringLiteral("Seleccione un Empleado"), this);
  // The enrolment windows change the terminals.
  if (frmMainVelora && !frmMainVelora->TraeAcceso(43)) return;
  // Filled before the dialog exists and copied into the callback below, so what the dialog
  // receives does not depend on this variable.
  velora::employees::DatosEnrolamiento datos;
  datos.Nombre = nombreCompleto();
  datos.Caption = QStringLiteral("Enrolando a ") + datos.Nombre;
  datos.lblID = QString::number(clave);
  if (usb) datos.lblNombre = datos.Nombre;
  datos.ClaveDepartamento = Departamento.clave();
  // A result of -1 skips the photo; any other result reads it again, even if the user changed
  // nothing in the window.
  const int resultado = velora::ui::openHandOffDialog(
      ventana, {kOpcion, Via::Frame, this, nullptr, nullptr, [datos](QDialog& dialogo) {
                  // The request hands over a plain QDialog, so the cast finds out whether it can
                  // take enrolment data; a dialog that is not an EnrolmentWindow opens without it.
                  if (auto* enrolamiento = dynamic_cast<velora::employees::EnrolmentWindow*>(&dialogo))
                    enrolamiento->PreparaEnrolamiento(datos);
                }});
  // The window may have changed the photos or the active one.
  if (resultado != -1) TraeFoto(clave);
}

void TfrmExpedientes::btnEnrolClick() { enrola(QStringLiteral("TfrmEnroll"), false); }
void TfrmExpedientes::btnEnrolUSBClick() { enrola(QStringLiteral("TfrmEnrollUSB"), true); }

// Two buttons open this list, one in the bar and one beside the key, so the one clicked is passed
// for the list to open at it.
void TfrmExpedientes::btnSeleccionarEmpleadoClick(QToolButton* button) {
  velora::ui::openHandOff(frmSeleccionarEmpleados, {kOpcion, Via::Frame, this, button});
}

void TfrmExpedientes::btnFiltrarPorEmpleadoClick() {
  velora::ui::openHandOff(frmFiltrarPorEmpleado, {kOpcion, Via::Frame, this});
}

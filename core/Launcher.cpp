/*
 * Holds the table of commands and the ribbon layout, and turns a command into a widget. Both
 * tables are built on first use and then stay constant. They are tied together by text alone: tab,
 * button and menu captions joined with " > " spell a command's path. Window classes put a factory
 * into a shared registry under their class name, and createWindow looks up the command's className
 * there, falling back to a placeholder. A factory therefore has to be registered before its window
 * is asked for.
 */
#include "core/Launcher.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

#include "core/Imagenes.h"

namespace velora::launcher {
namespace {

constexpr Shown T = Shown::Tabbed;
constexpr Shown M = Shown::Modal;

// The leading number does not identify a row, since everything under "Terminales > Terminales"
// shares 43; find a row by handler or by path. The third value is a second path, or null when
// there is none. The class name must match the one given to registerWindow exactly, otherwise the
// command opens the placeholder.
std::vector<Command> buildCommands() {
  std::vector<Command> c = {
      {1, "Empleados > Registro de Empleados", nullptr, "TfrmExpedientes", T, "btnRegistroEmpleadosClick"},
      {2, "Empleados > Herramientas", nullptr, "TfrmHerramientasEmpleados", T, "btnHerramientasClick"},
      {3, "Empleados > Reportes > General", nullptr, "TfrmReporteEmpleados", T, "mnuReporteEmpleadosGeneralClick"},
      {4, "Empleados > Reportes > Abreviado", nullptr, "TfrmReporteEmpleadosAbreviado", T,
       "mnuReporteEmpleadosAbreviadoClick"},
      {5, "Asistencia > Tarjeta de Asistencia", nullptr, "TfrmTarjetaDeAsistencia", T, "btnTarjetaDeAsistenciaClick"},
      {6, "Asistencia > Aplicar Incidencias", nullptr, "TfraAplicarIncidencias", T, "btnAplicarIncidenciasClick"},
      {7, "Asistencia > Registro Manual", nullptr, "TfraRegistroManual", T, "btnRegistroManualClick"},
      {8, "Asistencia > Definir Periodos", nullptr, "TfraPeriodos", T, "btnPeriodosClick"},
      {9, "Asistencia > Control de Asistencia", nullptr, "TfraControlAsistencia", T, "btnControlAsistenciaClick"},
      {10, "Asistencia > Reportes > Asistencia", nullptr, "TfraReporteAsistencia", T, "mnuReporteAsistenciaClick"},
      {11, "Asistencia > Reportes > Asistencia por Columnas", nullptr, "TfrmReporteAsistenciaPorColumna", T,
       "mnuReporteAsistenciaPorColumnaClick"},
      {12, "Asistencia > Reportes > Puntualidad", nullptr, "TfraReportePuntualidad", T, "mnuReportePuntualidadClick"},
      {13, "Asistencia > Reportes > Tiempo Extra", nullptr, "TfraReporteTiempoExtra", T, "mnuReporteTiempoExtraClick"},
      {14, "Asistencia > Reportes > Tiempo Laborado", nullptr, "TfraReporteTiempoLaborado", T,
       "mnuReporteTiempoLaboradoClick"},
      {15, "Asistencia > Reportes > Incidencias", nullptr, "TfraReporteIncidencias", T, "mnuReporteIncidenciasClick"},
      {16, "Asistencia > Reportes > Asistencia del Día", nullptr, "TfraReporteAsistenciaDelDia", T,
       "mnuReporteAsistenciaDelDiaClick"},
      {17, "Asistencia > Reportes > Días Incompletos", nullptr, "TfraReporteDiasIncompletos", T,
       "mnuReporteDiasIncompletosClick"},
      {18, "Calendarios > Horarios", nullptr, "TfraHorarios", T, "btnHorariosClick"},
      {19, "Calendarios > Calendario de Asistencia", nullptr, "TfraCalendarios", T, "btnCalendariosClick"},
      {20, "Calendarios > Vacaciones > Vacaciones", nullptr, "TfrmVacaciones", T, "mnuVacacionesClick"},
      {21, "Calendarios > Vacaciones > Reglas", nullptr, "TfrmReglasVacacionales", T, "mnuReglasVacacionalesClick"},
      {22, "Calendarios > Vacaciones > Asignar Reglas a Empleados", nullptr, "TfrmAsignarReglasDeVacaciones", T,
       "mnuAsignarReglasClick"},
      {23, "Calendarios > Festivos", nullptr, "TfraFestivos", T, "btnFestivosClick"},
      {24, "Calendarios > Plan de Asistencia", nullptr, "TfraPlanAsistencia", T, "btnPlanAsistenciaClick"},
      {25, "Calendarios > Reportes > Horarios", nullptr, "TfraReporteHorarios", T, "mnuReporteHorariosClick"},
      {26, "Calendarios > Reportes > Calendario de Asistencia", nullptr, "TfraReporteCalendarios", T,
       "mnuReporteCalendariosClick"},
      {27, "Calendarios > Reportes > Festivos", nullptr, "TfraReporteFestivos", T, "mnuReporteFestivosClick"},
      {28, "Calendarios > Reportes > Plan de Asistencia", nullptr, "TfraReportePlanes", T, "mnuReportePlanesClick"},
      {29, "Calendarios > Reportes > Reglas de Vacaciones", nullptr, "TfrmReporteReglasVacacionales", T,
       "mnuReporteReglasVacacionalesClick"},
      {30, "Calendarios > Reportes > Vacaciones", nullptr, "TfrmReporteVacaciones", T, "mnuReporteVacacionesClick"},
      {31, "Calendarios > Reportes > Resumen de Vacaciones", nullptr, "TfrmResumenVacaciones", T,
       "mnuResumenVacacionesClick"},
      {32, "Catálogos > Incidencias", nullptr, "TfraCatalogoIncidencias", T, "btnCatalogoIncidenciasClick"},
      {33, "Catálogos > Departamentos", nullptr, "TfraDepartamentos", T, "btnDepartamentosClick"},
      {34, "Catálogos > Organigrama", nullptr, "TfrmOrganigrama", T, "btnOrganigramaClick"},
      {35, "Catálogos > Puestos", nullptr, "TfraPuestos", T, "btnPuestosClick"},
      {36, "Catálogos > Sucursales", nullptr, "TfraSucursales", T, "btnSucursalesClick"},
      {37, "Catálogos > Centros de Costo", nullptr, "TfraCentrosDeCosto", T, "btnCentrosDeCostoClick"},
      {38, "Catálogos > Reportes > Incidencias", nullptr, "TfraReporteCatalogoIncidencias", T,
       "mnuReporteCatalogoIncidenciasClick"},
      {39, "Catálogos > Reportes > Departamentos", nullptr, "TfraReporteDepartamentos", T,
       "mnuReporteDepartamentosClick"},
      {40, "Catálogos > Reportes > Puestos", nullptr, "TfraReportePuestos", T, "mnuReportePuestosClick"},
      {41, "Catálogos > Reportes > Sucursales", nullptr, "TfraReporteSucursales", T, "mnuReporteSucursalesClick"},
      {42, "Catálogos > Reportes > Centros de Costo", nullptr, "TfraReporteCentrosDeCosto", T,
       "mnuReporteCentrosDeCostoClick"},
      {43, "Terminales > Terminales > Terminales", nullptr, "TfraTerminales", T, "mnuTerminalesClick"},
      {43, "Terminales > Terminales > Mantenimiento", nullptr, "TfrmMantenimiento", M, "mnuMantenimientoClick"},
      {43, "Terminales > Terminales > Establecer claves", nullptr, "TfrmClavesTerminales", M,
       "mnuEstablecerClavesClick"},
      {43, "Terminales > Terminales > Información básica", nullptr, "TfrmInformacion", M,
       "mnuInformacionBasicaClick"},
      {43, "Terminales > Terminales > Bitácora", nullptr, "TfrmLogs", M, "mnuBitacoraClick"},
      {43, "Terminales > Terminales > Lectura de Archivo Tarko", nullptr, "TfrmLecturaArchivoTarko", M,
       "mnuLecturadeArchivoTarkoClick"},
      {43, "Terminales > Terminales > Teclas de Función", nullptr, "TfrmTeclasDeFuncion", M,
       "mnuTeclasDeFuncionClick"},
      {43, "Terminales > Terminales > Usuarios > Status", nullptr, "TfrmUsuariosTerminal", M,
       "mnuUsuariosStatusClick"},
      {43, "Terminales > Terminales > Usuarios > Propagar", nullptr, "TfrmEscribirUserInfo", M,
       "mnuUsuariosPropagarClick"},
      {43, "Terminales > Terminales > Usuarios > Leer", nullptr, "TfrmLeerUserInfo", M, "mnuUsuariosLeerClick"},
      {43, "Terminales > Terminales > Zonas Horarias > Propagar", nullptr, "TfrmEscribirZonasHorarias", M,
       "mnuZonasHorariasPropagarClick"},
      {43, "Terminales > Terminales > Zonas Horarias > Leer", nullptr, "TfrmLeerZonasHorarias", M,
       "mnuZonasHorariasLeerClick"},
      {43, "Terminales > Terminales > Grupos > Propagar", nullptr, "TfrmEscribirGrupos", M,
       "mnuGruposPropagarClick"},
      {43, "Terminales > Terminales > Grupos > Leer", nullptr, "TfrmLeerGrupos", M, "mnuGruposLeerClick"},
      {43, "Terminales > Terminales > Propagar Perfiles de Acceso > Personal", nullptr, "TfrmPropagarAccesoPersonal",
       M, "mnuPerfilPersonalClick"},
      {43, "Terminales > Terminales > Propagar Perfiles de Acceso > Por Grupo", nullptr, "TfrmPropagarAccesoGrupo", M,
       "mnuPerfilPorGrupoClick"},
      {44, "Terminales > Lectura de Registros", nullptr, "TfrmLecturaDeRegistros", M, "btnLecturaDeRegistrosClick"},
      {45, "Terminales > Zonas Horarias", nullptr, "TfraZonasHorarias", T, "btnZonasHorariasClick"},
      {46, "Terminales > Grupos", nullptr, "TfraGrupos", T, "btnGruposClick"},
      {47, "Terminales > Reportes > Checadas", "Asistencia > Reportes > Checadas", "TfraReporteChecadas", T,
       "mnuReporteChecadasClick"},
      {48, "Terminales > Reportes > Zonas Horarias", nullptr, "TfraReporteZonasHorarias", T,
       "mnuReporteZonasHorariasClick"},
      {49, "Terminales > Reportes > Grupos", nullptr, "TfraReporteGrupos", T, "mnuReporteGruposClick"},
      {50, "Terminales > Reportes > Terminales", nullptr, "TfraReporteEstaciones", T, "mnuReporteEstacionesClick"},
      {51, "Interfaces > NOI", nullptr, "TfraNOI", T, "btnNOIClick"},
      {52, "Interfaces > iNominas", nullptr, "TfrmContPAQiNominas", T, "btniNominasClick"},
      {53, "Interfaces > Importar", nullptr, "TfrmImportar", T, "btnImportarClick"},
      {54, "Gerencial > Datos de la Empresa", nullptr, "TfrmEmpresa", T, "btnEmpresaClick"},
      {55, "Gerencial > Usuarios del Sistema", nullptr, "TfrmUsuariosSistema", T, "btnUsuariosSistemaClick", true},
      {56, "Gerencial > Estadísticas", nullptr, "TfrmEstadisticas", T, "btnEstadisticasClick"},
      {57, "Gerencial > Resumenes > Puntualidad", nullptr, "TfrmResumenPuntualidad", T, "mnuResumenPuntualidadClick"},
      {58, "Gerencial > Resumenes > Tiempo Extra", nullptr, "TfrmResumenTiempoExtra", T,
       "mnuResumenTiempoExtraClick"},
      {59, "Gerencial > Resumenes > Tiempo Laborado", nullptr, "TfrmResumenTiempoLaborado", T,
       "mnuResumenTiempoLaboradoClick"},
      {60, "Gerencial > Resumenes > Incidencias", nullptr, "TfrmResumenIncidencias", T,
       "mnuResumenIncidenciasClick"},
      {61, "Gerencial > Reproceso", nullptr, "TfrmReproceso", T, "btnReprocesoClick"},
      {62, "Expedientes > Datos Personales", nullptr, "TfrmDatosPersonales", T, "btnDatosPersonalesClick", false,
       true},
      {63, "Expedientes > Ficha Medica", nullptr, "TfrmFichaMedica", T, "btnFichaMedicaClick", false, true},
      {64, "Expedientes > Escolaridad", nullptr, "TfrmEscolaridad", T, "btnEscolaridadClick", false, true},
      {65, "Expedientes > Historia Laboral", nullptr, "TfrmHistoriaLaboral", T, "btnHistoriaLaboralClick"},
      {66, "Expedientes > Reportes > Expedientes por Empleado", nullptr, "TfrmReporteExpedientePorEmpleado", T,
       "mnuReporteExpedientePorEmpleadoClick"},
  };
  return c;
}

// Read by both buildRibbon and tabsInDevelopment, so a name added or removed here changes the two
// together. The names hold accented letters and must be decoded as UTF-8.
const char* const kTabsInDevelopment[] = {"Documentos", "Insentivos", "Capacitación", "Capital Humano",
                                          "Reclutamiento"};

using Kind = RibbonButton::Kind;
// Recognised by its caption "-". It is not a command: no path in the table ends in "-", so a
// lookup for it finds nothing.
const MenuItem kSeparator{"-", {}};

// Captions here double as path segments. Tab "Asistencia", button "Reportes" and item
// "Puntualidad" give "Asistencia > Reportes > Puntualidad", which is command 12. Changing a
// caption, even by an accent, means changing the path in buildCommands too.
std::vector<RibbonModule> buildRibbon() {
  using namespace imagenes;
  RibbonModule ca{"PageControlCA", "Control de Asistencia", {}};
  // The value after each caption is an imagenes::Imagen, an index into the picture lists and not a
  // command number: "Registro de Empleados" has picture 19 and command 1. A drop-down button has
  // no command path of its own; its items do, and an item with children, such as "Usuarios", adds
  // one more segment to theirs.
  ca.tabs = {
      {"Empleados",
       {{"Registro de Empleados", Empleado},
        {"Herramientas", Herramientas},
        {"Reportes", Reportes, Kind::DropDown, {{"General", {}}, {"Abreviado", {}}}, true}}},
      {"Asistencia",
       {{"Tarjeta de Asistencia", TarjetaAsistencia},
        {"Aplicar Incidencias", AplicarIncidencias},
        {"Registro Manual", RegistroManual},
        {"Definir Periodos", Periodos},
        {"Control de Asistencia", ControlAsistencia},
        {"Reportes",
         Reportes,
         Kind::DropDown,
         {{"Asistencia", {}},
          {"Asistencia por Columnas", {}},
          {"Checadas", {}},
          kSeparator,
          {"Puntualidad", {}},
          {"Tiempo Extra", {}},
          {"Tiempo Laborado", {}},
          {"Incidencias", {}},
          {"Asistencia del Día", {}},
          {"Días Incompletos", {}}},
         true}}},
      {"Calendarios",
       {{"Horarios", Horarios},
        {"Calendario de Asistencia", Calendario},
        {"Vacaciones",
         Vacaciones,
         Kind::DropDown,
         {{"Vacaciones", {}}, kSeparator, {"Reglas", {}}, {"Asignar Reglas a Empleados", {}}}},
        {"Festivos", Festivos},
        {"Plan de Asistencia", PlanAsistencia},
        {"Reportes",
         Reportes,
         Kind::DropDown,
         {{"Horarios", {}},
          {"Calendario de Asistencia", {}},
          {"Festivos", {}},
          {"Plan de Asistencia", {}},
          kSeparator,
          {"Reglas de Vacaciones", {}},
          {"Vacaciones", {}},
          {"Resumen de Vacaciones", {}}},
         true}}},
      {"Catálogos",
       {{"Incidencias", Incidencias},
        {"Departamentos", Departamentos},
        {"Puestos", Puestos},
        {"Sucursales", Sucursales},
        {"Centros de Costo", CentrosDeCosto},
        {"Reportes",
         Reportes,
         Kind::DropDown,
         {{"Incidencias", {}}, {"Departamentos", {}}, {"Puestos", {}}, {"Sucursales", {}}, {"Centros de Costo", {}}},
         true},
        {"Organigrama", Organigrama}}},
      {"Terminales",
       {{"Terminales",
         Terminal,
         Kind::DropDown,
         {{"Terminales", {}},
          kSeparator,
          {"Mantenimiento", {}},
          {"Establecer claves", {}},
          {"Información básica", {}},
          {"Bitácora", {}},
          {"Lectura de Archivo Tarko", {}},
          {"Teclas de Función", {}},
          kSeparator,
          {"Usuarios", {{"Status", {}}, kSeparator, {"Propagar", {}}, {"Leer", {}}}},
          {"Zonas Horarias", {{"Propagar", {}}, {"Leer", {}}}},
          {"Grupos", {{"Propagar", {}}, {"Leer", {}}}},
          {"Propagar Perfiles de Acceso", {{"Personal", {}}, {"Por Grupo", {}}}}}},
        {"Lectura de Registros", LecturaRegistros},
        {"Zonas Horarias", ZonasHorarias},
        {"Grupos", Grupos},
        {"Reportes",
         Reportes,
         Kind::DropDown,
         {{"Checadas", {}}, {"Zonas Horarias", {}}, {"Grupos", {}}, {"Terminales", {}}},
         true}}},
      {"Interfaces", {{"NOI", Noi, Kind::Command, {}, true}, {"iNominas", INominas}, {"Importar", Importar}}},
      {"Gerencial",
       {{"Datos de la Empresa", Empresa},
        {"Usuarios del Sistema", UsuariosSistema},
        {"Estadísticas", Estadisticas},
        {"Resumenes",
         Resumenes,
         Kind::DropDown,
         {{"Puntualidad", {}}, {"Tiempo Extra", {}}, {"Tiempo Laborado", {}}, {"Incidencias", {}}},
         true},
        {"Reproceso", Reproceso}}},
  };
  RibbonModule rh{"PageControlRH", "Recursos Humanos", {}};
  // The two InDevelopment buttons have no row in buildCommands, so commandByPath returns null for
  // them. "Reportes" has a single item, whose path is "Expedientes > Reportes > Expedientes por
  // Empleado".
  rh.tabs = {
      {"Expedientes",
       {{"Datos Personales", DatosPersonales},
        {"Asignación de Equipo y Herramientas de Trabajo", Equipo, Kind::InDevelopment},
        {"Reportes", Reportes, Kind::ArrowDropDown, {{"Expedientes por Empleado", {}}}, true},
        {"Equipo y Herramientas de Trabajo", Herramientas, Kind::InDevelopment},
        {"Ficha Medica", FichaMedica},
        {"Escolaridad", Escolaridad},
        {"Historia Laboral", HistoriaLaboral}}},
  };
  // Added after "Expedientes" in the array's order, each as a tab without buttons.
  for (const char* tab : kTabsInDevelopment) rh.tabs.push_back({tab, {}});
  return {ca, rh};
}

// Maps a window class name to the function that makes it. There is no lock, so registering and
// creating belong on one thread, which for widgets is the GUI thread.
struct Registry {
  QHash<QString, Factory> factories;
};

// A local static is built on first use, so registerWindow works even when called from a static
// initialiser in another source file.
Registry& registry() {
  static Registry r;
  return r;
}

// What a command opens while its window class is not part of the program.
QWidget* placeholder(const Command& command, QWidget* owner) {
  // The type follows the command: a modal one gets a QDialog, so the caller can run it just as it
  // would the real window, and a tabbed one a plain widget. The owner becomes the Qt parent and
  // deletes it.
  QWidget* w = command.shown == Shown::Modal ? new QDialog(owner) : new QWidget(owner);
  w->setObjectName(QString::fromLatin1(command.className));
  w->setWindowTitle(command.caption());
  auto* layout = new QVBoxLayout(w);
  auto* label = new QLabel(QStringLiteral("En desarrollo"), w);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  // True for modal commands only; the plain widget of a tab gets neither a close button nor a
  // fixed starting size.
  if (auto* dialog = qobject_cast<QDialog*>(w)) {
    auto* buttons = new QDialogButtonBox(dialog);
    // A button with RejectRole makes the box emit rejected(), which the connection below turns
    // into closing the dialog.
    buttons->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(360, 160);
  }
  return w;
}

}  // namespace

// The main path comes first, and the second is added only when the row has one. Command 47 gives
// "Terminales > Reportes > Checadas" and "Asistencia > Reportes > Checadas", so one window is
// reached from two tabs.
QStringList Command::paths() const {
  QStringList out{QString::fromUtf8(path)};
  if (otherPath) out << QString::fromUtf8(otherPath);
  return out;
}

// Takes the text after the last " > ": "Empleados > Reportes > General" gives "General". Captions
// are not unique; commands 15, 32, 38 and 60 all give "Incidencias", so do not use one as a key.
QString Command::caption() const { return QString::fromUtf8(path).section(QStringLiteral(" > "), -1); }

// The vector is filled on the first call and never changes afterwards, which is why the two
// lookups below can hand out pointers into it that last as long as the program.
const std::vector<Command>& commands() {
  static const std::vector<Command> all = buildCommands();
  return all;
}

// Compares the whole name, case included, and returns null for an unknown handler, so the caller
// has to test the result.
const Command* commandByHandler(const QString& handler) {
  for (const Command& c : commands())
    if (handler == QLatin1String(c.handler)) return &c;
  return nullptr;
}

// Matches either path of a command, as a whole string: "Reportes > Checadas" alone finds nothing.
// The separator must be exactly " > ", with one space on each side. Null means no such command, as
// for buttons in development.
const Command* commandByPath(const QString& path) {
  for (const Command& c : commands())
    if (c.paths().contains(path)) return &c;
  return nullptr;
}

// Built once like the commands; callers share this one copy, so references to its modules, tabs
// and buttons stay valid.
const std::vector<RibbonModule>& ribbon() {
  static const std::vector<RibbonModule> modules = buildRibbon();
  return modules;
}

// The same names as the empty tabs at the end of the second module, decoded once and kept for
// comparing with tab captions.
const QStringList& tabsInDevelopment() {
  static const QStringList tabs = [] {
    QStringList out;
    for (const char* tab : kTabsInDevelopment) out << QString::fromUtf8(tab);
    return out;
  }();
  return tabs;
}

// Registering a name again replaces the earlier factory; windows already created are not affected.
void registerWindow(const QString& className, Factory factory) {
  registry().factories.insert(className, std::move(factory));
}

// Later requests for the class get the placeholder again. Removing a name that was not registered
// does nothing.
void unregisterWindow(const QString& className) { registry().factories.remove(className); }

// Reports only that the name has an entry. An empty factory counts as registered here, although
// createWindow treats it as missing.
bool isRegistered(const QString& className) { return registry().factories.contains(className); }

// Gives the placeholder when there is no usable factory, null when the factory itself returns
// null, and otherwise the window or a dialog around it. The caller must allow for null, and must
// work with the returned widget, which is not always the one the factory made.
QWidget* createWindow(const Command& command, QWidget* owner) {
  // The iterator is still in use while the factory runs, so a factory must not register or remove
  // classes: changing the hash could invalidate it.
  const auto found = registry().factories.constFind(QString::fromLatin1(command.className));
  if (found == registry().factories.constEnd() || !*found) return placeholder(command, owner);
  QWidget* window = (*found)(owner);
  // A null from the factory is passed on and not replaced by the placeholder, so the two cases
  // stay distinct for the caller.
  if (!window) return nullptr;
  // A tabbed command accepts any widget as it is. A modal one is returned directly only if it
  // already is a QDialog.
  if (command.shown == Shown::Tabbed || qobject_cast<QDialog*>(window)) return window;
  // A modal command needs a dialog: show the window inside one.
  auto* host = new QDialog(owner);
  // The host takes over the window's object name and title, so the dialog is identified like the
  // window inside it. Where the window left one empty, the command's class name or caption is
  // used.
  host->setObjectName(window->objectName().isEmpty() ? QString::fromLatin1(command.className) : window->objectName());
  host->setWindowTitle(window->windowTitle().isEmpty() ? command.caption() : window->windowTitle());
  auto* layout = new QVBoxLayout(host);
  // Without margins the window fills the dialog and no second border shows around it.
  layout->setContentsMargins(0, 0, 0, 0);
  // Moves the window from the owner to the host: deleting the dialog deletes the window too, so
  // the caller manages only the host.
  window->setParent(host);
  layout->addWidget(window);
  return host;
}

}  // namespace velora::launcher

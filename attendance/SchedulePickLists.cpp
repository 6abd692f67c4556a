/*
 * Describes five pick lists as data and passes the chosen row's key on to the windows that asked
 * for it. Each Definicion builds its definition once, on the first call: a title, a grid
 * statement, a table name and one row per option served, naming the option, whether it is reached
 * as a frame or a form, and the opener call to make. The column aliases tie these parts together,
 * because key captions, column shaping and the reading of a picked value refer to columns by those
 * texts. An alias therefore has to change together with its users.
 */
#include "attendance/SchedulePickLists.h"

#include "attendance/Openers.h"
#include "employees/Despacho.h"
#include "platform/Openers.h"
#include "platform/Dialogs.h"
#include "platform/grid/Grid.h"
#include "platform/grid/RecordColorDelegate.h"

// A QPointer turns null by itself when its window is destroyed, so test one before using it and
// expect null once the list has gone.
QPointer<TfrmSeleccionarPlanes> frmSeleccionarPlanes;
QPointer<TfrmSeleccionarCalendarios> frmSeleccionarCalendarios;
QPointer<TfrmSeleccionarHorarios> frmSeleccionarHorarios;
QPointer<TfrmSeleccionarIncidencias> frmSeleccionarIncidencias;
QPointer<TfrmSeleccionarReglas> frmSeleccionarReglas;

namespace {

using velora::employees::PickChoice;
using velora::employees::PickListDefinition;
using velora::employees::PickRow;
using velora::ui::Via;
namespace att = velora::attendance;

// A row that calls one operation of an opener interface with the key (its
// result, where it has one, is not used).
template <class I, class R>
PickRow llama(const char* opcion, Via via, R (I::*operacion)(int)) {
  // The member pointer is captured by value because the callback runs long after llama has
  // returned. R is deduced, so operations that return nothing and operations that return a result
  // both fit the same template.
  return velora::ui::handOffTo<I, PickChoice>(QString::fromLatin1(opcion), via,
                                              [operacion](I& opener, const PickChoice& c) { (opener.*operacion)(c.clave); });
}

// The statements carry accented aliases such as "Descripción", so they are decoded as UTF-8. Read
// as Latin-1, each accented letter would become two characters and later lookups by that caption
// would miss.
QString sentencia(const char* text) { return QString::fromUtf8(text); }

// The shift list's times of day in hours and minutes; the lunch minutes'
// caption ends in a blank, which the database drops from a column alias.
void columnasDeHorarios(velora::grid::Grid& grid) {
  // These texts repeat the aliases of the shift statement in TfrmSeleccionarHorarios::Definicion.
  // A caption that is not found gives a negative index and its column is left alone, so a renamed
  // alias loses its time format without any error.
  for (const char* caption : {"Entrada", "Salida", "Entrada Comida", "Salida Comida"}) {
    const int c = grid.columnIndex(QString::fromLatin1(caption));
    if (c >= 0) grid.column(c).editor = QStringLiteral("cxEditRepositoryTime");
  }
  // The lookup uses the alias without the blank, and the caption gets its blank afterwards;
  // looking for the final caption here would find nothing.
  const int comida = grid.columnIndex(QStringLiteral("Minutos para Comida"));
  if (comida >= 0) grid.column(comida).caption = QStringLiteral("Minutos para Comida ");
  grid.refresh();
}

// The incidence list's fixed columns, its short description in the type's
// colours.
void columnasDeIncidencias(velora::grid::Grid& grid) {
  using velora::grid::GridColumn;
  // Captions hold accents and are read as UTF-8, while field names are plain ASCII, for which
  // Latin-1 gives the same text.
  const auto col = [](const char* caption, const char* field, int width) {
    GridColumn c{QString::fromUtf8(caption), QString::fromLatin1(field)};
    c.width = width;
    return c;
  };
  // The second text of each entry is an alias of the incidence statement, so a field renamed there
  // must be renamed here too. The order is that of this list and not of the SELECT, where the date
  // comes before the paid-leave column.
  grid.setColumns({col("Clave Incidencia", "ClaveIncidencia", 90), col("Descripción Corta", "DescripcionIncidenciaCorta", 110),
                   col("Descripción Incidencia", "DescripcionIncidencia", 220), col("Tipo", "Tipo", 120),
                   col("¿Con Goce de Sueldo?", "ConGoceDeSueldo", 120), col("Fecha Modificación", "FechaModificacion", 130),
                   col("Red", "Red", 40), col("Green", "Green", 40), col("Blue", "Blue", 40),
                   col("FontRed", "FontRed", 55), col("FontGreen", "FontGreen", 60), col("FontBlue", "FontBlue", 55)});
  // The delegate's callback keeps a reference to the grid and reads the colours of the record it
  // is given, so it must not be called after the grid is gone.
  grid.setFieldDelegate(
      QStringLiteral("DescripcionIncidenciaCorta"),
      new velora::grid::RecordColorDelegate(
          grid,
          [&grid](int record) {
            // The pair is background first, text second. A component without a value reads as 0
            // through toInt, so a record with no colours at all gives black for both.
            const auto& m = grid.model();
            const auto v = [&](const char* f) { return m.value(record, QString::fromLatin1(f)).toInt(); };
            return std::pair{ColorDeIncidencia(v("Red"), v("Green"), v("Blue")),
                             ColorDeIncidencia(v("FontRed"), v("FontGreen"), v("FontBlue"))};
          },
          &grid));
}

// "PlanAsistenciaCalendario": a calendar the group holds already is refused
// and the list stays open; otherwise it fills the slot whose button opened
// the list, and the first slot's calendar becomes the plan's source too.
PickRow grupoDeCalendarios() {
  // The handler works on two interfaces at once: the group, which holds the slots, and the plan's
  // calendar opener, which takes the source calendar.
  return velora::employees::handOffToAll<PickChoice, att::CalendarGroupOpener, att::CalendarOpener>(
      QStringLiteral("PlanAsistenciaCalendario"), Via::Frame,
      [](att::CalendarGroupOpener& grupo, att::CalendarOpener& plan, const PickChoice& c) {
        // The duplicate test has to come before the post: once the row is written the group holds
        // this key itself, and the test could no longer tell a repeat from the new entry.
        if (grupo.SeRepite(c.clave)) {
          velora::ui::showMessage(QStringLiteral("Este Calendario ya esta incluido"));
          return velora::ui::HandOffResult::StayOpen;
        }
        // The description comes from the picked row by its alias in the calendar statement, accent
        // included, so the slot shows the text without another read of the database.
        grupo.cdsCalendarios().PostCurrentRow({{QStringLiteral("ClaveCalendario"), c.clave},
                                               {QStringLiteral("DescripcionCalendario"),
                                                c.value(QString::fromUtf8("Descripción"))}});
        if (grupo.SlotActual() == 1) plan.TraeCalendario(c.clave);
        return velora::ui::HandOffResult::Done;
      });
}

}  // namespace

QColor ColorDeIncidencia(int red, int green, int blue) {
  // The % operator keeps the sign of its left side, so 256 is added and the remainder taken again
  // to bring negatives into 0-255, the range QColor accepts. For example -1 gives -1, then 255;
  // 300 gives 44, then 300, then 44 again; 256 gives 0.
  const auto byte = [](int v) { return ((v % 256) + 256) % 256; };
  return QColor(byte(red), byte(green), byte(blue));
}

const PickListDefinition& TfrmSeleccionarPlanes::Definicion() {
  // The lambda lets the remaining fields be set after the brace list and before the object becomes
  // const. The static is initialised on the first call, and later calls return the same object.
  static const PickListDefinition d = [] {
    PickListDefinition def{
        QStringLiteral("Seleccionar Planes"),
        sentencia("SELECT ClavePlan AS \"Clave Plan\", DescripcionPlan AS \"Descripción\", "
                  "Fecha AS \"Fecha de Modificación\" FROM PlanAsistenciaMaestro ORDER BY ClavePlan"),
        QStringLiteral("PlanAsistenciaMaestro"),
        false,
        {llama<velora::employees::PlanOpener>("PlanAsistencia", Via::Frame, &velora::employees::PlanOpener::TraePlan),
         llama<velora::employees::PlanOpener>("Expedientes", Via::Frame, &velora::employees::PlanOpener::TraePlan),
         llama<velora::employees::PlanOpener>("HerramientasEmpleados", Via::Form,
                                              &velora::employees::PlanOpener::TraePlan),
         llama<velora::employees::PlanOpener>("FiltrarEmpleados", Via::Form,
                                              &velora::employees::PlanOpener::TraePlan)}};
    // Same text as the key column's alias in the statement above; change the two together.
    def.keyCaption = QStringLiteral("Clave Plan");
    def.centreCaptions = true;
    return def;
  }();
  return d;
}

// The first two options take the key straight through TraeCalendario. The third goes through
// grupoDeCalendarios, which may refuse the choice and keep the list open.
const PickListDefinition& TfrmSeleccionarCalendarios::Definicion() {
  static const PickListDefinition d = [] {
    PickListDefinition def{
        QStringLiteral("Seleccionar Calendarios"),
        sentencia("SELECT ClaveCalendario AS \"Clave Calendario\", DescripcionCalendario AS \"Descripción\", "
                  "Fecha AS \"Fecha de Modificación\" FROM CalendarioMaestro ORDER BY ClaveCalendario"),
        QStringLiteral("CalendarioMaestro"),
        true,
        {llama<att::CalendarOpener>("Calendarios", Via::Frame, &att::CalendarOpener::TraeCalendario),
         llama<att::CalendarOpener>("PlanAsistencia", Via::Frame, &att::CalendarOpener::TraeCalendario),
         grupoDeCalendarios()}};
    def.keyCaption = QStringLiteral("Clave Calendario");
    def.centreCaptions = true;
    return def;
  }();
  return d;
}

// The type names in the CASE repeat those of ShiftTypeText, with an empty text for other values,
// so a new shift type has to be added in both places. TRIM removes the blanks that short names get
// when a database gives all branches one fixed-length type. For the automatic exit, NULL matches
// no WHEN and so shows 'Si' like any value but 0.
const PickListDefinition& TfrmSeleccionarHorarios::Definicion() {
  static const PickListDefinition d = [] {
    PickListDefinition def{
        QStringLiteral("Seleccionar Horarios"),
        sentencia(
            "SELECT ClaveHorario AS \"Clave Horario\", DescripcionHorario AS \"Descripción\", "
            "TRIM(CASE Tipo WHEN 0 THEN 'Normal' WHEN 1 THEN 'Abierto' WHEN 2 THEN 'Control de Asistencia' "
            "WHEN 3 THEN 'Descanso' ELSE '' END) AS \"Tipo\", Entrada AS \"Entrada\", Salida AS \"Salida\", "
            "Tolerancia AS \"Tolerancia\", EntradaComida AS \"Entrada Comida\", SalidaComida AS \"Salida Comida\", "
            "EntradaAntes AS \"Entrada Antes\", EntradaDespues AS \"Entrada Después\", "
            "SalidaAntes AS \"Salida Antes\", SalidaDespues AS \"Salida Después\", "
            "EntradaComidaAntes AS \"Entrada Comida Antes\", EntradaComidaDespues AS \"Entrada Comida Después\", "
            "SalidaComidaAntes AS \"Salida Comida Antes\", SalidaComidaDespues AS \"Salida Comida Después\", "
            "MinutosPorTrabajar AS \"Minutos por Trabajar\", MinutosParaComida AS \"Minutos para Comida\", "
            "TRIM(CASE SalidaAutomatica WHEN 0 THEN 'No' ELSE 'Si' END) AS \"Salida Automática\", "
            "EstanciaMinima AS \"Estancia Mínima\", Registros AS \"Registro al día\", "
            "Fecha AS \"Fecha de Modificación\" FROM Horarios ORDER BY ClaveHorario"),
        QStringLiteral("Horarios"),
        true,
        {llama<att::ShiftPlacementOpener>("Calendarios", Via::Frame, &att::ShiftPlacementOpener::TraeHorarioSelect),
         llama<att::ShiftPlacementOpener>("CalendariosSelect", Via::Frame,
                                          &att::ShiftPlacementOpener::TraeHorarioSelect),
         velora::ui::handOffTo<att::ShiftSourceOpener, PickChoice>(
             QStringLiteral("PlanAsistencia"), Via::Frame,
             [](att::ShiftSourceOpener& plan, const PickChoice& c) {
               // TraeHorario of this interface takes a THorario as its second argument. The pick
               // list has no use for the record, so a local one is passed and dropped.
               THorario descartado;
               plan.TraeHorario(c.clave, descartado);
             }),
         llama<att::DayShiftOpener>("AjusteDia", Via::Form, &att::DayShiftOpener::TraeHorario)}};
    def.keyCaption = QStringLiteral("Clave Horario");
    def.centreCaptions = true;
    // Works on the captions this statement produces, so it belongs to this list alone.
    def.shapeColumns = columnasDeHorarios;
    return def;
  }();
  return d;
}

// Aliases here are bare field names, because columnasDeIncidencias supplies the visible captions.
// An unlisted type shows its number: VARCHAR(11) is wide enough for the longest 32-bit integer,
// -2147483648, with its sign.
const PickListDefinition& TfrmSeleccionarIncidencias::Definicion() {
  static const PickListDefinition d = [] {
    PickListDefinition def{
        QStringLiteral("Seleccionar Incidencias"),
        sentencia("SELECT ClaveIncidencia AS \"ClaveIncidencia\", "
                  "DescripcionIncidenciaCorta AS \"DescripcionIncidenciaCorta\", "
                  "DescripcionIncidencia AS \"DescripcionIncidencia\", "
                  "TRIM(CASE Tipo WHEN 0 THEN 'Justifica Día' WHEN 1 THEN 'Justifica Entrada' "
                  "WHEN 2 THEN 'Justifica Salida' WHEN 3 THEN 'Falta' WHEN 4 THEN 'Sanción' WHEN 5 THEN 'Vacaciones' "
                  "ELSE CAST(Tipo AS VARCHAR(11)) END) AS \"Tipo\", Fecha AS \"FechaModificacion\", "
                  "TRIM(CASE ConGoceDeSueldo WHEN 0 THEN 'No' ELSE 'Si' END) AS \"ConGoceDeSueldo\", "
                  "Red AS \"Red\", Green AS \"Green\", Blue AS \"Blue\", FontRed AS \"FontRed\", "
                  "FontGreen AS \"FontGreen\", FontBlue AS \"FontBlue\" "
                  "FROM CatalogoIncidencias WHERE ClaveIncidencia <> 200 ORDER BY ClaveIncidencia"),
        QStringLiteral("CatalogoIncidencias"),
        false,
        {llama<att::IncidenceOpener>("AplicarIncidencias", Via::Frame, &att::IncidenceOpener::TraeIncidencia),
         velora::employees::handOffToAll<PickChoice, att::IncidenceSlotOpener, att::IncidenceOpener>(
             QStringLiteral("TarjetaDeAsistencia"), Via::Frame,
             [](att::IncidenceSlotOpener& tarjeta, att::IncidenceOpener& muestra, const PickChoice& c) {
               // Shown only when the time card stored it.
               if (tarjeta.GuardarIncidencia(c.clave, QStringLiteral("A"))) muestra.TraeIncidencia(c.clave);
             })}};
    def.keyCaption = QStringLiteral("ClaveIncidencia");
    // The widths come from columnasDeIncidencias, so fitting them to the content is turned off.
    def.fitWidths = false;
    def.shapeColumns = columnasDeIncidencias;
    return def;
  }();
  return d;
}

// The three options are all reached as forms and receive the key through the same TraeRegla call.
const PickListDefinition& TfrmSeleccionarReglas::Definicion() {
  static const PickListDefinition d = [] {
    PickListDefinition def{
        QStringLiteral("Seleccionar Reglas de Vacaciones"),
        sentencia("SELECT ClaveRegla AS \"Clave Regla\", DescripcionRegla AS \"Descripción\", "
                  "Fecha AS \"Fecha de Modificación\" FROM ReglaVacacionalMaestro ORDER BY ClaveRegla"),
        QStringLiteral("ReglaVacacionalMaestro"),
        false,
        {llama<velora::employees::RuleOpener>("ReglasVacacionales", Via::Form, &velora::employees::RuleOpener::TraeRegla),
         llama<velora::employees::RuleOpener>("Expedientes", Via::Form, &velora::employees::RuleOpener::TraeRegla),
         llama<velora::employees::RuleOpener>("AsignarReglasDeVacaciones", Via::Form,
                                              &velora::employees::RuleOpener::TraeRegla)}};
    def.keyCaption = QStringLiteral("Clave Regla");
    def.centreCaptions = true;
    return def;
  }();
  return d;
}

// Each line pairs a class with the name of its global pointer above. A further list needs its
// class, pointer, Definicion and a line here.
VELORA_PICK_LIST(TfrmSeleccionarPlanes, "frmSeleccionarPlanes")
VELORA_PICK_LIST(TfrmSeleccionarCalendarios, "frmSeleccionarCalendarios")
VELORA_PICK_LIST(TfrmSeleccionarHorarios, "frmSeleccionarHorarios")
VELORA_PICK_LIST(TfrmSeleccionarIncidencias, "frmSeleccionarIncidencias")
VELORA_PICK_LIST(TfrmSeleccionarReglas, "frmSeleccionarReglas")

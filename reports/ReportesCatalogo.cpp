/*
 * Describes thirteen catalogue reports as data and shows each of them in the same kind of window.
 * creaMiembros pairs a Select, which yields both the statement and the field list, with the grid's
 * columns; the resulting list is built once and then shared. RegistraReportesCatalogo offers a
 * window factory for each entry under its class name, and TfraReporteCatalogo runs the entry's
 * statement and hands the rows to its grid. A column finds its value by field name, so each column
 * added to a ColumnasGrid needs a field of that name in the same block's Select.
 */
#include "reports/ReportesCatalogo.h"

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"
#include "platform/ProgramFolder.h"
#include "platform/grid/Grid.h"
#include "platform/grid/RecordColorDelegate.h"
#include "platform/widgets/TopBar.h"
#include "reports/ColumnasReporte.h"
#include "reports/Consultas.h"
#include "reports/PiezasReporte.h"
#include "reports/RejillaPdf.h"

namespace velora::reports {
namespace {

// Captions hold accented letters, which take two bytes each in UTF-8; read as Latin-1, the í of
// "Día" would come out as two wrong characters. QLatin1String is kept for plain ASCII names.
QString s(const char* text) { return QString::fromUtf8(text); }

// A key as text for a group's caption: long enough for any integer, so a
// key of 1000 or more never fails the statement.
QString clave(const char* columna) { return QStringLiteral("Cast(%1 As VarChar(11))").arg(QLatin1String(columna)); }

QString caso(const QString& columna, std::initializer_list<std::pair<int, const char*>> textos, const char* otro,
             bool conNumero = false) {
  return TextoDeCodigo(columna, textos, otro, conNumero);
}

QString tipoHorario(const char* columna) {
  return caso(QLatin1String(columna), {{0, "Normal"}, {1, "Abierto"}, {2, "Control de Asistencia"}, {3, "Descanso"}},
              nullptr, true);
}

// The statement of a member: "expression As field" in order.
struct Select {
  // The order of insertion matters: sql writes the expressions in this order and miembro takes the
  // field names from the same list, so the two cannot drift apart.
  Columnas columnas;
  void add(const char* campo, const QString& expresion) { columnas.push_back({s(campo), expresion}); }
  void add(const char* campo, const char* expresion) { add(campo, s(expresion)); }
  // Names the server reserves are quoted (the field keeps its name).
  QString sql(const QString& resto) const {
    QStringList partes;
    for (const Columna& c : columnas) {
      // The holidays' year, for example, becomes EXTRACT(YEAR FROM Fecha) As "Year", while other
      // names are written bare. A new field whose name is a reserved word has to be added to this
      // test, or the server rejects the statement.
      const bool reservada = c.campo == QLatin1String("Plan") || c.campo == QLatin1String("Year");
      partes << c.expresion + QStringLiteral(" As ") + (reservada ? QLatin1Char('"') + c.campo + QLatin1Char('"') : c.campo);
    }
    return QStringLiteral("Select ") + partes.join(QStringLiteral(", ")) + QLatin1Char(' ') + resto;
  }
};

// Each pair is a column of Horarios, whose name is also the field's name, and its short grid
// caption. columnasHorario selects from this list and ventanas shows it, so a pair added here
// reaches both the statement and the grid.
const char* const kVentanas[][2] = {{"EntradaAntes", "EA"},         {"EntradaDespues", "ED"},
                                    {"SalidaAntes", "SA"},          {"SalidaDespues", "SD"},
                                    {"EntradaComidaAntes", "ECA"},  {"EntradaComidaDespues", "ECD"},
                                    {"SalidaComidaAntes", "SCA"},   {"SalidaComidaDespues", "SCD"}};
const char* const kHoras[] = {"Entrada", "Salida", "EntradaComida", "SalidaComida"};
const char* const kMinutos[] = {"Tolerancia", "MinutosPorTrabajar", "MinutosParaComida"};
const char* const kDias[] = {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"};

// A shift's times, windows and minutes (alias "H.").
void columnasHorario(Select& q, const char* alias, bool extra) {
  // The alias goes before the column but not into the field's name: "H." gives H.Entrada As
  // Entrada, and an empty alias gives the bare column where Horarios is the only table. The grid
  // helpers can therefore use the same field names in either case.
  const QString a = QLatin1String(alias);
  for (const char* h : kHoras) q.add(h, a + QLatin1String(h));
  for (const auto& v : kVentanas) q.add(v[0], a + QLatin1String(v[0]));
  for (const char* m : kMinutos) q.add(m, a + QLatin1String(m));
  // The three extra values become fields without a grid column; the schedules report is the one
  // that asks for them.
  if (extra)
    for (const char* m : {"SalidaAutomatica", "EstanciaMinima", "Registros"}) q.add(m, a + QLatin1String(m));
}

void horas(ColumnasGrid& c, const char* editor, int ancho) {
  // Captions and kHoras are paired by index: the third caption, "Comida (inicio)", heads
  // EntradaComida. Reordering one list alone would put times under the wrong heading.
  const char* const captions[] = {"Entrada ", "Salida ", "Comida (inicio)", "Comida (fin)"};
  for (int i = 0; i < 4; ++i) c.agrega(captions[i], kHoras[i], editor, ancho);
}
void minutos(ColumnasGrid& c) {
  c.entero("Minutos por Trabajar", "MinutosPorTrabajar");
  c.entero("Minutos para Comida", "MinutosParaComida");
  c.entero("Tolerancia ", "Tolerancia");
}
void ventanas(ColumnasGrid& c) {
  for (const auto& v : kVentanas) c.entero(v[1], v[0], 40);
}
// Adds a column that serves to group the rows, so it is not shown as a column itself. grupo is the
// nesting level: the plans use 0 for the plan and 1 for the year within it. The statement's order
// should keep the rows of a group together, as the Order By of these members does.
void oculta(ColumnasGrid& c, const char* caption, const char* campo, int grupo) {
  grid::GridColumn& g = c.texto(caption, campo, 150);
  g.visible = false;
  g.groupIndex = grupo;
}
// Extends the statement and the columns together, so it must run before miembro turns both into a
// finished entry. The fields are needed for painting only; besides being hidden they are marked as
// not choosable, because the window switches the column chooser on.
void colores(Select& q, ColumnasGrid& c, const char* alias) {
  for (const char* k : {"Red", "Green", "Blue", "FontRed", "FontGreen", "FontBlue"}) {
    q.add(k, QLatin1String(alias) + QLatin1String(k));
    grid::GridColumn& g = c.entero(k, k, 50);
    g.visible = false;
    g.choosable = false;
  }
}
// The seven day columns of a time-zone text: "HH:MM-HH:MM" from its digits.
void dias(Select& q, ColumnasGrid& c, const char* zh) {
  for (int d = 0; d < 7; ++d) {
    // Each day takes eight digits, and SQL counts characters from 1. Sunday (d = 0) starts at 1
    // and Monday (d = 1) at 9, with its pieces at 9, 11, 13 and 15: "08001730" there reads
    // "08:00-17:30". Saturday starts at 49, so a full text has 56 digits, and kDias has to keep
    // Sunday first.
    const int p = 8 * d + 1;
    // The first arg replaces every %1 with the column's name, and each later arg fills the lowest
    // marker left, so the positions must follow in the order %2 to %5.
    q.add(kDias[d], QStringLiteral("SubString(%1 From %2 For 2) || ':' || SubString(%1 From %3 For 2) || '-' || "
                                   "SubString(%1 From %4 For 2) || ':' || SubString(%1 From %5 For 2)")
                        .arg(QLatin1String(zh))
                        .arg(p)
                        .arg(p + 2)
                        .arg(p + 4)
                        .arg(p + 6));
    c.texto((std::string(kDias[d]) + " ").c_str(), kDias[d], 80);
  }
}

// Month and weekday names of a date, lower-case as the calendar writes them.
grid::GridColumn& nombreDeFecha(ColumnasGrid& c, const char* caption, bool mes) {
  // The column is bound to the date itself and only its displayed text changes. That lets the
  // month, the weekday and the plain date stand side by side as three columns over the single
  // field Fecha.
  grid::GridColumn& g = c.texto(caption, "Fecha", 80);
  g.displayText = [mes](const QVariant& v) {
    const QDate d = v.toDate();
    // An empty cell gives an invalid date, whose month and weekday are 0 and have no name, so it
    // shows as blank.
    if (!d.isValid()) return QString();
    return (mes ? LongMonthName(d.month()) : LongDayName(d.dayOfWeek())).toLower();
  };
  return g;
}

// Turns the pieces of one block into an entry. resto is everything after the select list, from
// "From" on; titulo goes to the export buttons and contexto to the log line of a failed read. The
// columns are moved out of c, which the caller must not use afterwards.
MiembroCatalogo miembro(const char* clase, const char* caption, int opcion, const Select& q, const QString& resto,
                        ColumnasGrid&& c, const char* titulo, const char* contexto) {
  MiembroCatalogo m;
  m.clase = clase;
  // Skipping the first character turns "TfraReporteHorarios" into "fraReporteHorarios", so a class
  // name passed here has to begin with that one letter.
  m.objectName = clase + 1;  // without the "T"
  m.caption = s(caption);
  m.opcion = opcion;
  // The statement's text is fixed at this point; a field added to the Select after this call would
  // reach neither the statement nor the field list.
  m.sentencia = q.sql(resto);
  m.campos = Campos(q.columnas);
  m.columnas = std::move(c.columnas);
  m.tituloExporta = s(titulo);
  m.contexto = s(contexto);
  return m;
}

// Each report gets its own block with its own q and c, so no field or column can slip from one
// report into the next. To add a report, add a block with an unused class name and opcion.
std::vector<MiembroCatalogo> creaMiembros() {
  std::vector<MiembroCatalogo> todos;
  {  // Schedules
    Select q;
    q.add("ClaveHorario", "ClaveHorario");
    q.add("DescripcionHorario", "DescripcionHorario");
    q.add("Tipo", tipoHorario("Tipo"));
    q.add("FechaModificacion", "Fecha");
    columnasHorario(q, "", true);
    ColumnasGrid c;
    c.entero("Clave Horario", "ClaveHorario");
    c.texto("Descripción", "DescripcionHorario", 150);
    c.texto("Tipo", "Tipo", 110);
    horas(c, "cxEditRepositoryTime", 60);
    minutos(c);
    c.agrega("Fecha Modificación", "FechaModificacion", "cxEditRepositoryDateTime", 120);
    ventanas(c);
    todos.push_back(miembro("TfraReporteHorarios", "Reporte Horarios", 25, q, QStringLiteral("From Horarios Order By ClaveHorario"),
                            std::move(c), "Velora Horarios", "Reporte Horarios"));
  }
  {  // Calendars
    Select q;
    // This builds the group's caption: key 12 with the description "Turno noche" reads "12 Turno
    // noche". In SQL a concatenation with null is null, so detail rows whose calendar has no
    // master row get no caption.
    q.add("Calendario", clave("CD.ClaveCalendario") + QStringLiteral(" || ' ' || CM.DescripcionCalendario"));
    q.add("ClaveCalendario", "CD.ClaveCalendario");
    q.add("DescripcionCalendario", "CM.DescripcionCalendario");
    q.add("Semana", "CD.Semana");
    // Here the week starts with Monday as 1, unlike kDias, which starts with Sunday. The statement
    // sorts by the number CD.Dia and not by this text, which would put Domingo first.
    q.add("Dia", caso(QStringLiteral("CD.Dia"),
                      {{1, "Lunes"}, {2, "Martes"}, {3, "Miercoles"}, {4, "Jueves"}, {5, "Viernes"}, {6, "Sabado"},
                       {7, "Domingo"}},
                      nullptr));
    q.add("ClaveHorario", "CD.ClaveHorario");
    q.add("DescripcionHorario", "H.DescripcionHorario");
    q.add("Tipo", tipoHorario("H.Tipo"));
    q.add("FechaModificacion", "CM.Fecha");
    columnasHorario(q, "H.", false);
    ColumnasGrid c;
    oculta(c, "Calendario ", "Calendario", 0);
    c.entero("Semana ", "Semana", 55);
    c.texto("Día", "Dia", 80);
    c.entero("Clave Horario", "ClaveHorario");
    c.texto("Descripción", "DescripcionHorario", 150);
    c.texto("Tipo", "Tipo", 110);
    c.agrega("Fecha Modificación", "FechaModificacion", "cxEditRepositoryDate", 85);
    horas(c, "cxEditRepositoryTime", 60);
    minutos(c);
    ventanas(c);
    todos.push_back(miembro("TfraReporteCalendarios", "Reporte Calendarios", 26, q,
                            QStringLiteral("From CalendarioDetalle CD Left Join Horarios H On H.ClaveHorario = CD.ClaveHorario "
                                           "Left Join CalendarioMaestro CM On CM.ClaveCalendario = CD.ClaveCalendario "
                                           "Order By CD.ClaveCalendario, CD.Semana, CD.Dia"),
                            std::move(c), "Velora Calendarios", "Reporte Calendarios"));
  }
  {  // Holidays
    Select q;
    q.add("Year", "EXTRACT(YEAR FROM Fecha)");
    q.add("Fecha", "Fecha");
    q.add("DescripcionFestivo", "DescripcionFestivo");
    q.add("Tipo", caso(QStringLiteral("Tipo"), {{0, "Oficial"}, {1, "No oficial"}}, "Especial"));
    ColumnasGrid c;
    oculta(c, "Año", "Year", 0);
    nombreDeFecha(c, "Mes", true);
    nombreDeFecha(c, "Día Semana", false);
    c.agrega("Fecha ", "Fecha", "cxEditRepositoryDate", 85);
    c.texto("Descripción", "DescripcionFestivo", 200);
    c.texto("Tipo", "Tipo", 90);
    todos.push_back(miembro("TfraReporteFestivos", "Reporte Festivos", 27, q, QStringLiteral("From Festivos Order By Fecha"),
                            std::move(c), "Velora Días Festivos", "Reporte Días Festivos"));
  }
  {  // Plans
    Select q;
    q.add("Plan", clave("PAD.ClavePlan") + QStringLiteral(" || ' ' || PAM.DescripcionPlan"));
    q.add("Year", "EXTRACT(YEAR FROM PAD.Fecha)");
    // Both joined tables have a column Fecha: the detail's is the planned day, and the master's
    // goes out as FechaModificacion. The grid's month, weekday and year all rest on the detail's
    // date.
    q.add("Fecha", "PAD.Fecha");
    q.add("FechaModificacion", "PAM.Fecha");
    q.add("ClavePlan", "PAM.ClavePlan");
    q.add("DescripcionPlan", "PAM.DescripcionPlan");
    q.add("ClaveCalendario", "CM.ClaveCalendario");
    q.add("DescripcionCalendario", "CM.DescripcionCalendario");
    q.add("ClaveHorario", "PAD.ClaveHorario");
    q.add("DescripcionHorario", "H.DescripcionHorario");
    q.add("Tipo", tipoHorario("H.Tipo"));
    columnasHorario(q, "H.", false);
    ColumnasGrid c;
    oculta(c, "Plan de Asistencia", "Plan", 0);
    oculta(c, "Año", "Year", 1);
    nombreDeFecha(c, "Mes", true);
    nombreDeFecha(c, "Día", false);
    c.agrega("Fecha ", "Fecha", "cxEditRepositoryDate", 85);
    c.texto("Tipo", "Tipo", 110);
    horas(c, "cxEditRepositoryDateTime", 120);
    minutos(c);
    c.entero("Clave Horario", "ClaveHorario");
    c.texto("Descripción", "DescripcionHorario", 150);
    ventanas(c);
    c.entero("Clave Calendario", "ClaveCalendario");
    c.texto("Descripción Calendario", "DescripcionCalendario", 150);
    todos.push_back(miembro("TfraReportePlanes", "Reporte Plan de Asistencia", 28, q,
                            QStringLiteral("From PlanAsistenciaDetalle PAD "
                                           "Left Join PlanAsistenciaMaestro PAM On PAM.ClavePlan = PAD.ClavePlan "
                                           "Left Join Horarios H On H.ClaveHorario = PAD.ClaveHorario "
                                           "Left Join CalendarioMaestro CM On CM.ClaveCalendario = PAD.ClaveCalendario "
                                           "Order By PAM.ClavePlan, PAD.Fecha"),
                            std::move(c), "Velora Plan de Asistencia", "Reporte Plan de Asistencia"));
  }
  {  // Vacation rules
    Select q;
    q.add("Regla", clave("RD.ClaveRegla") + QStringLiteral(" || ' ' || RM.DescripcionRegla"));
    q.add("ClaveRegla", "RM.ClaveRegla");
    q.add("DescripcionRegla", "RM.DescripcionRegla");
    q.add("Antiguedad", "RD.Antiguedad");
    q.add("Dias", "RD.Dias");
    ColumnasGrid c;
    oculta(c, "Regla ", "Regla", 0);
    c.entero("Antiguedad ", "Antiguedad", 80);
    c.entero("Días ", "Dias", 60);
    todos.push_back(miembro("TfrmReporteReglasVacacionales", "Reporte Reglas de Vacaciones", 29, q,
                            QStringLiteral("From ReglaVacacionalDetalle RD "
                                           "Left Join ReglaVacacionalMaestro RM On RM.ClaveRegla = RD.ClaveRegla "
                                           "Order By RM.ClaveRegla, RD.Antiguedad"),
                            std::move(c), "Velora Reglas Vacacionales", "Reporte Regla Vacacional"));
  }
  {  // Incidence catalogue
    Select q;
    q.add("ClaveIncidencia", "ClaveIncidencia");
    // This has to stay the second field: with colores set, the window paints the field at index 1
    // in the entry's own colours, whatever its name.
    q.add("DescripcionIncidenciaCorta", "DescripcionIncidenciaCorta");
    q.add("DescripcionIncidencia", "DescripcionIncidencia");
    q.add("Tipo", caso(QStringLiteral("Tipo"),
                       {{0, "Justifica Día"}, {1, "Justifica Entrada"}, {2, "Justifica Salida"}, {3, "Falta"},
                        {4, "Sanción"}, {5, "Vacaciones"}},
                       nullptr, true));
    q.add("FechaModificacion", "Fecha");
    q.add("ConGoceDeSueldo", caso(QStringLiteral("ConGoceDeSueldo"), {{0, "No"}}, "Si"));
    ColumnasGrid c;
    c.entero("Clave Incidencia", "ClaveIncidencia");
    c.texto("Descripción Corta", "DescripcionIncidenciaCorta", 90);
    c.texto("Descripción Incidencia", "DescripcionIncidencia", 180);
    c.texto("Tipo", "Tipo", 110);
    c.texto("¿Con Goce de Sueldo?", "ConGoceDeSueldo", 90);
    c.agrega("Fecha Modificación", "FechaModificacion", "cxEditRepositoryDateTime", 120);
    colores(q, c, "");
    MiembroCatalogo m = miembro("TfraReporteCatalogoIncidencias", "Reporte Catálogo de Incidencias", 38, q,
                                QStringLiteral("From CatalogoIncidencias Order By ClaveIncidencia"), std::move(c),
                                "Velora Catálogo de Incidencias", "Reporte Catálogo de Incidencias");
    m.colores = true;
    todos.push_back(std::move(m));
  }
  {  // Departments
    Select q;
    q.add("ClaveDepartamento", "D.ClaveDepartamento");
    // The second place matters here as well, for both the painted cells and the coloured field of
    // the PDF.
    q.add("DescripcionDepartamentoCorta", "D.DescripcionDepartamentoCorta");
    q.add("DescripcionDepartamento", "D.DescripcionDepartamento");
    q.add("CuentaContable", "D.CuentaContable");
    q.add("ClavePadre", "D.ClavePadre");
    q.add("Jerarquia", caso(QStringLiteral("D.Jerarquia"), {{0, "Dependiente"}, {1, "Directa"}, {2, "La más alta"}}, "?"));
    // The table is joined to itself to find the parent's description. The outer join keeps a
    // department without a parent in the list, with this field null.
    q.add("DescripcionDepartamentoPadre", "DP.DescripcionDepartamento");
    q.add("ClaveEmpleado", "D.Titular");
    q.add("Nombre", "E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno");
    ColumnasGrid c;
    c.entero("Clave Departamento", "ClaveDepartamento");
    c.texto("Descripción Corta", "DescripcionDepartamentoCorta", 90);
    c.texto("Descripción Departamento", "DescripcionDepartamento", 180);
    c.texto("Jefe o Responsable", "Nombre", 180);
    c.texto("Jerarquía", "Jerarquia", 90);
    c.entero("Depende de (Clave)", "ClavePadre");
    c.texto("Depende de", "DescripcionDepartamentoPadre", 150);
    c.texto("Cuenta Contable", "CuentaContable", 100);
    colores(q, c, "D.");
    MiembroCatalogo m = miembro("TfraReporteDepartamentos", "Reporte Departamentos", 39, q,
                                QStringLiteral("From Departamentos D "
                                               "Left Outer Join Departamentos DP On D.ClavePadre = DP.ClaveDepartamento "
                                               "Left Outer Join Empleados E On D.Titular = E.ClaveEmpleado "
                                               "Order By D.ClaveDepartamento"),
                                std::move(c), "Velora Departamentos", "Reporte Departamentos");
    m.colores = true;
    // The flag adds the PDF button. cxButton1Click writes the title and the proposed file name for
    // departments as fixed text, so another member cannot take the flag without changing that
    // method.
    m.pdf = true;
    todos.push_back(std::move(m));
  }
  {  // Positions, branches, cost centres
    Select q;
    q.add("ClavePuesto", "ClavePuesto");
    q.add("DescripcionPuestoCorta", "DescripcionPuestoCorta");
    q.add("DescripcionPuesto", "DescripcionPuesto");
    q.add("SalarioDiario", "SalarioDiario");
    ColumnasGrid c;
    c.entero("Clave Puesto", "ClavePuesto");
    c.texto("Descripción Corta", "DescripcionPuestoCorta", 90);
    c.texto("Descripción Puesto", "DescripcionPuesto", 180);
    c.agrega("Salario ", "SalarioDiario", "cxEditRepositoryCurrency", 90);
    todos.push_back(miembro("TfraReportePuestos", "Reporte Puestos", 40, q, QStringLiteral("From Puestos Order By ClavePuesto"),
                            std::move(c), "Velora Puestos", "Reporte Puestos"));
  }
  {
    Select q;
    q.add("ClaveSucursal", "ClaveSucursal");
    q.add("DescripcionSucursalCorta", "DescripcionSucursalCorta");
    q.add("DescripcionSucursal", "DescripcionSucursal");
    ColumnasGrid c;
    c.entero("Clave Sucursal", "ClaveSucursal");
    c.texto("Descripción Corta", "DescripcionSucursalCorta", 90);
    c.texto("Descripción Sucursal", "DescripcionSucursal", 180);
    todos.push_back(miembro("TfraReporteSucursales", "Reporte Sucursales", 41, q,
                            QStringLiteral("From Sucursales Order By ClaveSucursal"), std::move(c), "Velora Sucursales",
                            "Reporte Sucursales"));
  }
  {
    Select q;
    q.add("ClaveCentroDeCosto", "ClaveCentroDeCosto");
    q.add("DescripcionCentroDeCostoCorta", "DescripcionCentroDeCostoCorta");
    q.add("DescripcionCentroDeCosto", "DescripcionCentroDeCosto");
    q.add("CuentaContable", "CuentaContable");
    ColumnasGrid c;
    c.entero("Clave Centro de Costo", "ClaveCentroDeCosto");
    c.texto("Descripción Corta", "DescripcionCentroDeCostoCorta", 90);
    c.texto("Descripción Centro de Costo", "DescripcionCentroDeCosto", 180);
    c.texto("Cuenta Contable", "CuentaContable", 100);
    todos.push_back(miembro("TfraReporteCentrosDeCosto", "Reporte Centros de Costo", 42, q,
                            QStringLiteral("From CentrosDeCosto Order By ClaveCentroDeCosto"), std::move(c),
                            "Velora Centros de Costo", "Reporte Centros de Costo"));
  }
  {  // Time zones
    Select q;
    q.add("ClaveZH", "ClaveZH");
    q.add("DescripcionZH", "DescripcionZH");
    ColumnasGrid c;
    c.entero("Clave Zona Horaria", "ClaveZH", 80);
    c.texto("Descripción", "DescripcionZH", 150);
    dias(q, c, "ZH");
    // The undivided text goes along as a field without a column, next to the seven day texts cut
    // from it.
    q.add("ZH", "ZH");
    todos.push_back(miembro("TfraReporteZonasHorarias", "Reporte Zonas Horarias", 48, q,
                            QStringLiteral("From ZonasHorarias Order By ClaveZH"), std::move(c), "Velora Zonas Horarias",
                            "Reporte Zonas Horarias"));
  }
  {  // Access groups: each group's three slots, one line each
    Select q;
    q.add("ClaveGrupo", "G.ClaveGrupo");
    q.add("DescripcionGrupo", "G.DescripcionGrupo");
    q.add("Clave", "C.Clave");
    q.add("ClaveZH", "C.ClaveZH");
    q.add("DescripcionZH", "ZH.DescripcionZH");
    q.add("Grupo", clave("C.ClaveGrupo") + QStringLiteral(" || ' ' || G.DescripcionGrupo"));
    ColumnasGrid c;
    oculta(c, "Grupo ", "Grupo", 0);
    c.entero("Clave ", "Clave", 50);
    c.entero("Clave Zona Horaria", "ClaveZH", 80);
    c.texto("Descripción", "DescripcionZH", 150);
    dias(q, c, "ZH.ZH");
    // The inner union turns one group row into three: zones 4, 7 and 9 become the lines (1, 4),
    // (2, 7) and (3, 9) of Clave and ClaveZH. The first Select names the columns for the other
    // two. A slot whose zone is not found keeps its line through the left join, with a null
    // description and null day texts.
    todos.push_back(miembro("TfraReporteGrupos", "Reporte Grupos", 49, q,
                            QStringLiteral("From (Select ClaveGrupo, ClaveZH1 As ClaveZH, 1 As Clave From Grupos "
                                           "Union All Select ClaveGrupo, ClaveZH2, 2 From Grupos "
                                           "Union All Select ClaveGrupo, ClaveZH3, 3 From Grupos) C "
                                           "Left Join Grupos G On G.ClaveGrupo = C.ClaveGrupo "
                                           "Left Join ZonasHorarias ZH On ZH.ClaveZH = C.ClaveZH "
                                           "Order By G.ClaveGrupo, C.Clave"),
                            std::move(c), "Velora Grupos", "Reporte Grupos"));
  }
  {  // Terminals
    Select q;
    for (const char* k : {"Estacion", "Descripcion", "Modelo", "Serial", "IP"}) q.add(k, k);
    ColumnasGrid c;
    c.entero("Estación", "Estacion", 60);
    c.texto("Descripción", "Descripcion", 150);
    c.texto("Modelo ", "Modelo", 110);
    c.texto("Serial ", "Serial", 110);
    c.texto("IP ", "IP", 110);
    todos.push_back(miembro("TfraReporteEstaciones", "Reporte Terminales", 50, q,
                            QStringLiteral("From Terminales Order By Estacion "), std::move(c), "Velora Estaciones",
                            "Reporte Estaciones"));
  }
  // The list is in ascending opcion whatever the order of the blocks. The numbers are distinct, so
  // it does not matter that std::sort may swap equal elements.
  std::sort(todos.begin(), todos.end(), [](const auto& a, const auto& b) { return a.opcion < b.opcion; });
  return todos;
}

}  // namespace

// The list is built on the first call and is not changed afterwards, so pointers and references to
// its entries stay valid until the program ends. MiembroCatalogoDe and the registered factories
// rely on that.
const std::vector<MiembroCatalogo>& MiembrosCatalogo() {
  static const std::vector<MiembroCatalogo> todos = creaMiembros();
  return todos;
}

// The comparison is exact, including upper and lower case and the leading "T"; an unknown class
// gives null, which the caller has to test for.
const MiembroCatalogo* MiembroCatalogoDe(const QString& clase) {
  for (const MiembroCatalogo& m : MiembrosCatalogo())
    if (clase == QLatin1String(m.clase)) return &m;
  return nullptr;
}

// Builds the window entirely from the entry and reads the rows at once when the database is
// connected; otherwise the grid stays empty until btnRefresh is clicked.
TfraReporteCatalogo::TfraReporteCatalogo(const MiembroCatalogo& m, QWidget* parent) : QWidget(parent), miembro_(m) {
  setObjectName(QLatin1String(m.objectName));
  setWindowTitle(m.caption);
  // Closing the window destroys it, so code that keeps a pointer to it needs one that notices,
  // such as a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  btnRefresh = velora::employees::Boton(this, "btnRefresh", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  auto* barra = new velora::ui::TopBar(this);
  barra->addCommand(btnRefresh);

  gcRegistros = new velora::grid::Grid(this);
  gcRegistros->setObjectName(QStringLiteral("gcRegistros"));
  gcRegistros->setMoveButtons(true);
  gcRegistros->setRowIndicator(true);
  gcRegistros->setColumnChooser(true);
  gcRegistros->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gcRegistros->tableView()->horizontalHeader()->setFixedHeight(36);
  gcRegistros->tableView()->horizontalHeader()->setDefaultAlignment(
      Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
  gcRegistros->model().setFields(m.campos);
  gcRegistros->setColumns(m.columnas);
  if (m.colores) {
    // The short description in the entry's own colours.
    const QString campo = m.campos.value(1);
    // The colours are looked up by record number in the grid's current rows instead of being
    // stored, so they follow the data after a refresh.
    gcRegistros->setFieldDelegate(
        campo, new velora::grid::RecordColorDelegate(
                   *gcRegistros, [this](int record) { return ColoresDeFila(gcRegistros->model(), record); }, this));
  }

  const BotonesExporta exporta = CreaBotonesExporta(this, *gcRegistros, m.tituloExporta);
  btnExportaExcel = exporta.btnExportaExcel;
  btnExportaXLM = exporta.btnExportaXLM;
  btnExportaTXT = exporta.btnExportaTXT;
  btnExportaHTML = exporta.btnExportaHTML;
  if (m.pdf) {
    cxButton1 = velora::employees::Boton(this, "cxButton1", QStringLiteral("Exporta PDF"), QStyle::SP_FileIcon,
                                         QStringLiteral("Exporta PDF"));
    exporta.fila->addWidget(cxButton1);
    connect(cxButton1, &QToolButton::clicked, this, [this] { cxButton1Click(); });
  }
  // The stretch comes after the optional PDF button, so that all the buttons stay together and the
  // free space lies behind them.
  exporta.fila->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addWidget(gcRegistros, 1);
  layout->addLayout(exporta.fila);
  connect(btnRefresh, &QToolButton::clicked, this, &TfraReporteCatalogo::btnRefreshClick);

  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataRegistros();
}

TfraReporteCatalogo::~TfraReporteCatalogo() = default;

// Reads all rows into a local vector and only then replaces the grid's, so a read that breaks off
// halfway leaves no partial list on screen. An empty table counts as success; false means that a
// line was logged.
bool TfraReporteCatalogo::OpenDataRegistros() {
  QSqlQuery q(ConexionPrincipal());
  // Qt wants this set before the query runs; the rows are read once from first to last, so the
  // driver need not cache them.
  q.setForwardOnly(true);
  std::vector<velora::grid::GridModel::Row> rows;
  QString error;
  bool ok = q.prepare(miembro_.sentencia);
  if (ok) ok = LeeFilasReporte(q, &rows, &error);
  else error = velora::employees::TextoError(q);
  // The error text has two sources: a failed prepare is described by the query itself, a later
  // failure by LeeFilasReporte. In both cases the old rows are removed, so they cannot pass for
  // the result of this refresh.
  if (!ok) {
    gcRegistros->model().clear();
    RegistraError(miembro_.contexto, QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  gcRegistros->model().setRows(std::move(rows));
  return true;
}

void TfraReporteCatalogo::btnRefreshClick() {
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataRegistros();
}

// Returns true only when the PDF was written. A cancelled dialog and a failed export both give
// false, but only the failure shows a message.
bool TfraReporteCatalogo::cxButton1Click() {
  // The folder's name is appended without a separator, so programFolder() has to end in one.
  const QString carpeta = programFolder() + QStringLiteral("Exportaciones");
  QDir().mkpath(carpeta);
  velora::ui::FileDialogRequest pide;
  pide.kind = velora::ui::FileDialogRequest::Kind::Save;
  pide.title = QStringLiteral("Exporta PDF");
  pide.folder = carpeta;
  pide.fileName = QStringLiteral("Departamentos.pdf");
  pide.filter = QStringLiteral("PDF (*.pdf)");
  pide.defaultSuffix = QStringLiteral("pdf");
  const QString ruta = velora::ui::fileDialog(pide, this);
  if (ruta.trimmed().isEmpty()) return false;
  RejillaEnPapel papel;
  papel.titulo = QStringLiteral("Velora - Departamentos");
  papel.campoColoreado = miembro_.colores ? miembro_.campos.value(1) : QString();
  // This is the same lookup as the grid's cell painting, so a row has the same colours on paper as
  // on screen.
  papel.colores = [this](int record) { return ColoresDeFila(gcRegistros->model(), record); };
  QString error;
  if (ExportaRejillaPdf(*gcRegistros, papel, ruta, &error)) return true;
  velora::employees::MuestraError(this, error);
  return false;
}

void RegistraReportesCatalogo() {
  // m refers to the entry in the static list and not to a copy made for the loop, so the factory's
  // captured reference outlives this function. Each call of a factory creates a new window with
  // the given owner as its parent.
  for (const MiembroCatalogo& m : MiembrosCatalogo())
    velora::launcher::registerWindow(QLatin1String(m.clase), [&m](QWidget* owner) -> QWidget* {
      return new TfraReporteCatalogo(m, owner);
    });
}

}  // namespace velora::reports

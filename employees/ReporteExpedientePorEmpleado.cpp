/*
 * Sets up the report that prints an employee's whole personnel file. The constructor gives the
 * shared frame its titles and layout, and ConsultasReporte lists the queries that feed it. The
 * user's rights act in three places that must agree: the report variables, the visibility flags of
 * the main row, and a condition added to the sports and hobbies lists.
 */
#include "employees/ReporteExpedientePorEmpleado.h"

#include <QLabel>

#include "core/LoginState.h"
#include "employees/ExpedienteDatos.h"
#include "employees/ExpedienteReporte.h"
#include "platform/Clock.h"

QPointer<TfrmReporteExpedientePorEmpleado> frmReporteExpedientePorEmpleado;

namespace {

// Whether the user's rights string allows an option (read directly: the
// check of the launcher would show a message).
bool permite(int opcion) { return PermisosUsuario.mid(opcion - 1, 1) == QLatin1String("1"); }

// Options count from 1 and string positions from 0, so option 62 is read at index 61. A rights
// string too short to hold it gives an empty text, which counts as not allowed.
constexpr int kDatosPersonales = 62;
constexpr int kFichaMedica = 63;

}  // namespace

TfrmReporteExpedientePorEmpleado::TfrmReporteExpedientePorEmpleado(QWidget* parent)
    : velora::employees::MarcoExpediente(
          {QStringLiteral("Imprimir Expediente por Empleado"), QStringLiteral("ReporteExpedientePorEmpleado"),
           QStringLiteral("Datos Personales"), -34, QStringLiteral(":/reports/ExpedientePorEmpleado.vrl"), false,
           QStringLiteral("Reportes de Asistencia"), QStringLiteral("Reporte Expediente Por Empleado")},
          parent) {
  frmReporteExpedientePorEmpleado = this;
  lblClaveEmpleado = new QLabel(this);
  lblClaveEmpleado->setObjectName(QStringLiteral("lblClaveEmpleado"));
  // The label is never meant to be seen here; it just holds the loaded key as text.
  lblClaveEmpleado->hide();
  // Nothing stored under its key: the built-in layout, even after "Original"
  // in this window's life.
  frxReport.setBuiltinWhenNothingStored(true);
  // Handed over as a function, not a value, so the right is looked up when the function is called
  // and not when the window is built.
  frxReport.variables().setValue(QStringLiteral("DatosPersonales"), std::function<velora::report::Value()>([] {
                                   return velora::report::Value(permite(kDatosPersonales) ? "1" : "0");
                                 }));
  frxReport.variables().setValue(QStringLiteral("FichaMedica"), std::function<velora::report::Value()>([] {
                                   return velora::report::Value(permite(kFichaMedica) ? "1" : "0");
                                 }));
}

// Only notes the key. There is no section to edit and nothing is read here, so it cannot fail and
// leaves error untouched.
bool TfrmReporteExpedientePorEmpleado::CargaSeccion(int clave, QString* error) {
  Q_UNUSED(error)
  lblClaveEmpleado->setText(QString::number(clave));
  return true;
}

std::vector<TfrmReporteExpedientePorEmpleado::ConsultaReporte> TfrmReporteExpedientePorEmpleado::ConsultasReporte()
    const {
  using velora::employees::SentenciaLista;
  // Options for the main row: it takes in both the personal and the medical data, and the two
  // visibility flags say which of them this user may see. The rights are read anew at each call.
  velora::employees::FilaExpediente fila;
  fila.paisTrasEdad = true;
  fila.personales = true;
  fila.medica = true;
  fila.personalesVisibles = permite(kDatosPersonales);
  fila.medicaVisible = permite(kFichaMedica);
  fila.otraFrecuencia = QStringLiteral("?");
  const auto lista = [](const char* nombre, const QString& sentencia, const char* contexto,
                        const char* contextoOtro) {
    // The names and contexts passed in below are plain ASCII, so the Latin-1 conversion loses
    // nothing.
    return ConsultaLista(QString::fromLatin1(nombre), sentencia, QString::fromLatin1(contexto),
                         QString::fromLatin1(contextoOtro));
  };
  // Without the personal data's option its lists stay empty.
  const QString nada = QStringLiteral(" And 1 = 0");
  const QString deportes = velora::employees::SentenciaDeportes();
  const QString pasatiempos = velora::employees::SentenciaPasatiempos();
  // Slips the false condition in before the sort: "... Where A Order By B" becomes "... Where A
  // And 1 = 0 Order By B". The query still runs and yields its columns, but no rows. This relies
  // on the statement having a Where and spelling " Order By" exactly so, since the replacement is
  // case-sensitive.
  const auto sinFilas = [&](QString s) {
    return fila.personalesVisibles ? s : s.replace(QStringLiteral(" Order By"), nada + QStringLiteral(" Order By"));
  };
  // Captures fila by value because the function runs after this method has returned. The clock is
  // read at that moment too, not when the list of queries is built.
  return {{[fila](QSqlDatabase db, int clave, QString* error) {
             return velora::employees::LeeFilaExpediente(db, clave, velora::now(), fila, error);
           },
           QStringLiteral("Datos Personales"), QStringLiteral("Datos Personales")},
          lista("frxDBDatasetDeportesEmpleado", sinFilas(deportes), "Datos Personales", "Empleados"),
          lista("frxDBDatasetPasatiemposEmpleado", sinFilas(pasatiempos), "Datos Personales", "Empleados"),
          lista("frxDBDatasetEscolaridad", SentenciaLista("Escolaridad"), "Escolaridad", "Escolaridad"),
          lista("frxDBDatasetHabilidades", SentenciaLista("Habilidades"), "Habilidades", "Habilidades"),
          lista("frxDBDatasetIdiomaEmpleado", SentenciaLista("IdiomaEmpleado"), "Idioma Empleado", "Idioma Empleado"),
          lista("frxDBDatasetSoftwareEmpleado", SentenciaLista("SoftwareEmpleado"), "Software Empleado",
                "Software Empleado"),
          lista("frxDBDatasetHistoriaLaboral", SentenciaLista("HistoriaLaboral"), "Historia Laboral",
                "Historia Laboral")};
}

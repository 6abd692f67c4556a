/*
 * Puts a work-history page into the employee-file window that MarcoExpediente supplies. The base
 * window picks the employee, shows the photos and drives loading, saving and printing; the
 * overrides here answer it by resetting the grid, filling it from the table, turning its rows into
 * statements and naming the report's queries. Loading, saving and printing share one table name,
 * while the field names recur in the grid definition, the defaults of a new row and the saved
 * columns, so a field has to change in each of them together.
 */
#include "employees/HistoriaLaboral.h"

#include <QTabWidget>

#include "employees/ExpedienteDatos.h"
#include "employees/ReglasExpediente.h"
#include "platform/Clock.h"

QPointer<TfrmHistoriaLaboral> frmHistoriaLaboral;

namespace {

using velora::employees::ColumnaEdicion;
using Tipo = velora::employees::DelegadoExpediente::Tipo;

const QString kTabla = QStringLiteral("HistoriaLaboral");
// ClaveEmpleado and ID are left out because SentenciasGuardar puts them in front; listing either
// here would name it twice in the statement.
const QStringList kColumnas{"Empresa",   "Puesto",     "Ingreso",       "Salida",  "SueldoINI",
                            "SueldoFIN", "Separacion", "JefeInmediato", "Contacto"};

ColumnaEdicion texto(const char* campo, const char* caption, int ancho) {
  return ColumnaEdicion::Texto("HistoriaLaboral", campo, caption, ancho);
}

}  // namespace

TfrmHistoriaLaboral::TfrmHistoriaLaboral(QWidget* parent)
    : velora::employees::MarcoExpediente({QStringLiteral("Historia Laboral"), QStringLiteral("HistoriaLaboral"),
                                          QStringLiteral("Historia Laboral"), -33,
                                          QStringLiteral(":/reports/ExpedienteHistoriaLaboral.vrl")},
                                         parent) {
  // Being a QPointer, it turns null by itself when the window, which deletes itself on close, is
  // gone.
  frmHistoriaLaboral = this;
  cxGrid = new velora::employees::GridExpediente(
      QStringLiteral("cxGrid"),
      {{QStringLiteral("ID"), QStringLiteral("ID "), 36, Tipo::Texto, 0, {}, false},
       texto("Empresa", "Empresa o Institución", 200),
       texto("Puesto", "Puesto ", 140),
       {QStringLiteral("Ingreso"), QStringLiteral("Ingreso "), 90, Tipo::Fecha},
       {QStringLiteral("Salida"), QStringLiteral("Salida "), 90, Tipo::Fecha},
       {QStringLiteral("SueldoINI"), QStringLiteral("Sueldo Inical"), 100, Tipo::Dinero},
       {QStringLiteral("SueldoFIN"), QStringLiteral("Sueldo Final"), 100, Tipo::Dinero},
       texto("Separacion", "Motivo de Separación", 180),
       texto("JefeInmediato", "Jefe Inmediato", 160),
       texto("Contacto", "Contacto (teléfono o email)", 180)},
      40, {}, [] {
        // One clock reading serves both dates, so a default row has Ingreso equal to Salida.
        const QDateTime ahora = velora::now();
        return QVariantMap{{"Empresa", QString()},  {"Puesto", QString()},       {"Separacion", QString()},
                           {"JefeInmediato", QString()}, {"Contacto", QString()}, {"SueldoINI", 0},
                           {"SueldoFIN", 0},         {"Ingreso", ahora},         {"Salida", ahora}};
      });
  agregaPagina(QStringLiteral("Historia Laboral"), cxGrid, false);
  // The base constructor has already added the photos as page 0, so this page is 1. The call must
  // follow agregaPagina, since an index that does not exist yet is ignored.
  pcExpediente->setCurrentIndex(1);
}

void TfrmHistoriaLaboral::CreaColumnas() { cxGrid->CreaColumnas(); }
// TraeEmpleado calls this before a load and again after a failed one.
void TfrmHistoriaLaboral::Nuevo() { CreaColumnas(); }

bool TfrmHistoriaLaboral::CargaSeccion(int clave, QString* error) {
  velora::employees::Filas filas;
  // A failed read returns before the grid is touched; the base then logs the error and deselects
  // the employee.
  if (!velora::employees::LeeLista(db(), kTabla, clave, &filas, error)) return false;
  cxGrid->Llena(filas.campos, filas.filas);
  return true;
}

std::vector<velora::employees::Lote> TfrmHistoriaLaboral::SentenciasGuardar(int clave) {
  const velora::employees::GridExpediente* g = cxGrid;
  // The row test looks at Empresa alone, so a row with just a Puesto typed is judged by its blank
  // Empresa.
  return velora::employees::ReemplazaLista(
      kTabla, QStringList{QStringLiteral("ClaveEmpleado"), QStringLiteral("ID")} + kColumnas, clave,
      g->FilasParaGuardar(clave, kColumnas,
                          [g](int r) { return velora::employees::CuentaEmpleo(g->texto(r, QStringLiteral("Empresa"))); }));
}

std::vector<TfrmHistoriaLaboral::ConsultaReporte> TfrmHistoriaLaboral::ConsultasReporte() const {
  const QString& contexto = definicion().contexto;
  return {ConsultaEncabezado(), ConsultaLista(QStringLiteral("frxDBDatasetHistoriaLaboral"),
                                              velora::employees::SentenciaLista(kTabla), contexto, contexto)};
}

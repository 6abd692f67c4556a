/*
 * Builds the window for an employee's schooling, skills, languages and software, and turns its
 * four grids into database work and back. The constructor lays the grids out on two tab pages. On
 * load, CargaSeccion reads the four tables into buffers and then fills the grids; on save,
 * SentenciasGuardar filters the grid rows and has ReemplazaLista build a delete and an insert per
 * table. The report uses the same SentenciaLista text as loading, so its rows come from the tables
 * and not from the grids. The table names recur in these steps and must agree.
 */
#include "employees/Escolaridad.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "employees/ExpedienteDatos.h"
#include "employees/ExpedienteReporte.h"
#include "employees/ReglasExpediente.h"
#include "platform/Clock.h"
#include "platform/DialogRegistry.h"

// A QPointer goes back to null by itself when the window is destroyed, so users of this global
// must test it first. The constructor overwrites it, so with two windows it points to the newer
// one.
QPointer<TfrmEscolaridad> frmEscolaridad;

namespace {

using velora::employees::ColumnaEdicion;
using velora::employees::GridExpediente;
using Tipo = velora::employees::DelegadoExpediente::Tipo;

ColumnaEdicion id() { return {QStringLiteral("ID"), QStringLiteral("ID "), 36, Tipo::Texto, 0, {}, false}; }
ColumnaEdicion numero(const char* campo, const char* caption, Tipo tipo, int ancho = 80) {
  return {QString::fromLatin1(campo), QString::fromUtf8(caption), ancho, tipo};
}

QGroupBox* grupo(const QString& caption, QWidget* contenido) {
  auto* g = new QGroupBox(caption);
  auto* l = new QVBoxLayout(g);
  l->addWidget(contenido);
  return g;
}

// The columns each list stores besides ID and ClaveEmpleado.
const QStringList kEstudios{"TipoEscolaridad", "Institucion", "Comprobante", "PorCienConcluido",
                            "FechaINI",        "FechaFIN",    "Direccion"};
// The names in these lists serve both as grid fields in FilasParaGuardar and as table columns in
// ReemplazaLista, so a rename has to hold on both sides.
const QStringList kHabilidades{"Descripcion", "Dominio"};
// SelectIdioma is a grid column but is left out here, so its "?" does not go to the table.
const QStringList kIdiomas{"ClaveIdioma", "Idioma", "PorCienHablado", "PorCienEscrito"};
const QStringList kSoftware{"Software", "PorCienDominio"};

}  // namespace

TfrmEscolaridad::TfrmEscolaridad(QWidget* parent)
    : velora::employees::MarcoExpediente({QStringLiteral("Escolaridad"), QStringLiteral("Escolaridad"),
                                          QStringLiteral("Escolaridad"), -32,
                                          QStringLiteral(":/reports/ExpedienteEscolaridad.vrl")},
                                         parent) {
  frmEscolaridad = this;
  cxGridEstudios = new GridExpediente(
      QStringLiteral("cxGridEstudios"),
      {id(), ColumnaEdicion::Texto("Escolaridad", "TipoEscolaridad", "Tipo", 120, Tipo::Sugerencias,
                   velora::employees::SugerenciasTipoEscolaridad()),
       ColumnaEdicion::Texto("Escolaridad", "Institucion", "Escuela o Institución", 220),
       ColumnaEdicion::Texto("Escolaridad", "Comprobante", "Comprobante", 120, Tipo::Sugerencias,
             velora::employees::SugerenciasComprobante()),
       numero("PorCienConcluido", "% Concluido", Tipo::Porcentaje), numero("FechaINI", "Inicio", Tipo::Ano, 60),
       numero("FechaFIN", "Final", Tipo::Ano, 60), ColumnaEdicion::Texto("Escolaridad", "Direccion", "Dirección", 220)},
      20, {}, [] {
        // The year is read once per call, so the start and the end of a blank row agree even when
        // the call falls on the turn of the year. A function is handed over instead of a ready
        // map, so the clock is read each time it runs.
        const int ano = velora::now().date().year();
        return QVariantMap{{"TipoEscolaridad", QString()}, {"Institucion", QString()}, {"Comprobante", QString()},
                           {"Direccion", QString()},       {"PorCienConcluido", 0},    {"FechaINI", ano},
                           {"FechaFIN", ano}};
      });
  cxGridHabilidades = new GridExpediente(
      QStringLiteral("cxGridHabilidades"),
      {id(), ColumnaEdicion::Texto("Habilidades", "Descripcion", "Descripción", 360),
       ColumnaEdicion::Texto("Habilidades", "Dominio", "Dominio ", 120, Tipo::ListaFija, velora::employees::ItemsDominio())},
      20, {}, [] { return QVariantMap{{"Descripcion", QString()}, {"Dominio", QString()}}; });
  cxGridIdiomas = new GridExpediente(
      QStringLiteral("cxGridIdiomas"),
      {id(),
       {QStringLiteral("SelectIdioma"), QStringLiteral("Sel."), 36, Tipo::Texto, 20, {}, false, true},
       {QStringLiteral("ClaveIdioma"), QStringLiteral("Clave"), 60, Tipo::Texto, 0, {}, false},
       ColumnaEdicion::Texto("IdiomaEmpleado", "Idioma", "Idioma ", 200), numero("PorCienHablado", "% Hablado", Tipo::Porcentaje),
       numero("PorCienEscrito", "% Escrito", Tipo::Porcentaje)},
      20, {{QStringLiteral("SelectIdioma"), QStringLiteral("?")}}, [] {
        return QVariantMap{{"SelectIdioma", QStringLiteral("?")}, {"ClaveIdioma", 0}, {"Idioma", QString()},
                           {"PorCienHablado", 0},                 {"PorCienEscrito", 0}};
      });
  cxGridSoftware = new GridExpediente(
      QStringLiteral("cxGridSoftware"),
      {id(),
       ColumnaEdicion::Texto("SoftwareEmpleado", "Software", "Software", 220, Tipo::Sugerencias,
             velora::employees::SugerenciasSoftware()),
       numero("PorCienDominio", "% Dominio", Tipo::Porcentaje)},
      20, {}, [] { return QVariantMap{{"Software", QString()}, {"PorCienDominio", 0}}; });
  // Wraps the grid as the list that cdsIdiomas hands to the pick list, so the grid has to exist
  // first. As a member it is destroyed before the base class part of the window.
  cdsIdiomas_ = std::make_unique<velora::employees::ListaDeGrid>(cxGridIdiomas);
  connect(cxGridIdiomas, &velora::grid::Grid::editorButtonClicked, this, [this](int fila) {
    // The pick list writes into the focused row. A click on the button need not have moved the
    // focus, so without this line the choice could land in another row.
    cxGridIdiomas->setFocusedRecord(fila);
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarIdiomas"),
                                  {QStringLiteral("Escolaridad"), velora::ui::Via::Form, this});
  });

  splEscolaridad = new QSplitter(Qt::Vertical);
  splEscolaridad->setObjectName(QStringLiteral("splEscolaridad"));
  splEscolaridad->setChildrenCollapsible(false);  // no list can vanish under the other
  splEscolaridad->addWidget(grupo(QStringLiteral("Escolaridad"), cxGridEstudios));
  splEscolaridad->addWidget(grupo(QStringLiteral("Habilidades y Conocimiento Autodidacta"), cxGridHabilidades));
  tsEscolaridad = new QWidget;
  tsEscolaridad->setObjectName(QStringLiteral("tsEscolaridad"));
  (new QVBoxLayout(tsEscolaridad))->addWidget(splEscolaridad);
  agregaPagina(QStringLiteral("Escolaridad"), tsEscolaridad, false);
  auto* idiomas = new QSplitter(Qt::Vertical);
  idiomas->setChildrenCollapsible(false);
  idiomas->addWidget(grupo(QStringLiteral("Idiomas"), cxGridIdiomas));
  idiomas->addWidget(grupo(QStringLiteral("Manejo de Software"), cxGridSoftware));
  tsIdiomasSoftware = new QWidget;
  tsIdiomasSoftware->setObjectName(QStringLiteral("tsIdiomasSoftware"));
  (new QVBoxLayout(tsIdiomasSoftware))->addWidget(idiomas);
  agregaPagina(QStringLiteral("Idiomas y Software"), tsIdiomasSoftware, false);
  // Has to follow agregaPagina, because a tab widget can select just the pages it already holds.
  // The window then opens on this page, whatever adding the pages selected.
  pcExpediente->setCurrentWidget(tsEscolaridad);
}

TfrmEscolaridad::~TfrmEscolaridad() = default;

void TfrmEscolaridad::mouseDoubleClickEvent(QMouseEvent* event) {
  pcExpediente->setCurrentWidget(tsEscolaridad);
  event->accept();
}

void TfrmEscolaridad::CreaColumnasEstudios() { cxGridEstudios->CreaColumnas(); }
void TfrmEscolaridad::CreaColumnasHabilidades() { cxGridHabilidades->CreaColumnas(); }
void TfrmEscolaridad::CreaColumnasIdiomas() { cxGridIdiomas->CreaColumnas(); }
void TfrmEscolaridad::CreaColumnasSoftware() { cxGridSoftware->CreaColumnas(); }

// Reaches the grids solely through CreaColumnas. A fifth list would need a call here as well as an
// entry in CargaSeccion, SentenciasGuardar and ConsultasReporte.
void TfrmEscolaridad::Nuevo() {
  CreaColumnasEstudios();
  CreaColumnasHabilidades();
  CreaColumnasIdiomas();
  CreaColumnasSoftware();
}

bool TfrmEscolaridad::CargaSeccion(int clave, QString* error) {
  const std::pair<const char*, GridExpediente*> listas[] = {{"Escolaridad", cxGridEstudios},
                                                            {"Habilidades", cxGridHabilidades},
                                                            {"IdiomaEmpleado", cxGridIdiomas},
                                                            {"SoftwareEmpleado", cxGridSoftware}};
  // Everything is read before anything is shown.
  velora::employees::Filas filas[4];
  // A failure on IdiomaEmpleado (i = 2) returns before the first Llena, so the four grids keep
  // what they showed and the section is not left half loaded.
  for (int i = 0; i < 4; ++i)
    if (!velora::employees::LeeLista(db(), QString::fromLatin1(listas[i].first), clave, &filas[i], error)) return false;
  for (int i = 0; i < 4; ++i) listas[i].second->Llena(filas[i].campos, filas[i].filas);
  return true;
}

// Gives eight batches, a delete and an insert for Escolaridad, Habilidades, IdiomaEmpleado and
// SoftwareEmpleado in turn. They belong in one transaction: a delete that took effect without its
// insert would lose the list.
std::vector<velora::employees::Lote> TfrmEscolaridad::SentenciasGuardar(int clave) {
  using velora::employees::ReemplazaLista;
  const GridExpediente* e = cxGridEstudios;
  const GridExpediente* h = cxGridHabilidades;
  const GridExpediente* i = cxGridIdiomas;
  const GridExpediente* s = cxGridSoftware;
  // The two orders of the key columns make no difference to the stored row, since ReemplazaLista
  // builds names, placeholders and values from the same list.
  const QStringList claves{QStringLiteral("ClaveEmpleado"), QStringLiteral("ID")};
  const QStringList ids{QStringLiteral("ID"), QStringLiteral("ClaveEmpleado")};
  std::vector<velora::employees::Lote> lotes;
  const auto agrega = [&lotes](std::vector<velora::employees::Lote> l) {
    for (auto& x : l) lotes.push_back(std::move(x));
  };
  // The filter sees the type and the institution but not the years or the percentage. A blank row
  // already carries the current year twice, so the years could not tell a filled row from an
  // untouched one.
  agrega(ReemplazaLista(QStringLiteral("Escolaridad"), claves + kEstudios, clave,
                        e->FilasParaGuardar(clave, kEstudios, [e](int r) {
                          return velora::employees::CuentaEstudio(e->texto(r, "TipoEscolaridad"),
                                                                  e->texto(r, "Institucion"));
                        })));
  agrega(ReemplazaLista(QStringLiteral("Habilidades"), ids + kHabilidades, clave,
                        h->FilasParaGuardar(clave, kHabilidades, [h](int r) {
                          return velora::employees::CuentaHabilidad(h->texto(r, "Descripcion"));
                        })));
  // Key and name are both handed over, so the rule can weigh a typed name whose key is still 0.
  // toInt gives 0 for a missing key too.
  agrega(ReemplazaLista(QStringLiteral("IdiomaEmpleado"), ids + kIdiomas, clave,
                        i->FilasParaGuardar(clave, kIdiomas, [i](int r) {
                          return velora::employees::CuentaIdioma(i->valor(r, "ClaveIdioma").toInt(),
                                                                 i->texto(r, "Idioma"));
                        })));
  agrega(ReemplazaLista(QStringLiteral("SoftwareEmpleado"), ids + kSoftware, clave,
                        s->FilasParaGuardar(clave, kSoftware, [s](int r) {
                          return velora::employees::CuentaSoftware(s->texto(r, "Software"));
                        })));
  return lotes;
}

std::vector<TfrmEscolaridad::ConsultaReporte> TfrmEscolaridad::ConsultasReporte() const {
  const auto lista = [](const char* nombre, const char* tabla, const char* contexto) {
    return ConsultaLista(QString::fromLatin1(nombre), velora::employees::SentenciaLista(QString::fromLatin1(tabla)),
                         QString::fromLatin1(contexto), QString::fromLatin1(contexto));
  };
  return {ConsultaEncabezado(), lista("frxDBDatasetEscolaridad", "Escolaridad", "Escolaridad"),
          lista("frxDBDatasetHabilidades", "Habilidades", "Habilidades"),
          lista("frxDBDatasetIdiomaEmpleado", "IdiomaEmpleado", "Idioma Empleado"),
          lista("frxDBDatasetSoftwareEmpleado", "SoftwareEmpleado", "Software Empleado")};
}

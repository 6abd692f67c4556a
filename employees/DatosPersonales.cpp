/*
 * Edits, scores and saves the personal data section of an employee record. creaPaginas() builds
 * four tabs and lists the editors by column in campos_, which Nuevo(), CargaSeccion() and
 * SentenciasGuardar() then walk, so clearing, loading and saving agree on the columns. The
 * catalogue lookups run from one table, busquedas(), and confirma() turns a typed key into a
 * confirmed one. ActDisc() turns the 24 answers of the questionnaire into four scores, which are
 * shown as bars and saved with the row. The sports and hobbies grids are loaded and saved as lists
 * beside that row.
 */
#include "employees/DatosPersonales.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/CamposExpediente.h"
#include "employees/ExpedienteDatos.h"
#include "employees/ExpedienteReporte.h"
#include "employees/ReglasExpediente.h"
#include "platform/Clock.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/widgets/DateEdit.h"

QPointer<TfrmDatosPersonales> frmDatosPersonales;

namespace {

using velora::employees::ColumnaEdicion;
using velora::employees::GridExpediente;
using velora::employees::LineaCatalogo;
using Tipo = velora::employees::DelegadoExpediente::Tipo;
using T = TfrmDatosPersonales;

const QString kOpcion = QStringLiteral("DatosPersonales");

// Captions of the transport flags, in column order.
constexpr const char* kTransportes[17] = {"Metro",   "Automovil",   "Bicicleta", "Metrobus", "Motocicleta",
                                          "Caminando", "Taxi",      "Autobus",   "Pesero",   "Tren Ligero",
                                          "Tranvía", "Tren",        "Lancha",    "Moto",     "Barco",
                                          "Teleférico", "Otro:"};

// The questionnaire's groups: caption, and the captions of its six answers
// in column order.
struct GrupoDisc {
  const char* caption;
  const char* respuestas[6];
};
// The order is a contract: answer i of group g belongs to entry g * 6 + i of ColumnasDisc(), so
// swapping captions here would put them beside another column's answers. Group 1, answer 2
// ("Comunicativo: ") is entry 8.
constexpr GrupoDisc kGrupos[4] = {
    {"Dominancia (el dominante)",
     {"Decidido: ", "Energético: ", "Rápido: ", "Directo: ", "Independiente: ", "Exigente: "}},
    {"Influencia (el influyente)",
     {"Efusivo: ", "Entusiasta: ", "Comunicativo: ", "Demostrativo: ", "Sociable: ", "Inspirador: "}},
    {"Cumplimiento (el correcto)",
     {"Preciso: ", "Reservado: ", "Formal: ", "Analítico: ", "Reflexivo: ", "Prudente: "}},
    {"Estabilidad (el sensato)",
     {"Atento: ", "Ecuánime: ", "Cooperativo: ", "Paciente: ", "Discreto: ", "Fiable: "}},
};

QCheckBox* casilla(QWidget* parent, const QString& columna, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QStringLiteral("chk") + columna);
  return c;
}

QLineEdit* texto(QWidget* parent, const QString& columna) {
  return velora::employees::EditorDeTexto(parent, QStringLiteral("DatosPersonales"), columna, 220);
}

QComboBox* lista(QWidget* parent, const QString& columna, const QStringList& items) {
  // The std::string is a temporary that lives until the call ends, which is long enough because
  // Lista copies the name into a QString.
  return velora::employees::Lista(parent, ("cb" + columna.toStdString()).c_str(), items);
}

velora::ui::TimeEdit* hora(QWidget* parent, const QString& columna) {
  auto* t = new velora::ui::TimeEdit(parent);
  t->setObjectName(QStringLiteral("ed") + columna);
  return t;
}

QGroupBox* grupo(const QString& caption, QLayout* contenido) {
  auto* g = new QGroupBox(caption);
  // The layout hands its widgets to the group box, so they become children of the box whatever
  // parent they were created with. The box has no parent until it is added to a layout itself.
  g->setLayout(contenido);
  return g;
}

QFormLayout* forma() {
  auto* f = new QFormLayout;
  f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  return f;
}

// The list of a sports or hobbies grid: 20 rows with the "Sel." button,
// the key and the name; an empty row has key 0.
GridExpediente* listaDeSeleccion(QWidget* parent, const char* nombre, const QString& sel, const QString& clave,
                                 const QString& descripcion) {
  // Key 0 is what marks a row as empty, and filasDeLista() tests it when it decides what to save.
  // The lambda below takes its own copy of this row, because the grid may call it after this
  // function has returned.
  const QVariantMap vacia{{sel, QStringLiteral("?")}, {clave, 0}, {descripcion, QString()}};
  std::vector<ColumnaEdicion> columnas{{QStringLiteral("ID"), {}},
                                       {sel, QStringLiteral("Sel. "), 36, Tipo::Texto, 20, {}, false, true},
                                       {clave, QStringLiteral("Clave"), 60, Tipo::Texto, 0, {}, false},
                                       {descripcion, QStringLiteral("Descripción"), 240, Tipo::Texto, 100, {}, false}};
  auto* g = new GridExpediente(QString::fromLatin1(nombre), std::move(columnas), 20, vacia, [vacia] { return vacia; },
                               parent);
  g->setMinimumHeight(220);
  return g;
}

// Compares with every row, the empty ones included, so it makes sense only for keys above 0: asked
// for 0, it says true as soon as one row is empty.
bool seRepite(const GridExpediente* g, const QString& campo, int clave) {
  for (int r = 0; r < g->model().count(); ++r)
    if (g->valor(r, campo).toInt() == clave) return true;
  return false;
}

// The filled rows of a list (key > 0) under their grid position.
std::vector<QVariantMap> filasDeLista(const GridExpediente* g, const QString& campo, int clave) {
  // Two keys meet here: clave is the employee's, while campo names the column with the key of the
  // sport or hobby. With keys 4, 0 and 7 in the first three rows, the test accepts rows 0 and 2.
  return g->FilasParaGuardar(clave, {campo}, [g, &campo](int r) { return g->valor(r, campo).toInt() > 0; });
}

}  // namespace

// A lookup: its line, table, messages, default key and columns.
struct TfrmDatosPersonales::Busqueda {
  // A pointer to member and not a widget: one static table serves every window, and this->*b.linea
  // finds the line in the window at hand.
  LineaCatalogo T::*linea;
  velora::employees::Busqueda tabla;
  const char* cero;
  const char* prefijo;
  int defecto;
  const char* columnaClave;
  const char* columnaNombre;
  const char* dialogo;
  const char* opcion;
};

static const TfrmDatosPersonales::Busqueda* busquedas() {
  // The position of an entry matters: the Trae methods pick theirs by number, from 0 for Pais to 6
  // for Religion, and the loops over the lookups run to 7. Put a new entry at the end and raise
  // those bounds with it. The table is static because creaPaginas() connects lambdas that keep
  // references to its entries.
  static const TfrmDatosPersonales::Busqueda b[7] = {
      {&T::Pais, {"Paises", "ClavePais", "Pais"}, "La clave del pais no puede ser cero", "La clave del pais ", 303,
       "ClavePaisNacimiento", "Pais", "TfrmSeleccionarPaises", "DatosPersonales"},
      {&T::Estado, {"Estados", "ClaveEstado", "Estado"}, "La clave del estado no puede ser cero",
       "La clave del estado ", 9, "ClaveEstadoNacimiento", "EstadoNacimiento", "TfrmSeleccionarEstados",
       "DatosPersonales"},
      {&T::Nacionalidad1, {"Nacionalidades", "ClaveNacionalidad", "Nacionalidad"},
       "La clave de la nacionalidad no puede ser cero", "La clave de la nacionalidad ", 223, "ClaveNacionalidad1",
       "Nacionalidad1", "TfrmSeleccionarNacionalidades", "DatosPersonalesNacionalidad1"},
      {&T::Nacionalidad2, {"Nacionalidades", "ClaveNacionalidad", "Nacionalidad"},
       "La clave de la nacionalidad no puede ser cero", "La clave de la nacionalidad ", 223, "ClaveNacionalidad2",
       "Nacionalidad2", "TfrmSeleccionarNacionalidades", "DatosPersonalesNacionalidad2"},
      {&T::Idioma, {"Idiomas", "ClaveIdioma", "Idioma"}, "La clave del idioma no puede ser cero",
       "La clave del Idioma ", 2, "ClaveIdioma", "Idioma", "TfrmSeleccionarIdiomas", "DatosPersonales"},
      {&T::IdiomaLenguaMaterna, {"Idiomas", "ClaveIdioma", "Idioma"}, "La clave del idioma no puede ser cero",
       "La clave del Idioma ", 2, "ClaveIdiomaLenguaMaterna", "IdiomaLenguaMaterna", "TfrmSeleccionarIdiomas",
       "DatosPersonalesLenguaMaterna"},
      {&T::Religion, {"Religiones", "ClaveReligion", "Religion"}, "La clave de la Religión no puede ser cero",
       "La clave de la Religión ", 6, "ClaveReligion", "Religion", "TfrmSeleccionarReligiones", "DatosPersonales"},
  };
  return b;
}

TfrmDatosPersonales::TfrmDatosPersonales(QWidget* parent)
    : velora::employees::MarcoExpediente({QStringLiteral("Datos Personales"), kOpcion,
                                          QStringLiteral("Datos Personales"), -30,
                                          QStringLiteral(":/reports/ExpedienteDatosPersonales.vrl")},
                                         parent) {
  frmDatosPersonales = this;
  // Has to come first: the two ListaDeGrid objects take the grids it makes, and ActDisc() reads
  // its combo boxes and writes to its labels and bars.
  creaPaginas();
  cdsDeportes_ = std::make_unique<velora::employees::ListaDeGrid>(cxGridDeportes);
  cdsPasatiempos_ = std::make_unique<velora::employees::ListaDeGrid>(cxGridPasatiempos);
  // The window opens without a main window or a connection too; limitaTextos() is then left out.
  if (frmMainVelora && frmMainVelora->ConnectDB()) limitaTextos();
  pcExpediente->setCurrentIndex(1);
  // Shows the first scores. The combo boxes got their first item before their signal was
  // connected, so building them has not called this.
  ActDisc();
}

TfrmDatosPersonales::~TfrmDatosPersonales() = default;

void TfrmDatosPersonales::creaPaginas() {
  using velora::employees::CreaLineaCatalogo;
  const auto linea = [this](LineaCatalogo& l, const char* nombre, const char* hint) {
    l = CreaLineaCatalogo(this, QString::fromLatin1(nombre), QString::fromUtf8(hint));
    l.lblClave->setMinimumWidth(36);
  };
  linea(Pais, "Pais", "Seleccionar País");
  linea(Estado, "Estado", "Seleccionar Estado");
  linea(Nacionalidad1, "Nacionalidad1", "Seleccionar Nacionalidades");
  linea(Nacionalidad2, "Nacionalidad2", "Seleccionar Nacionalidades");
  linea(Idioma, "Idioma", "Seleccionar Idioma");
  linea(IdiomaLenguaMaterna, "IdiomaLenguaMaterna", "Seleccionar Lengua Materna");
  linea(Religion, "Religion", "Seleccionar Religiones");
  // The state's name is the editable field beside its keys.
  edEstadoNacimiento = texto(this, QStringLiteral("EstadoNacimiento"));
  // For the state the name is data the user may change: confirma() writes it into the edit added
  // here, and campos_ loads and saves it like the other texts. The label stays, hidden, so
  // limpia() can still work on the whole line.
  Estado.lblDescripcion->hide();
  Estado.fila->addWidget(edEstadoNacimiento, 1);
  for (int i = 0; i < 7; ++i) {
    const Busqueda& b = busquedas()[i];
    const LineaCatalogo& l = this->*b.linea;
    // The reference leads to an entry of the static table, so it stays valid after the loop has
    // ended. Enter in the key edit goes straight to confirma(), while the button opens the pick
    // list.
    velora::employees::AlEnter(l, this, [this, &b](int k) { confirma(b, k); });
    connect(l.btnSeleccionar, &QToolButton::clicked, this, [this, &b] { abreLista(b); });
  }

  // "Datos Personales I"
  {
    // Created without a parent and handed to agregaPagina() at the end of its block. The tabs are
    // added in the order of these blocks, and the constructor picks the starting tab by position.
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* nacimiento = forma();
    nacimiento->addRow(QStringLiteral("País:"), Pais.fila);
    nacimiento->addRow(QStringLiteral("Estado:"), Estado.fila);
    edMunicipioNacimiento = texto(page, QStringLiteral("MunicipioNacimiento"));
    nacimiento->addRow(QStringLiteral("Del. o Municipio:"), edMunicipioNacimiento);
    v->addWidget(grupo(QStringLiteral("Lugar de Nacimiento"), nacimiento));
    auto* nacionalidad = forma();
    nacionalidad->addRow(QStringLiteral("Nacionalidad (1):"), Nacionalidad1.fila);
    nacionalidad->addRow(QStringLiteral("Nacionalidad (2):"), Nacionalidad2.fila);
    nacionalidad->addRow(QStringLiteral("Idioma:"), Idioma.fila);
    nacionalidad->addRow(QStringLiteral("Lengua Materna:"), IdiomaLenguaMaterna.fila);
    edGrupoEtnico = texto(page, QStringLiteral("GrupoEtnico"));
    nacionalidad->addRow(QStringLiteral("Grupo Étnico:"), edGrupoEtnico);
    v->addWidget(grupo(QStringLiteral("Nacionalidad e Idioma"), nacionalidad));
    auto* fila = new QHBoxLayout;
    auto* civil = forma();
    cbEstadoCivil = lista(page, QStringLiteral("EstadoCivil"), velora::employees::ItemsEstadoCivil());
    civil->addRow(QStringLiteral("Estado Civil:"), cbEstadoCivil);
    edNumDependientes = new QSpinBox(page);
    edNumDependientes->setObjectName(QStringLiteral("edNumDependientes"));
    edNumDependientes->setRange(0, 999);
    civil->addRow(QStringLiteral("Núm. Dependientes:"), edNumDependientes);
    fila->addWidget(grupo(QStringLiteral("Estado Civil y Dependientes"), civil));
    auto* disponibilidad = new QVBoxLayout;
    chkParaViajar = casilla(page, QStringLiteral("ParaViajar"), QStringLiteral("Para Viajar:"));
    chkCambiarDomicilio = casilla(page, QStringLiteral("CambiarDomicilio"), QStringLiteral("Para cambiar de domicilio:"));
    chkTrabajarDiasNoHabiles =
        casilla(page, QStringLiteral("TrabajarDiasNoHabiles"), QStringLiteral("Para trabajar días no hábiles:"));
    for (QCheckBox* c : {chkParaViajar, chkCambiarDomicilio, chkTrabajarDiasNoHabiles}) disponibilidad->addWidget(c);
    fila->addWidget(grupo(QStringLiteral("Disponibilidad"), disponibilidad));
    fila->addStretch(1);
    v->addLayout(fila);
    v->addStretch(1);
    agregaPagina(QStringLiteral("Datos Personales I"), page);
  }
  // "Datos Personales II"
  {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* religion = forma();
    religion->addRow(QStringLiteral("Religión:"), Religion.fila);
    v->addWidget(grupo(QStringLiteral("Religión"), religion));
    auto* listas = new QHBoxLayout;
    cxGridDeportes = listaDeSeleccion(page, "cxGridDeportes", QStringLiteral("SelectDeporte"),
                                      QStringLiteral("ClaveDeporte"), QStringLiteral("Deporte"));
    cxGridPasatiempos = listaDeSeleccion(page, "cxGridPasatiempos", QStringLiteral("SelectPasatiempo"),
                                         QStringLiteral("ClavePasatiempo"), QStringLiteral("Pasatiempo"));
    auto* deportes = new QVBoxLayout;
    deportes->addWidget(cxGridDeportes);
    auto* pasatiempos = new QVBoxLayout;
    pasatiempos->addWidget(cxGridPasatiempos);
    listas->addWidget(grupo(QStringLiteral("Deportes"), deportes));
    listas->addWidget(grupo(QStringLiteral("Pasatiempos"), pasatiempos));
    v->addLayout(listas, 1);
    connect(cxGridDeportes, &velora::grid::Grid::editorButtonClicked, this, [this](int fila) {
      // The clicked row becomes the focused one before the dialog opens, so the grid itself
      // remembers which row the choice is meant for.
      cxGridDeportes->setFocusedRecord(fila);
      velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarDeportes"), {kOpcion, velora::ui::Via::Form, this});
    });
    connect(cxGridPasatiempos, &velora::grid::Grid::editorButtonClicked, this, [this](int fila) {
      cxGridPasatiempos->setFocusedRecord(fila);
      velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarPasatiempos"),
                                    {kOpcion, velora::ui::Via::Form, this});
    });
    agregaPagina(QStringLiteral("Datos Personales II"), page);
  }
  // "Datos Personales III"
  {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* transporte = new QGridLayout;
    const QStringList& columnas = velora::employees::ColumnasTransporte();
    for (int i = 0; i < 17; ++i) {
      // Caption and column are paired by index, so kTransportes must keep the order of
      // ColumnasTransporte(). The grid takes six to a row: flag 16, "Otro:", lands in row 16 / 6 =
      // 2, column 16 % 6 = 4.
      chkTransporte[size_t(i)] = casilla(page, columnas[i], QString::fromUtf8(kTransportes[i]));
      transporte->addWidget(chkTransporte[size_t(i)], i / 6, i % 6);
    }
    v->addWidget(grupo(QStringLiteral("Como se transporta a su trabajo"), transporte));
    auto* fila = new QHBoxLayout;
    auto* vivienda = forma();
    cbTipoVivienda = lista(page, QStringLiteral("TipoVivienda"), velora::employees::ItemsTipoVivienda());
    vivienda->addRow(QStringLiteral("Tipo de Vivienda:"), cbTipoVivienda);
    chkPoseeAutomovil = casilla(page, QStringLiteral("PoseeAutomovil"), QStringLiteral("¿Posee Automovil?"));
    vivienda->addRow(chkPoseeAutomovil);
    edMarcaModelo = texto(page, QStringLiteral("MarcaModelo"));
    vivienda->addRow(QStringLiteral("Marca y Modelo:"), edMarcaModelo);
    cbTipoLicencia = lista(page, QStringLiteral("TipoLicencia"), velora::employees::ItemsTipoLicencia());
    cbTipoLicencia->setMaximumWidth(360);
    vivienda->addRow(QStringLiteral("Licencia de Conducir:"), cbTipoLicencia);
    fila->addWidget(grupo(QStringLiteral("Vivienda y automovil"), vivienda));
    auto* derecha = new QVBoxLayout;
    auto* tallas = forma();
    // Each entry pairs the member that receives the edit with its column. The captions array runs
    // parallel to it, so a new size needs an entry in both and a higher loop bound.
    const std::pair<QLineEdit* T::*, const char*> kTallas[] = {{&T::edPantalonFalda, "PantalonFalda"},
                                                               {&T::edCamisaBlusa, "CamisaBlusa"},
                                                               {&T::edZapatos, "Zapatos"},
                                                               {&T::edCascoSombrero, "CascoSombrero"},
                                                               {&T::edTallaOtro, "TallaOtro"}};
    const char* captions[] = {"Pantalón o falda:", "Camisa o blusa:", "Zapatos:", "Casco o Sombrero:", "Otro:"};
    for (int i = 0; i < 5; ++i) {
      this->*kTallas[i].first = texto(page, QString::fromLatin1(kTallas[i].second));
      (this->*kTallas[i].first)->setMinimumWidth(120);
      tallas->addRow(QString::fromUtf8(captions[i]), this->*kTallas[i].first);
    }
    derecha->addWidget(grupo(QStringLiteral("Tallas"), tallas));
    auto* tiempos = forma();
    edCasaTrabajo = hora(page, QStringLiteral("CasaTrabajo"));
    edTrabajoCasa = hora(page, QStringLiteral("TrabajoCasa"));
    tiempos->addRow(QStringLiteral("De la casa al trabajo:"), edCasaTrabajo);
    tiempos->addRow(QStringLiteral("Del trabajo a la casa:"), edTrabajoCasa);
    derecha->addWidget(grupo(QStringLiteral("Tiempo de transporte"), tiempos));
    fila->addLayout(derecha);
    fila->addStretch(1);
    v->addLayout(fila);
    v->addStretch(1);
    agregaPagina(QStringLiteral("Datos Personales III"), page);
  }
  // "Rasgos de Personalidad"
  {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* aseo = new QHBoxLayout;
    cbAseoPersonal = lista(page, QStringLiteral("AseoPersonal"), velora::employees::ItemsAseo());
    cbAparienciaPersonal = lista(page, QStringLiteral("AparienciaPersonal"), velora::employees::ItemsAseo());
    aseo->addWidget(new QLabel(QStringLiteral("Aseo Personal:"), page));
    aseo->addWidget(cbAseoPersonal);
    aseo->addSpacing(24);
    aseo->addWidget(new QLabel(QStringLiteral("Apariencia Personal:"), page));
    aseo->addWidget(cbAparienciaPersonal);
    aseo->addStretch(1);
    v->addLayout(aseo);
    auto* grupos = new QGridLayout;
    const QStringList& respuestas = velora::employees::ColumnasDisc();
    for (int g = 0; g < 4; ++g) {
      auto* f = forma();
      for (int i = 0; i < 6; ++i) {
        // Runs from 0 to 3 * 6 + 5 = 23 and is the index into both the column names and cbRasgos,
        // so ActDisc() gets the answers in column order.
        const int n = g * 6 + i;
        QComboBox* c = lista(page, respuestas[n], velora::employees::ItemsFrecuencia());
        cbRasgos[size_t(n)] = c;
        f->addRow(QString::fromUtf8(kGrupos[g].respuestas[i]), c);
        // Connected only after lista() has chosen the first item. ActDisc() reads all 24 boxes and
        // writes to the score labels and bars, and while this loop runs the later ones do not
        // exist yet, so a signal sent during the building would lead it to widgets that are not
        // there.
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmDatosPersonales::ActDisc);
      }
      grupos->addWidget(grupo(QString::fromUtf8(kGrupos[g].caption), f), g / 2, g % 2);
    }
    v->addLayout(grupos);
    auto* puntajes = forma();
    // ActDisc() reaches the labels and bars by index, so this order must stay that of its puntajes
    // array.
    const char* nombres[] = {"Dominancia", "Influencia", "Cumplimiento", "Estabilidad"};
    for (int i = 0; i < 4; ++i) {
      auto* fila = new QHBoxLayout;
      lblPuntajes[size_t(i)] = new QLabel(page);
      lblPuntajes[size_t(i)]->setObjectName(QStringLiteral("lbl") + QLatin1String(nombres[i]));
      lblPuntajes[size_t(i)]->setMinimumWidth(24);
      // A bare frame that shows as a bar through its filled background. ActDisc() sets its width
      // from the score, and the stretch added after it takes up the rest of the row.
      barras[size_t(i)] = new QFrame(page);
      barras[size_t(i)]->setObjectName(QStringLiteral("bar") + QLatin1String(nombres[i]));
      barras[size_t(i)]->setFixedHeight(14);
      barras[size_t(i)]->setAutoFillBackground(true);
      QPalette p = barras[size_t(i)]->palette();
      p.setColor(QPalette::Window, QColor(46, 93, 168));
      barras[size_t(i)]->setPalette(p);
      fila->addWidget(lblPuntajes[size_t(i)]);
      fila->addWidget(barras[size_t(i)]);
      fila->addStretch(1);
      puntajes->addRow(QString::fromLatin1(nombres[i]) + QLatin1Char(':'), fila);
    }
    v->addWidget(grupo(QStringLiteral("Perfil"), puntajes));
    v->addStretch(1);
    agregaPagina(QStringLiteral("Rasgos de Personalidad"), page);
  }

  // The editors by column, for the load and the save.
  campos_ = {{QStringLiteral("EstadoNacimiento"), edEstadoNacimiento},
             {QStringLiteral("MunicipioNacimiento"), edMunicipioNacimiento},
             {QStringLiteral("GrupoEtnico"), edGrupoEtnico},
             {QStringLiteral("ParaViajar"), chkParaViajar},
             {QStringLiteral("CambiarDomicilio"), chkCambiarDomicilio},
             {QStringLiteral("TrabajarDiasNoHabiles"), chkTrabajarDiasNoHabiles},
             {QStringLiteral("EstadoCivil"), cbEstadoCivil},
             {QStringLiteral("NumDependientes"), edNumDependientes}};
  // Flags and answers join the list by index, each with its column. An editor missing from campos_
  // would be neither emptied by Nuevo(), nor loaded, nor saved. The lookup keys, the scores and
  // the user and time of the change are left out because SentenciasGuardar() adds them itself.
  for (int i = 0; i < 17; ++i) campos_.push_back({velora::employees::ColumnasTransporte()[i], chkTransporte[size_t(i)]});
  campos_.insert(campos_.end(), {{QStringLiteral("PantalonFalda"), edPantalonFalda},
                                 {QStringLiteral("CamisaBlusa"), edCamisaBlusa},
                                 {QStringLiteral("Zapatos"), edZapatos},
                                 {QStringLiteral("CascoSombrero"), edCascoSombrero},
                                 {QStringLiteral("TallaOtro"), edTallaOtro},
                                 {QStringLiteral("CasaTrabajo"), edCasaTrabajo},
                                 {QStringLiteral("TrabajoCasa"), edTrabajoCasa},
                                 {QStringLiteral("TipoVivienda"), cbTipoVivienda},
                                 {QStringLiteral("PoseeAutomovil"), chkPoseeAutomovil},
                                 {QStringLiteral("MarcaModelo"), edMarcaModelo},
                                 {QStringLiteral("TipoLicencia"), cbTipoLicencia},
                                 {QStringLiteral("AseoPersonal"), cbAseoPersonal},
                                 {QStringLiteral("AparienciaPersonal"), cbAparienciaPersonal}});
  for (int i = 0; i < 24; ++i) campos_.push_back({velora::employees::ColumnasDisc()[i], cbRasgos[size_t(i)]});
}

// The option tells the dialog which lookup asked. It is needed because lines share dialogs: both
// nationality lines open TfrmSeleccionarNacionalidades, and only DatosPersonalesNacionalidad1 or
// DatosPersonalesNacionalidad2 tells them apart.
void TfrmDatosPersonales::abreLista(const Busqueda& b) {
  const LineaCatalogo& l = this->*b.linea;
  // The state list drops below its button; the others are centred.
  velora::ui::openHandOffDialog(QString::fromLatin1(b.dialogo),
                                {QString::fromLatin1(b.opcion), velora::ui::Via::Form, this,
                                 b.linea == &T::Estado ? l.btnSeleccionar : nullptr});
}

// Key 0 is refused with a message and the line stays as it was. An unknown key empties the name
// but leaves lblClave, the confirmed key, alone. Only a key found in the table gets into lblClave
// here, and that label is what SentenciasGuardar() stores through clave(), not the text of the key
// edit.
void TfrmDatosPersonales::confirma(const Busqueda& b, int clave) {
  const LineaCatalogo& l = this->*b.linea;
  const bool estado = b.linea == &T::Estado;
  if (clave == 0) return velora::employees::Informa(this, QString::fromUtf8(b.cero));
  const std::optional<QString> nombre = velora::employees::LeeNombre(db(), b.tabla, clave);
  if (!nombre) {
    if (estado) edEstadoNacimiento->clear();
    else l.lblDescripcion->clear();
    velora::ui::showMessage(QString::fromUtf8(b.prefijo) + QString::number(clave) +
                                QStringLiteral(" no ha sido registrada"),
                            this);
    return;
  }
  l.edClave->setValue(clave);
  l.lblClave->setText(QString::number(clave));
  // The label gets a leading blank to set it off from the key; the edit must not, because its text
  // is saved as EstadoNacimiento.
  if (estado) edEstadoNacimiento->setText(*nombre);
  else l.lblDescripcion->setText(QLatin1Char(' ') + *nombre);
}

void TfrmDatosPersonales::TraePais(int k) { confirma(busquedas()[0], k); }
void TfrmDatosPersonales::TraeEstado(int k) { confirma(busquedas()[1], k); }
void TfrmDatosPersonales::TraeNacionalidad1(int k) { confirma(busquedas()[2], k); }
void TfrmDatosPersonales::TraeNacionalidad2(int k) { confirma(busquedas()[3], k); }
void TfrmDatosPersonales::TraeIdioma(int k) { confirma(busquedas()[4], k); }
void TfrmDatosPersonales::TraeIdiomaLenguaMaterna(int k) { confirma(busquedas()[5], k); }
void TfrmDatosPersonales::TraeReligion(int k) { confirma(busquedas()[6], k); }

bool TfrmDatosPersonales::SeRepiteDeporte(int k) { return seRepite(cxGridDeportes, QStringLiteral("ClaveDeporte"), k); }
bool TfrmDatosPersonales::SeRepitePasatiempo(int k) {
  return seRepite(cxGridPasatiempos, QStringLiteral("ClavePasatiempo"), k);
}

// Works the four scores out from the boxes and keeps them in the x members, from which the save
// takes them. Besides running on each changed answer it is called after building, clearing and
// loading and before saving, because a box set to the item it already shows sends no signal.
void TfrmDatosPersonales::ActDisc() {
  std::array<int, 24> respuestas{};
  // A box without a choice has index -1 and counts as 0, like the first answer, so CalculaDisc()
  // gets no negative values.
  for (size_t i = 0; i < 24; ++i) respuestas[i] = std::max(0, cbRasgos[i]->currentIndex());
  const velora::employees::PuntajesDisc p = velora::employees::CalculaDisc(respuestas);
  xDominancia = p.dominancia;
  xInfluencia = p.influencia;
  xCumplimiento = p.cumplimiento;
  xEstabilidad = p.estabilidad;
  const int puntajes[] = {xDominancia, xInfluencia, xCumplimiento, xEstabilidad};
  for (size_t i = 0; i < 4; ++i) {
    lblPuntajes[i]->setText(QString::number(puntajes[i]));
    barras[i]->setFixedWidth(velora::employees::AnchoBarraDisc(puntajes[i]));
  }
}

void TfrmDatosPersonales::CreaColumnasDeportes() { cxGridDeportes->CreaColumnas(); }
void TfrmDatosPersonales::CreaColumnasPasatiempos() { cxGridPasatiempos->CreaColumnas(); }

void TfrmDatosPersonales::Nuevo() {
  for (int i = 0; i < 7; ++i) {
    const Busqueda& b = busquedas()[i];
    const LineaCatalogo& l = this->*b.linea;
    // The default is only a proposal. It appears in the key edit, but limpia() empties the
    // confirmed key, so clave() gives 0 until confirma() accepts a key: a new record that shows
    // 303 for the country is saved with 0 if nobody confirms it.
    l.edClave->setValue(b.defecto);
    l.limpia();
  }
  // Texts empty, flags unchecked, lists on their first item, times 00:00.
  for (const velora::employees::Campo& c : campos_) velora::employees::MuestraEnEditor(c.editor, QVariant());
  // Must follow the loop, which has just unchecked it: a new record starts with this box checked.
  chkPoseeAutomovil->setChecked(true);
  ActDisc();
  CreaColumnasDeportes();
  CreaColumnasPasatiempos();
}

// Fills the window with the stored section. False means that a read failed, with the reason in
// error; an employee without a row is no failure and gives true. Nothing is cleared in that case,
// so Nuevo() has to have run before.
bool TfrmDatosPersonales::CargaSeccion(int clave, QString* error) {
  using velora::employees::ValorDeFila;
  velora::employees::Filas fila, deportes, pasatiempos;
  if (!velora::employees::LeeDatosPersonales(db(), clave, &fila, error)) return false;
  if (fila.filas.empty()) return true;  // a new record, as Nuevo left it
  // All reads are done before the first widget is touched, so a failed one leaves the window as it
  // was and not half filled.
  if (!velora::employees::LeeDeportes(db(), clave, &deportes, error) ||
      !velora::employees::LeePasatiempos(db(), clave, &pasatiempos, error))
    return false;
  for (int i = 0; i < 7; ++i) {
    const Busqueda& b = busquedas()[i];
    const LineaCatalogo& l = this->*b.linea;
    const int k = ValorDeFila(fila, QString::fromLatin1(b.columnaClave)).toInt();
    // A stored 0 means that no key was confirmed. The key edit then offers the default while the
    // label shows 0: for the country, 303 in the edit and 0 in the label. clave() reads the label,
    // so saving again does not turn the proposal into data.
    l.edClave->setValue(k != 0 ? k : b.defecto);
    l.lblClave->setText(QString::number(k));
    // The state is skipped because its name belongs to an editor in campos_, which the next loop
    // fills.
    if (b.linea != &T::Estado) l.lblDescripcion->setText(ValorDeFila(fila, QString::fromLatin1(b.columnaNombre)).toString());
  }
  for (const velora::employees::Campo& c : campos_)
    velora::employees::MuestraEnEditor(c.editor, ValorDeFila(fila, c.columna));
  // The scores are worked out again from the loaded answers; the stored ones are not read here.
  ActDisc();
  cxGridDeportes->Llena(deportes.campos, deportes.filas);
  cxGridPasatiempos->Llena(pasatiempos.campos, pasatiempos.filas);
  return true;
}

// Builds the batches that store the section and returns them: first the DatosPersonales row, then
// those for the sports and the hobbies. The values are gathered in v under their column names, so
// the order of the inserts is free, but the names have to agree with ColumnasDatosPersonales().
std::vector<velora::employees::Lote> TfrmDatosPersonales::SentenciasGuardar(int clave) {
  // Makes the x members match the answers on screen before they are read below.
  ActDisc();
  QVariantMap v;
  v.insert(QStringLiteral("ClaveEmpleado"), clave);
  v.insert(QStringLiteral("Modifico"), LoginUsuario);
  v.insert(QStringLiteral("FechaUltimaModificacion"), velora::now());
  // The confirmed keys: 0 until a lookup found one.
  for (int i = 0; i < 7; ++i) {
    const Busqueda& b = busquedas()[i];
    v.insert(QString::fromLatin1(b.columnaClave), (this->*b.linea).clave());
  }
  for (const velora::employees::Campo& c : campos_) v.insert(c.columna, velora::employees::ValorDeEditor(c.editor));
  v.insert(QStringLiteral("Dominancia"), xDominancia);
  v.insert(QStringLiteral("Influencia"), xInfluencia);
  v.insert(QStringLiteral("Cumplimiento"), xCumplimiento);
  v.insert(QStringLiteral("Estabilidad"), xEstabilidad);
  std::vector<velora::employees::Lote> lotes{
      velora::employees::GuardaFila(QStringLiteral("DatosPersonales"), velora::employees::ColumnasDatosPersonales(), v)};
  // The employee's key is needed twice: once for the list as a whole and once for the rows
  // filasDeLista() builds. Rows without a sport are left out, so an empty grid gives a list
  // without rows.
  for (auto&& l : velora::employees::ReemplazaLista(
           QStringLiteral("DeportesEmpleado"), {QStringLiteral("ID"), QStringLiteral("ClaveEmpleado"), QStringLiteral("ClaveDeporte")},
           clave, filasDeLista(cxGridDeportes, QStringLiteral("ClaveDeporte"), clave)))
    lotes.push_back(std::move(l));
  for (auto&& l : velora::employees::ReemplazaLista(QStringLiteral("PasatiemposEmpleado"),
                                                    {QStringLiteral("ID"), QStringLiteral("ClaveEmpleado"),
                                                     QStringLiteral("ClavePasatiempo")},
                                                    clave,
                                                    filasDeLista(cxGridPasatiempos, QStringLiteral("ClavePasatiempo"), clave)))
    lotes.push_back(std::move(l));
  return lotes;
}

std::vector<TfrmDatosPersonales::ConsultaReporte> TfrmDatosPersonales::ConsultasReporte() const {
  velora::employees::FilaExpediente fila;
  fila.paisTrasEdad = true;
  fila.personales = true;
  const QString contexto = QStringLiteral("Datos Personales");
  // fila is captured by copy because the query can run after this method has returned and the
  // local is gone. now() is called inside, so the time is that of the run and not that of building
  // this list.
  return {{[fila](QSqlDatabase db, int clave, QString* error) {
             return velora::employees::LeeFilaExpediente(db, clave, velora::now(), fila, error);
           },
           contexto, contexto},
          ConsultaLista(QStringLiteral("frxDBDatasetDeportesEmpleado"), velora::employees::SentenciaDeportes(),
                        contexto, QStringLiteral("Empleados")),
          ConsultaLista(QStringLiteral("frxDBDatasetPasatiemposEmpleado"), velora::employees::SentenciaPasatiempos(),
                        contexto, QStringLiteral("Empleados"))};
}

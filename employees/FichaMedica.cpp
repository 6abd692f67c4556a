/*
 * Shows and edits an employee's medical record on two tab pages inside the frame that
 * MarcoExpediente provides. The constructor pairs table columns with their editors in campos_, and
 * loading, clearing, saving and lookup by column walk that one list, so an editor left out of it
 * would be skipped by them. CargaSeccion carries a row into the editors, and SentenciasGuardar
 * carries the editors' values back out as statements for its caller. ConsultasReporte likewise
 * hands its caller a query to run. The body mass index stands apart: it is worked out on demand
 * from weight and height and only shown.
 */
#include "employees/FichaMedica.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/LoginState.h"
#include "employees/Controles.h"
#include "employees/ExpedienteDatos.h"
#include "employees/ExpedienteReporte.h"
#include "employees/ReglasExpediente.h"
#include "platform/Clock.h"

// Set by the constructor, so a second panel would take the place of the first here. Being a
// QPointer, it turns null by itself when the panel it points to is destroyed.
QPointer<TfrmFichaMedica> frmFichaMedica;

namespace {

const QString kTabla = QStringLiteral("FichaMedica");

// A yes/no question with its remark, and the page and group it is on.
struct Pregunta {
  // One name serves three purposes: "Diabetes" gives the column Diabetes, the check box
  // chkDiabetes and the remark column DiabetesObserva. It is read as Latin-1, so it has to stay
  // plain ASCII.
  const char* columna;
  // Read as UTF-8, which the accents and the opening question marks need.
  const char* caption;
  int grupo;  // 0 "Alergias", 1 "Enfermedades crónicas", 2 the four questions
};
// Order matters: the three allergies must come first, because the constructor cuts the list built
// from this table after them. Within a group, the order here is also the order of the rows on the
// page.
constexpr Pregunta kPreguntas[] = {
    {"AlergiaAlimentos", "A alimentos:", 0},
    {"AlergiaMedicamentos", "A medicamentos:", 0},
    {"AlergiaOtra", "Otro tipo:", 0},
    {"Diabetes", "Diabetes:", 1},
    {"Hipertension", "Hipertensión o presión arterial alta:", 1},
    {"Sobrepeso", "Sobrepeso u obesidad:", 1},
    {"Cancer", "Cancer:", 1},
    {"Cardio", "Enfermedad cardiovascular:", 1},
    {"CronicaOtra", "Otra:", 1},
    {"EnfermedadRelevante", "¿Ha padecido enfermedades relevantes?", 2},
    {"Intervenciones", "¿Ha tenido intervenciones quirúrgicas?", 2},
    {"Tratamiento", "¿Esta bajo tratamiento médico?", 2},
    {"CosumeMed", "¿Esta consumiendo medicamentos?", 2},
};

QLineEdit* observacion(QWidget* parent, const QString& columna) {
  return velora::employees::EditorDeTexto(parent, kTabla, columna, 300);
}

// Values run from 0 to 9999 with two decimals. The suffix is display only; value() returns the
// bare number, which is what the index calculation gets.
QDoubleSpinBox* medida(QWidget* parent, const char* nombre, const QString& sufijo) {
  auto* s = new QDoubleSpinBox(parent);
  s->setObjectName(QString::fromLatin1(nombre));
  s->setDecimals(2);
  s->setRange(0, 9999);
  s->setSuffix(sufijo);
  s->setAlignment(Qt::AlignRight);
  return s;
}

}  // namespace

// Builds the question rows first, then the pages that take them in, and fills campos_ last,
// because it stores pointers to editors that must exist by then.
TfrmFichaMedica::TfrmFichaMedica(QWidget* parent)
    : velora::employees::MarcoExpediente({QStringLiteral("Ficha Medica"), QStringLiteral("FichaMedica"),
                                          QStringLiteral("Ficha Medica"), -31,
                                          QStringLiteral(":/reports/ExpedienteFichaMedica.vrl")},
                                         parent) {
  using velora::employees::Lista;
  frmFichaMedica = this;
  std::vector<velora::employees::Campo> preguntas;
  // Indexed by Pregunta::grupo, so that field must stay within 0 to 2. The layouts have no owner
  // yet; each gets one when it is placed on a page below.
  QFormLayout* grupos[3] = {new QFormLayout, new QFormLayout, new QFormLayout};
  for (const Pregunta& p : kPreguntas) {
    const QString columna = QString::fromLatin1(p.columna);
    auto* fila = new QHBoxLayout;
    auto* c = new QCheckBox(this);
    c->setObjectName(QStringLiteral("chk") + columna);
    QLineEdit* o = observacion(this, columna + QStringLiteral("Observa"));
    fila->addWidget(c);
    fila->addWidget(o, 1);
    grupos[p.grupo]->addRow(QString::fromUtf8(p.caption), fila);
    // Two entries per question, the check box and then its remark, so question n (from 0) sits at
    // 2n and 2n + 1. The split further down counts on this.
    preguntas.push_back({columna, c});
    preguntas.push_back({columna + QStringLiteral("Observa"), o});
  }

  // "Ficha Médica I"
  {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    // Keeps the lists and number boxes at their natural width instead of stretching them across
    // the page.
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    cbGrupoSanguineo = Lista(page, "cbGrupoSanguineo", velora::employees::ItemsGrupoSanguineo());
    f->addRow(QStringLiteral("Grupo Sanguíneo:"), cbGrupoSanguineo);
    cbColorDeOjos = Lista(page, "cbColorDeOjos", velora::employees::ItemsColorDeOjos());
    cbColorDeOjos->setCurrentIndex(1);  // "Negro" until an employee is loaded
    f->addRow(QStringLiteral("Color de Ojos:"), cbColorDeOjos);
    edEstatura = medida(page, "edEstatura", QStringLiteral(" m"));
    f->addRow(QStringLiteral("Estatura:"), edEstatura);
    edPeso = medida(page, "edPeso", QStringLiteral(" Kg"));
    f->addRow(QStringLiteral("Peso:"), edPeso);
    auto* imc = new QHBoxLayout;
    btnCalcular = velora::employees::Boton(page, "btnCalcular", QStringLiteral("Calcular IMC"),
                                           QStyle::SP_DialogApplyButton, QStringLiteral("Calcular"));
    lblIMC = new QLabel(page);
    lblIMC->setObjectName(QStringLiteral("lblIMC"));
    lblIMC->setWordWrap(true);
    lblIMC->setMinimumWidth(360);
    imc->addWidget(btnCalcular);
    imc->addWidget(lblIMC, 1);
    f->addRow(QStringLiteral("IMC:"), imc);
    chkNecesitaLentes = new QCheckBox(QStringLiteral("¿Necesita lentes?"), page);
    chkNecesitaLentes->setObjectName(QStringLiteral("chkNecesitaLentes"));
    f->addRow(chkNecesitaLentes);
    cbColorDePelo = Lista(page, "cbColorDePelo", velora::employees::ItemsColorDePelo());
    f->addRow(QStringLiteral("Color de pelo:"), cbColorDePelo);
    auto* discapacidad = new QHBoxLayout;
    cbDiscapacidad = Lista(page, "cbDiscapacidad", velora::employees::ItemsDiscapacidad());
    edDiscapacidadObserva = observacion(page, QStringLiteral("DiscapacidadObserva"));
    discapacidad->addWidget(cbDiscapacidad);
    discapacidad->addWidget(edDiscapacidadObserva, 1);
    f->addRow(QStringLiteral("Discapacidad:"), discapacidad);
    v->addLayout(f);
    auto* alergias = new QGroupBox(QStringLiteral("Alergias"), page);
    // Installing the layout also makes the group box the parent of the check boxes and remarks,
    // which were created as children of the panel.
    alergias->setLayout(grupos[0]);
    v->addWidget(alergias);
    auto* telefono = new QFormLayout;
    edTelefonoEmergencia = observacion(page, QStringLiteral("TelefonoEmergencia"));
    edTelefonoEmergencia->setMinimumWidth(160);
    telefono->addRow(QStringLiteral("Teléfono de Emergencia:"), edTelefonoEmergencia);
    v->addLayout(telefono);
    v->addStretch(1);
    agregaPagina(QStringLiteral("Ficha Médica I"), page);
  }
  // "Ficha Médica II"
  {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* cronicas = new QGroupBox(QStringLiteral("Enfermedades crónicas"), page);
    cronicas->setLayout(grupos[1]);
    v->addWidget(cronicas);
    v->addLayout(grupos[2]);
    v->addStretch(1);
    agregaPagina(QStringLiteral("Ficha Médica II"), page);
  }
  connect(btnCalcular, &QToolButton::clicked, this, &TfrmFichaMedica::btnCalcularClick);

  campos_ = {{QStringLiteral("GrupoSanguineo"), cbGrupoSanguineo}, {QStringLiteral("Estatura"), edEstatura},
             {QStringLiteral("Peso"), edPeso},
             {QStringLiteral("ColorDeOjos"), cbColorDeOjos},
             {QStringLiteral("ColorDePelo"), cbColorDePelo},
             {QStringLiteral("NecesitaLentes"), chkNecesitaLentes},
             {QStringLiteral("Discapacidad"), cbDiscapacidad},
             {QStringLiteral("DiscapacidadObserva"), edDiscapacidadObserva}};
  // The rest in column order: the allergies, the telephone, the illnesses.
  campos_.insert(campos_.end(), preguntas.begin(), preguntas.begin() + 6);
  campos_.push_back({QStringLiteral("TelefonoEmergencia"), edTelefonoEmergencia});
  // The cut at 6 is three allergies times two entries. The ten other questions give the remaining
  // 20, so campos_ ends with 8 + 6 + 1 + 20 = 35 entries. A new allergy in kPreguntas moves the
  // cut by two, here and in the insert above.
  campos_.insert(campos_.end(), preguntas.begin() + 6, preguntas.end());
  limitaTextos();
  // Tab indexes start at 0, so this brings the second tab to the front. It has to follow the
  // adding of the pages, since QTabWidget ignores an index it does not have.
  pcExpediente->setCurrentIndex(1);
}

// Searches campos_ from the start for an exact, case-sensitive match. An unknown column gives
// nullptr, so callers have to test the result.
QWidget* TfrmFichaMedica::editor(const QString& columna) const {
  for (const velora::employees::Campo& c : campos_)
    if (c.columna == columna) return c.editor;
  return nullptr;
}

// Weight goes in first, then height. The label is written only when CalculaImc gives a result;
// otherwise it keeps its text. Nothing is stored, as lblIMC is not in campos_.
void TfrmFichaMedica::btnCalcularClick() {
  const auto imc = velora::employees::CalculaImc(edPeso->value(), edEstatura->value());
  if (imc) lblIMC->setText(velora::employees::TextoImc(*imc, QLocale()));
}

// Passes an invalid QVariant, standing for no value, to the editors in campos_, then sets two
// starting choices. The loop visits those two lists as well, so the choices must come after it.
void TfrmFichaMedica::Nuevo() {
  for (const velora::employees::Campo& c : campos_) velora::employees::MuestraEnEditor(c.editor, QVariant());
  cbColorDeOjos->setCurrentIndex(3);  // "Café"
  cbColorDePelo->setCurrentIndex(1);  // "Castaño"
}

// Returns false only when the read fails, and then the editors have not been touched, because the
// row is read in full before anything is shown. An employee without a row counts as success. Nuevo
// is not called here, so its starting values appear in that case only if it ran beforehand.
bool TfrmFichaMedica::CargaSeccion(int clave, QString* error) {
  velora::employees::Filas fila;
  if (!velora::employees::LeeFichaMedica(db(), clave, &fila, error)) return false;
  if (fila.filas.empty()) return true;  // a new record, as Nuevo left it
  for (const velora::employees::Campo& c : campos_)
    velora::employees::MuestraEnEditor(c.editor, velora::employees::ValorDeFila(fila, c.columna));
  return true;
}

// Builds the statements without running them. Values are keyed by column name, so the order of
// campos_ does not matter here, but a name there equal to one of the three set first would replace
// its value.
std::vector<velora::employees::Lote> TfrmFichaMedica::SentenciasGuardar(int clave) {
  QVariantMap v;
  v.insert(QStringLiteral("ClaveEmpleado"), clave);
  v.insert(QStringLiteral("Modifico"), LoginUsuario);
  v.insert(QStringLiteral("FechaUltimaModificacion"), velora::now());
  for (const velora::employees::Campo& c : campos_) v.insert(c.columna, velora::employees::ValorDeEditor(c.editor));
  return {velora::employees::GuardaFila(kTabla, velora::employees::ColumnasFichaMedica(), v)};
}

std::vector<TfrmFichaMedica::ConsultaReporte> TfrmFichaMedica::ConsultasReporte() const {
  velora::employees::FilaExpediente fila;
  fila.medica = true;
  // Captures fila by value, so the query stays valid after this method returns. It does not
  // capture the panel: connection and key arrive as arguments, and the time is taken when the
  // query runs, not when it is built.
  return {{[fila](QSqlDatabase db, int clave, QString* error) {
             return velora::employees::LeeFilaExpediente(db, clave, velora::now(), fila, error);
           },
           definicion().contexto, definicion().contexto}};
}

#include "terminals/ZonasHorarias.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "employees/Controles.h"
#include "platform/Application.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "terminals/ZonaHoraria.h"

QPointer<TfraZonasHorarias> fraZonasHorarias;

namespace {

using velora::terminals::DiaZona;
using velora::terminals::HoraZona;
using velora::terminals::SemanaZona;

const char* const kDias[7] = {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"};
const char* const kCortos[7] = {"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"};

HoraZona horaDe(const velora::ui::TimeEdit* editor) { return {editor->time().hour(), editor->time().minute()}; }
void ponHora(velora::ui::TimeEdit* editor, HoraZona hora) { editor->setTime(QTime(hora.hora, hora.minuto)); }

velora::ui::TimeEdit* editorHora(QWidget* parent, const QString& nombre) {
  auto* e = new velora::ui::TimeEdit(parent);
  e->setObjectName(nombre);
  return e;
}

}  // namespace

const velora::employees::TablaCatalogo& TfraZonasHorarias::Tabla() {
  static const velora::employees::TablaCatalogo t{
      QStringLiteral("ZonasHorarias"),
      QStringLiteral("ClaveZH"),
      {QStringLiteral("DescripcionZH"), QStringLiteral("ZH")},
      velora::terminals::SentenciaZonasHorarias(),
      {QStringLiteral("Zonas Horarias"), QStringLiteral("Error al leer la tabla de Zonas Horarias")},
      {QStringLiteral("Zonas Horarias"), QStringLiteral("Error al leer la tabla ZonasHorarias")},
      {QStringLiteral("Zonas Horarias"), QStringLiteral("Error al leer la tabla ZonasHorarias")},
      {QStringLiteral("Zonas Horarias"), QStringLiteral("Error al actualizar la Zonas Horaria en la DB")},
      {QStringLiteral("Zonas Horarias"), QStringLiteral("Error al modificar la Zonas Horaria en la DB")},
      {QStringLiteral("Zonas Horarias"), QStringLiteral("Error al suprimir la Zonas Horaria")}};
  return t;
}

const velora::employees::CatalogueTexts& TfraZonasHorarias::Textos() {
  static const velora::employees::CatalogueTexts t{
      QStringLiteral("Zonas Horarias"),
      QStringLiteral("Velora Zonas Horarias"),
      QStringLiteral("Error al abrir la tabla de Zonas Horarias"),
      QStringLiteral("Para registrar una nueva Zona Horaria oprima el botón Nuevo"),
      QStringLiteral("Error al añadir la Zona Horaria, consulte la bitácora"),
      QStringLiteral("Error al modificar la Zona Horaria, consulte la bitácora"),
      QStringLiteral("Seleccione la Zona Horaria que desea suprimir"),
      QStringLiteral("La Zona Horaria ya ha sido suprimida o no existe"),
      QStringLiteral("Error al suprimir la Zona Horaria, consulte la bitácora"),
      QStringLiteral("Velora Server"),
      QStringLiteral("¡Se suprimió la Zona Horaria de la DB!")};
  return t;
}

TfraZonasHorarias::TfraZonasHorarias(QWidget* parent) : CatalogueWindow(Tabla(), Textos(), parent) {
  using velora::employees::Boton;
  setObjectName(QStringLiteral("fraZonasHorarias"));
  fraZonasHorarias = this;
  captionCajas = QStringLiteral("Velora Server");
  contextoApertura = QStringLiteral("VeloraEnroll");
  noEncontrado = QStringLiteral("Registro no encontrado");
  edClave->setObjectName(QStringLiteral("edClaveZH"));
  lblClave->setObjectName(QStringLiteral("lblClaveZH"));
  edDescripcion->setObjectName(QStringLiteral("edDescripcionZH"));
  // A zone has no short description.
  formulario->setRowVisible(edDescripcionCorta, false);

  btnPropagar = Boton(this, "btnPropagar", QStringLiteral("Propagar Zona Horaria"), QStyle::SP_ArrowForward);
  btnPropagar->setEnabled(false);
  formulario->addRow(QString(), btnPropagar);

  auto* grupo = new QGroupBox(QStringLiteral("Zona Horaria"), this);
  grupo->setObjectName(QStringLiteral("gbZonaHoraria"));
  auto* rejilla = new QGridLayout(grupo);
  rejilla->addWidget(new QLabel(QStringLiteral("Inicio"), grupo), 0, 1);
  rejilla->addWidget(new QLabel(QStringLiteral("Fin"), grupo), 0, 2);
  for (int d = 0; d < 7; ++d) {
    const QString corto = QString::fromLatin1(kCortos[d]);
    dtINI[size_t(d)] = editorHora(grupo, QStringLiteral("dt%1INI").arg(corto));
    dtFIN[size_t(d)] = editorHora(grupo, QStringLiteral("dt%1FIN").arg(corto));
    auto* permite = new QToolButton(grupo);
    permite->setObjectName(QStringLiteral("btnPermite%1").arg(corto));
    permite->setText(QStringLiteral("P"));
    permite->setToolTip(QStringLiteral("Permite el acceso todo el día"));
    permite->setProperty("tag", d + 1);
    auto* bloquea = new QToolButton(grupo);
    bloquea->setObjectName(QStringLiteral("btnBloquea%1").arg(corto));
    bloquea->setText(QStringLiteral("B"));
    bloquea->setToolTip(QStringLiteral("Bloquea el acceso todo el día"));
    bloquea->setProperty("tag", d + 1);
    btnPermite[size_t(d)] = permite;
    btnBloquea[size_t(d)] = bloquea;
    rejilla->addWidget(new QLabel(QString::fromLatin1(kDias[d]), grupo), d + 1, 0);
    rejilla->addWidget(dtINI[size_t(d)], d + 1, 1);
    rejilla->addWidget(dtFIN[size_t(d)], d + 1, 2);
    rejilla->addWidget(permite, d + 1, 3);
    rejilla->addWidget(bloquea, d + 1, 4);
    // Both kinds share one handler each; the tag names the day.
    connect(permite, &QToolButton::clicked, this,
            velora::ui::atSlot(this, [this, permite] { btnPermiteDomClick(permite->property("tag").toInt()); }));
    connect(bloquea, &QToolButton::clicked, this,
            velora::ui::atSlot(this, [this, bloquea] { btnBloqueaDomClick(bloquea->property("tag").toInt()); }));
  }
  lblTZ = new QLabel(grupo);
  lblTZ->setObjectName(QStringLiteral("lblTZ"));
  lblTZ->setVisible(false);
  panel->addWidget(grupo);
  panel->addStretch(1);

  for (int d = 0; d < 7; ++d) {
    ponHora(dtINI[size_t(d)], velora::terminals::kDiaAbierto.inicio);
    ponHora(dtFIN[size_t(d)], velora::terminals::kDiaAbierto.fin);
  }
  Inicia();
}

TfraZonasHorarias::~TfraZonasHorarias() = default;

bool TfraZonasHorarias::InsertZH(int ClaveZH) {
  ZHToStr();
  return insertRow(ClaveZH);
}

bool TfraZonasHorarias::UpdateZH(int ClaveZH) {
  ZHToStr();
  return updateRow(ClaveZH);
}

void TfraZonasHorarias::ZHToStr() {
  SemanaZona semana;
  for (size_t d = 0; d < 7; ++d) semana[d] = {horaDe(dtINI[d]), horaDe(dtFIN[d])};
  lblTZ->setText(velora::terminals::TextoZona(semana));
}

void TfraZonasHorarias::StrToZH() {
  const QString texto = lblTZ->text().trimmed();
  if (texto.isEmpty()) return;
  bool fueraDeRango = false;
  const SemanaZona semana = velora::terminals::LeeZona(texto, &fueraDeRango);
  for (size_t d = 0; d < 7; ++d) {
    ponHora(dtINI[d], semana[d].inicio);
    ponHora(dtFIN[d], semana[d].fin);
  }
  if (fueraDeRango)
    velora::employees::EstadoPanel0(QStringLiteral("La Zona Horaria tiene un horario no válido en la DB"));
}

void TfraZonasHorarias::btnPermiteDomClick(int tag) {
  if (tag < 1 || tag > 7) return;
  ponHora(dtINI[size_t(tag - 1)], velora::terminals::kDiaAbierto.inicio);
  ponHora(dtFIN[size_t(tag - 1)], velora::terminals::kDiaAbierto.fin);
}

void TfraZonasHorarias::btnBloqueaDomClick(int tag) {
  if (tag < 1 || tag > 7) return;
  ponHora(dtINI[size_t(tag - 1)], velora::terminals::kDiaBloqueado.inicio);
  ponHora(dtFIN[size_t(tag - 1)], velora::terminals::kDiaBloqueado.fin);
}

void TfraZonasHorarias::setGridColumns(const velora::employees::Filas& filas) {
  velora::employees::ColumnasDeAlias(*cxGrid, filas);
}

bool TfraZonasHorarias::revisaPanel() {
  ZHToStr();
  return true;
}

QVariantList TfraZonasHorarias::valoresPanel() const { return {edDescripcion->text(), lblTZ->text()}; }

QVariantList TfraZonasHorarias::valoresGrid(int clave) const {
  QVariantList valores{clave, edDescripcion->text()};
  for (size_t d = 0; d < 7; ++d) valores << dtINI[d]->text() + QLatin1Char('-') + dtFIN[d]->text();
  valores << lblTZ->text();
  return valores;
}

void TfraZonasHorarias::llenaPanel(int record) {
  lblTZ->setText(cxGrid->model().value(record, 9).toString());
  StrToZH();
}

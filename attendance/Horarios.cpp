/*
 * Adds to the catalogue window the panel that edits one work schedule. TraeHorario brings a stored
 * row into the controls, revisaPanel checks them and FilaDelEditor turns them back into a row. The
 * position in the type box decides which page is shown, which checks run and which values are
 * stored. Both exit times are read-only and follow from an entry time plus a duration in
 * CalculaHorario; bEditing stops that calculation from starting while code fills the controls one
 * after another.
 */
#include "attendance/Horarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "attendance/DayMinutes.h"
#include "attendance/ScheduleRules.h"
#include "employees/Controles.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"

QPointer<TfraHorarios> fraHorarios;

namespace {

using velora::attendance::FilaHorario;

// The range is set before the value because a spin box cuts the value to its present range, 0 to
// 99 at first. The same cut applies to stored numbers shown later.
QSpinBox* numero(QWidget* parent, const char* name, int minimo, int maximo, int inicial = 0) {
  auto* e = new QSpinBox(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setRange(minimo, maximo);
  e->setValue(inicial);
  e->setAlignment(Qt::AlignRight);
  e->setMaximumWidth(70);
  return e;
}

// A read-only time shows a calculated result, so it also takes no focus and Tab passes it by.
velora::ui::TimeEdit* hora(QWidget* parent, const char* name, bool soloLectura = false) {
  auto* e = new velora::ui::TimeEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setTime(QTime(0, 0));
  e->setReadOnly(soloLectura);
  if (soloLectura) e->setFocusPolicy(Qt::NoFocus);
  return e;
}

QLabel* titulo(QWidget* parent, const char* texto, const char* hint = nullptr) {
  auto* l = new QLabel(QString::fromUtf8(texto), parent);
  if (hint) l->setToolTip(QString::fromUtf8(hint));
  return l;
}

// Hours and minutes as one number of minutes: 8 and 30 give 510.
int tiempo(const QSpinBox* horas, const QSpinBox* minutos) { return horas->value() * 60 + minutos->value(); }

void ponTiempo(QSpinBox* horas, QSpinBox* minutos, int total) {
  // The hours go first because they set the highest minute allowed for a shift. Going from 24:00
  // to 510 minutes, 8 hours lifts that limit from 0 to 59 and then 30 fits; the other way round
  // the 30 would be cut to 0.
  horas->setValue(total / 60);
  minutos->setValue(total % 60);
}

}  // namespace

// The texts are matched to the fields of CatalogueTexts by position, so their order counts. The
// constructor calls this before the base class is built, so it must use nothing of the object.
const velora::employees::CatalogueTexts& TfraHorarios::Textos() {
  static const velora::employees::CatalogueTexts t{
      QStringLiteral("Horarios"),
      QStringLiteral("Velora Horarios"),
      QStringLiteral("Error al abrir la tabla de Horarios"),
      QStringLiteral("Para registrar un nuevo Horario oprima el botón Nuevo"),
      QStringLiteral("Error al añadir el Horario, consulte la bitácora"),
      QStringLiteral("Error al modificar el Horario, consulte la bitácora"),
      QStringLiteral("Seleccione el Horario que desea suprimir"),
      QStringLiteral("El Horario ya ha sido suprimido o no existe"),
      QStringLiteral("Error al suprimir el Horario, consulte la bitácora"),
      QStringLiteral("Velora"),
      QStringLiteral("¡Se suprimió el Horario de la DB!")};
  return t;
}

TfraHorarios::TfraHorarios(QWidget* parent)
    : CatalogueWindow(velora::attendance::TablaHorarios(), Textos(), parent) {
  setObjectName(QStringLiteral("fraHorarios"));
  // A QPointer, so it becomes null by itself when the window is destroyed.
  fraHorarios = this;
  // A schedule is stored with one description only, so the row for the short one is hidden.
  formulario->setRowVisible(edDescripcionCorta, false);
  // The controls below are made children of the widget that already holds the description, so that
  // they belong to the same panel.
  QWidget* host = edDescripcion->parentWidget();

  // The positions are the stored type codes: 0 "Normal", 1 "Abierto", 2 "Control de Asistencia", 3
  // "Descanso". The page order below and the tests on the type depend on them.
  cbTipo = velora::employees::Lista(host, "cbTipo",
                                    {QStringLiteral("Normal"), QStringLiteral("Abierto"),
                                     QStringLiteral("Control de Asistencia"), QStringLiteral("Descanso")});
  cbSalidaAutomatica = new QCheckBox(QStringLiteral("Salida Automática"), host);
  cbSalidaAutomatica->setObjectName(QStringLiteral("cbSalidaAutomatica"));
  auto* tipo = new QHBoxLayout;
  tipo->addWidget(cbTipo, 1);
  tipo->addWidget(cbSalidaAutomatica);
  formulario->addRow(QStringLiteral("Tipo: "), tipo);

  // Normal.
  gbNormal = new QGroupBox(QStringLiteral("Normal"), host);
  gbNormal->setObjectName(QStringLiteral("gbNormal"));
  QWidget* n = gbNormal;
  // The numbers are lowest, highest and starting value. The boxes before and after a time count
  // minutes.
  edEntradaAntes = numero(n, "edEntradaAntes", 5, 180, 60);
  dtEntrada = hora(n, "dtEntrada");
  edEntradaDespues = numero(n, "edEntradaDespues", 10, 180, 10);
  edHorasTurno = numero(n, "edHorasTurno", 0, 24);
  edMinutosTurno = numero(n, "edMinutosTurno", 0, 59);
  edSalidaAntes = numero(n, "edSalidaAntes", 0, 180);
  dtSalida = hora(n, "dtSalida", true);
  edSalidaDespues = numero(n, "edSalidaDespues", 5, 480, 5);
  edEntradaComidaAntes = numero(n, "edEntradaComidaAntes", 1, 60, 1);
  dtEntradaComida = hora(n, "dtEntradaComida");
  edEntradaComidaDespues = numero(n, "edEntradaComidaDespues", 1, 60, 1);
  edHorasComida = numero(n, "edHorasComida", 0, 6, 2);
  edMinutosComida = numero(n, "edMinutosComida", 0, 59, 9);
  edSalidaComidaAntes = numero(n, "edSalidaComidaAntes", 1, 60, 1);
  dtSalidaComida = hora(n, "dtSalidaComida", true);
  edSalidaComidaDespues = numero(n, "edSalidaComidaDespues", 1, 60, 1);
  // 1440 minutes are a whole day, so the box sets hardly any limit of its own; revisaPanel gives
  // the value to CheckShift.
  edTolerancia = numero(n, "edTolerancia", 0, 1440);
  edToleranciaSalida = numero(n, "edToleranciaSalida", 0, 1440);
  cbHorarioDeComidaAbierto = new QCheckBox(QString::fromUtf8("Horario Abierto de Comida despué de "), n);
  cbHorarioDeComidaAbierto->setObjectName(QStringLiteral("cbHorarioDeComidaAbierto"));
  edHorarioDeComidaAbiertoHora = numero(n, "edHorarioDeComidaAbiertoHora", 1, 6, 1);
  edHorarioDeComidaAbiertoMinutos = numero(n, "edHorarioDeComidaAbiertoMinutos", 0, 59);

  // Four columns: caption, minutes before, time, minutes after. Each duration lies between its
  // entry and its exit, as the exit is the sum of the two.
  auto* normal = new QGridLayout(gbNormal);
  const auto encabezado = [&](int fila) {
    normal->addWidget(titulo(n, "Antes", "Minutos Antes"), fila, 1, Qt::AlignHCenter);
    normal->addWidget(titulo(n, "Hora"), fila, 2, Qt::AlignHCenter);
    normal->addWidget(titulo(n, "Después", "Minutos Después"), fila, 3, Qt::AlignHCenter);
  };
  const auto linea = [&](int fila, const char* texto, QSpinBox* antes, velora::ui::TimeEdit* t, QSpinBox* despues) {
    normal->addWidget(titulo(n, texto), fila, 0);
    normal->addWidget(antes, fila, 1);
    normal->addWidget(t, fila, 2);
    normal->addWidget(despues, fila, 3);
  };
  const auto duracion = [&](int fila, QSpinBox* horas, QSpinBox* minutos) {
    auto* l = new QHBoxLayout;
    l->addWidget(titulo(n, "Horas"));
    l->addWidget(horas);
    l->addWidget(titulo(n, "Minutos"));
    l->addWidget(minutos);
    l->addStretch(1);
    normal->addLayout(l, fila, 1, 1, 3);
  };
  encabezado(0);
  linea(1, "Entrada", edEntradaAntes, dtEntrada, edEntradaDespues);
  duracion(2, edHorasTurno, edMinutosTurno);
  linea(3, "Salida", edSalidaAntes, dtSalida, edSalidaDespues);
  encabezado(4);
  linea(5, "Entrada Comida", edEntradaComidaAntes, dtEntradaComida, edEntradaComidaDespues);
  duracion(6, edHorasComida, edMinutosComida);
  linea(7, "Salida Comida", edSalidaComidaAntes, dtSalidaComida, edSalidaComidaDespues);
  auto* tolerancias = new QFormLayout;
  tolerancias->addRow(QString::fromUtf8("Tolerancia después de la Entrada: "), edTolerancia);
  tolerancias->addRow(QStringLiteral("Tolerancia antes de la Salida: "), edToleranciaSalida);
  normal->addLayout(tolerancias, 8, 0, 1, 4);
  auto* abierta = new QHBoxLayout;
  abierta->addWidget(edHorarioDeComidaAbiertoHora);
  abierta->addWidget(titulo(n, ":"));
  abierta->addWidget(edHorarioDeComidaAbiertoMinutos);
  abierta->addWidget(titulo(n, "de la entrada"));
  abierta->addStretch(1);
  normal->addWidget(cbHorarioDeComidaAbierto, 9, 0, 1, 4);
  normal->addLayout(abierta, 10, 0, 1, 4);

  // Abierto.
  gbAbierto = new QGroupBox(QStringLiteral("Abierto"), host);
  gbAbierto->setObjectName(QStringLiteral("gbAbierto"));
  edEstanciaMinimaHoras = numero(gbAbierto, "edEstanciaMinimaHoras", 0, 18, 1);
  edEstanciaMinimaMinutos = numero(gbAbierto, "edEstanciaMinimaMinutos", 0, 59);
  auto* abierto = new QHBoxLayout(gbAbierto);
  abierto->addWidget(titulo(gbAbierto, "Estancia Mínima: "));
  abierto->addWidget(edEstanciaMinimaHoras);
  abierto->addWidget(titulo(gbAbierto, ":"));
  abierto->addWidget(edEstanciaMinimaMinutos);
  abierto->addStretch(1);

  // Control de Asistencia.
  gbControlDeAsistencia = new QGroupBox(QStringLiteral("Control de Asistencia"), host);
  gbControlDeAsistencia->setObjectName(QStringLiteral("gbControlDeAsistencia"));
  QWidget* ca = gbControlDeAsistencia;
  // Separate boxes from those of "Abierto", with a lower limit of hours, though both pairs stand
  // for the one stored field EstanciaMinima.
  edEstanciaMinimaHorasCA = numero(ca, "edEstanciaMinimaHorasCA", 0, 12, 1);
  edEstanciaMinimaMinutosCA = numero(ca, "edEstanciaMinimaMinutosCA", 0, 59);
  // Position 0 stands for one record and 1 for two, so the stored number is the position plus one.
  cbNumRegistros = velora::employees::Lista(ca, "cbNumRegistros",
                                            {QStringLiteral("Con un registro"), QStringLiteral("Con dos registros")});
  auto* control = new QVBoxLayout(ca);
  auto* estancia = new QHBoxLayout;
  estancia->addWidget(titulo(ca, "Estancia Mínima: "));
  estancia->addWidget(edEstanciaMinimaHorasCA);
  estancia->addWidget(titulo(ca, ":"));
  estancia->addWidget(edEstanciaMinimaMinutosCA);
  estancia->addStretch(1);
  control->addLayout(estancia);
  control->addWidget(cbNumRegistros);

  // The groups share one place below the type; "Descanso" has none.
  pcTipos = new QStackedWidget(host);
  pcTipos->setObjectName(QStringLiteral("pcTipos"));
  // The pages are added in the order of the type codes, with an empty one at 3. The casts give the
  // list a single pointer type.
  for (QWidget* page : {static_cast<QWidget*>(gbNormal), static_cast<QWidget*>(gbAbierto),
                        static_cast<QWidget*>(gbControlDeAsistencia), new QWidget(host)})
    pcTipos->addWidget(page);
  panel->addWidget(pcTipos);
  panel->addStretch(1);

  // The editor's Tab order: key, description, type, then the groups.
  setTabOrder(edDescripcion, cbTipo);
  setTabOrder(cbTipo, cbSalidaAutomatica);

  connect(cbTipo, &QComboBox::currentIndexChanged, this, &TfraHorarios::cbTipoChange);
  connect(cbNumRegistros, &QComboBox::currentIndexChanged, this, &TfraHorarios::cbTipoChange);
  // The two exit times are left out: they are results, and nothing is calculated from them.
  for (velora::ui::TimeEdit* t : {dtEntrada, dtEntradaComida})
    connect(t, &velora::ui::TimeEdit::timeChanged, this, &TfraHorarios::calculaSiLibre);
  for (QSpinBox* e : {edHorasTurno, edMinutosTurno, edHorasComida, edMinutosComida, edHorarioDeComidaAbiertoHora,
                      edHorarioDeComidaAbiertoMinutos, edEstanciaMinimaHoras, edEstanciaMinimaMinutos,
                      edEstanciaMinimaHorasCA, edEstanciaMinimaMinutosCA})
    connect(e, &QSpinBox::valueChanged, this, &TfraHorarios::calculaSiLibre);
  // A shift lasts a day at most: 24 hours take no minutes besides (the stored
  // exit is a time of day, so 24:30 would store half an hour).
  connect(edHorasTurno, &QSpinBox::valueChanged, this,
          [this](int horas) { edMinutosTurno->setMaximum(horas >= 24 ? 0 : 59); });

  // The editor is the larger part, shown whole: only the grid narrows.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 2);
  // The base class made this widget, so its type is checked first. The width of a scroll bar is
  // added so that a vertical bar does not cover the right edge of the editor.
  if (auto* scroll = qobject_cast<QScrollArea*>(splitter->widget(1)))
    scroll->setMinimumWidth(host->minimumSizeHint().width() + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));

  // The type box signals only a change, so the page for the starting type has to be chosen by a
  // direct call.
  cbTipoChange();
  Inicia();
  CalculaHorario();
}

void TfraHorarios::setGridColumns(const velora::employees::Filas& filas) {
  velora::employees::ColumnasDeAlias(*cxGrid, filas);
}

// Only shows and hides. The controls of the other pages keep their values, so changing the type
// and going back loses nothing typed.
void TfraHorarios::cbTipoChange() {
  const int tipo = cbTipo->currentIndex();
  cbSalidaAutomatica->setVisible(tipo == 0);
  // An unknown stored type shows no group.
  pcTipos->setCurrentIndex(tipo >= 0 && tipo <= 2 ? tipo : 3);
}

// The answer to a changed time or duration. While code fills the panel it does nothing, since a
// result worked out halfway would mix old and new values.
void TfraHorarios::calculaSiLibre() {
  if (bEditing) return;
  CalculaHorario();
}

// Exit is entry plus duration: 08:00 with 8 hours and 30 minutes gives 16:30, and lunch from 14:00
// with 1 hour ends at 15:00.
void TfraHorarios::CalculaHorario() {
  // Restores the value it found and not simply false, so a caller such as limpiaPanel that already
  // holds the flag keeps it after this returns.
  QScopedValueRollback<bool> editando(bEditing, true);
  dtSalida->setTime(velora::attendance::AddMinutes(dtEntrada->time(), tiempo(edHorasTurno, edMinutosTurno)));
  dtSalidaComida->setTime(
      velora::attendance::AddMinutes(dtEntradaComida->time(), tiempo(edHorasComida, edMinutosComida)));
}

// Returns false when there is no such row, with the panel untouched. The caller must hold
// bEditing, or the first time set would already recalculate the exits from the durations of the
// earlier schedule.
bool TfraHorarios::TraeHorario(int AClaveHorario) {
  const auto fila = velora::attendance::LeeHorario(db(), AClaveHorario);
  if (!fila) return false;
  const FilaHorario& f = *fila;
  edDescripcion->setText(f.DescripcionHorario);
  velora::employees::MuestraPosicion(cbTipo, f.Tipo);
  // Cuts the time to whole minutes, 08:30:45 to 08:30, and shows a missing one as 00:00.
  const auto t = [](const QDateTime& dt) { return dt.isValid() ? QTime(dt.time().hour(), dt.time().minute()) : QTime(0, 0); };
  dtEntrada->setTime(t(f.Entrada));
  dtSalida->setTime(t(f.Salida));
  dtEntradaComida->setTime(t(f.EntradaComida));
  dtSalidaComida->setTime(t(f.SalidaComida));
  edEntradaAntes->setValue(f.EntradaAntes);
  edEntradaDespues->setValue(f.EntradaDespues);
  edSalidaAntes->setValue(f.SalidaAntes);
  edSalidaDespues->setValue(f.SalidaDespues);
  edEntradaComidaAntes->setValue(f.EntradaComidaAntes);
  edEntradaComidaDespues->setValue(f.EntradaComidaDespues);
  edSalidaComidaAntes->setValue(f.SalidaComidaAntes);
  edSalidaComidaDespues->setValue(f.SalidaComidaDespues);
  edTolerancia->setValue(f.Tolerancia);
  edToleranciaSalida->setValue(f.ToleranciaSalida);
  // Stored as one number of minutes: 510 is shown as 8 hours and 30 minutes.
  ponTiempo(edHorasTurno, edMinutosTurno, f.MinutosPorTrabajar);
  ponTiempo(edHorasComida, edMinutosComida, f.MinutosParaComida);
  cbSalidaAutomatica->setChecked(f.SalidaAutomatica == 1);
  // The row has a single minimum stay, so both pages receive it and either type starts from it.
  ponTiempo(edEstanciaMinimaHoras, edEstanciaMinimaMinutos, f.EstanciaMinima);
  ponTiempo(edEstanciaMinimaHorasCA, edEstanciaMinimaMinutosCA, f.EstanciaMinima);
  // Any number but 1 is shown as two records.
  cbNumRegistros->setCurrentIndex(f.Registros == 1 ? 0 : 1);
  cbHorarioDeComidaAbierto->setChecked(f.HorarioDeComidaAbierto == 1);
  edHorarioDeComidaAbiertoHora->setValue(f.HorarioDeComidaAbiertoHora);
  edHorarioDeComidaAbiertoMinutos->setValue(f.HorarioDeComidaAbiertoMinutos);
  return true;
}

void TfraHorarios::llenaPanel(int record) {
  {
    QScopedValueRollback<bool> editando(bEditing, true);
    // Column 0 holds the key, as valoresGrid puts it there.
    TraeHorario(cxGrid->model().value(record, 0).toInt());
  }
  // For a normal schedule the exits are worked out again from the entry and the minutes just
  // loaded. Other types keep the stored times in the controls.
  if (velora::employees::PosicionDe(cbTipo) == 0) CalculaHorario();
  // Called directly because no signal comes when the new row has the same type as the last one.
  cbTipoChange();
}

void TfraHorarios::limpiaPanel() {
  {
    // Each new entry time would otherwise recalculate at once, before the rest is set.
    QScopedValueRollback<bool> editando(bEditing, true);
    dtEntrada->setTime(QTime(8, 0));
    dtSalida->setTime(QTime(19, 0));
    dtEntradaComida->setTime(QTime(14, 0));
    // The exit follows the new entry; the lunch end is set after, and stays.
    CalculaHorario();
    // Holds until the next change of an entry time or a duration, when CalculaHorario replaces it.
    dtSalidaComida->setTime(QTime(15, 0));
  }
  // These boxes start no calculation, so they need no guard. The values must lie inside the ranges
  // given in the constructor or they would be cut: 240 fits the 5 to 480 of its box.
  edEntradaAntes->setValue(90);
  edEntradaDespues->setValue(120);
  edSalidaAntes->setValue(5);
  edSalidaDespues->setValue(240);
  edEntradaComidaAntes->setValue(5);
  edEntradaComidaDespues->setValue(10);
  edSalidaComidaAntes->setValue(5);
  edSalidaComidaDespues->setValue(10);
  edTolerancia->setValue(10);
}

// True means that the schedule may be stored. There are three outcomes: a refusal with its
// message, a question about the lunch, or silent consent.
bool TfraHorarios::revisaPanel() {
  // CheckShift receives plain numbers instead of controls, so each limit it tests has to be copied
  // here.
  velora::attendance::ShiftLimits l;
  l.horasTurno = edHorasTurno->value();
  l.minutosTurno = edMinutosTurno->value();
  l.entradaDespues = edEntradaDespues->value();
  l.salidaAntes = edSalidaAntes->value();
  l.tolerancia = edTolerancia->value();
  l.toleranciaSalida = edToleranciaSalida->value();
  l.horasComida = edHorasComida->value();
  l.minutosComida = edMinutosComida->value();
  l.entradaComidaDespues = edEntradaComidaDespues->value();
  l.salidaComidaAntes = edSalidaComidaAntes->value();
  const auto refusal = velora::attendance::CheckShift(velora::employees::PosicionDe(cbTipo), l);
  if (!refusal) {
    // A lunch outside the shift is allowed, but never without a word.
    if (velora::employees::PosicionDe(cbTipo) != 0 ||
        !velora::attendance::LunchOutsideShift(dtEntrada->time(), tiempo(edHorasTurno, edMinutosTurno),
                                               dtEntradaComida->time(), tiempo(edHorasComida, edMinutosComida)))
      return true;
    // The answer is the result: "no" refuses the schedule. Only type 0 gets this far, for instance
    // with a shift from 08:00 to 16:00 and a lunch from 17:00 to 18:00.
    return velora::ui::askYesNo(
        QStringLiteral("La comida (%1 a %2) queda fuera del horario (%3 a %4). ¿Desea guardar el horario así?")
            .arg(dtEntradaComida->text(), dtSalidaComida->text(), dtEntrada->text(), dtSalida->text()),
        QStringLiteral("Velora"), velora::ui::Icon::Warning, this);
  }
  // The flag only chooses between an error and an information message; the schedule is refused in
  // both cases.
  if (refusal->error) velora::employees::MuestraError(this, refusal->text);
  else velora::employees::Informa(this, refusal->text);
  return false;
}

// The counterpart of TraeHorario: a field added to one has to be added to the other, or its value
// is lost between loading and storing.
FilaHorario TfraHorarios::FilaDelEditor() const {
  FilaHorario f;
  // The clock is read once, so the row's date and the day given to its times agree even around
  // midnight.
  const QDateTime ahora = FechaSinZona(velora::now());
  f.DescripcionHorario = edDescripcion->text();
  f.Tipo = velora::employees::PosicionDe(cbTipo);
  const bool normal = f.Tipo == 0;
  // Which times are stored depends on the type. The minutes of work and of lunch come back from
  // the same call and are not read from the duration boxes.
  const auto horas = velora::attendance::ShiftTimesToStore(f.Tipo, dtEntrada->time(), dtSalida->time(),
                                                           dtEntradaComida->time(), dtSalidaComida->time(), ahora.date());
  f.Fecha = ahora;
  f.Entrada = horas.Entrada;
  f.Salida = horas.Salida;
  f.EntradaComida = horas.EntradaComida;
  f.SalidaComida = horas.SalidaComida;
  f.MinutosPorTrabajar = horas.MinutosPorTrabajar;
  f.MinutosParaComida = horas.MinutosParaComida;
  // The hidden page of a normal schedule keeps its values, so for other types 0 is stored instead:
  // a tolerance of 10 left in its box becomes 0 for "Descanso".
  const auto valor = [normal](const QSpinBox* e) { return normal ? e->value() : 0; };
  f.EntradaAntes = valor(edEntradaAntes);
  f.EntradaDespues = valor(edEntradaDespues);
  f.SalidaAntes = valor(edSalidaAntes);
  f.SalidaDespues = valor(edSalidaDespues);
  f.EntradaComidaAntes = valor(edEntradaComidaAntes);
  f.EntradaComidaDespues = valor(edEntradaComidaDespues);
  f.SalidaComidaAntes = valor(edSalidaComidaAntes);
  f.SalidaComidaDespues = valor(edSalidaComidaDespues);
  f.Tolerancia = valor(edTolerancia);
  f.ToleranciaSalida = valor(edToleranciaSalida);
  // The fields of the open lunch and the automatic exit are taken as they stand, whatever the
  // type.
  f.HorarioDeComidaAbierto = cbHorarioDeComidaAbierto->isChecked() ? 1 : 0;
  f.HorarioDeComidaAbiertoHora = edHorarioDeComidaAbiertoHora->value();
  f.HorarioDeComidaAbiertoMinutos = edHorarioDeComidaAbiertoMinutos->value();
  f.SalidaAutomatica = cbSalidaAutomatica->isChecked() ? 1 : 0;
  // Type 2 has its own pair of boxes; all other types read the pair of "Abierto". 4 hours and 30
  // minutes are stored as 270.
  f.EstanciaMinima = f.Tipo == 2 ? tiempo(edEstanciaMinimaHorasCA, edEstanciaMinimaMinutosCA)
                                 : tiempo(edEstanciaMinimaHoras, edEstanciaMinimaMinutos);
  // The reverse of TraeHorario: position 1 gives 2, and anything else gives 1.
  f.Registros = cbNumRegistros->currentIndex() == 1 ? 2 : 1;
  return f;
}

QVariantList TfraHorarios::valoresPanel() const { return velora::attendance::ValoresHorario(FilaDelEditor()); }

// Key first, then description; llenaPanel relies on the key being in column 0.
QVariantList TfraHorarios::valoresGrid(int clave) const { return {clave, edDescripcion->text()}; }

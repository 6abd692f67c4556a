/*
 * Defines the zone and group pick lists as data for the shared PickList base: title, query,
 * captions and a table of the openers served. Each table row ties an opener's option and route to
 * the method that receives the chosen key. The constructors pass the definition to the base, set
 * name and size, then call Inicia.
 */
#include "terminals/SeleccionarAcceso.h"

#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"
#include "terminals/ZonaHoraria.h"

QPointer<TfrmSeleccionarZonasHorarias> frmSeleccionarZonasHorarias;
QPointer<TfrmSeleccionarGrupos> frmSeleccionarGrupos;

namespace velora::terminals {
namespace {

using employees::PickChoice;
using employees::PickRow;
using ui::Via;

// Builds one table row. The member pointer is captured by value, because the row outlives this
// call, and calling through it reaches the opener's own override: a PerfilAcceso gets its TraeZH
// with c.clave.
template <class I>
PickRow llama(const char* opcion, Via via, void (I::*operacion)(int)) {
  return ui::handOffTo<I, PickChoice>(QString::fromLatin1(opcion), via,
                                      [operacion](I& opener, const PickChoice& c) { (opener.*operacion)(c.clave); });
}

// Inside size of both lists.
constexpr int kAncho = 447;
constexpr int kAlto = 202;

}  // namespace

void RegistraSeleccionAcceso() {
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarZonasHorarias"), frmSeleccionarZonasHorarias);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarGrupos"), frmSeleccionarGrupos);
}

}  // namespace velora::terminals

using velora::employees::PickListDefinition;
using velora::terminals::OpenerGrupo;
using velora::terminals::OpenerZonaHoraria;
using velora::ui::Via;

const PickListDefinition& TfrmSeleccionarZonasHorarias::Definicion() {
  // Built on the first call and then shared by every instance; being static, the returned
  // reference stays valid after the dialog closes.
  static const PickListDefinition d = [] {
    PickListDefinition def{QStringLiteral("Seleccionar Zonas Horarias"),
                           velora::terminals::SentenciaZonasHorarias(),
                           QStringLiteral("Zonas Horarias"),
                           false,
                           {velora::terminals::llama<OpenerZonaHoraria>("Enroll", Via::Form, &OpenerZonaHoraria::TraeZH),
                            velora::terminals::llama<OpenerZonaHoraria>("EnrollUSB", Via::Form, &OpenerZonaHoraria::TraeZH),
                            velora::terminals::llama<OpenerZonaHoraria>("Grupos", Via::Frame, &OpenerZonaHoraria::TraeZH)}};
    def.keyCaption = QStringLiteral("ClaveZH");
    def.readFailure = QStringLiteral("Error al leer la tabla");
    return def;
  }();
  return d;
}

const PickListDefinition& TfrmSeleccionarGrupos::Definicion() {
  // Only the two enrolment options have a row here, since the group editor picks zones, not
  // groups.
  static const PickListDefinition d = [] {
    PickListDefinition def{QStringLiteral("Seleccionar Grupos"),
                           velora::terminals::SentenciaGrupos(),
                           QStringLiteral("Grupos"),
                           false,
                           {velora::terminals::llama<OpenerGrupo>("Enroll", Via::Form, &OpenerGrupo::TraeGrupo),
                            velora::terminals::llama<OpenerGrupo>("EnrollUSB", Via::Form, &OpenerGrupo::TraeGrupo)}};
    def.keyCaption = QStringLiteral("ClaveGrupo");
    def.readFailure = QStringLiteral("Error al leer la tabla");
    return def;
  }();
  return d;
}

TfrmSeleccionarZonasHorarias::TfrmSeleccionarZonasHorarias(QWidget* parent) : PickList(Definicion(), parent) {
  setObjectName(QStringLiteral("frmSeleccionarZonasHorarias"));
  resize(velora::terminals::kAncho, velora::terminals::kAlto);
  Inicia();
}

TfrmSeleccionarGrupos::TfrmSeleccionarGrupos(QWidget* parent) : PickList(Definicion(), parent) {
  setObjectName(QStringLiteral("frmSeleccionarGrupos"));
  resize(velora::terminals::kAncho, velora::terminals::kAlto);
  Inicia();
}

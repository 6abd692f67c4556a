/*
 * Writes a new communication key into one terminal and has the caller store it, undoing the
 * terminal's change when storing fails. All of it runs as the work of a single `Sesion` opened
 * with the old key, whose result is then mapped to the list's outcome codes.
 */
#include "terminals/ClavesTerminales.h"

#include "CTarkoEM.h"
#include "platform/Bitacora.h"
#include "terminals/TerminalSession.h"

namespace velora::terminals {

int EscribeClave(const EscrituraClave& e, int estacion, const QString& ip, int claveActual, int claveNueva) {
  auto estado = [&e](const QString& t) {
    if (e.estado) e.estado(t);
  };
  EstiloSesion estilo;
  estilo.contexto = e.contexto;
  estilo.refresca = Refresca::SiEscribio;
  Sesion sesion(estilo, e.dueno, e.estado);

  const Sesion::Obra obra = [&](CTarkoEM& sdk, const Identidad&) -> Trabajo {
    if (!sdk.SetDeviceCommPwd(1, claveNueva)) {
      estado(QStringLiteral("Error al actualizar el código o clave de acceso"));
      return {Resultado::Error, false};
    }
    // An empty `guarda` counts as a row not written, so it also leads to the way back.
    if (e.guarda && e.guarda()) return {Resultado::Ok, true};
    bool repuesta = false;
    try {
      repuesta = sdk.SetDeviceCommPwd(1, claveActual);
    } catch (...) {
      // A throw is treated like a refusal; otherwise the row text and the event below would be
      // skipped.
      repuesta = false;
    }
    if (repuesta) {
      estado(QStringLiteral("No se guardó la clave en la DB; la terminal conserva su clave anterior"));
      return {Resultado::Error, true};
    }
    if (e.textoFila) e.textoFila(QStringLiteral("Error: la terminal tiene la clave nueva"));
    RegistraEvento(e.contexto, QStringLiteral("La terminal quedó con una clave distinta a la DB|%1|%2").arg(estacion).arg(ip));
    return {Resultado::Error, true};
  };

  switch (sesion.ejecuta(estacion, ip, claveActual, obra)) {
    case Resultado::Ok:
      return kClaveOk;
    case Resultado::Protegida:
      return kClaveProtegida;
    case Resultado::SinConexion:
      return kClaveSinConexion;
    default:
      return kClaveError;
  }
}

}  // namespace velora::terminals

#pragma once
// One guarded session with a network terminal, the same for every terminal
// window: key, connect, identity, disable, work, refresh, enable, disconnect.
// Once connected, whatever the work throws is logged once and the terminal
// is still refreshed, enabled and disconnected.

#include <QObject>
#include <QString>

#include <functional>

class CTarkoEM;

namespace velora::terminals {

// Every network connection to a terminal uses this port.
inline constexpr int kPuertoTerminal = 4370;

enum class Resultado { Ok, Protegida, SinConexion, SinRegistros, Error };

// When a window disables the terminal.
enum class Deshabilita {
  AlConectar,     // right after connecting
  TrasIdentidad,  // after the identity (and the work's own capability reads)
};

// When RefreshData follows the work.
enum class Refresca { Nunca, Siempre, SiEscribio };

// What varies between the windows that run a session.
struct EstiloSesion {
  QString contexto;                    // log context
  QString separadorCodigo = ": ";      // "Código de Error" + this + code
  Deshabilita deshabilita = Deshabilita::TrasIdentidad;
  Refresca refresca = Refresca::Nunca;
  bool sinModelo = true;               // an empty model reads "SinModelo"
  // SetCommPassword also for key 0 (the read-out tests the stored text for
  // blankness, not its number).
  bool claveCero = false;
  // The line logged for what the session throws; empty: time stamp|context|
  // station|address|Error: text.
  std::function<QString(int estacion, const QString& ip, const QString& error)> lineaError;
};

struct Identidad {
  QString modelo;
  QString serie;
};

// What the work hands back: its outcome and whether it wrote anything.
struct Trabajo {
  Resultado resultado = Resultado::Ok;
  bool escribio = false;
};

// A stored key text as the terminal gets it: trimmed, 0 when it is not a
// whole number that fits.
int ClaveComoNumero(const QString& texto);

// The cause, in words, of the code GetLastError gives after a failed
// Connect_Net or Connect_USB ("la terminal no respondió ...").
QString CausaErrorConexion(int codigo);
// A failed connection as the status tells it: "Terminal protegida por
// password de seguridad" for a refused key, else "No se pudo establecer la
// conexión con la terminal Código de Error" + separator + code + " (" +
// cause + ")".
QString TextoSinConexion(int codigo, const QString& separadorCodigo = QStringLiteral(": "));

class Sesion {
 public:
  // `estado` shows one line on the window's status label (may be empty).
  Sesion(EstiloSesion estilo, QObject* dueno, std::function<void(const QString&)> estado = {});

  // Reads before the terminal is disabled (capability reads); may be empty.
  using Lecturas = std::function<void(CTarkoEM&, const Identidad&)>;
  using Obra = std::function<Trabajo(CTarkoEM&, const Identidad&)>;

  // Runs one session with the terminal at `ip` using `clave` (0: none).
  Resultado ejecuta(int estacion, const QString& ip, int clave, const Obra& obra, const Lecturas& lecturas = {});

  // The identity of the last connected terminal.
  const Identidad& identidad() const { return identidad_; }
  // The code GetLastError gave after a failed connect.
  int codigoConexion() const { return codigo_; }
  // The text of what the last session threw; empty when nothing did.
  const QString& error() const { return error_; }
  // True while a session runs (windows refuse to close then).
  bool ocupada() const { return ocupada_; }

 private:
  void muestra(const QString& texto) const;

  EstiloSesion estilo_;
  QObject* dueno_;
  std::function<void(const QString&)> estado_;
  Identidad identidad_;
  int codigo_ = 0;
  QString error_;
  bool ocupada_ = false;
};

}  // namespace velora::terminals

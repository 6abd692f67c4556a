/*
 * Runs one conversation with a network terminal, from connecting to disconnecting, and puts
 * connection codes into words. The window supplies its work as callbacks to ejecuta: lecturas
 * follows the identity reads, obra runs after the terminal was told to disable itself, and the
 * Trabajo it returns settles the refresh and the result. Identity, connection code and error text
 * stay in the session until the next run clears them.
 */
#include "terminals/TerminalSession.h"

#include <exception>
#include <memory>

#include "CTarkoEM.h"
#include "platform/Bitacora.h"

namespace velora::terminals {

namespace {

constexpr int kMaquina = 1;
constexpr int kClaveRechazada = -6;

// Rethrowing is the way to get at the type behind an exception_ptr; what is not a std::exception
// carries no readable text and gets the fixed one.
QString textoDe(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
    return QStringLiteral("Error desconocido");
  }
}

// A call of the closing steps that must not stop the ones after it.
template <class F> void sinFallar(F f) {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

// Parsing as 64 bits lets a number too large for int be noticed instead of cut: "2147483648" gives
// 0, as do "-5" and "", while " 123 " gives 123.
int ClaveComoNumero(const QString& texto) {
  bool ok = false;
  const qlonglong n = texto.trimmed().toLongLong(&ok);
  return ok && n >= 0 && n <= 2147483647LL ? static_cast<int>(n) : 0;
}

QString CausaErrorConexion(int codigo) {
  switch (codigo) {
    case -1: return QStringLiteral("no hay un enlace válido con la terminal");
    case -2: return QStringLiteral("la terminal no respondió o falló el enlace");
    case -3:
      return QStringLiteral("no se pudo abrir la conexión: no hay una terminal en esa dirección o no acepta "
                            "conexiones en el puerto ") +
             QString::number(kPuertoTerminal);
    case -4: return QStringLiteral("la terminal no respondió a tiempo o se perdió el enlace");
    case -5: return QStringLiteral("la terminal rechazó la conexión");
    case kClaveRechazada: return QStringLiteral("la terminal rechazó la clave de comunicación");
    case -7: return QStringLiteral("la conexión se canceló");
    case -8:
    case -101: return QStringLiteral("no hay memoria suficiente");
    case -100: return QStringLiteral("falta una biblioteca o la terminal no admite la conexión");
    default: return QStringLiteral("error desconocido");
  }
}

QString TextoSinConexion(int codigo, const QString& separadorCodigo) {
  if (codigo == kClaveRechazada) return QStringLiteral("Terminal protegida por password de seguridad");
  return QStringLiteral("No se pudo establecer la conexión con la terminal Código de Error") + separadorCodigo +
         QString::number(codigo) + QStringLiteral(" (") + CausaErrorConexion(codigo) + QLatin1Char(')');
}

Sesion::Sesion(EstiloSesion estilo, QObject* dueno, std::function<void(const QString&)> estado)
    : estilo_(std::move(estilo)), dueno_(dueno), estado_(std::move(estado)) {}

void Sesion::muestra(const QString& texto) const {
  if (estado_) estado_(texto);
}

Resultado Sesion::ejecuta(int estacion, const QString& ip, int clave, const Obra& obra, const Lecturas& lecturas) {
  // The destructor clears the flag on whichever path leaves ejecuta, the early returns and the
  // catch included.
  struct Ocupada {
    bool& b;
    explicit Ocupada(bool& x) : b(x) { b = true; }
    ~Ocupada() { b = false; }
  } ocupada(ocupada_);
  identidad_ = {};
  codigo_ = 0;
  error_.clear();

  // Both are declared outside the try so that the handler can still reach the terminal and knows
  // whether there is a connection to close.
  std::unique_ptr<CTarkoEM> sdk;
  bool conectada = false;
  try {
    sdk = CTarkoEM::create(dueno_);
    // The key has to be set before connecting, since a refused key shows up as a failed
    // Connect_Net. With claveCero off, key 0 makes no password call.
    if (clave > 0 || estilo_.claveCero) sdk->SetCommPassword(clave);
    conectada = sdk->Connect_Net(ip, kPuertoTerminal);
    if (!conectada) {
      int codigo = 0;
      sdk->GetLastError(codigo);
      // The two returns below skip refresh, enable and disconnect, because nothing was connected
      // or disabled yet.
      codigo_ = codigo;
      if (codigo == kClaveRechazada) {
        muestra(QStringLiteral("Terminal protegida por password de seguridad"));
        return Resultado::Protegida;
      }
      muestra(QStringLiteral("No se pudo establecer la conexión con la terminal Código de Error") +
              estilo_.separadorCodigo + QString::number(codigo));
      return Resultado::SinConexion;
    }

    // AlConectar disables before the identity reads and lecturas; TrasIdentidad lets them run
    // first, with the disable right before the work.
    const bool alConectar = estilo_.deshabilita == Deshabilita::AlConectar;
    if (alConectar) sdk->EnableDevice(kMaquina, false);
    sdk->GetProductCode(kMaquina, identidad_.modelo);
    sdk->GetSerialNumber(kMaquina, identidad_.serie);
    if (estilo_.sinModelo && identidad_.modelo.trimmed().isEmpty()) identidad_.modelo = QStringLiteral("SinModelo");
    if (lecturas) lecturas(*sdk, identidad_);
    if (!alConectar) sdk->EnableDevice(kMaquina, false);

    // Without obra the default Trabajo counts as Ok with nothing written, so SiEscribio leaves the
    // refresh out.
    const Trabajo t = obra ? obra(*sdk, identidad_) : Trabajo{};
    if (estilo_.refresca == Refresca::Siempre || (estilo_.refresca == Refresca::SiEscribio && t.escribio))
      sdk->RefreshData(kMaquina);
    sdk->EnableDevice(kMaquina, true);
    sdk->Disconnect();
    return t.resultado;
  } catch (...) {
    error_ = textoDe(std::current_exception());
    Bitacora(estilo_.lineaError ? estilo_.lineaError(estacion, ip, error_)
                                : MarcaDeTiempo() + '|' + estilo_.contexto + '|' + QString::number(estacion) +
                                      '|' + ip + QStringLiteral("|Error: ") + error_);
    // Each closing call has its own guard, so that a throw from RefreshData cannot keep
    // EnableDevice from running and leave the terminal disabled. The refresh here does not look at
    // estilo_.refresca, since the work may have written before it threw.
    if (conectada) {
      sinFallar([&] { sdk->RefreshData(kMaquina); });
      sinFallar([&] { sdk->EnableDevice(kMaquina, true); });
      sinFallar([&] { sdk->Disconnect(); });
    }
    return Resultado::Error;
  }
}

}  // namespace velora::terminals

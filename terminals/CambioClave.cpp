/*
 * Changes the access key of a terminal, first in the device and then in the database, and tries to
 * put the old key back in the device when the database write fails. CambiaClave checks the typed
 * text with ClaveTecleada, reads the stored key, and sends both the change and the way back
 * through one lambda that opens a session with one key and writes another. Its result tells the
 * caller which key each side was left with.
 */
#include "terminals/CambioClave.h"

#include <QApplication>
#include <QCoreApplication>

#include "CTarkoEM.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "terminals/TerminalesDatos.h"

namespace velora::terminals {

namespace {

constexpr int kMaquina = 1;

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
// covers every return path, and copying is disabled because a copy would restore twice.
struct CursorEspera {
  CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorEspera() { QApplication::restoreOverrideCursor(); }
  CursorEspera(const CursorEspera&) = delete;
  CursorEspera& operator=(const CursorEspera&) = delete;
};

}  // namespace

// Accepts only the digits 0 to 9 with optional blanks around them, up to 2147483647; a sign is
// refused. " 0123 " gives 123. On false, *clave is left untouched.
bool ClaveTecleada(const QString& texto, int* clave) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return false;
  for (QChar ch : t)
    if (ch < '0' || ch > '9') return false;
  bool ok = false;
  // The 64-bit parse lets 2147483648 be read and then refused by the range check instead of
  // overflowing an int; longer digit strings fail through ok.
  const qlonglong n = t.toLongLong(&ok);
  if (!ok || n > 2147483647LL) return false;
  *clave = int(n);
  return true;
}

EstiloSesion EstiloCambioClave() {
  EstiloSesion e;
  e.contexto = QStringLiteral("Terminales");
  e.separadorCodigo = QStringLiteral(" = ");
  e.deshabilita = Deshabilita::TrasIdentidad;
  e.refresca = Refresca::SiEscribio;
  e.sinModelo = false;
  return e;
}

CambioClaveResultado CambiaClave(const CambioClave& c, int estacion, const QString& ip, const QString& claveNueva) {
  // The status callback is optional, so texts are dropped when none is set.
  const auto muestra = [&](const QString& t) {
    if (c.estado) c.estado(t);
  };
  int nueva = 0;
  if (!ClaveTecleada(claveNueva, &nueva)) {
    velora::ui::messageBox(QStringLiteral("La clave debe ser un número entero"), QStringLiteral("Velora"),
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, c.ventana);
    return CambioClaveResultado::ClaveInvalida;
  }

  CursorEspera cursor;
  muestra(QStringLiteral("Actualizando la db con la clave..."));
  // Lets the window paint the status text and the cursor before the device work below; other
  // queued events run here too.
  QCoreApplication::processEvents();
  // The stored key is the one the terminal has now.
  const int anterior = TraePassword(c.db, estacion, c.contexto);

  // Writes `clave` into the terminal reached with `con`; the texts of the
  // key write on the status bar. True when the terminal took the key, even
  // if a later step of the session failed: what counts is which key the
  // terminal holds now.
  const auto escribe = [&](int con, int clave, Resultado* resultado) {
    // Set only inside the session's callback, so it stays false when the session ends before
    // reaching the write.
    bool escrita = false;
    Sesion s(c.estilo, c.dueno, muestra);
    const Resultado r = s.ejecuta(estacion, ip, con, [&](CTarkoEM& sdk, const Identidad&) {
      escrita = sdk.SetDeviceCommPwd(kMaquina, clave);
      muestra(escrita ? QStringLiteral("La Terminal quedo protegida con código o clave de acceso")
                      : QStringLiteral("Error al actualizar el código o clave de acceso"));
      return Trabajo{escrita ? Resultado::Ok : Resultado::Error, escrita};
    });
    if (r == Resultado::Protegida)
      muestra(QStringLiteral("Terminal protegida con código o clave de acceso. Código de Error = ") +
              QString::number(s.codigoConexion()));
    else if (r == Resultado::Error && !escrita)
      muestra(QStringLiteral("Error al actualizar el código o clave de acceso"));
    // The way back passes null here, since it only needs to know whether the key was taken.
    if (resultado) *resultado = r;
    return escrita;
  };

  Resultado r = Resultado::Ok;
  if (!escribe(anterior, nueva, &r))
    return r == Resultado::Protegida || r == Resultado::SinConexion ? CambioClaveResultado::SinTerminal
                                                                    : CambioClaveResultado::TerminalFallo;

  // The number is stored, not the typed text, so " 0123 " is saved as "123". The device goes
  // first, so a failure there returns before the table is written.
  if (UpdatePassword(c.db, estacion, QString::number(nueva), c.contexto)) {
    muestra(QStringLiteral("DB y Terminal actualizadas"));
    return CambioClaveResultado::Hecho;
  }
  // The table still holds the old key: the terminal goes back to it.
  if (escribe(nueva, anterior, nullptr)) {
    // The way back connects with the new key, because that is the one the terminal holds by now.
    muestra(QStringLiteral("No se pudo guardar la clave en la base de datos; la terminal conserva la anterior"));
    return CambioClaveResultado::Restaurada;
  }
  // Reached only when both the database write and the way back failed. The two sides now disagree,
  // so the event is logged before the message box that refers the user to the log.
  const QString texto = QStringLiteral("La terminal ") + QString::number(estacion) +
                        QStringLiteral(" conserva la clave nueva y la base de datos la anterior");
  RegistraEvento(c.contexto, texto);
  velora::ui::messageBox(texto + QStringLiteral(", consulte la bitácora"),
                         QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton,
                         c.ventana);
  return CambioClaveResultado::Discrepan;
}

}  // namespace velora::terminals

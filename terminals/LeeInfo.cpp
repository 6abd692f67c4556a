/*
 * Produces the text report of a terminal's identity, counters, capacity and settings, and shows it
 * in a memo. The body of the report is data: a table built once says which value to ask for, under
 * which caption and in which form, and LineasLectura walks it in order against the connected
 * device. leeInfo wraps this in a session that connects with the stored key, and it replaces the
 * memo's text only when the session ends well. Adding or moving a line of the report is therefore
 * a change to the table, while a new way of showing a value needs a new case in the switch.
 */
#include "terminals/LeeInfo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QPlainTextEdit>

#include "CTarkoEM.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "terminals/TerminalesDatos.h"

namespace velora::terminals {

namespace {

constexpr int kMaquina = 1;
using F = LineaLectura::Fuente;
using M = LineaLectura::Forma;
using O = LineaLectura::Otro;

// A heading asks the device for nothing. As in the other builders, vacia adds an empty line after
// the entry.
LineaLectura titulo(const char* texto, bool vacia) {
  return {.fuente = F::Titulo, .etiqueta = QString::fromUtf8(texto), .vacia = vacia};
}
// The strings in antes are printed above the caption, for texts too long for one line; only the
// last line carries the value. Captions come in as UTF-8 bytes and are decoded here because many
// have accents.
LineaLectura valor(F f, int item, QStringList antes, const char* etiqueta, bool vacia, M forma = M::Valor) {
  return {.fuente = f, .item = item, .antes = std::move(antes), .etiqueta = QString::fromUtf8(etiqueta), .forma = forma,
          .vacia = vacia};
}
// Any value other than zero takes the text si, not just 1.
LineaLectura sino(int item, const char* etiqueta, const char* si, const char* no, bool vacia) {
  return {.fuente = F::Info, .item = item, .etiqueta = QString::fromUtf8(etiqueta), .forma = M::SiNo,
          .si = QString::fromUtf8(si), .no = QString::fromUtf8(no), .vacia = vacia};
}
// For settings whose value is a code. A code found in c prints its text; for the rest otro
// decides: O::Texto prints textoOtro, O::Valor prints the number, and O::Nada prints no line at
// all.
LineaLectura casos(int item, QStringList antes, const char* etiqueta, std::vector<std::pair<int, QString>> c, O otro,
                   const char* textoOtro, bool vacia) {
  return {.fuente = F::Info, .item = item, .antes = std::move(antes), .etiqueta = QString::fromUtf8(etiqueta),
          .forma = M::Casos, .casos = std::move(c), .otroForma = otro, .otro = QString::fromUtf8(textoOtro),
          .vacia = vacia};
}
// Automatic time points: 255 (65535 for the ring) means none.
LineaLectura punto(int item, const char* etiqueta, int ninguno) {
  // The time itself is not shown, only whether one is set. Item 19 with 255 prints "not" and with
  // 254 prints "yes"; for item 22 it is 65535 that prints "not", so 255 there counts as set.
  return casos(item, {}, etiqueta, {{ninguno, QStringLiteral("not")}}, O::Texto, "yes", true);
}

const QString kNoDisponible = QStringLiteral("no disponible");

// Uses the default locale, with its long time form. Both clocks of the report go through here, so
// the system's and the terminal's times can be compared line by line.
QString fechaHora(const QDateTime& t) {
  const QLocale l;
  return l.toString(t.date(), QLocale::ShortFormat) + ' ' + l.toString(t.time(), QLocale::LongFormat);
}

}  // namespace

// The order of the entries is the order of the printed report. The table is built on the first
// call and shared from then on, so the reference stays valid and nobody may change an entry;
// LineasLectura copies what it has to alter.
const std::vector<LineaLectura>& TablaLectura() {
  static const std::vector<LineaLectura> tabla = [] {
    // First caption line shared by items 31, 32 and 33, which differ only in what follows it.
    const char* waiting = "Waiting time before the device automatically";
    std::vector<LineaLectura> t{
        titulo("Registros hechos en la Terminal: ", false),
        valor(F::Estado, 1, {}, "Número de Administradores:  . . . . . . . . ", false),
        valor(F::Estado, 2, {}, "Número de usuarios registrados: . . . . . . ", false),
        valor(F::Estado, 3, {}, "Número de Huellas registradas:  . . . . . . ", false),
        valor(F::Estado, 4, {}, "Número de passwords registradas:  . . . . . ", false),
        valor(F::Estado, 21, {}, "Número de rostros registrados:  . . . . . . ", false, M::Tope),
        valor(F::Estado, 5, {}, "Número de de configuraciones: . . . . . . . ", false),
        valor(F::Estado, 6, {}, "Número de checadas: . . . . . . . . . . . . ", true),
        titulo("Capacidad de la Terminal: ", true),
        valor(F::Estado, 7, {}, "Total de Huellas que puede almacenar: . . . ", false),
        valor(F::Estado, 8, {}, "Total de Usuarios que puede almacenar:  . . ", false),
        valor(F::Estado, 22, {}, "Total de Rostros que puede almacenar: . . . ", false, M::Tope),
        valor(F::Estado, 9, {}, "Total de Checadas que puede almacenar:  . . ", true),
        titulo("Registros que faltan para saturar la Terminal: ", true),
        valor(F::Estado, 10, {}, "Número de Huellas:  . . . . . . . . . . . . ", false),
        valor(F::Estado, 11, {}, "Número de Usuarios: . . . . . . . . . . . . ", false),
        valor(F::Estado, 12, {}, "Número de Checadas: . . . . . . . . . . . . ", true),
        titulo("Otra información técnica: ", true),
        valor(F::Info, 1, {}, "Máximo número de administradores: . . . . . . . ", false),
        valor(F::Info, 2, {}, "Dispositivo No.:  . . . . . . . . . . . . . . . ", false),
        casos(3, {}, "Idioma: . . . . . . . . . . . . . . . . . . . . ",
              {{0, QStringLiteral("Inglés")}, {1, QStringLiteral("Español")}, {2, QStringLiteral("Chino tradicional")},
               {3, QStringLiteral("Thai")}},
              O::Nada, "", true),
        valor(F::Info, 4, {QStringLiteral("Tiempo en minutos en el que la terminal pasará")},
              "a estado de espera o se apagará:  . . . . . . . ", true),
        valor(F::Info, 5, {}, "Lock duration, namely, driver lock duration:  . ", true),
        valor(F::Info, 6,
              {QStringLiteral("Number of attendance record alarms. That is,"),
               QStringLiteral("the device reports an alarm when the number ")},
              "of attendance records reaches this value.:  . . ", true),
        valor(F::Info, 7,
              {QStringLiteral("Number of operation record alarms. That is,"),
               QStringLiteral("the device reports an alarm when the number")},
              "of operation records reaches this value.: . . . ", true),
        valor(F::Info, 8,
              {QStringLiteral("Repeated record time, that is, the minimum"),
               QStringLiteral("interval of opening the same attendance")},
              "record by the same user.: . . . . . . . . . . . ", true),
        casos(9, {}, "Baud rate in RS232/RS485 communication: . . . . ",
              {{0, QStringLiteral("1200 bps")}, {1, QStringLiteral("2400 bps")}, {2, QStringLiteral("4800 bps")},
               {3, QStringLiteral("9600 bps")}, {4, QStringLiteral("19200 bps")}, {5, QStringLiteral("38400 bps")},
               {6, QStringLiteral("57600 bps")}},
              O::Texto, "115200 bps", false),
        valor(F::Info, 10, {}, "Parity check: . . . . . . . . . . . . . . . . . ", false),
        valor(F::Info, 11, {}, "Stop bit: . . . . . . . . . . . . . . . . . . . ", true),
        valor(F::Info, 12, {}, "Date separator: . . . . . . . . . . . . . . . . ", false),
        sino(13, "Whether network function: . . . . . . . . . ", "enabled", "disabled", true),
        sino(14, "RS232:  . . . . . . . . . . . . . . . . . . ", "enabled", "disabled", true),
        sino(15, "RS485:  . . . . . . . . . . . . . . . . . . ", "enabled", "disabled", true),
        sino(16, "Whether voice function is supported:  . . . ", "yes", "not", true),
        sino(17, "Whether high-speed comparison is performed: ", "yes", "not", true),
        casos(18, {QStringLiteral("Idle mode, that is, the state that the device")},
              "enters after idle period: . . . . . . . . . ",
              {{87, QStringLiteral("power-off")}, {88, QStringLiteral("hibernate")}}, O::Texto, "undefined", true),
        punto(19, "Automatic power-off time point: . . . . . . ", 255),
        punto(20, "Automatic power-on time point:  . . . . . . ", 255),
        punto(21, "Automatic hibernation time point: . . . . . ", 255),
        punto(22, "Automatic ring time point:  . . . . . . . . ", 65535),
        sino(23, "1:N match threshold:  . . . . . . . . . . . ", "yes", "not", true),
        sino(24, "Match threshold during registration:  . . . ", "yes", "not", true),
        sino(25, "1:1 match threshold:  . . . . . . . . . . . ", "yes", "not", true),
        sino(26, "score during verification:  . . . . . . . . ", "yes", "not", true),
        valor(F::Info, 27, {}, "Number of concurrent unlock users:  . . . . ", false),
        sino(28, "Verify only card number:  . . . . . . . . . ", "yes", "not", true),
        casos(29, {}, "Network speed:  . . . . . . . . . . . . . . ",
              {{1, QStringLiteral("100M-H")}, {4, QStringLiteral("10M-F")}, {5, QStringLiteral("100M-F")},
               {8, QStringLiteral("AUTO")}},
              O::Texto, "10M-H", true),
        sino(30, "Whether the card must be registered:  . . . ", "yes", "not", true),
        valor(F::Info, 31, {QString::fromUtf8(waiting)}, "returns when there is temporarily no operation: ", true),
        valor(F::Info, 32,
              {QString::fromUtf8(waiting), QStringLiteral("returns when no response is returned after the ")},
              "PIN is input: . . . . . . . . . . . . . . . . . ", true),
        valor(F::Info, 33, {QString::fromUtf8(waiting), QStringLiteral("returns when there is response after")},
              "entering the menu:  . . . . . . . . . . . . . . ", true),
        valor(F::Info, 34, {}, "Time format:  . . . . . . . . . . . . . . . . . ", false),
        sino(35, "Whether 1:1 match must be used: . . . . . . . . ", "yes", "not", true),
        {.fuente = F::Info, .item = 36, .etiqueta = QStringLiteral("Automatic ring time points: . . . . . . . . . . "),
         .forma = M::Desde, .si = QStringLiteral("not ring automatically"), .desde = 7, .vacia = true},
        casos(41, {}, "Automatic state change time points: . . . . . . ",
              {{-1, QStringLiteral("not change state automatically")}}, O::Valor, "", true),
        valor(F::Info, 57, {}, "Wiegand failure ID: . . . . . . . . . . . . . . ", false),
        valor(F::Info, 58, {}, "Wiegand threaten ID:  . . . . . . . . . . . . . ", false),
        valor(F::Info, 59, {}, "Wiegand region-position code: . . . . . . . . . ", false),
        valor(F::Info, 60, {}, "Wiegand output pulse width: . . . . . . . . . . ", false),
        valor(F::Info, 61, {}, "Wiegand output pulse interval:  . . . . . . . . ", true),
        valor(F::Info, 62, {QStringLiteral("Start sector of Mifare card for")},
              "storing fingerprints:  . . . .  . . . . . . . . ", true),
        valor(F::Info, 63, {QStringLiteral("Total sectors of Mifare card for")},
              "storing fingerprints:  . . . .  . . . . . . . . ", true),
        valor(F::Info, 64, {QStringLiteral("Number of fingerprints stored")},
              "on Mifare card:  . . . . . . .  . . . . . . . . ", true),
        sino(66, "Whether to display attendance state:  . . . . . ", "yes", "not", false),
    };
    // The match score line reads differently before a zero (a trailing blank).
    for (LineaLectura& l : t)
      if (l.fuente == F::Info && l.item == 26) {
        // Set after the table is built because sino takes no lines to print above the caption. An
        // entry with antesCero must also have at least one line in antes, since LineasLectura
        // overwrites the first one.
        l.antes = {QStringLiteral("Whether to display match")};
        l.antesCero = QStringLiteral("Whether to display match ");
      }
    return t;
  }();
  return tabla;
}

// Needs an sdk that is already connected, as it does not connect or disconnect. First come the
// fixed lines on identity, clock, algorithm, card and doors, then the table. It touches no widget,
// and the current time is passed in by the caller.
QStringList LineasLectura(CTarkoEM& sdk, const Identidad& identidad, const QString& ip, const QDateTime& ahora) {
  QString opcion, sdkVersion, firmware;
  sdk.GetSysOption(kMaquina, QStringLiteral("~TarkoFPVersion"), opcion);
  sdk.GetSDKVersion(sdkVersion);
  sdk.GetFirmwareVersion(kMaquina, firmware);
  const bool tft = sdk.IsTFTMachine(kMaquina);
  bool esNumero = false;
  // Blanks around the option are dropped, so " 10 " reads as 10. Text that is not a number leaves
  // esNumero false.
  const int algoritmo = opcion.trimmed().toInt(&esNumero);

  QStringList m;
  m << QStringLiteral("Dirección IP: . . . . . . . . . . . . . . . ") + ip
    << QStringLiteral("Modelo: . . . . . . . . . . . . . . . . . . ") + identidad.modelo
    << QStringLiteral("Serial: . . . . . . . . . . . . . . . . . . ") + identidad.serie
    << QStringLiteral("Versión de Firmware:  . . . . . . . . . . . ") + firmware
    << QStringLiteral("Versión SDK:  . . . . . . . . . . . . . . . ") + sdkVersion;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // When the terminal's clock cannot be read, the system time is left out too, as it is there only
  // for comparison.
  if (sdk.GetDeviceTime(kMaquina, y, mo, d, h, mi, s)) {
    m << QString() << QStringLiteral("Fecha y hora del Sistema: . . . . . . . . . ") + fechaHora(ahora)
      << QStringLiteral("Fecha y hora de la Terminal:. . . . . . . . ") +
             fechaHora(QDateTime(QDate(y, mo, d), QTime(h, mi, s)))
      << QString();
  }
  // Only an exact 10 prints "10"; a missing option, a text or another number prints "9".
  m << QStringLiteral("Versión Algoritmo (TarkoFPVersion):  . . . . . ") +
           (esNumero && algoritmo == 10 ? QStringLiteral("10") : QStringLiteral("9"));
  m << QStringLiteral("¿Es TFT? . . . . . . . . . . . . .  . . . . ") + (tft ? QStringLiteral("Si") : QStringLiteral("No"));
  int tarjeta = 0;
  // Codes 0, 1 and 2 have a sentence. Another code adds just the empty line, and a failed read
  // adds nothing.
  if (sdk.GetCardFun(kMaquina, tarjeta)) {
    m << QString();
    if (tarjeta == 0) m << QStringLiteral("El dispositivo no soporta tarjeta RF");
    else if (tarjeta == 1) m << QStringLiteral("El dispositivo soporta solo tarjeta RF");
    else if (tarjeta == 2) m << QStringLiteral("El dispositivo soporta tarjeta RF y Huella");
  }
  // A door-function read that fails leaves only its empty line (never a
  // guess from the value it did not set).
  int puertas = -1;
  m << QString();
  if (sdk.GetACFun(puertas))
    m << (puertas != 0 ? QStringLiteral("El dispositivo soporta apertura de puertas")
                       : QStringLiteral("El dispositivo no soporta apertura de puertas"))
      << QString();

  for (const LineaLectura& l : TablaLectura()) {
    // Headings are finished here, before the device is asked, since they have no item to read.
    if (l.fuente == F::Titulo) {
      m << l.etiqueta;
      if (l.vacia) m << QString();
      continue;
    }
    int v = 0;
    // Item numbers belong to their source: item 1 is the number of administrators under Estado and
    // the maximum number of them under Info. An entry with the wrong source would print a
    // believable but unrelated figure.
    const bool leido = l.fuente == F::Estado ? sdk.GetDeviceStatus(kMaquina, l.item, v)
                                             : sdk.GetDeviceInfo(kMaquina, l.item, v);
    // Works on a copy because the table is shared by later calls; replacing the first line in
    // place would keep the zero wording for good.
    QStringList antes = l.antes;
    if (leido && v == 0 && !l.antesCero.isEmpty()) antes.front() = l.antesCero;
    m << antes;
    if (!leido) {
      // A failed read keeps its caption and says so, whatever the entry's form, so it cannot be
      // mistaken for a real zero.
      m << l.etiqueta + kNoDisponible;
    } else {
      switch (l.forma) {
        case M::Valor: m << l.etiqueta + QString::number(v); break;
        // A count above 10000 is shown as 0: 10000 prints "10000" and 10001 prints "0". The table
        // uses this form for the two face figures.
        case M::Tope: m << l.etiqueta + QString::number(v > 10000 ? 0 : v); break;
        case M::SiNo: m << l.etiqueta + (v != 0 ? l.si : l.no); break;
        // From the limit upwards a text replaces the number. With item 36 and its limit of 7, a
        // value of 6 prints "6" and a value of 7 prints "not ring automatically".
        case M::Desde: m << l.etiqueta + (v >= l.desde ? l.si : QString::number(v)); break;
        case M::Casos: {
          bool hallado = false;
          // The loop does not stop at a match, so a code listed twice in one entry would print two
          // lines; keep the codes of an entry unique.
          for (const auto& [k, texto] : l.casos)
            if (k == v) {
              m << l.etiqueta + texto;
              hallado = true;
            }
          // Item 29 with the value 2 is not listed and prints "10M-H"; item 41 with 3 prints "3".
          // A language code such as 9 matches neither test, so item 3 leaves no caption, only its
          // empty line.
          if (!hallado && l.otroForma == O::Texto) m << l.etiqueta + l.otro;
          if (!hallado && l.otroForma == O::Valor) m << l.etiqueta + QString::number(v);
          break;
        }
      }
    }
    if (l.vacia) m << QString();
  }
  return m;
}

// Holds the session options that are the same for every terminal. claveCero is not among them
// because it depends on the stored key, so leeInfo sets it on its own copy.
EstiloSesion EstiloLectura() {
  EstiloSesion e;
  e.contexto = QStringLiteral("Terminales");
  e.separadorCodigo = QStringLiteral(" = ");
  e.deshabilita = Deshabilita::AlConectar;
  e.refresca = Refresca::Nunca;
  e.sinModelo = false;
  return e;
}

// Reads one terminal from start to finish: clears the memo, fetches the key for the station, runs
// the session and shows either the report or an error box. It returns once the reading is over,
// and l.memo must be valid throughout because it is used without a check.
void leeInfo(const LecturaTerminal& l, const QString& ip, int estacion) {
  // The status callback is optional, so each use goes through this test.
  const auto muestra = [&](const QString& t) {
    if (l.estado) l.estado(t);
  };
  struct Cursor {
    Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Cursor() { QApplication::restoreOverrideCursor(); }
  };
  muestra(QStringLiteral("Leyendo de la Terminal..."));
  {
    // The braces around this part end the wait cursor before the closing status text is shown.
    Cursor cursor;
    // Cleared before the address is checked, so an invalid address does not leave the report of
    // another terminal on screen.
    l.memo->clear();
    if (ip.trimmed().isEmpty()) {
      l.memo->appendPlainText(QStringLiteral("La IP no es válida"));
      return;
    }
    // Lets the emptied memo and the status text be painted before the session keeps this thread
    // busy.
    QCoreApplication::processEvents();
    const QString clave = TraePasswordTexto(l.db, estacion, QStringLiteral("Terminales"));
    EstiloSesion estilo = EstiloLectura();
    // A stored key that is not blank is always set, "0" too.
    estilo.claveCero = !clave.trimmed().isEmpty();
    // Messages of the session are appended to the memo as they come. After a good reading the
    // report replaces them; after an error they stay for the user to read.
    Sesion sesion(estilo, l.dueno, [&](const QString& t) { l.memo->appendPlainText(t); });
    QStringList lineas;
    // The lines are gathered in a local list while the terminal is connected and reach the memo
    // only once the result is known, so a session that fails midway shows no partial report.
    const Resultado r = sesion.ejecuta(estacion, ip, ClaveComoNumero(clave), [&](CTarkoEM& sdk, const Identidad& id) {
      lineas = LineasLectura(sdk, id, ip, velora::now());
      return Trabajo{};
    });
    if (r == Resultado::Ok) {
      l.memo->setPlainText(lineas.join('\n'));
    } else if (r == Resultado::Error) {
      // The terminal is already enabled and disconnected.
      QApplication::restoreOverrideCursor();
      // Swaps the wait cursor for an arrow while the box is open. The arrow has to be pushed, not
      // just the wait cursor removed, because the destructor of Cursor will still take one off the
      // stack.
      QApplication::setOverrideCursor(Qt::ArrowCursor);
      velora::ui::messageBox(QStringLiteral("Error al leer los datos de la terminal: ") + ip + '|' +
                                 QStringLiteral("\r\r") + sesion.error(),
                             QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok,
                             QMessageBox::NoButton, l.ventana);
    }
  }
  // Also shown after a failed session, so it tells that the attempt is over and not that it went
  // well.
  muestra(QStringLiteral("Operación concluida"));
}

}  // namespace velora::terminals

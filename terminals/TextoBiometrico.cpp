/*
 * Builds and takes apart the stored text of a template, and turns finger numbers, algorithms,
 * privileges and photo numbers into fixed names. Writing goes from an origin to a four-line header
 * and then to header plus template; reading counts line feeds to find the template again, so both
 * sides depend on those four line ends. The functions keep no state, and a number outside its
 * range gives an empty text or a default instead of an error.
 */
#include "terminals/TextoBiometrico.h"

#include "core/Ansi.h"

namespace velora::terminals {

namespace {

const QString kFinDeLinea = QStringLiteral("\r\n");

// Blanks are every character up to the space, control characters included,
// so a CR left by a line split goes with them.
bool blanco(QChar c) { return c.unicode() <= 0x20; }

// Cuts from the front first and then from the back, never past the front position, so a text of
// blanks only ends as the empty text. Unlike QString::trimmed it also removes control characters
// such as NUL, and it keeps a no-break space.
QString recorta(const QString& texto) {
  qsizetype inicio = 0;
  qsizetype fin = texto.size();
  while (inicio < fin && blanco(texto[inicio])) ++inicio;
  while (fin > inicio && blanco(texto[fin - 1])) --fin;
  return texto.mid(inicio, fin - inicio);
}

// Only the test uses the trimmed text; a text that is not blank comes back with its outer blanks.
QString oInterrogacion(const QString& texto) { return recorta(texto).isEmpty() ? QStringLiteral("?") : texto; }

// The index is the finger number, which is also the last digit of the name: finger 3 is Template93
// here and Template103 in the next table.
const std::array<QString, 10> kColumnas9 = {
    QStringLiteral("Template90"), QStringLiteral("Template91"), QStringLiteral("Template92"),
    QStringLiteral("Template93"), QStringLiteral("Template94"), QStringLiteral("Template95"),
    QStringLiteral("Template96"), QStringLiteral("Template97"), QStringLiteral("Template98"),
    QStringLiteral("Template99")};
const std::array<QString, 10> kColumnas10 = {
    QStringLiteral("Template100"), QStringLiteral("Template101"), QStringLiteral("Template102"),
    QStringLiteral("Template103"), QStringLiteral("Template104"), QStringLiteral("Template105"),
    QStringLiteral("Template106"), QStringLiteral("Template107"), QStringLiteral("Template108"),
    QStringLiteral("Template109")};

struct Dedo {
  const char16_t* nombre;
  const char16_t* alias;
};
// Indexed by finger number, so the order must stay. The UTF-16 literals keep the ñ intact whatever
// encoding narrow strings have.
constexpr Dedo kDedos[10] = {
    {u"Pulgar Derecho", u"PulgarDerecho"},       {u"Indice Derecho", u"IndiceDerecho"},
    {u"Medio Derecho", u"MedioDerecho"},         {u"Anular Derecho", u"AnularDerecho"},
    {u"Meñique Derecho", u"MeñiqueDerecho"},     {u"Pulgar Izquierdo", u"PulgarIzquierdo"},
    {u"Indice Izquierdo", u"IndiceIzquierdo"},   {u"Medio Izquierdo", u"MedioIzquierdo"},
    {u"Anular Izquierdo", u"AnularIzquierdo"},   {u"Meñique Izquierdo", u"MeñiqueIzquierdo"},
};

// The index is the privilege. Both directions of the role conversion use this table, so a changed
// text changes what RolDeTexto recognises.
constexpr const char* kRoles[4] = {"Usuario", "Enrolador", "Supervisor", "Administrador"};

bool dedoValido(int dedo) { return dedo >= 0 && dedo <= 9; }

}  // namespace

OrigenTemplate OrigenTerminal(const QString& modelo, const QString& firmware, const QString& serial,
                              const QString& versionSdk) {
  const QString m = modelo.trimmed();
  return {m.isEmpty() ? QString::fromLatin1(kSinModelo) : m, firmware, serial, versionSdk};
}

OrigenTemplate OrigenLectorEscritorio(const QString& producto, const QString& serialSensor,
                                      const QString& versionMotor) {
  return {oInterrogacion(producto), QStringLiteral("USB"), oInterrogacion(serialSensor), oInterrogacion(versionMotor)};
}

QString EncabezadoTemplate(const OrigenTemplate& o) {
  // An empty field still gets its line end, which keeps the template in fifth place. No field may
  // hold a line feed, or the count would shift.
  return o.modelo + kFinDeLinea + o.firmware + kFinDeLinea + o.serial + kFinDeLinea + o.versionSdk + kFinDeLinea;
}

QString TextoTemplate(const OrigenTemplate& origen, const QString& templateTexto) {
  // A blank template gives no text at all, not a lone header. Otherwise the template is appended
  // as given, without trimming.
  if (recorta(templateTexto).isEmpty()) return QString();
  return EncabezadoTemplate(origen) + templateTexto;
}

QString TemplateDeTexto(const QString& texto) {
  // Trimming comes before counting, so an empty first line would vanish and shift the count. Both
  // origin builders put a substitute in place of a blank first field.
  const QString todo = recorta(texto);
  // The fifth piece: skip four LFs.
  qsizetype inicio = 0;
  for (int i = 0; i < 4; ++i) {
    const qsizetype lf = todo.indexOf(QLatin1Char('\n'), inicio);
    // A header alone loses its last line end to the trimming, leaving at most three line feeds, so
    // the search for the fourth fails here.
    if (lf < 0) return QString();
    inicio = lf + 1;
  }
  const qsizetype fin = todo.indexOf(QLatin1Char('\n'), inicio);
  // A length of -1 takes the rest of the text. If a fifth line feed follows, what comes after it
  // is ignored.
  return recorta(todo.mid(inicio, fin < 0 ? -1 : fin - inicio));
}

bool TieneTemplate(const QString& texto) { return !TemplateDeTexto(texto).isEmpty(); }

QStringList EncabezadoDeTexto(const QString& texto) {
  QStringList lineas = recorta(texto).split(QLatin1Char('\n'));
  if (lineas.size() > 4) lineas.resize(4);
  // Splitting an empty text gives one empty piece, not none, so this case is turned into an empty
  // list.
  if (lineas.size() == 1 && lineas.front().isEmpty()) return {};
  for (QString& l : lineas) l = recorta(l);
  return lineas;
}

DetalleHuella DetalleHuellas(const QString& texto9, const QString& texto10) {
  const QString crLf = QStringLiteral("\r\n");
  DetalleHuella d;
  const auto agrega = [&](const QString& texto, const QString& titulo) {
    if (recorta(texto).isEmpty()) return;
    // A header alone splits into fewer than five pieces; padding with empty strings makes the
    // fixed indexes 0 to 4 valid.
    QStringList l = recorta(texto).split(QLatin1Char('\n'));
    while (l.size() < 5) l << QString();
    d.info += titulo;
    for (int i = 0; i < 4; ++i) d.info += recorta(l[i]) + crLf;
    d.info += crLf;
    d.plantilla += titulo + recorta(l[4]) + crLf;
  };
  agrega(texto9, QStringLiteral("Algoritmo 9:") + crLf);
  agrega(texto10, crLf + QStringLiteral("Algoritmo 10:") + crLf);
  return d;
}

int AlgoritmoDeOpcion(const QString& opcion) {
  bool ok = false;
  const int n = recorta(opcion).toInt(&ok);
  // " 10" followed by a CR reads as 10, while "10.0" fails to convert and gives 9.
  return ok && n == 10 ? 10 : 9;
}

QString ColumnaTemplate(int algoritmo, int dedo) {
  if (!dedoValido(dedo)) return QString();
  return algoritmo == 10 ? kColumnas10[size_t(dedo)] : kColumnas9[size_t(dedo)];
}

std::array<QString, 10> ColumnasTemplate(int algoritmo) { return algoritmo == 10 ? kColumnas10 : kColumnas9; }

QString NombreDedo(int dedo) {
  return dedoValido(dedo) ? QString::fromUtf16(kDedos[dedo].nombre) : QString();
}

QString AliasDedo(int dedo, int algoritmo) {
  if (!dedoValido(dedo)) return QString();
  return QString::fromUtf16(kDedos[dedo].alias) + (algoritmo == 10 ? QStringLiteral(" A10") : QStringLiteral(" A9"));
}

QString TextoRol(int privilegio) {
  return privilegio >= 0 && privilegio <= 3 ? QString::fromLatin1(kRoles[privilegio]) : QStringLiteral("?");
}

int RolDeTexto(const QString& texto) {
  // The comparison is exact, with case and blanks counting. Privilege 5 is shown as "?", and that
  // text comes back as 0.
  for (int i = 0; i < 4; ++i)
    if (texto == QLatin1String(kRoles[i])) return i;
  return 0;
}

QStringList TextosRol() {
  QStringList textos;
  for (const char* r : kRoles) textos << QString::fromLatin1(r);
  return textos;
}

int NumeroFoto(int fotoActiva) { return fotoActiva == 2 || fotoActiva == 3 ? fotoActiva : 1; }

// The number is brought into 1 to 3 first, so 0 or 7 gives "Foto1" and no other column name can
// arise.
QString ColumnaFoto(int fotoActiva) { return QStringLiteral("Foto") + QString::number(NumeroFoto(fotoActiva)); }

QString TemplateFaceLectura(const QString& encabezado, const QString& templateTexto) {
  // The cut counts the template only: with a header of 60 characters the result has up to 1060.
  // TemplateFaceEnrolamiento cuts the whole text, which leaves 940 for the template in that case.
  return encabezado + templateTexto.left(kCorteRostro);
}

QString TemplateFaceEnrolamiento(const QString& textoCompleto) { return textoCompleto.left(kCorteRostro); }

QByteArray RostroABytes(const QString& textoCompleto) {
  // Lines end at CR LF, a bare LF or a bare CR; a last line end adds no
  // empty line. Each line is written back with CR LF.
  QString salida;
  salida.reserve(textoCompleto.size() + 8);
  qsizetype inicio = 0;
  const qsizetype n = textoCompleto.size();
  // Each round copies one line and moves past its end. "A", CR, "B", LF becomes "A" and "B", each
  // with CR LF; the position then equals the length, so no empty line is added.
  while (inicio < n) {
    qsizetype fin = inicio;
    while (fin < n && textoCompleto[fin] != QLatin1Char('\r') && textoCompleto[fin] != QLatin1Char('\n')) ++fin;
    salida += QStringView(textoCompleto).mid(inicio, fin - inicio);
    salida += kFinDeLinea;
    // CR LF counts as one line end; without this step its LF would start an extra empty line.
    if (fin < n && textoCompleto[fin] == QLatin1Char('\r') && fin + 1 < n && textoCompleto[fin + 1] == QLatin1Char('\n'))
      ++fin;
    inicio = fin + 1;
  }
  return TextoAAnsi(salida);
}

QString RostroDeBytes(const QByteArray& bytes) { return AnsiATexto(bytes); }

}  // namespace velora::terminals

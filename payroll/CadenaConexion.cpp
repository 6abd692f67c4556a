/*
 * Parses connection strings into fields and builds the other forms from them. LeeCadena is the
 * single parser: it gives the unquoted values and their positions in the source text.
 * DatosDeCadena and TraduceAOdbc use the values, and EnmascaraPassword uses the positions to
 * replace text in place. Keys are compared through normal(), so "User  ID" and "user id" are the
 * same key. The functions keep no state between calls.
 */
#include "payroll/CadenaConexion.h"

#include <QStringList>

namespace velora::payroll {

namespace {

const QString kMascara = QStringLiteral("********");

// A key compared without case and with its blanks squeezed.
QString normal(const QString& clave) { return clave.simplified().toLower(); }

bool esPassword(const QString& clave) {
  const QString c = normal(clave);
  return c == QLatin1String("password") || c == QLatin1String("pwd");
}

// The names in `claves` must be lower case with single blanks, because they are compared with the
// result of normal(). No match gives an empty value.
QString valorDe(const std::vector<CampoCadena>& campos, std::initializer_list<const char*> claves) {
  QString valor;
  for (const CampoCadena& c : campos)
    for (const char* k : claves)
      if (normal(c.clave) == QLatin1String(k)) valor = c.valor;  // the last one wins
  return valor;
}

// A value of the provider form, quoted when it holds what would end or
// change it.
QString valorProveedor(const QString& v) {
  // A value such as a;b is written as "a;b", and a"b as "a""b". Blanks at either end need quotes
  // because LeeCadena trims an unquoted value.
  const bool cita = v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\'')) ||
                    (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace()));
  if (!cita) return v;
  QString d = v;
  d.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + d + QLatin1Char('"');
}

// An ODBC value in braces: nothing in it can end it early.
QString entreLlaves(const QString& v) {
  QString d = v;
  d.replace(QLatin1Char('}'), QLatin1String("}}"));
  return QLatin1Char('{') + d + QLatin1Char('}');
}

}  // namespace

// Walks the string one pair at a time, with `i` at the start of the next pair. A quoted value is
// read character by character so that a ";" inside does not end it; an unquoted one runs to the
// next ";" or to the end.
std::vector<CampoCadena> LeeCadena(const QString& s) {
  std::vector<CampoCadena> campos;
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n) {
    const qsizetype igual = s.indexOf(QLatin1Char('='), i);
    const qsizetype puntoYComa = s.indexOf(QLatin1Char(';'), i);
    // In "x;a=1" the ";" at 1 comes before the "=" at 3, so "x" is skipped and reading goes on at
    // 2.
    if (igual < 0 || (puntoYComa >= 0 && puntoYComa < igual)) {
      // A pair without "=" names nothing.
      if (puntoYComa < 0) break;
      i = puntoYComa + 1;
      continue;
    }
    CampoCadena c;
    c.clave = s.mid(i, igual - i).trimmed();
    qsizetype j = igual + 1;
    while (j < n && s.at(j).isSpace() && s.at(j) != QLatin1Char(';')) ++j;
    // The position is that of the opening quote, so replacing `largo` characters from here removes
    // the quotes as well.
    c.inicio = j;
    const QChar abre = j < n ? s.at(j) : QChar();
    if (abre == QLatin1Char('"') || abre == QLatin1Char('\'') || abre == QLatin1Char('{')) {
      const QChar cierra = abre == QLatin1Char('{') ? QLatin1Char('}') : abre;
      ++j;
      while (j < n) {
        if (s.at(j) == cierra) {
          // Two closing characters in a row are one literal character; a single one ends the
          // value. A value that is never closed runs to the end of the string.
          if (j + 1 < n && s.at(j + 1) == cierra) {
            c.valor += cierra;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        c.valor += s.at(j++);
      }
      // Taken before the skip to the next ";", so stray text after the closing quote is not
      // counted as part of the value.
      c.largo = j - c.inicio;
      while (j < n && s.at(j) != QLatin1Char(';')) ++j;
    } else {
      qsizetype fin = s.indexOf(QLatin1Char(';'), j);
      if (fin < 0) fin = n;
      c.valor = s.mid(j, fin - j).trimmed();
      c.largo = s.mid(j, fin - j).trimmed().size();
      j = fin;
    }
    // A pair such as "=5" has a value but no key and is dropped.
    if (!c.clave.isEmpty()) campos.push_back(c);
    i = j + 1;
  }
  return campos;
}

bool EsCadenaProveedor(const QString& cadena) {
  for (const CampoCadena& c : LeeCadena(cadena))
    if (normal(c.clave) == QLatin1String("provider")) return true;
  return false;
}

DatosConexion DatosDeCadena(const QString& cadena) {
  const std::vector<CampoCadena> campos = LeeCadena(cadena);
  DatosConexion d;
  d.servidor = valorDe(campos, {"data source", "server"});
  d.baseDeDatos = valorDe(campos, {"initial catalog", "database"});
  d.usuario = valorDe(campos, {"user id", "uid"});
  d.password = valorDe(campos, {"password", "pwd"});
  return d;
}

QString CadenaProveedor(const DatosConexion& d) {
  return QStringLiteral("Provider=SQLNCLI.1;Persist Security Info=False;User ID=") + valorProveedor(d.usuario) +
         QStringLiteral(";Password=") + valorProveedor(d.password) + QStringLiteral(";Initial Catalog=") +
         valorProveedor(d.baseDeDatos) + QStringLiteral(";Data Source=") + valorProveedor(d.servidor);
}

// Collects the fields in one pass and writes them afterwards in a fixed order. The flags tell a
// key given with an empty value, which is still written, from a key that was absent.
CadenaOdbc TraduceAOdbc(const QString& cadena) {
  CadenaOdbc r;
  if (!EsCadenaProveedor(cadena)) {
    r.cadena = cadena;
    return r;
  }
  QString servidor, puerto, base, usuario, password;
  bool conServidor = false, conBase = false, conUsuario = false, conPassword = false;
  for (const CampoCadena& c : LeeCadena(cadena)) {
    const QString k = normal(c.clave);
    const QString v = c.valor.toLower().trimmed();
    if (k == QLatin1String("data source") || k == QLatin1String("server")) {
      conServidor = true;
      servidor = c.valor;
      // A repeated server key replaces the earlier one whole, so a port from the first must not
      // stay with the second.
      puerto.clear();
      // "srv,1433" becomes server "srv" and port "1433", since the driver takes them as separate
      // keys.
      const qsizetype coma = servidor.lastIndexOf(QLatin1Char(','));
      if (coma >= 0) {
        puerto = servidor.mid(coma + 1).trimmed();
        servidor = servidor.left(coma).trimmed();
      }
    } else if (k == QLatin1String("initial catalog") || k == QLatin1String("database")) {
      conBase = true;
      base = c.valor;
    } else if (k == QLatin1String("user id") || k == QLatin1String("uid")) {
      conUsuario = true;
      usuario = c.valor;
    } else if (esPassword(c.clave)) {
      conPassword = true;
      password = c.valor;
    } else if (k == QLatin1String("connect timeout") || k == QLatin1String("connection timeout")) {
      bool ok = false;
      const int s = c.valor.trimmed().toInt(&ok);
      // Text that is not a number, or a negative one, leaves the time-out as it was.
      if (ok && s >= 0) r.tiempoEspera = s;
    } else if ((k == QLatin1String("integrated security") &&
                (v == QLatin1String("sspi") || v == QLatin1String("true") || v == QLatin1String("yes"))) ||
               (k == QLatin1String("trusted_connection") && (v == QLatin1String("yes") || v == QLatin1String("true")))) {
      r.error = QString::fromUtf8(
          "La seguridad integrada de Windows no está disponible en este equipo; indique el usuario y la contraseña "
          "de SQL Server en la cadena de conexión");
      return r;
    }
    // Provider and the keys that only tune the provider are left out.
  }
  QStringList partes{QStringLiteral("DRIVER={FreeTDS}")};
  if (conServidor) partes << QStringLiteral("SERVER=") + entreLlaves(servidor);
  if (!puerto.isEmpty()) partes << QStringLiteral("PORT=") + entreLlaves(puerto);
  if (conBase) partes << QStringLiteral("DATABASE=") + entreLlaves(base);
  if (conUsuario) partes << QStringLiteral("UID=") + entreLlaves(usuario);
  if (conPassword) partes << QStringLiteral("PWD=") + entreLlaves(password);
  partes << QStringLiteral("TDS_Version=7.4");
  r.cadena = partes.join(QLatin1Char(';'));
  return r;
}

// Replaces the value of each password key with the same eight asterisks, so the length is not
// shown either: Password="a;b";User ID=x becomes Password=********;User ID=x. An empty password
// stays empty.
QString EnmascaraPassword(const QString& cadena) {
  QString r = cadena;
  const std::vector<CampoCadena> campos = LeeCadena(cadena);
  // From the last value backwards, so the earlier positions hold.
  for (auto it = campos.rbegin(); it != campos.rend(); ++it)
    if (esPassword(it->clave) && !it->valor.isEmpty()) r.replace(it->inicio, it->largo, kMascara);
  return r;
}

// The masked text is computed again and compared whole. One changed character in the box makes it
// a new string, and its asterisks are then taken literally as the password.
QString CadenaParaConectar(const QString& caja, const QString& guardada) {
  if (!guardada.isEmpty() && caja == EnmascaraPassword(guardada)) return guardada;
  return caja;
}

}  // namespace velora::payroll

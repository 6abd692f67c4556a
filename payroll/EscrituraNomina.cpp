/*
 * Stops numbers that a column cannot hold before a statement stores them, and runs single writes
 * in their own transaction. The statement's text gives the table, the database's system tables
 * give its numeric columns, and bound values are paired with those by parameter name. The column
 * types stay in a cache that all threads share behind a mutex. A write makes this check before it
 * opens its transaction, and a key look-up uses it to answer without running its count. The
 * functions that read whole numbers leave oversized ones large on purpose, so that the check can
 * reject them.
 */
#include "payroll/EscrituraNomina.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/Formato.h"
#include "platform/Transaccion.h"

namespace velora::payroll {
namespace {

// A numeric column as its type stores it: an integer of `bits` bits holding
// the value times 10^decimals, or a floating-point number.
struct TipoNumerico {
  int bits = 0;  // 16, 32, 64; 0 for floating point
  int decimales = 0;
  bool flotante32 = false;
};

using Columnas = QHash<QString, TipoNumerico>;

// The numeric columns of a table (by upper-case name), read once per
// database.
std::optional<Columnas> columnasNumericas(QSqlDatabase db, const QString& tabla, QString* error) {
  static QMutex mutex;
  static QHash<QString, Columnas> leidas;
  // Connection, database and table together form the key, so the same table name in two databases
  // keeps separate types.
  const QString llave = db.connectionName() + QLatin1Char('|') + db.databaseName() + QLatin1Char('|') + tabla;
  {
    // The lock is released before the query below runs. Two threads may therefore read the same
    // table at once, and the second insert just stores the same types again.
    QMutexLocker lock(&mutex);
    const auto it = leidas.constFind(llave);
    if (it != leidas.constEnd()) return *it;
  }
  QSqlQuery q(db);
  q.setForwardOnly(true);
  // Types: 7 SMALLINT, 8 INTEGER, 16 BIGINT (and NUMERIC stored in them,
  // with a negative scale), 10 FLOAT, 27 DOUBLE PRECISION.
  const bool ok = q.prepare(QStringLiteral(
                      "select trim(rf.rdb$field_name), f.rdb$field_type, coalesce(f.rdb$field_scale, 0) "
                      "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                      "where rf.rdb$relation_name = :tabla and f.rdb$field_type in (7, 8, 16, 10, 27)")) &&
                  (q.bindValue(QStringLiteral(":tabla"), tabla.toUpper()), q.exec());
  if (!ok) {
    *error = q.lastError().text().trimmed();
    return std::nullopt;
  }
  Columnas columnas;
  while (q.next()) {
    TipoNumerico t;
    const int tipo = q.value(1).toInt();
    t.bits = tipo == 7 ? 16 : tipo == 8 ? 32 : tipo == 16 ? 64 : 0;
    t.flotante32 = tipo == 10;
    // Firebird stores the scale as a negative power of ten: a scale of -4 becomes 4 decimals.
    t.decimales = -q.value(2).toInt();
    columnas.insert(q.value(0).toString().toUpper(), t);
  }
  // next() also returns false on a failed fetch. Without this test a partial column list would be
  // cached and the columns left out would go unchecked.
  if (q.lastError().isValid()) {
    *error = q.lastError().text().trimmed();
    return std::nullopt;
  }
  QMutexLocker lock(&mutex);
  leidas.insert(llave, columnas);
  return columnas;
}

// Repeats the scaling and rounding of the store and compares the result with the integer's limits.
// With 32 bits and 4 decimals, 214748.3647 becomes 2147483647 and fits, while 214748.3648 becomes
// 2147483648 and does not.
bool cabe(const QVariant& v, const TipoNumerico& t) {
  if (t.bits == 0) {
    const double d = v.toDouble();
    return std::isfinite(d) && (!t.flotante32 || std::fabs(d) <= double(std::numeric_limits<float>::max()));
  }
  // The integer the column stores, as the driver rounds it.
  long double n;
  if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) n = static_cast<long double>(v.toLongLong());
  else if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::UInt)
    n = static_cast<long double>(v.toULongLong());
  else n = static_cast<long double>(v.toDouble());
  if (!std::isfinite(n)) return false;
  for (int i = 0; i < t.decimales; ++i) n *= 10;
  n = std::floor(n + 0.5L);
  // The range is half open, as in two's complement: 16 bits take -32768 but not 32768.
  const long double tope = std::ldexp(1.0L, t.bits - 1);
  return n >= -tope && n < tope;
}

QString textoDe(const QVariant& v) {
  if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float) return v.toString();
  const double d = v.toDouble();
  if (!std::isfinite(d) || std::fabs(d) >= 1e21) return QString::number(d, 'g', 17);
  // Four decimals, then the padding goes: 1500.5 passes through "1500.5000" to "1500.5", and 40000
  // through "40000." to "40000". The point stops the loop before it reaches zeros of the whole
  // part.
  QString texto = QString::number(d, 'f', 4);
  while (texto.endsWith(QLatin1Char('0'))) texto.chop(1);
  if (texto.endsWith(QLatin1Char('.'))) texto.chop(1);
  return texto;
}

// The table a statement writes or reads: Insert Into X, Update X, From X.
QString tablaDe(const QString& sentencia) {
  static const QRegularExpression tabla(QStringLiteral("\\b(?:into|update|from)\\s+\"?(\\w+)"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = tabla.match(sentencia);
  return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

QVariant EnteroLeido(const QVariant& valor) {
  if (valor.isNull()) return 0;
  switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return valor;
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = valor.toDouble();
      if (!std::isfinite(d) || d != std::floor(d)) return 0;
      // Below 9e18 the conversion to 64 bits cannot overflow. A larger value stays a double, which
      // the range check can still refuse.
      return std::fabs(d) < 9e18 ? QVariant(qlonglong(d)) : QVariant(d);
    }
    default:
      break;
  }
  const QString texto = valor.toString().trimmed();
  bool ok = false;
  const qlonglong n = texto.toLongLong(&ok);
  if (ok) return n;
  // More digits than 64 bits hold: still a whole number, one no column takes.
  static const QRegularExpression entero(QStringLiteral("^[+-]?\\d+$"));
  if (entero.match(texto).hasMatch()) return texto.toDouble();
  return 0;
}

QVariant FijoLeido(double valor) {
  // Under 1e14 the product with 10000 stays below 1e18, within what llround can return. 12.34567
  // becomes 123457 and then 12.3457; larger or non-finite values pass unrounded.
  if (!std::isfinite(valor) || std::fabs(valor) >= 1e14) return valor;
  return double(std::llround(valor * 10000)) / 10000;
}

QString FueraDeRango(QSqlDatabase db, const QString& sentencia, const Parametros& parametros, bool* tiposLeidos) {
  if (tiposLeidos) *tiposLeidos = true;
  std::optional<Columnas> columnas;
  QString error;
  const QString tabla = tablaDe(sentencia);
  for (const auto& [nombre, valor] : parametros) {
    if (valor.isNull() || !isNumber(valor)) continue;
    // The types are read at the first numeric value, so a statement that binds none does not touch
    // the system tables.
    if (!columnas) {
      columnas = columnasNumericas(db, tabla, &error);
      if (!columnas) {
        if (tiposLeidos) *tiposLeidos = false;
        return QStringLiteral("No se pudieron leer los tipos de la tabla %1: %2").arg(tabla, error);
      }
    }
    QString columna = nombre;
    if (columna.startsWith(QLatin1Char(':'))) columna.remove(0, 1);
    const auto it = columnas->constFind(columna.toUpper());
    if (it == columnas->constEnd() || cabe(valor, *it)) continue;
    return QStringLiteral("El valor %1 está fuera del rango que admite el campo %2 de la tabla %3")
        .arg(textoDe(valor), columna, tabla);
  }
  return {};
}

bool BuscaFueraDeRango(QSqlDatabase db, const QString& sentencia, const Parametros& parametros) {
  bool leidos = true;
  // A text alone does not prove a bad value, as it may report unreadable types. In that case the
  // answer is false and the look-up goes ahead.
  return !FueraDeRango(db, sentencia, parametros, &leidos).isEmpty() && leidos;
}

std::optional<bool> ExisteClave(QSqlDatabase db, const char* sentencia, const QVariant& clave, QString* error) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  const QString texto = QString::fromLatin1(sentencia);
  bool ok = q.prepare(texto);
  if (ok) {
    static const QRegularExpression nombre(QStringLiteral(":(\\w+)"));
    // The marker's name doubles as the column's name for the range check, so the statement must
    // call its parameter after the key column.
    const QString parametro = nombre.match(texto).captured(1);
    if (BuscaFueraDeRango(db, texto, {{parametro, clave}})) return false;
    q.bindValue(0, clave);
    ok = q.exec();
  }
  if (!ok) {
    *error = q.lastError().text();
    if (error->trimmed().isEmpty()) *error = QStringLiteral("Error desconocido");
    return std::nullopt;
  }
  return q.next() && q.value(0).toInt() > 0;
}

bool EscribeSola(QSqlDatabase db, const char* sentencia, const Parametros& parametros, QString* error) {
  *error = FueraDeRango(db, QString::fromLatin1(sentencia), parametros);
  if (!error->isEmpty()) return false;
  {
    ScopedTransaction transaccion(db);
    if (!transaccion.started()) {
      *error = db.lastError().text();
    } else {
      QSqlQuery q(db);
      bool ok = q.prepare(QString::fromLatin1(sentencia));
      if (ok) {
        for (const auto& [nombre, valor] : parametros) q.bindValue(nombre, valor);
        ok = q.exec();
      }
      // An update is recognised by the exact opening word "Update", so callers must write it with
      // that capital. The affected rows are counted before finish() lets go of the statement.
      if (!ok) *error = q.lastError().text();
      else if (QByteArray(sentencia).startsWith("Update") && q.numRowsAffected() < 1)
        *error = QStringLiteral("El registro ya no existe");
      q.finish();
      if (error->isEmpty() && !transaccion.commit()) *error = db.lastError().text();
      if (error->isEmpty()) return true;
    }
  }
  // The driver may give blank text, for instance when the transaction does not start; the caller
  // still needs a reason to show.
  if (error->trimmed().isEmpty()) *error = QStringLiteral("Error desconocido");
  return false;
}

}  // namespace velora::payroll

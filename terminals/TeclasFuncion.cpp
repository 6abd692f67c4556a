/*
 * Moves the legends of the function keys between memory and a terminal, and keeps the name of a
 * punch-type code in the TipoChecada table. Writing and reading walk the keys in order and return
 * a PasoTeclas, whose flags FinTeclas turns into the closing message. The database functions work
 * on the connection the caller passes in; a failure there goes to the log under the caller's
 * context and comes back as an empty string or false.
 */
#include "terminals/TeclasFuncion.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <exception>

#include "CTarkoEM.h"
#include "platform/Bitacora.h"
#include "platform/Transaccion.h"

namespace velora::terminals {

namespace {

const QString kLeeTabla = QStringLiteral("Error al leer la tabla TipoChecada");

QString ErrorDe(const QSqlQuery& q) { return q.lastError().text().trimmed(); }

}  // namespace

QString SinCambioAutomatico() { return QStringLiteral("00:00;").repeated(7); }

PasoTeclas EscribeTeclas(CTarkoEM& sdk, const Leyendas& leyendas, int estacion, const QString& ip,
                         const QString& contexto) {
  PasoTeclas paso;
  const QString cambio = SinCambioAutomatico();
  for (int n = 1; n <= kTeclasFuncion; ++n) {
    try {
      // Keys count from 1, the arrays and state codes from 0: F3 is written with state code 2 and
      // the text in leyendas[2].
      paso.hechas[n - 1] = sdk.VKR_SetShortkey(n, 1, n - 1, leyendas[n - 1], 0, cambio);
    } catch (const std::exception&) {
      // If the call for F4 throws, hechas keeps the results of F1 to F3 while F4 to F8 stay false
      // from the initialisation, so FinTeclas lists them as not done.
      paso.interrumpido = true;
      return paso;
    }
    if (!paso.hechas[n - 1]) {
      int codigo = 0;
      sdk.GetLastError(codigo);
      RegistraEvento(contexto, QStringLiteral("Error al escribir la tecla F%1|%2|%3|Código de Error: %4")
                                   .arg(n)
                                   .arg(estacion)
                                   .arg(ip)
                                   .arg(codigo));
    }
  }
  return paso;
}

PasoTeclas LeeTeclas(CTarkoEM& sdk, Leyendas& leyendas) {
  PasoTeclas paso;
  for (int n = 1; n <= kTeclasFuncion; ++n) {
    // Fresh variables for each key; the call fills them, but nombre alone is used afterwards.
    int funcion = 0, estado = 0, cambio = 0;
    QString nombre, horas;
    try {
      paso.hechas[n - 1] = sdk.VKR_GetShortkey(n, funcion, estado, nombre, cambio, horas);
    } catch (const std::exception&) {
      paso.interrumpido = true;
      return paso;
    }
    if (paso.hechas[n - 1]) leyendas[n - 1] = nombre;
  }
  return paso;
}

QString FinTeclas(const TeclasHechas& hechas, const QString& verbo) {
  QStringList faltan;
  for (int n = 1; n <= kTeclasFuncion; ++n)
    if (!hechas[n - 1]) faltan << QStringLiteral("F%1").arg(n);
  if (faltan.isEmpty()) return QStringLiteral("Proceso concluido");
  return QStringLiteral("Proceso concluido con errores, teclas no ") + verbo + QStringLiteral(": ") +
         faltan.join(QStringLiteral(", "));
}

QString TraeTipoChecada(QSqlDatabase db, int codigo, const QString& contexto) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (q.prepare(QStringLiteral("Select DescripcionTipoChecada From TipoChecada Where TipoChecada = :TipoChecada"))) {
    q.bindValue(QStringLiteral(":TipoChecada"), codigo);
    if (q.exec()) {
      if (q.next()) return q.value(0).toString();
      // No row and no error means the code has no name, which is an ordinary answer and is not
      // logged.
      if (!q.lastError().isValid()) return {};
    }
  }
  RegistraError(contexto, kLeeTabla, ErrorDe(q));
  return {};
}

bool ExisteTipoChecada(QSqlDatabase db, int codigo, const QString& contexto) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (q.prepare(QStringLiteral("Select Count(*) as Existe From TipoChecada Where TipoChecada = :TipoChecada"))) {
    q.bindValue(QStringLiteral(":TipoChecada"), codigo);
    // Count(*) yields one row even for an unknown code, so a failing next() is a read failure and
    // not a missing code.
    if (q.exec() && q.next()) return q.value(0).toInt() > 0;
  }
  RegistraError(contexto, kLeeTabla, ErrorDe(q));
  return false;
}

bool UpdateTipoChecada(QSqlDatabase db, int codigo, const QString& nombre, const QString& contexto) {
  const bool existe = ExisteTipoChecada(db, codigo, contexto);
  ScopedTransaction t(db);
  QSqlQuery q(db);
  const QString sql =
      existe ? QStringLiteral("Update TipoChecada Set DescripcionTipoChecada = :DescripcionTipoChecada "
                              "Where TipoChecada = :TipoChecada")
             : QStringLiteral("Insert Into TipoChecada (TipoChecada, DescripcionTipoChecada) "
                              "Values (:TipoChecada, :DescripcionTipoChecada)");
  // When the transaction did not start, nothing is prepared and q carries no error; the text then
  // comes from the connection further down.
  bool ok = t.started() && q.prepare(sql);
  if (ok) {
    q.bindValue(QStringLiteral(":TipoChecada"), codigo);
    q.bindValue(QStringLiteral(":DescripcionTipoChecada"), nombre);
    // An update that touches no row (the code went away meanwhile) did not
    // store the name.
    ok = q.exec() && q.numRowsAffected() == 1 && t.commit();
  }
  if (!ok) {
    // The reason is looked for in the query, then in the connection. Both are empty when the
    // statement ran but changed no row, which is what the fixed text is for.
    QString error = ErrorDe(q);
    if (error.isEmpty()) error = db.lastError().text().trimmed();
    if (error.isEmpty()) error = QStringLiteral("ningún renglón actualizado");
    RegistraError(contexto, QStringLiteral("Error al escribir el nombre de la tecla de función"), error);
  }
  return ok;
}

}  // namespace velora::terminals

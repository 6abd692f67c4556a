/*
 * Reads and writes single columns of one station's row in Terminales. Both queries here treat a
 * missing row as a good read with an empty result; only a database error is logged. The three
 * writers differ just in column, value and message and share one helper, which runs the update in
 * a transaction of its own and gives true only after exactly one row changed and the commit went
 * through.
 */
#include "terminals/TerminalesDatos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "platform/Bitacora.h"
#include "platform/Transaccion.h"
#include "terminals/TerminalSession.h"

namespace velora::terminals {

QString TraePasswordTexto(QSqlDatabase db, int estacion, const QString& contexto, bool* ok) {
  if (ok) *ok = false;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (q.prepare(QStringLiteral("SELECT Password FROM Terminales WHERE Estacion = :Estacion"))) {
    q.bindValue(QStringLiteral(":Estacion"), estacion);
    if (q.exec()) {
      const bool fila = q.next();
      // next() gives false both for no row and for a failed fetch, and lastError tells them apart.
      // A station that is not there still sets ok to true; a failed fetch falls through to the log
      // line.
      if (fila || !q.lastError().isValid()) {
        if (ok) *ok = true;
        return fila ? q.value(0).toString().trimmed() : QString();
      }
    }
  }
  // The error text names the statement, never the key.
  RegistraError(contexto, QStringLiteral("Error al leer la tabla"), q.lastError().text().trimmed());
  return {};
}

int TraePassword(QSqlDatabase db, int estacion, const QString& contexto) {
  return ClaveComoNumero(TraePasswordTexto(db, estacion, contexto));
}

namespace {

// Sets one column of a station's row.
bool actualiza(QSqlDatabase db, const char* columna, int estacion, const QVariant& valor, const QString& contexto,
               const QString& mensaje) {
  // Declared outside the block so that the text outlives the query and the transaction, which are
  // both gone before the log line is written.
  QString error;
  {
    ScopedTransaction t(db);
    QSqlQuery q(db);
    // A column name cannot be bound as a parameter, so it goes into the text; the writers below
    // pass fixed literals. Value and station are bound.
    if (!t.started()) {
      error = db.lastError().text();
    } else if (!q.prepare(QStringLiteral("UPDATE Terminales SET %1 = :Valor WHERE Estacion = :Estacion")
                              .arg(QLatin1String(columna)))) {
      error = q.lastError().text();
    } else {
      q.bindValue(QStringLiteral(":Valor"), valor);
      q.bindValue(QStringLiteral(":Estacion"), estacion);
      // An update that matches no row is no error for the driver, so the count is checked before
      // the commit: for a missing station 7 the text is "La estación 7 no existe" and commit is
      // not reached.
      if (!q.exec()) error = q.lastError().text();
      else if (q.numRowsAffected() != 1) error = QStringLiteral("La estación %1 no existe").arg(estacion);
      else if (!t.commit()) error = db.lastError().text();
      else return true;
    }
  }
  RegistraError(contexto, mensaje, error.trimmed());
  return false;
}

}  // namespace

bool UpdateDescripcion(QSqlDatabase db, int estacion, const QString& descripcion, const QString& contexto) {
  return actualiza(db, "Descripcion", estacion, descripcion, contexto, QStringLiteral("Error al actualizar la descripción"));
}

bool UpdatePassword(QSqlDatabase db, int estacion, const QString& password, const QString& contexto) {
  return actualiza(db, "Password", estacion, password, contexto, QStringLiteral("Error al actualizar el password"));
}

bool UpdateFoto(QSqlDatabase db, int estacion, const QByteArray& foto, const QString& contexto) {
  // The test is isNull, not isEmpty: a null array becomes a typed NULL, while an array that is
  // empty but not null is passed on as a value.
  const QVariant valor = foto.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(foto);
  return actualiza(db, "FotoTerminal", estacion, valor, contexto, QStringLiteral("Error al actualizar la foto"));
}

bool TraeFoto(QSqlDatabase db, int estacion, QByteArray* foto, const QString& contexto) {
  *foto = QByteArray();
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (q.prepare(QStringLiteral("SELECT FotoTerminal FROM Terminales WHERE Estacion = :Estacion"))) {
    q.bindValue(QStringLiteral(":Estacion"), estacion);
    if (q.exec()) {
      const bool fila = q.next();
      if (fila || !q.lastError().isValid()) {
        // A missing row and a NULL column both leave the null array set at the top, so no earlier
        // photo of the caller remains.
        if (fila && !q.value(0).isNull()) *foto = q.value(0).toByteArray();
        return true;
      }
    }
  }
  RegistraError(contexto, QStringLiteral("Error al leer la foto de la terminal"), q.lastError().text().trimmed());
  return false;
}

}  // namespace velora::terminals

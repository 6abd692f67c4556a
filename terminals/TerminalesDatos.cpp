#include "terminals/TerminalesDatos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "platform/Bitacora.h"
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

}  // namespace velora::terminals

#include "payroll/EscrituraNomina.h"

#include <QSqlError>
#include <QSqlQuery>

#include "platform/Transaccion.h"

namespace velora::payroll {

std::optional<bool> ExisteClave(QSqlDatabase db, const char* sentencia, int clave, QString* error) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  bool ok = q.prepare(QString::fromLatin1(sentencia));
  if (ok) {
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

bool EscribeSola(QSqlDatabase db, const char* sentencia, const std::vector<std::pair<QString, QVariant>>& parametros,
                 QString* error) {
  error->clear();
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
      if (!ok) *error = q.lastError().text();
      else if (QByteArray(sentencia).startsWith("Update") && q.numRowsAffected() < 1)
        *error = QStringLiteral("El registro ya no existe");
      q.finish();
      if (error->isEmpty() && !transaccion.commit()) *error = db.lastError().text();
      if (error->isEmpty()) return true;
    }
  }
  if (error->trimmed().isEmpty()) *error = QStringLiteral("Error desconocido");
  return false;
}

}  // namespace velora::payroll

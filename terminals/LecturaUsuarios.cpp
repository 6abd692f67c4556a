/*
 * Copies users from a connected terminal into the UsuariosTerminal table, one user per call.
 * Templates are first read from the device in full and then written in a transaction of their own,
 * so a failed read leaves the stored row as it was. Fingers and face share actualizaUsuario for
 * the write, while names and passwords go through EscribeDatos, which also inserts. Failures go to
 * the log through registra, and the caller gets only a bool or a ResultadoFila.
 */
#include "terminals/LecturaUsuarios.h"

#include <QSqlError>
#include <QStringList>

#include "CTarkoEM.h"
#include "platform/Bitacora.h"

namespace velora::terminals {

namespace {
const QString kContexto = QStringLiteral("Leer datos e información biométrica");

QString sentenciaHuellas(int algoritmo) {
  // Each column name serves as its own placeholder: columns A and B give "A = :A, B = :B".
  // UpdateHuella binds by those names, so both must take their list from ColumnasTemplate with the
  // same algorithm.
  QStringList pares;
  for (const QString& c : ColumnasTemplate(algoritmo)) pares << c + QStringLiteral(" = :") + c;
  return QStringLiteral("Update UsuariosTerminal Set ") + pares.join(QStringLiteral(", ")) +
         QStringLiteral(" Where ID = :ID ");
}
}  // namespace

// QSqlDatabase is a handle: the copy shares the caller's connection, and the transactions opened
// here are transactions of that connection.
LecturaUsuarios::LecturaUsuarios(QSqlDatabase db) : db_(db) {}
LecturaUsuarios::~LecturaUsuarios() = default;

void LecturaUsuarios::registra(const QString& mensaje) {
  Bitacora(MarcaDeTiempo() + QLatin1Char('|') + kContexto + QLatin1Char('|') + mensaje);
}

// Firebird's driver ties a prepared statement to the transaction it was
// prepared in, so each row's statement is prepared inside that row's
// transaction.
bool LecturaUsuarios::prepara(std::unique_ptr<QSqlQuery>& q, const QString& sql) {
  // Assigned before prepare is tried, so q is never null after this call and callers can read its
  // lastError even when it returns false.
  q = std::make_unique<QSqlQuery>(db_);
  return q->prepare(sql);
}

bool LecturaUsuarios::ExisteEmpleado(int id) {
  if (prepara(existeEmpleado_,
              QStringLiteral("Select Count(*) as Existe From Empleados Where ClaveEmpleado = :ClaveEmpleado "))) {
    existeEmpleado_->bindValue(QStringLiteral(":ClaveEmpleado"), id);
    // A Count(*) query gives one row even when nothing matches, so a missing row is treated as an
    // error and falls through to the log.
    if (existeEmpleado_->exec() && existeEmpleado_->next()) {
      const bool existe = existeEmpleado_->value(0).toInt() > 0;
      // Releases the result set now; the statement object itself lives on until the next prepara.
      existeEmpleado_->finish();
      return existe;
    }
  }
  registra(QStringLiteral("Error al leer la tabla Empleados|Error: |") +
           (existeEmpleado_ ? existeEmpleado_->lastError().text() : db_.lastError().text()));
  return false;
}

// Counts the user's rows first to choose between update and insert, then writes in a separate
// transaction. True is returned only after the commit.
bool LecturaUsuarios::EscribeDatos(int id, const QString& nombre, int privilegio, const QString& rfid,
                                   const QString& password) {
  bool existe = false;
  bool leido = prepara(existeUsuario_, QStringLiteral("Select Count(*) as Existe From UsuariosTerminal Where ID = :ID "));
  if (leido) {
    existeUsuario_->bindValue(QStringLiteral(":ID"), id);
    leido = existeUsuario_->exec() && existeUsuario_->next();
  }
  if (leido) {
    existe = existeUsuario_->value(0).toInt() > 0;
    existeUsuario_->finish();
  } else {
    registra(QStringLiteral("Error al leer la tabla VSUsuarios|Error: |") + existeUsuario_->lastError().text());
  }
  // The reference picks the member that will hold the statement. Both SQL texts use the same five
  // placeholders, so one block of binds serves either.
  std::unique_ptr<QSqlQuery>& q = existe ? actualizaDatos_ : insertaDatos_;
  const QString sql =
      existe ? QStringLiteral("Update UsuariosTerminal Set Nombre = :Nombre, Password = :Password, "
                              "ClaveRol = :Privilege, RFID = :RFID Where ID = :ID")
             : QStringLiteral("Insert Into UsuariosTerminal (Nombre, Password, ClaveRol, RFID, ID, "
                              "ClaveDepartamento) Values (:Nombre, :Password, :Privilege, :RFID, :ID, 0)");
  // The && keeps the order that Firebird needs: nothing is prepared unless the transaction has
  // opened.
  const bool preparada = db_.transaction() && prepara(q, sql);
  QString error;
  if (preparada) {
    q->bindValue(QStringLiteral(":Nombre"), nombre);
    q->bindValue(QStringLiteral(":Password"), password);
    q->bindValue(QStringLiteral(":Privilege"), privilegio);
    q->bindValue(QStringLiteral(":RFID"), rfid);
    q->bindValue(QStringLiteral(":ID"), id);
    // The error text is copied before the rollback, which could replace the connection's last
    // error.
    if (!q->exec())
      error = q->lastError().text();
    else if (db_.commit())
      return true;
    else
      error = db_.lastError().text();
    db_.rollback();
  } else {
    error = q ? q->lastError().text() : db_.lastError().text();
    db_.rollback();
  }
  registra(QStringLiteral("Error al actualizar los datos del usuario|Error: |") + error);
  return false;
}

// Fills huellas[0] to huellas[9], one per finger. When it returns false the array may be half
// filled, so the caller must not store it.
bool LecturaUsuarios::LeeHuellasTerminal(CTarkoEM& t, const TerminalLeida& d, int id,
                                         std::array<QString, 10>& huellas, int& codigo) {
  const QString texto = QString::number(id);
  codigo = 0;
  for (int dedo = 0; dedo <= 9; ++dedo) {
    QString plantilla;
    int largo = 0, bandera = 0;
    bool ok = false;
    // Algorithm 10 has its own call, and a TFT terminal with algorithm 9 another. The rest,
    // including a TFT terminal whose version is 0, use the last call, which takes the ID as a
    // number instead of text.
    if (d.algoritmo == 10)
      ok = t.GetUserTmpExStr(1, texto, dedo, bandera, plantilla, largo);
    else if (d.tft && d.algoritmo == 9)
      ok = t.VKR_GetUserTmpStr(1, texto, dedo, plantilla, largo);
    else
      ok = t.GetUserTmpStr(1, id, dedo, plantilla, largo);
    if (!ok) {
      int c = 0;
      // A failed read alone does not tell an empty finger from a lost connection; the device's
      // last error code does.
      t.GetLastError(c);
      if (c != 0) {
        codigo = c;
        return false;  // his other fingers are not asked for
      }
      plantilla.clear();  // nothing there: the finger is empty
    }
    huellas[size_t(dedo)] = plantilla;
  }
  return true;
}

ResultadoFila LecturaUsuarios::UpdateHuella(CTarkoEM& t, const TerminalLeida& d, int id) {
  std::array<QString, 10> huellas;
  int codigo = 0;
  if (!LeeHuellasTerminal(t, d, id, huellas, codigo)) {
    registra(QStringLiteral("Error al leer el template del usuario. Código de Error: ") + QString::number(codigo) +
             QLatin1Char('|') + QString::number(id));
    return ResultadoFila::Error;
  }
  const auto columnas = ColumnasTemplate(d.algoritmo);
  // The two algorithms have different columns and so different SQL, and each keeps its statement
  // in its own member.
  return actualizaUsuario(d.algoritmo == 10 ? huellas10_ : huellas9_, sentenciaHuellas(d.algoritmo), id,
                          [&](QSqlQuery& q) {
                            for (size_t i = 0; i < 10; ++i)
                              q.bindValue(QLatin1Char(':') + columnas[i], TextoTemplate(d.origen, huellas[i]));
                          });
}

// A read error returns Termina, which ends the whole run, while a failed finger read gives Error
// for that user alone. A database failure here also gives only Error.
ResultadoFila LecturaUsuarios::UpdateRostro(CTarkoEM& t, const TerminalLeida& d, int id) {
  QString rostro;
  int largo = 0;
  if (!t.GetUserFaceStr(1, QString::number(id), kRanuraRostro, rostro, largo)) {
    int codigo = 0;
    t.GetLastError(codigo);
    if (codigo != 0) {
      registra(QStringLiteral("Error al leer el template de rostro|Error: |Código de Error: ") +
               QString::number(codigo) + QLatin1Char('|') + QString::number(id));
      return ResultadoFila::Termina;
    }
    rostro.clear();  // no face: the header alone is stored
  }
  const QString encabezado = EncabezadoTemplate(d.origen);
  return actualizaUsuario(rostro_,
                          QStringLiteral("Update UsuariosTerminal Set TemplateRostro = :TemplateRostro, "
                                         "TemplateFace = :TemplateFace Where ID = :ID"),
                          id, [&](QSqlQuery& q) {
                            q.bindValue(QStringLiteral(":TemplateRostro"), RostroABytes(encabezado + rostro));
                            q.bindValue(QStringLiteral(":TemplateFace"), TemplateFaceLectura(encabezado, rostro));
                          });
}

// The callback liga binds everything except :ID, which is bound here. Zero affected rows is not a
// failure: the empty update is committed, logged, and reported as SinFila.
ResultadoFila LecturaUsuarios::actualizaUsuario(std::unique_ptr<QSqlQuery>& q, const QString& sql, int id,
                                                const std::function<void(QSqlQuery&)>& liga) {
  QString error;
  if (!db_.transaction()) {
    error = db_.lastError().text();
  } else if (!prepara(q, sql)) {
    error = q->lastError().text();
  } else {
    liga(*q);
    q->bindValue(QStringLiteral(":ID"), id);
    if (q->exec()) {
      const int filas = q->numRowsAffected();
      if (db_.commit()) {
        if (filas > 0) return ResultadoFila::Hecho;
        registra(QStringLiteral("El usuario no tiene registro en la tabla|") + QString::number(id));
        return ResultadoFila::SinFila;
      }
      error = db_.lastError().text();
    } else {
      error = q->lastError().text();
    }
  }
  // Reached from every failure above, with the error text already saved.
  db_.rollback();
  registra(QStringLiteral("Error al actualizar el template del usuario|Error: |") + error);
  return ResultadoFila::Error;
}

}  // namespace velora::terminals

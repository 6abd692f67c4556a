/*
 * Reads and writes one employee's row of UsuariosTerminal with parameterised SQL, keeping no state
 * between calls. The writes pass through escribe to EscribeUsuarioTerminal, which runs one
 * statement in its own transaction and logs one line on failure. The reads pass through lee, which
 * stops before the first row, so each reader calls next itself and tells a missing row from a read
 * error. Values are bound by name; finger column names cannot be bound, so they come from
 * ColumnaTemplate or ColumnasTemplate and are put into the SQL text.
 */
#include "terminals/EnrolDatos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>
#include <utility>

#include "platform/Bitacora.h"
#include "platform/Transaccion.h"
#include "terminals/TextoBiometrico.h"

namespace velora::terminals {

namespace {

// Log context of the statements here, except for the two template reads, whose callers pass their
// own.
const QString kEnroll = QStringLiteral("Enroll");

// Leaves sinFila at its default, so an update that matches no row is logged with the text given in
// the header.
bool escribe(QSqlDatabase db, const QString& sql, const ValoresSentencia& valores, const QString& contexto,
             const QString& mensaje) {
  return EscribeUsuarioTerminal(db, sql, valores, contexto, mensaje);
}

// A select by ID; false after logging when it could not run.
bool lee(QSqlQuery& q, const QString& sql, int id, const QString& contexto, const QString& mensaje) {
  // Must be set before prepare. The rows are read once, front to back, so the result need not be
  // cached for moving backwards.
  q.setForwardOnly(true);
  if (q.prepare(sql)) {
    q.bindValue(QStringLiteral(":ID"), id);
    if (q.exec()) return true;
  }
  // Reached from a failed prepare as well as a failed exec; lastError holds whichever came last.
  RegistraError(contexto, mensaje, q.lastError().text().trimmed());
  return false;
}

}  // namespace

// Each step runs only if the one before it succeeded, and the only way to true is a successful
// commit. On the other paths the error text is copied to a local string, because the query that
// holds it is gone when the line is logged.
bool EscribeUsuarioTerminal(QSqlDatabase db, const QString& sql, const ValoresSentencia& valores,
                            const QString& contexto, const QString& mensaje, const QString& sinFila) {
  QString error;
  {
    // The inner block ends the query first and then the transaction, both before RegistraError
    // runs, so the log is written with no transaction left open.
    ScopedTransaction t(db);
    QSqlQuery q(db);
    if (!t.started()) {
      error = db.lastError().text();
    } else if (!q.prepare(sql)) {
      error = q.lastError().text();
    } else {
      for (const auto& [nombre, valor] : valores) q.bindValue(nombre, valor);
      // numRowsAffected gives 0 when no row matched and -1 when the driver cannot tell; both count
      // as a missing row and prevent the commit.
      if (!q.exec()) error = q.lastError().text();
      else if (q.numRowsAffected() < 1) error = sinFila;
      else if (!t.commit()) error = db.lastError().text();
      else return true;
    }
  }
  RegistraError(contexto, mensaje, error.trimmed());
  return false;
}

// Fills datos only when the row is found. Values are taken by position, counted from 0, so a
// change in the select list shifts them: the zones are 8 to 10 and the short face text is 11. The
// left joins keep a user whose role or group has no row of its own.
Lectura TraeUsuarioTerminal(QSqlDatabase db, int id, DatosUsuarioTerminal* datos) {
  QSqlQuery q(db);
  const QString sql = QStringLiteral(
      "Select U.ID, U.Nombre, U.Password, U.RFID, U.ClaveRol, R.DescripcionRol, U.ClaveGrupo, G.DescripcionGrupo, "
      "U.ClaveZH1, U.ClaveZH2, U.ClaveZH3,  SubString(U.TemplateFace From 1 For 500) as \"TemplateRostro\"  "
      "From UsuariosTerminal U  Left Join Roles R ON (U.ClaveRol = R.ClaveRol)  Left Join Grupos G ON "
      "(U.ClaveGrupo = G.ClaveGrupo)  Where U.ID = :ID ");
  if (!lee(q, sql, id, kEnroll, QStringLiteral("Error al leer la tabla"))) return Lectura::Error;
  if (!q.next()) {
    // next answers false both at the end of the rows and on a failed fetch; only a valid lastError
    // means the latter.
    if (!q.lastError().isValid()) return Lectura::SinFila;
    RegistraError(kEnroll, QStringLiteral("Error al leer la tabla"), q.lastError().text().trimmed());
    return Lectura::Error;
  }
  // A null column becomes an empty text here and 0 in the numeric fields below.
  datos->nombre = q.value(1).toString();
  datos->password = q.value(2).toString();
  datos->rfid = q.value(3).toString();
  datos->rol = q.value(4).toInt();
  datos->grupo = q.value(6).toInt();
  datos->zonas = {q.value(8).toInt(), q.value(9).toInt(), q.value(10).toInt()};
  datos->rostroCorto = q.value(11).toString();
  return Lectura::Hallado;
}

int ExisteUsuarioTerminal(QSqlDatabase db, int id) {
  QSqlQuery q(db);
  const QString mensaje = QStringLiteral("Error al leer la tabla UsuariosTerminal");
  if (!lee(q, QStringLiteral("Select Count(*) as Existe From UsuariosTerminal Where ID = :ID "), id, kEnroll, mensaje))
    return -1;
  // A count gives one row even for an unknown ID, so getting no row here is treated as a read
  // error.
  if (!q.next()) {
    RegistraError(kEnroll, mensaje, q.lastError().text().trimmed());
    return -1;
  }
  return q.value(0).toInt() > 0 ? 1 : 0;
}

// Columns not named here, such as group, zones and templates, start with the table's defaults.
bool InsertUsuario(QSqlDatabase db, const DatosEscritos& d) {
  return escribe(db,
                 QStringLiteral("Insert Into UsuariosTerminal (ID, Nombre, Password, ClaveRol, ClaveDepartamento, "
                                "RFID, FotoActiva) Values  (:ID, :Nombre, :Password, :ClaveRol, :ClaveDepartamento, "
                                ":RFID, 1) "),
                 {{":ID", d.id},
                  {":Nombre", d.nombre},
                  {":Password", d.password},
                  {":ClaveRol", d.privilegio},
                  {":ClaveDepartamento", d.departamento},
                  {":RFID", d.rfid}},
                 kEnroll, QStringLiteral("Error al actualizar el Departamento en la DB"));
}

// Leaves templates, zones, group and photo alone. With no row for the ID it fails instead of
// creating one.
bool UpdateDatos(QSqlDatabase db, const DatosEscritos& d) {
  return escribe(db,
                 QStringLiteral("Update UsuariosTerminal Set Nombre = :Nombre, Password = :Password, ClaveRol = "
                                ":Privilege, ClaveDepartamento = :ClaveDepartamento, RFID = :RFID Where ID = :ID"),
                 {{":Nombre", d.nombre},
                  {":Password", d.password},
                  {":Privilege", d.privilegio},
                  {":ClaveDepartamento", d.departamento},
                  {":RFID", d.rfid},
                  {":ID", d.id}},
                 kEnroll, QStringLiteral("Error al actualizar los datos del usuario"));
}

bool UpdateDatosRFID(QSqlDatabase db, int id, const QString& rfid) {
  return escribe(db, QStringLiteral("Update UsuariosTerminal Set RFID = :RFID Where ID = :ID"),
                 {{":RFID", rfid}, {":ID", id}}, kEnroll, QStringLiteral("Error al actualizar el RFID del usuario"));
}

bool SuprimeRFID(QSqlDatabase db, int id) {
  return escribe(db, QStringLiteral("Update UsuariosTerminal Set RFID = '' Where ID = :ID"), {{":ID", id}}, kEnroll,
                 QStringLiteral("Error al suprimir el RFID del usuario"));
}

// Reads the face text and twenty finger columns in one query. After TemplateFace at 0 the columns
// alternate by finger: finger f is at 1 + 2f for algorithm 9 and 2 + 2f for 10, so finger 3 is at
// 7 and 8. A missing row gives true with empty texts.
bool TraeHuellas(QSqlDatabase db, int id, TextosHuellas* textos, const QString& contexto) {
  *textos = {};
  QString sql = QStringLiteral("Select TemplateFace");
  const auto c9 = ColumnasTemplate(9), c10 = ColumnasTemplate(10);
  for (size_t f = 0; f < 10; ++f) sql += QStringLiteral(", ") + c9[f] + QStringLiteral(", ") + c10[f];
  sql += QStringLiteral(" From UsuariosTerminal Where ID = :ID");
  QSqlQuery q(db);
  const QString mensaje = QStringLiteral("Error al leer los templates de la DB");
  if (!lee(q, sql, id, contexto, mensaje)) return false;
  if (!q.next()) {
    if (!q.lastError().isValid()) return true;
    RegistraError(contexto, mensaje, q.lastError().text().trimmed());
    return false;
  }
  textos->rostro = q.value(0).toString();
  for (int f = 0; f < 10; ++f) {
    textos->t9[size_t(f)] = q.value(1 + 2 * f).toString();
    textos->t10[size_t(f)] = q.value(2 + 2 * f).toString();
  }
  return true;
}

bool UpdateHuella(QSqlDatabase db, int id, int dedo, int algoritmo, const QString& texto) {
  const QString columna = ColumnaTemplate(algoritmo, dedo);
  // An empty name means there is no column for this finger, and the call ends without a log line.
  if (columna.isEmpty()) return false;
  return escribe(db, QStringLiteral("Update UsuariosTerminal Set %1 = :Template Where ID = :ID").arg(columna),
                 {{":Template", texto}, {":ID", id}}, kEnroll,
                 QStringLiteral("Error al actualizar el template del usuario"));
}

// Builds one assignment for each finger, with the placeholder named after its column. As a single
// statement, either all ten texts are replaced or none is.
bool UpdateHuellas(QSqlDatabase db, int id, int algoritmo, const std::array<QString, 10>& textos) {
  const auto columnas = ColumnasTemplate(algoritmo);
  QString sql = QStringLiteral("Update UsuariosTerminal Set ");
  ValoresSentencia valores;
  for (size_t f = 0; f < 10; ++f) {
    sql += (f ? QStringLiteral(", ") : QString()) + columnas[f] + QStringLiteral(" = :") + columnas[f];
    valores.emplace_back(QLatin1Char(':') + columnas[f], textos[f]);
  }
  sql += QStringLiteral(" Where ID = :ID");
  valores.emplace_back(QStringLiteral(":ID"), id);
  return escribe(db, sql, valores, kEnroll, QStringLiteral("Error al actualizar el template del usuario"));
}

bool SuprimeHuella(QSqlDatabase db, int id, int dedo) {
  const QString c9 = ColumnaTemplate(9, dedo), c10 = ColumnaTemplate(10, dedo);
  if (c9.isEmpty()) return false;
  return escribe(db, QStringLiteral("Update UsuariosTerminal Set %1 = '', %2 = '' Where ID = :ID").arg(c9, c10),
                 {{":ID", id}}, kEnroll, QStringLiteral("Error al suprimir el template de huella del usuario"));
}

// Both columns change in one statement, so the short copy cannot belong to a different face than
// the whole template.
bool UpdateRostro(QSqlDatabase db, int id, const QString& textoCompleto) {
  return escribe(db,
                 QStringLiteral("Update UsuariosTerminal Set TemplateRostro = :TemplateRostro, TemplateFace = "
                                ":TemplateFace Where ID = :ID"),
                 {{":TemplateRostro", RostroABytes(textoCompleto)},
                  {":TemplateFace", TemplateFaceEnrolamiento(textoCompleto)},
                  {":ID", id}},
                 kEnroll, QStringLiteral("Error al actualizar el template de rostro del usuario"));
}

Lectura TraeTemplateRostro(QSqlDatabase db, int id, QString* texto, const QString& contexto, const QString& mensaje) {
  QSqlQuery q(db);
  if (!lee(q, QStringLiteral("Select TemplateRostro From UsuariosTerminal Where ID = :ID"), id, contexto, mensaje))
    return Lectura::Error;
  if (!q.next()) {
    if (!q.lastError().isValid()) return Lectura::SinFila;
    RegistraError(contexto, mensaje, q.lastError().text().trimmed());
    return Lectura::Error;
  }
  // A null column is what SuprimeRostro leaves behind, so it counts as no stored face. texto is
  // changed only when the answer is Hallado.
  if (q.value(0).isNull()) return Lectura::SinFila;
  *texto = RostroDeBytes(q.value(0).toByteArray());
  return Lectura::Hallado;
}

bool SuprimeRostro(QSqlDatabase db, int id) {
  return escribe(db, QStringLiteral("Update UsuariosTerminal Set TemplateRostro = null, TemplateFace = '' Where ID = :ID"),
                 {{":ID", id}}, kEnroll, QStringLiteral("Error al suprimir el template de rostro del usuario"));
}

}  // namespace velora::terminals

/*
 * Reads and writes a user in two places: the row of UsuariosSistema, over the connection the
 * caller passes, and the server's own user with his rights, over a second connection opened for a
 * single routine. Inner steps throw Falla when the driver reports an error; the public routines
 * catch it, log it and answer with a bool, an Existencia or an empty optional. Writes end in an
 * explicit commit, and a failure on the way leaves before reaching it. Row values are bound, while
 * a login becomes part of a server command only through identificador.
 */
#include "core/UsuariosSistemaDatos.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <stdexcept>

#include "core/Derechos.h"
#include "platform/Bitacora.h"
#include "platform/Transaccion.h"

namespace velora::usuarios {
namespace {

const QString kContexto = QStringLiteral("Usuarios del Sistema");
constexpr int kLargoIdentificador = 31;  // the server's identifiers

// A failure whose text may be logged.
struct Falla : std::runtime_error {
  using std::runtime_error::runtime_error;
  // Stored as UTF-8, which is why the handlers read what() back with fromUtf8; accents in server
  // messages survive that way.
  explicit Falla(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

QString textoError(const QSqlError& error) { return error.text().trimmed(); }

// Turns the driver's false into an exception, so a routine with several steps stops at the first
// failure and never gets to its commit.
void prepara(QSqlQuery& q, const QString& sentencia) {
  if (!q.prepare(sentencia)) throw Falla(textoError(q.lastError()));
}
void ejecuta(QSqlQuery& q) {
  if (!q.exec()) throw Falla(textoError(q.lastError()));
}

// The login as the server stores it, quoted: a name that is also a word of
// the language (SELECT, USER) stays a name. Only a login ValidaLogin accepts
// ever reaches a statement, whoever calls.
QString identificador(const QString& login) {
  // Quotes in the name need no doubling below, because a valid login has only letters, digits, "_"
  // and "$". The exception ends in registra, so the caller sees an ordinary failure.
  if (ValidaLogin(login.trimmed()) != ValidacionLogin::Valido)
    throw Falla(QStringLiteral("Login no válido para el servidor"));
  // " ana " becomes "ANA" in double quotes. A quoted name is case-sensitive, so the capitals must
  // match those ExisteUsuarioServidor searches for.
  return QLatin1Char('"') + login.trimmed().toUpper() + QLatin1Char('"');
}

// A text as a string literal of the server: quotes doubled.
QString literal(const QString& texto) {
  // Works on a copy, since replace changes the text in place. O'Neil becomes 'O''Neil'.
  QString t = texto;
  return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// An error text with every trace of the password masked, should the server
// ever repeat part of a statement.
QString sinPassword(QString texto, const QString& password) {
  // Replacing an empty text would put asterisks between all the characters of the message.
  if (password.isEmpty()) return texto;
  // Two spellings are masked: the one with doubled quotes, as it stands in the statement, and the
  // one the user typed.
  QString doblado = password;
  doblado.replace(QLatin1Char('\''), QStringLiteral("''"));
  return texto.replace(doblado, QStringLiteral("****")).replace(password, QStringLiteral("****"));
}

// A second attachment, for the length of one routine.
class ConexionServidor {
 public:
  // Qt keeps connections in one list by name, and adding a name again replaces the older
  // connection. The counter gives each object its own name.
  ConexionServidor() : nombre_(QStringLiteral("UsuariosSistema-servidor-%1").arg(++contador_)) {}
  ~ConexionServidor() {
    {
      // The inner block ends the life of this handle before removeDatabase, which requires that no
      // QSqlDatabase of that name is still in use.
      QSqlDatabase db = QSqlDatabase::database(nombre_, false);
      if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(nombre_);
  }
  // A copy would remove the same connection a second time when it is destroyed.
  ConexionServidor(const ConexionServidor&) = delete;
  ConexionServidor& operator=(const ConexionServidor&) = delete;

  QSqlDatabase abre(const ParametrosConexion& parametros) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nombre_);
    FalloConexion fallo;
    // The name is already registered at this point; when attaching fails, the destructor still
    // removes it.
    if (!AbreConexion(db, parametros, &fallo)) throw Falla(fallo.texto);
    return db;
  }

 private:
  QString nombre_;
  static inline std::atomic<int> contador_{0};
};

// Runs the statements in one transaction of a second connection.
void ejecutaEnServidor(const ParametrosConexion& parametros, const QStringList& sentencias) {
  // Declared before db so that it is destroyed after it: the handle must be gone when the
  // connection is removed. The inner block likewise ends the query and the transaction while the
  // connection is still open.
  ConexionServidor conexion;
  QSqlDatabase db = conexion.abre(parametros);
  {
    ScopedTransaction transaccion(db);
    if (!transaccion.started()) throw Falla(textoError(db.lastError()));
    QSqlQuery q(db);
    for (const QString& s : sentencias)
      if (!q.exec(s)) throw Falla(textoError(q.lastError()));
    // Releases the statement before the commit.
    q.finish();
    if (!transaccion.commit()) throw Falla(textoError(db.lastError()));
  }
}

// Runs a guarded routine: a failure is logged under the message and gives false.
template <class F>
bool registra(const QString& mensaje, const QString& password, F&& rutina) {
  // The password is passed only so it can be masked in the logged text; routines that handle none
  // pass an empty one.
  try {
    rutina();
    return true;
  } catch (const std::exception& e) {
    RegistraError(kContexto, mensaje, sinPassword(QString::fromUtf8(e.what()), password));
    return false;
  }
}

// The existence checks log the bare error.
Existencia cuenta(QSqlDatabase db, const QString& sentencia, const QString& valor) {
  try {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    prepara(q, sentencia);
    q.bindValue(QStringLiteral(":Valor"), valor);
    ejecuta(q);
    // COUNT(*) gives one row even when nothing matches, so no row at all is a failure and not a
    // zero.
    if (!q.next()) throw Falla(QStringLiteral("Sin resultado"));
    // The sentences passed in must name their parameter :Valor and return the count in the first
    // column.
    return q.value(0).toInt() > 0 ? Existencia::Existe : Existencia::NoExiste;
  } catch (const std::exception& e) {
    Bitacora(MarcaDeTiempo() + QLatin1Char('|') + kContexto + QStringLiteral("|Error: |") + QString::fromUtf8(e.what()));
    return Existencia::Error;
  }
}

void escribeFila(QSqlDatabase db, const QString& sentencia, const FilaUsuario& fila, bool exigeFila) {
  ScopedTransaction transaccion(db);
  if (!transaccion.started()) throw Falla(textoError(db.lastError()));
  QSqlQuery q(db);
  prepara(q, sentencia);
  q.bindValue(QStringLiteral(":Login"), fila.login.trimmed());
  q.bindValue(QStringLiteral(":Nombre"), fila.nombre);
  q.bindValue(QStringLiteral(":ApellidoPaterno"), fila.apellidoPaterno);
  q.bindValue(QStringLiteral(":ApellidoMaterno"), fila.apellidoMaterno);
  q.bindValue(QStringLiteral(":Nivel"), fila.nivel);
  q.bindValue(QStringLiteral(":Accesos"), fila.accesos);
  // Only the UPDATE has this parameter. It takes the same login as :Login, once to find the row
  // and once to write it.
  if (sentencia.contains(QLatin1String(":Anterior"))) q.bindValue(QStringLiteral(":Anterior"), fila.login.trimmed());
  ejecuta(q);
  // An UPDATE that matches nothing is no error to the driver. The check comes before the commit
  // and turns it into a failure; the INSERT doesn't ask for it.
  if (exigeFila && q.numRowsAffected() < 1) throw Falla(QStringLiteral("No existe el usuario"));
  q.finish();
  if (!transaccion.commit()) throw Falla(textoError(db.lastError()));
}

}  // namespace

QString CodificaAccesos(const Opciones& opciones) {
  // Starts with all zeros, so positions after the last option stay '0'. Options 1 and 3 alone give
  // "101" followed by zeros.
  QString texto(kLargoPermisos, QLatin1Char('0'));
  for (int n = 0; n < kOpciones; ++n)
    if (opciones[size_t(n)]) texto[n] = QLatin1Char('1');
  return texto;
}

Opciones DecodificaAccesos(const QString& accesos) {
  Opciones opciones{};
  // Only '1' turns an option on. A short text leaves the remaining options off, and characters
  // past kOpciones are ignored.
  for (int n = 0; n < kOpciones && n < accesos.size(); ++n) opciones[size_t(n)] = accesos.at(n) == QLatin1Char('1');
  return opciones;
}

const QStringList& LoginsReservados() {
  // Entries must be in lower case, because ValidaLogin lowers the login before it looks here.
  static const QStringList reservados{QStringLiteral("user"),          QStringLiteral("sysdba"),
                                      QStringLiteral("admin"),         QStringLiteral("administrador"),
                                      QStringLiteral("normal"),        QStringLiteral("supervisor"),
                                      QStringLiteral("public")};
  return reservados;
}

ValidacionLogin ValidaLogin(const QString& login) {
  // The first character must be a letter, so an empty login fails too. "ana_2" passes; "2ana" and
  // " ana" don't, as the login isn't trimmed here.
  static const QRegularExpression identificadorValido(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
  // Tested before the form of the name, and in any case: "SYSDBA" gives Reservado.
  if (LoginsReservados().contains(login.toLower())) return ValidacionLogin::Reservado;
  if (login.size() > kLargoIdentificador || !identificadorValido.match(login).hasMatch())
    return ValidacionLogin::Invalido;
  return ValidacionLogin::Valido;
}

// Case doesn't matter: "Ana" and "ANA" are the same user in this table, as they are for the server
// once identificador has raised them to capitals.
Existencia ExisteLogin(QSqlDatabase db, const QString& login) {
  return cuenta(db, QStringLiteral("SELECT COUNT(*) FROM UsuariosSistema WHERE LOWER(Login) = LOWER(:Valor)"),
                login.trimmed());
}

std::optional<FilaUsuario> LeeUsuario(QSqlDatabase db, const QString& login, bool* error) {
  *error = false;
  try {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    prepara(q, QStringLiteral("SELECT Login, Nombre, ApellidoPaterno, ApellidoMaterno, Nivel, Accesos "
                              "FROM UsuariosSistema WHERE LOWER(Login) = LOWER(:Login)"));
    q.bindValue(QStringLiteral(":Login"), login);
    ejecuta(q);
    // No row is a normal answer: an empty optional with *error still false. Only a failure sets
    // *error, so the pointer must not be null.
    if (!q.next()) return std::nullopt;
    // The indexes follow the column order of the SELECT; the two must change together.
    return FilaUsuario{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString(), q.value(4).toInt(),    q.value(5).toString()};
  } catch (const std::exception& e) {
    Bitacora(MarcaDeTiempo() + QLatin1Char('|') + kContexto + QStringLiteral("|Error") + QString::fromUtf8(e.what()));
    *error = true;
    return std::nullopt;
  }
}

bool InsertaUsuario(QSqlDatabase db, const FilaUsuario& fila) {
  // The Password column is written as an empty text, here and in the update, so there is no
  // password to mask.
  return registra(QStringLiteral("Error al crear al usuario"), {}, [&] {
    escribeFila(db,
                QStringLiteral("INSERT INTO UsuariosSistema (Login, Password, Nombre, ApellidoPaterno, "
                               "ApellidoMaterno, Nivel, Accesos) VALUES (:Login, '', :Nombre, :ApellidoPaterno, "
                               ":ApellidoMaterno, :Nivel, :Accesos)"),
                fila, false);
  });
}

bool ActualizaUsuario(QSqlDatabase db, const FilaUsuario& fila) {
  // The row is found without regard to case and its Login rewritten as given, so a change of
  // capitals alone is stored.
  return registra(QStringLiteral("Error al modificar al usuario"), {}, [&] {
    escribeFila(db,
                QStringLiteral("UPDATE UsuariosSistema SET Login = :Login, Password = '', Nombre = :Nombre, "
                               "ApellidoPaterno = :ApellidoPaterno, ApellidoMaterno = :ApellidoMaterno, "
                               "Nivel = :Nivel, Accesos = :Accesos WHERE LOWER(Login) = LOWER(:Anterior)"),
                fila, true);
  });
}

bool SuprimeUsuario(QSqlDatabase db, const QString& login) {
  return registra(QStringLiteral("Error al suprimir al usuario"), {}, [&] {
    ScopedTransaction transaccion(db);
    if (!transaccion.started()) throw Falla(textoError(db.lastError()));
    QSqlQuery q(db);
    prepara(q, QStringLiteral("DELETE FROM UsuariosSistema WHERE LOWER(Login) = LOWER(:Login)"));
    q.bindValue(QStringLiteral(":Login"), login.trimmed());
    ejecuta(q);
    // Zero rows deleted counts as a failure, so true means that a row really went.
    if (q.numRowsAffected() < 1) throw Falla(QStringLiteral("No existe el usuario"));
    q.finish();
    if (!transaccion.commit()) throw Falla(textoError(db.lastError()));
  });
}

Existencia ExisteUsuarioServidor(QSqlDatabase db, const QString& login) {
  // The server stores these names in capitals, so the login is raised to capitals instead of
  // lowering both sides.
  return cuenta(db, QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = :Valor"),
                login.trimmed().toUpper());
}

bool CreaUsuarioServidor(const ParametrosConexion& conexion, const QString& login, const QString& password) {
  return registra(QStringLiteral("Error al crear al usuario"), password, [&] {
    // Both values go into one arg call, which fills the two places in a single pass. A password
    // that itself contains "%1" is therefore left as it was typed.
    ejecutaEnServidor(conexion, {QStringLiteral("CREATE USER %1 PASSWORD %2").arg(identificador(login), literal(password))});
  });
}

bool CambiaPasswordServidor(const ParametrosConexion& conexion, const QString& login, const QString& password) {
  // The statement contains the password, so registra gets it to mask it in a logged error.
  return registra(QStringLiteral("Error al crear al usuario (Alter)"), password, [&] {
    ejecutaEnServidor(conexion, {QStringLiteral("ALTER USER %1 PASSWORD %2").arg(identificador(login), literal(password))});
  });
}

bool RevocaDerechos(const ParametrosConexion& conexion, const QString& login) {
  return registra(QStringLiteral("Error al quitar los derechos"), {}, [&] {
    // Needs only the name, so it also serves for a user the server no longer has, which is when
    // the window calls it.
    ejecutaEnServidor(conexion, {QStringLiteral("REVOKE ALL ON ALL FROM USER %1").arg(identificador(login))});
  });
}

bool BorraUsuarioServidor(const ParametrosConexion& conexion, const QString& login) {
  return registra(QStringLiteral("Error al dropear al usuario"), {}, [&] {
    const QString usuario = identificador(login);
    // The server keeps a dropped user's rights: a later user of that name
    // would inherit them.
    ejecutaEnServidor(conexion, {QStringLiteral("REVOKE ALL ON ALL FROM USER %1").arg(usuario),
                                 QStringLiteral("DROP USER %1").arg(usuario)});
  });
}

bool OtorgaDerechos(const ParametrosConexion& conexion, const QString& login) {
  return registra(QStringLiteral("Error al dar derechos"), {}, [&] {
    const QString usuario = identificador(login);
    ConexionServidor servidor;
    QSqlDatabase db = servidor.abre(conexion);
    // The objects the database has, by kind (names as the server stores them).
    QSet<QString> existentes[3];
    {
      // The order of the three queries must match the values of d.objeto, which index existentes
      // here and kClase below. TRIM removes the padding of the names, which would otherwise never
      // match; COALESCE counts an empty system flag as an object of the program.
      const QString consultas[3] = {
          QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
          QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")};
      QSqlQuery q(db);
      q.setForwardOnly(true);
      for (int k = 0; k < 3; ++k) {
        if (!q.exec(consultas[k])) throw Falla(textoError(q.lastError()));
        while (q.next()) existentes[k].insert(q.value(0).toString());
      }
    }
    // Begins after the lists are read. Revokes and grants are committed together, so no state is
    // committed in which the user has lost his old rights without getting the new ones.
    ScopedTransaction transaccion(db);
    if (!transaccion.started()) throw Falla(textoError(db.lastError()));
    QSqlQuery q(db);
    for (const derechos::Derecho& d : derechos::TablaDeDerechos()) {
      // Only a name the database itself lists goes into a statement.
      if (!existentes[int(d.objeto)].contains(d.nombre.toUpper())) {
        static const QString kClase[] = {QStringLiteral("la tabla "), QStringLiteral("el generador "),
                                         QStringLiteral("el procedimiento ")};
        RegistraEvento(kContexto, QStringLiteral("Sin derechos sobre ") + kClase[int(d.objeto)] + d.nombre +
                                      QStringLiteral(": no existe"));
        // A missing object is logged and skipped, so a database without it still gets the other
        // rights and the routine can succeed. A statement that fails stops everything.
        continue;
      }
      // What the user held before (a right to pass rights on, say) goes first.
      for (const QString& sentencia : {derechos::SentenciaRevoke(d, usuario), derechos::SentenciaGrant(d, usuario)})
        if (!q.exec(sentencia)) throw Falla(d.nombre + QStringLiteral(": ") + textoError(q.lastError()));
    }
    q.finish();
    if (!transaccion.commit()) throw Falla(textoError(db.lastError()));
  });
}

}  // namespace velora::usuarios

/*
 * Reads and writes employee rows and the tables around them: terminal users, catalogues, vacation
 * rules and photos. ColumnasEmpleado drives both the insert and the update: the SQL text and its
 * parameters are derived from the same list, so the two cannot drift apart. Writes pass through
 * EscribeEnTransaccion, which takes statements with their parameters, and deletion sends it a
 * whole list that other code can extend. Reads either go through PrimeraFila or run their own
 * query where a failure has to be logged here and turned into a return value.
 */
#include "employees/EmpleadosDatos.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <climits>

#include "platform/Bitacora.h"
#include "employees/CatalogoDatos.h"

namespace velora::employees {
namespace {

// These column names are compared in valorEnSentencia and parametrosDe and removed in
// UpdateEmpleado, so they must match the spelling in ColumnasEmpleado exactly.
const QString kEmpleados = QStringLiteral("Empleados");
const QString kFechaAlta = QStringLiteral("FechaAlta");
const QString kUserNameAlta = QStringLiteral("UserNameAlta");
const QString kFechaUltimaModificacion = QStringLiteral("FechaUltimaModificacion");

// The value a column takes in a write: a parameter of its name, or the
// server's time.
QString valorEnSentencia(const QString& columna) {
  // The two times are written into the statement as SQL text, so the database's clock sets them
  // and not the workstation's.
  if (columna == kFechaAlta || columna == kFechaUltimaModificacion) return QStringLiteral("CAST('NOW' AS TIMESTAMP)");
  return QLatin1Char(':') + columna;
}

// Must skip the same columns for which valorEnSentencia writes no placeholder, otherwise a
// parameter would have no place in the statement. An insert of 57 columns thus carries 55
// parameters. A name absent from the record yields an invalid QVariant rather than an error.
Parametros parametrosDe(const RegistroEmpleado& registro, const QStringList& columnas) {
  Parametros p;
  for (const QString& c : columnas)
    if (c != kFechaAlta && c != kFechaUltimaModificacion) p.emplace_back(QLatin1Char(':') + c, registro.value(c));
  return p;
}

void registraEscritura(const QString& error) {
  RegistraError(kEmpleados, QStringLiteral("Error al modificar al Empleado en la DB"), error);
}

// Returns the one modifiable list, shared by AgregaBorradoDeEmpleado, BorradosDeEmpleado and
// DeleteEmpleado. Being a function-local static, it is filled on first use, so a registration made
// during program start already finds the built-in statements. Checadas and UsuariosTerminal hold
// the employee's key in their ID column.
QStringList& borrados() {
  static QStringList sentencias{
      QStringLiteral("Delete From Empleados Where ClaveEmpleado=:ClaveEmpleado"),
      QStringLiteral("Delete From Asistencia Where ClaveEmpleado=:ClaveEmpleado"),
      QStringLiteral("Delete From Checadas Where ID=:ClaveEmpleado"),
      QStringLiteral("Delete From Incidencias Where ClaveEmpleado=:ClaveEmpleado"),
      QStringLiteral("Delete From UsuariosTerminal Where ID=:ClaveEmpleado"),
  };
  return sentencias;
}

}  // namespace

// The names serve as column names, placeholders and keys of RegistroEmpleado alike. A column added
// here enters the insert and the update by itself, and the record's supplier must then fill it.
const QStringList& ColumnasEmpleado() {
  static const QStringList columnas{
      "ClaveEmpleado", "Referencia", "Status", "TipoNomina", "TipoContrato", "TipoRelacion", "FechaAlta",
      "UserNameAlta", "FechaUltimaModificacion", "UserNameUltimaModificacion", "FechaDeContratacion",
      "FechaDeNacimiento", "FechaDeInicioDeLabores", "FechaDeFinDeLabores", "ClaveDepartamento", "ClavePuesto",
      "ClaveCentroDeCosto", "ClaveSucursal", "ClavePlan", "ClaveRegla", "TiempoExtraAntes", "TiempoExtraDespues",
      "TiempoExtraEnCualquierDia", "TiempoExtraAutomatico", "RedondeoTiempoExtra", "ControlDeRetardos",
      "NumeroDeRetardos", "PeriodoRetardos", "RFC", "CURP", "SeguroSocial", "Salario", "PagoPorHora", "Nombre",
      "ApellidoPaterno", "ApellidoMaterno", "Sexo", "Calle", "NumeroExterior", "NumeroInterior", "Colonia", "CP",
      "Localidad", "Municipio", "Entidad", "Ciudad", "ClaveEstado", "TelefonoCasa", "TelefonoTrabajo",
      "TelefonoCelular", "TelefonoOtro", "EMail", "Facebook", "Twitter", "GooglePlus", "LinkedIn", "Skype"};
  return columnas;
}

// The left join keeps an employee whose ClaveEstado matches no state; an inner join would make
// that employee look missing.
std::optional<QSqlRecord> LeeEmpleado(QSqlDatabase db, int clave) {
  // The state's columns by name: the employee's own ClaveEstado stays the
  // only one of that name.
  return PrimeraFila(db,
                     QStringLiteral("Select EM.*, ES.Estado, ES.EstadoAbreviado From Empleados EM Left Join Estados ES "
                                    "ON (EM.ClaveEstado=ES.ClaveEstado) Where EM.ClaveEmpleado=:ClaveEmpleado"),
                     {{QStringLiteral(":ClaveEmpleado"), clave}});
}

int MaxEmpleado(QSqlDatabase db) {
  QSqlQuery q(db);
  const auto falla = [](const QString& error) {
    RegistraError(kEmpleados, QStringLiteral("Error al leer la tabla Empleados"), error);
    return -1;
  };
  // COALESCE turns the null maximum of an empty table into 0, so the first key proposed is 1; with
  // 41 as the largest key it is 42.
  if (!q.exec(QStringLiteral("Select COALESCE(Max(ClaveEmpleado),0) as MaxEmpleado From Empleados")) || !q.next())
    return falla(TextoError(q));
  const qint64 maximo = q.value(0).toLongLong();
  // Read as 64 bits and checked before adding 1, since 2147483647 + 1 would overflow an int. The
  // proposal reserves nothing: another session can take the same key before the insert.
  if (maximo >= INT_MAX) return falla(QStringLiteral("La clave %1 es la mayor posible").arg(maximo));
  return int(maximo) + 1;
}

bool ExisteClaveEmpleado(QSqlDatabase db, int clave) {
  const auto fila = PrimeraFila(db,
                                QStringLiteral("Select Count(*) AS Existe From Empleados Where ClaveEmpleado=:ClaveEmpleado"),
                                {{QStringLiteral(":ClaveEmpleado"), clave}});
  return fila && fila->value(0).toLongLong() > 0;
}

bool ExisteID(QSqlDatabase db, int id) {
  QSqlQuery q(db);
  // A failed prepare, a failed execution and a missing row all fall through to the single log call
  // below.
  if (q.prepare(QStringLiteral("Select Count(*) as Existe From UsuariosTerminal Where ID = :ID"))) {
    q.bindValue(QStringLiteral(":ID"), id);
    if (q.exec() && q.next()) return q.value(0).toLongLong() > 0;
  }
  RegistraError(QStringLiteral("Enroll"), QStringLiteral("Error al leer la tabla UsuariosTerminal"), TextoError(q));
  return false;
}

bool InsertUsuario(QSqlDatabase db, int id, int claveDepartamento, const QString& nombre, const QString& password,
                   const QString& rfid, int claveRol) {
  // The null error pointer drops the error text, so the caller learns only that the insert failed.
  return EscribeEnTransaccion(
      db,
      {{QStringLiteral("Insert Into UsuariosTerminal (ID, Nombre, Password, ClaveRol, ClaveDepartamento, RFID, "
                       "FotoActiva) Values (:ID, :Nombre, :Password, :ClaveRol, :ClaveDepartamento, :RFID, 1)"),
        {{QStringLiteral(":ID"), id},
         {QStringLiteral(":Nombre"), nombre},
         {QStringLiteral(":Password"), password},
         {QStringLiteral(":ClaveRol"), claveRol},
         {QStringLiteral(":ClaveDepartamento"), claveDepartamento},
         {QStringLiteral(":RFID"), rfid}}}},
      nullptr);
}

// The key comes from the record's own ClaveEmpleado entry, not from a separate argument as in
// UpdateEmpleado.
bool InsertEmpleado(QSqlDatabase db, const RegistroEmpleado& registro) {
  const QStringList& columnas = ColumnasEmpleado();
  QStringList valores;
  for (const QString& c : columnas) valores << valorEnSentencia(c);
  const QString sentencia = QStringLiteral("Insert Into Empleados (%1) Values (%2)")
                                .arg(columnas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")));
  QString error;
  if (EscribeEnTransaccion(db, {{sentencia, parametrosDe(registro, columnas)}}, &error)) return true;
  registraEscritura(error);
  return false;
}

bool UpdateEmpleado(QSqlDatabase db, int clave, const RegistroEmpleado& registro) {
  // A copy, because the removals below must not touch the shared column list.
  QStringList columnas = ColumnasEmpleado();
  columnas.removeAll(QStringLiteral("ClaveEmpleado"));
  columnas.removeAll(kFechaAlta);
  columnas.removeAll(kUserNameAlta);
  QStringList asignaciones;
  for (const QString& c : columnas) asignaciones << c + QStringLiteral(" = ") + valorEnSentencia(c);
  const QString sentencia = QStringLiteral("Update Empleados Set %1 Where ClaveEmpleado = :Clave")
                                .arg(asignaciones.join(QStringLiteral(", ")));
  Parametros parametros = parametrosDe(registro, columnas);
  // The key is bound as :Clave, apart from the column parameters; a ClaveEmpleado in the record is
  // ignored, so an update cannot renumber an employee. 54 columns are set, 53 of them from
  // parameters, and this one makes 54 parameters in all.
  parametros.emplace_back(QStringLiteral(":Clave"), clave);
  QString error;
  if (EscribeEnTransaccion(db, {{sentencia, parametros}}, &error)) return true;
  registraEscritura(error);
  return false;
}

void AgregaBorradoDeEmpleado(const QString& sentencia) {
  // Duplicates are recognised by exact text, so the same statement with other spacing or capitals
  // would be added and run a second time.
  if (!borrados().contains(sentencia)) borrados() << sentencia;
}

const QStringList& BorradosDeEmpleado() { return borrados(); }

bool DeleteEmpleado(QSqlDatabase db, int clave) {
  std::vector<Sentencia> sentencias;
  // The list is read at the moment of deletion, so a statement registered later affects only later
  // deletions.
  for (const QString& s : borrados()) sentencias.push_back({s, {{QStringLiteral(":ClaveEmpleado"), clave}}});
  QString error;
  if (EscribeEnTransaccion(db, sentencias, &error)) return true;
  RegistraError(kEmpleados, QStringLiteral("Error suprimir al Empleado en la DB"), error);
  return false;
}

std::optional<FilaCatalogo> LeeCatalogo(QSqlDatabase db, Catalogo catalogo, int clave) {
  // Indexed by the value of Catalogo, so the statements must stay in the enum's order: Estado is 4
  // and picks the fifth. A new enumerator needs its statement at the same position.
  static const char* const kSentencias[] = {
      "Select DescripcionDepartamento From Departamentos Where ClaveDepartamento = :Clave",
      "Select DescripcionPuesto From Puestos Where ClavePuesto = :Clave",
      "Select DescripcionSucursal From Sucursales Where ClaveSucursal = :Clave",
      "Select DescripcionCentroDeCosto From CentrosDeCosto Where ClaveCentroDeCosto = :Clave",
      "Select Estado, EstadoAbreviado From Estados Where ClaveEstado = :Clave",
      "Select DescripcionPlan From PlanAsistenciaMaestro Where ClavePlan = :Clave",
  };
  const auto fila =
      PrimeraFila(db, QString::fromLatin1(kSentencias[int(catalogo)]), {{QStringLiteral(":Clave"), clave}});
  if (!fila) return std::nullopt;
  FilaCatalogo f{fila->value(0).toString(), {}};
  // Only the state statement selects a second column.
  if (catalogo == Catalogo::Estado) f.abreviado = fila->value(1).toString();
  return f;
}

// An empty result has two meanings, no such rule or a failed read, and `fallo` tells them apart; a
// caller that passes null gives up that distinction. It is cleared first, so an earlier value does
// not linger.
std::optional<QString> LeeRegla(QSqlDatabase db, int clave, bool* fallo) {
  if (fallo) *fallo = false;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (q.prepare(QStringLiteral(
          "Select RM.ClaveRegla, RM.DescripcionRegla, RD.Antiguedad, RD.Dias From ReglaVacacionalMaestro RM "
          "Left Join ReglaVacacionalDetalle RD ON (RM.ClaveRegla = RD.ClaveRegla) Where RM.ClaveRegla = :ClaveRegla "
          "Order By RD.Antiguedad"))) {
    q.bindValue(QStringLiteral(":ClaveRegla"), clave);
    if (q.exec()) {
      if (q.next()) return q.value(1).toString();
      // next() also returns false when fetching fails; only without an error does it mean that the
      // rule does not exist.
      if (!q.lastError().isValid()) return std::nullopt;
    }
  }
  RegistraError(QStringLiteral("Reglas de Vacaciones"), QStringLiteral("Error al leer las Reglas de Vacaciones"),
                TextoError(q));
  if (fallo) *fallo = true;
  return std::nullopt;
}

QImage LeeFoto(QSqlDatabase db, int id, const QString& contexto) {
  const auto falla = [id, &contexto](const QString& error) {
    Bitacora(MarcaDeTiempo() + QLatin1Char('|') + contexto + QStringLiteral("|Formato de foto no soportado. Use JPG|ID: ") +
             QString::number(id) + QStringLiteral("|Error") + error);
    return QImage();
  };
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("Select FotoActiva, Foto1, Foto2, Foto3 From UsuariosTerminal Where ID = :ID")))
    return falla(TextoError(q));
  q.bindValue(QStringLiteral(":ID"), id);
  if (!q.exec()) return falla(TextoError(q));
  if (!q.next()) return q.lastError().isValid() ? falla(TextoError(q)) : QImage();
  const int activa = q.value(0).toInt();
  // The photos follow FotoActiva in the select, so its value doubles as the column index: 2 reads
  // Foto2, while 0, 7 or null reads Foto1.
  const QVariant foto = q.value(activa >= 1 && activa <= 3 ? activa : 1);
  QByteArray bytes = foto.toByteArray();
  if (bytes.isEmpty()) return {};  // null or empty: no photo
  // The buffer works on `bytes` itself without copying, so that array must outlive the reader.
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "JPEG");
  reader.setDecideFormatFromContent(false);
  QImage imagen;
  if (!reader.read(&imagen)) return falla(reader.errorString());
  return imagen;
}

bool ActualizaColumnaEmpleado(QSqlDatabase db, const QString& columna, int clave, const QVariant& valor,
                              const QString& contexto) {
  // A column name cannot be bound as a parameter and goes into the SQL text, so it must be a
  // letter followed by letters, digits or underscores.
  static const QRegularExpression identificador(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
  QString error = QStringLiteral("Columna no válida: ") + columna;
  // The name is checked first, and a rejected one never reaches the database; the message preset
  // above is then what gets logged. arg() replaces both %1, so Salario gives "Set Salario =
  // :Salario".
  if (identificador.match(columna).hasMatch() &&
      EscribeEnTransaccion(db,
                           {{QStringLiteral("Update Empleados Set %1 = :%1 Where ClaveEmpleado = :ClaveEmpleado").arg(columna),
                             {{QLatin1Char(':') + columna, valor}, {QStringLiteral(":ClaveEmpleado"), clave}}}},
                           &error))
    return true;
  Bitacora(MarcaDeTiempo() + contexto + error);
  return false;
}

}  // namespace velora::employees

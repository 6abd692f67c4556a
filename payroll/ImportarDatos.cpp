/*
 * Builds the import's SQL as text with named placeholders and runs it on one shared query. The
 * builders take table and column names from a CatalogoImportado or from ColumnasEmpleado, and the
 * values travel apart, as Parametros whose names must match the placeholders. PrimerValor serves
 * the look-ups and Escribe the writes. Both check the parameters' range before the statement is
 * prepared, then bind, execute and finish the query, so that no result stays open for the next
 * call.
 */
#include "payroll/ImportarDatos.h"

#include <QSqlError>
#include <stdexcept>

#include "platform/Bitacora.h"
#include "platform/Transaccion.h"

namespace velora::payroll {
namespace {

const QString kContexto = QStringLiteral("Importar");

QString l1(const char* s) { return QString::fromLatin1(s); }

QString textoError(const QSqlQuery& q, const QSqlDatabase& db) {
  const QString texto = q.lastError().text().trimmed();
  if (!texto.isEmpty()) return texto;
  // A closed connection refuses the statement without an error of its own.
  return db.isOpen() ? QStringLiteral("Error desconocido") : QStringLiteral("No hay conexión con la base de datos");
}

// Has to follow a successful prepare, because binding by name needs the placeholders already
// parsed.
void asigna(QSqlQuery& q, const Parametros& parametros) {
  for (const auto& [nombre, valor] : parametros) q.bindValue(nombre, valor);
}

}  // namespace

const CatalogoImportado kDepartamentos{"Departamentos", "Departamentos", "ClaveDepartamento",
                                        "DescripcionDepartamento", "DescripcionDepartamentoCorta"};
const CatalogoImportado kPuestos{"Puestos", "Puestos", "ClavePuesto", "DescripcionPuesto", "DescripcionPuestoCorta"};

// Chooses the column by the same rule as BuscaEnCatalogo, so the name bound is the one in that
// statement; change both together. A mode that is neither PorClave nor PorCorta counts as
// description. PorCorta on kPuestos gives ":DescripcionPuestoCorta".
QString ParametroDeBusqueda(const CatalogoImportado& c, int modo) {
  return QLatin1Char(':') + l1(modo == PorClave ? c.clave : modo == PorCorta ? c.corta : c.descripcion);
}

QString BuscaEnCatalogo(const CatalogoImportado& c, int modo) {
  const QString columna = l1(modo == PorClave ? c.clave : modo == PorCorta ? c.corta : c.descripcion);
  // %3 is filled in twice, as column and as placeholder. What comes back is the key, whichever
  // column is searched.
  return QStringLiteral("Select %1 From %2 Where %3=:%3 ").arg(l1(c.clave), l1(c.tabla), columna);
}

// Max over an empty table still returns one row, holding null, which PrimerValor turns into 0;
// adding 1 then gives the first key.
QString UltimaClaveDe(const CatalogoImportado& c) {
  return QStringLiteral("Select Max(%1) AS UltimaClave From %2 ").arg(l1(c.clave), l1(c.tabla));
}

// The text must begin with "Update": Escribe looks at that word to decide whether to check that a
// row was found.
QString ActualizaCatalogo(const CatalogoImportado& c) {
  return QStringLiteral("Update %1 Set %2 = :%2, %3 = :%3 Where %4 = :%4")
      .arg(l1(c.tabla), l1(c.descripcion), l1(c.corta), l1(c.clave));
}

QString InsertaCatalogo(const CatalogoImportado& c) {
  return QStringLiteral("Insert Into %1 (%2, %3, %4) Values (:%2, :%3, :%4)")
      .arg(l1(c.tabla), l1(c.clave), l1(c.descripcion), l1(c.corta));
}

// Both the update and the inserts are generated from this list, so a column added here reaches
// them all and needs a bound value of the same name. The position counts too: index 0 is sheet
// column B and index 19 is column U.
const QStringList& ColumnasEmpleado() {
  static const QStringList columnas{
      QStringLiteral("RFC"),          QStringLiteral("CURP"),
      QStringLiteral("Nombre"),       QStringLiteral("ApellidoPaterno"),
      QStringLiteral("ApellidoMaterno"), QStringLiteral("ClaveDepartamento"),
      QStringLiteral("ClavePuesto"),  QStringLiteral("ClavePlan"),
      QStringLiteral("Calle"),        QStringLiteral("Colonia"),
      QStringLiteral("Municipio"),    QStringLiteral("TelefonoCasa"),
      QStringLiteral("EMail"),        QStringLiteral("FechaDeContratacion"),
      QStringLiteral("FechaDeNacimiento"), QStringLiteral("Sexo"),
      QStringLiteral("Salario"),      QStringLiteral("SeguroSocial"),
      QStringLiteral("TipoRelacion"), QStringLiteral("Referencia")};
  return columnas;
}

QString BuscaEmpleadoPorClave() {
  return QStringLiteral("Select ClaveEmpleado From Empleados Where ClaveEmpleado=:ClaveEmpleado ");
}
QString BuscaEmpleadoPorRFC() { return QStringLiteral("Select ClaveEmpleado From Empleados Where RFC=:RFC "); }
QString BuscaEmpleadoPorCURP() { return QStringLiteral("Select ClaveEmpleado From Empleados Where CURP=:CURP "); }
QString UltimaClaveEmpleado() { return QStringLiteral("Select Max(ClaveEmpleado) AS UltimaClave From Empleados "); }

QString ActualizaEmpleado() {
  QStringList asignaciones;
  // Gives "RFC = :RFC, CURP = :CURP" and so on. The key is not in the list, so it appears in the
  // Where clause alone and is never changed.
  for (const QString& c : ColumnasEmpleado()) asignaciones << c + QStringLiteral(" = :") + c;
  return QStringLiteral("Update Empleados Set %1 Where ClaveEmpleado = :ClaveEmpleado")
      .arg(asignaciones.join(QStringLiteral(", ")));
}

namespace {
// Derives the placeholders from the column list itself, which keeps names and values in the same
// order.
QString inserta(QStringList columnas) {
  QStringList valores;
  for (const QString& c : columnas) valores << QLatin1Char(':') + c;
  return QStringLiteral("Insert Into Empleados (%1) Values (%2)")
      .arg(columnas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")));
}
}  // namespace

// Needs :Status and :ClaveEmpleado bound besides the listed columns.
QString InsertaEmpleadoConClave() {
  return inserta(QStringList{QStringLiteral("Status"), QStringLiteral("ClaveEmpleado")} + ColumnasEmpleado());
}
QString InsertaEmpleadoNuevo() { return inserta(QStringList{QStringLiteral("ClaveEmpleado")} + ColumnasEmpleado()); }

// db_ is declared before query_, so it is already set when the query is built on it.
ConsultaImportacion::ConsultaImportacion(QSqlDatabase db) : db_(std::move(db)), query_(db_) {}

ConsultaImportacion::~ConsultaImportacion() { query_.finish(); }

int ConsultaImportacion::PrimerValor(const QString& sentencia, const Parametros& parametros) {
  // Here the statement is not run at all, and the caller sees the same 0 as for no match.
  if (BuscaFueraDeRango(db_, sentencia, parametros)) return 0;
  // Must be set before prepare. One row is read, so the driver need not keep rows for moving back.
  query_.setForwardOnly(true);
  bool ok = query_.prepare(sentencia);
  if (ok) {
    asigna(query_, parametros);
    ok = query_.exec();
  }
  if (!ok) {
    // The text is taken before finish, which can reset the query's error.
    const QString error = textoError(query_, db_);
    query_.finish();
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla"), error);
    throw std::runtime_error(error.toStdString());
  }
  // The value is copied out before finish discards the result. A stored key of 0 would look like
  // no row.
  const int valor = query_.next() ? query_.value(0).toInt() : 0;
  query_.finish();
  return valor;
}

bool ConsultaImportacion::Escribe(const QString& sentencia, const Parametros& parametros, QString* error) {
  // Common exit for failures. The query is finished before the return ends the transaction's
  // scope, and `error` must point to a string.
  const auto falla = [&](const QString& texto) {
    *error = texto;
    query_.finish();
    RegistraError(kContexto, QStringLiteral("Error al actualizar los datos"), texto);
    return false;
  };
  const QString fuera = FueraDeRango(db_, sentencia, parametros);
  if (!fuera.isEmpty()) return falla(fuera);
  // The statement is prepared inside the transaction, so it runs in it.
  ScopedTransaction transaccion(db_);
  if (!transaccion.started()) return falla(db_.lastError().text());
  if (!query_.prepare(sentencia)) return falla(textoError(query_, db_));
  asigna(query_, parametros);
  if (!query_.exec()) return falla(textoError(query_, db_));
  // An update that matches nothing is no SQL error, so the row count is tested. A count of -1,
  // meaning unknown, also fails.
  if (sentencia.startsWith(QLatin1String("Update"), Qt::CaseInsensitive) && query_.numRowsAffected() < 1)
    return falla(QStringLiteral("El registro ya no existe"));
  query_.finish();
  // A failed commit is an error of the connection, not of the query, hence db_.lastError().
  if (!transaccion.commit()) return falla(db_.lastError().text());
  return true;
}

}  // namespace velora::payroll

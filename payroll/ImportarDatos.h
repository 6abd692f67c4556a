#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

#include "payroll/EscrituraNomina.h"

// The statements of the spreadsheet import and the one query that runs them.
namespace velora::payroll {

// A catalogue the import loads: departments or positions.
struct CatalogoImportado {
  const char* contexto;     // the log's context
  const char* tabla;        // Departamentos
  const char* clave;        // ClaveDepartamento
  const char* descripcion;  // DescripcionDepartamento
  const char* corta;        // DescripcionDepartamentoCorta
};
extern const CatalogoImportado kDepartamentos;
extern const CatalogoImportado kPuestos;

// How a catalogue row is looked up: by key, by short description or by
// description.
enum ModoBusqueda { PorClave = 0, PorCorta = 1, PorDescripcion = 2 };

// "Select ClaveDepartamento From Departamentos Where ..." for a mode, and
// its parameter's name.
QString BuscaEnCatalogo(const CatalogoImportado& c, int modo);
QString ParametroDeBusqueda(const CatalogoImportado& c, int modo);
// "Select Max(ClaveDepartamento) AS UltimaClave From Departamentos ".
QString UltimaClaveDe(const CatalogoImportado& c);
// The update of both descriptions by key, and the insert of key and both.
QString ActualizaCatalogo(const CatalogoImportado& c);
QString InsertaCatalogo(const CatalogoImportado& c);

// The employee columns the import writes, B to U of the sheet in order.
const QStringList& ColumnasEmpleado();
// The employee look-ups by key, RFC and CURP, and the next key.
QString BuscaEmpleadoPorClave();
QString BuscaEmpleadoPorRFC();
QString BuscaEmpleadoPorCURP();
QString UltimaClaveEmpleado();
// The update of the imported columns by key, the insert with the sheet's
// key (Status 0) and the insert under a new key (Status by default).
QString ActualizaEmpleado();
QString InsertaEmpleadoConClave();
QString InsertaEmpleadoNuevo();

// One query on a connection for every look-up and write of the import.
class ConsultaImportacion {
 public:
  explicit ConsultaImportacion(QSqlDatabase db);
  ~ConsultaImportacion();
  ConsultaImportacion(const ConsultaImportacion&) = delete;
  ConsultaImportacion& operator=(const ConsultaImportacion&) = delete;

  // The whole number in the first column of the look-up's first row; 0 when
  // there is no row (or the value is null). A read that fails is logged and
  // thrown as std::runtime_error with the database's text: the import stops.
  int PrimerValor(const QString& sentencia, const Parametros& parametros = {});

  // Runs one statement in a transaction of its own and commits it. False,
  // rolled back and logged, with the reason in `error`, when it fails; an
  // update that finds no row fails too.
  bool Escribe(const QString& sentencia, const Parametros& parametros, QString* error);

  QSqlQuery& query() { return query_; }

 private:
  QSqlDatabase db_;
  QSqlQuery query_;
};

}  // namespace velora::payroll

/*
 * Turns an EmployeeFilter into the Where conditions of an employee query and the values bound to
 * them. Condiciones writes the text before the query is prepared and Asigna binds after it; both
 * make the same tests on the same fields, so the filter must not change in between.
 */
#include "employees/FiltroEmpleado.h"

#include <QSqlQuery>
#include <QStringList>

namespace velora::employees {
namespace {

// Ties a column to its filter field; the column name is also the parameter name, which keeps
// Condiciones and Asigna in step.
struct Catalogo {
  const char* columna;
  int EmployeeFilter::*campo;
};

// In the order the conditions take.
constexpr Catalogo kCatalogos[] = {
    {"ClavePlan", &EmployeeFilter::fClavePlan},
    {"ClaveDepartamento", &EmployeeFilter::fClaveDepartamento},
    {"ClavePuesto", &EmployeeFilter::fClavePuesto},
    {"ClaveSucursal", &EmployeeFilter::fClaveSucursal},
    {"ClaveCentroDeCosto", &EmployeeFilter::fClaveCentroDeCosto},
};

}  // namespace

QString NombreCompleto(const QString& alias) {
  return QStringLiteral("%1Nombre || ' ' || %1ApellidoPaterno || ' ' || %1ApellidoMaterno").arg(alias);
}

QString NombreParaComparar(const QString& alias) {
  // The database is UTF8: its Unicode collation without case and accents.
  return QStringLiteral("(lower(") + NombreCompleto(alias) + QStringLiteral(") Collate UNICODE_CI_AI)");
}

void EmployeeFilter::AntesDelBuscador() {
  fNombre.clear();
  for (const Catalogo& c : kCatalogos) this->*c.campo = 0;
}

// For " Ana " the pattern is "%ana%", or "Ana%" in the prefix mode.
QString EmployeeFilter::PatronNombre() const {
  if (modoNombre == Nombre::Prefijo) return fNombre.trimmed() + QLatin1Char('%');
  return QLatin1Char('%') + fNombre.trimmed().toLower() + QLatin1Char('%');
}

QString EmployeeFilter::Condiciones(const QString& alias) const {
  if (fClaveEmpleado >= 1) return alias + QStringLiteral("ClaveEmpleado = :ClaveEmpleado");
  // Present whenever no single employee is set, even without a name, when the pattern is "%%" in
  // the default mode.
  QStringList condiciones{NombreParaComparar(alias) + QStringLiteral(" Like :Nombre")};
  if (fClaveEmpleadoFIN > 0)
    condiciones << alias + QStringLiteral("ClaveEmpleado Between :ClaveEmpleadoINI and :ClaveEmpleadoFIN");
  // With alias "E." and plan 3 this adds "E.ClavePlan = :ClavePlan"; a key of 0 adds nothing.
  for (const Catalogo& c : kCatalogos)
    if (this->*c.campo > 0)
      condiciones << QStringLiteral("%1%2 = :%2").arg(alias, QLatin1String(c.columna));
  return condiciones.join(QStringLiteral(" and "));
}

void EmployeeFilter::Asigna(QSqlQuery& query) const {
  if (fClaveEmpleado >= 1) {
    query.bindValue(QStringLiteral(":ClaveEmpleado"), fClaveEmpleado);
    return;
  }
  query.bindValue(QStringLiteral(":Nombre"), PatronNombre());
  // The same test as in Condiciones, so the bounds are bound only if the text names them.
  if (fClaveEmpleadoFIN > 0) {
    query.bindValue(QStringLiteral(":ClaveEmpleadoINI"), fClaveEmpleadoINI);
    query.bindValue(QStringLiteral(":ClaveEmpleadoFIN"), fClaveEmpleadoFIN);
  }
  for (const Catalogo& c : kCatalogos)
    if (this->*c.campo > 0) query.bindValue(QLatin1Char(':') + QLatin1String(c.columna), this->*c.campo);
}

}  // namespace velora::employees

#pragma once
#include <QString>

class QSqlQuery;

namespace velora::employees {

// The employee filter fields every report, payroll, attendance-tool and
// mass-update window keeps (the finder and the filter dialog write them), and
// the conditions they put into that window's employee query.
//
// All integers start at 0 and the name empty, so a window first lists every
// employee. When fClaveEmpleado is at least 1 it replaces every other
// filter. Otherwise: the full name (Nombre, ApellidoPaterno, ApellidoMaterno
// joined by single blanks) contains fNombre, without regard to case; the key
// lies between fClaveEmpleadoINI and fClaveEmpleadoFIN when fClaveEmpleadoFIN
// is above 0; and each catalogue key above 0 must match.
//
// A window's statement names the employee table by an alias and adds the
// conditions after a "Where 1=1 and" (or "Where"); every value is a bound
// parameter:
//   q.prepare("Select ... From Empleados E ... Where " + filtro.Condiciones("E.") + " Order By ...");
//   filtro.Asigna(q);
struct EmployeeFilter {
  int fClaveEmpleado = 0;
  int fClaveEmpleadoINI = 0;
  int fClaveEmpleadoFIN = 0;
  QString fNombre;
  int fClavePlan = 0;
  int fClaveDepartamento = 0;
  int fClavePuesto = 0;
  int fClaveSucursal = 0;
  int fClaveCentroDeCosto = 0;

  // How fNombre matches: anywhere in the full name without regard to case
  // (every window but one), or at its start as typed (the manual punches'
  // employee list).
  enum class Nombre { Contiene, Prefijo };
  Nombre modoNombre = Nombre::Contiene;

  // What a filtering window does before it opens the employee finder: the
  // name and the five catalogue keys emptied (the key range stays).
  void AntesDelBuscador();

  // The conditions, joined by " and " (never empty), with the employee
  // table's alias before every column ("E.", or "" for none). Their
  // parameters: :ClaveEmpleado; or :Nombre, then :ClaveEmpleadoINI and
  // :ClaveEmpleadoFIN, :ClavePlan, :ClaveDepartamento, :ClavePuesto,
  // :ClaveSucursal, :ClaveCentroDeCosto as each applies.
  QString Condiciones(const QString& alias) const;
  // Binds the parameters Condiciones named.
  void Asigna(QSqlQuery& query) const;

  // The name pattern: "%" + the trimmed, lower-cased fNombre + "%"; in the
  // prefix mode the trimmed fNombre + "%". Either is compared without regard
  // to case or accents.
  QString PatronNombre() const;

  bool operator==(const EmployeeFilter&) const = default;
};

// The full name of an employee table with that alias as the conditions and
// the finders compare it, without regard to case or accents ("jose" is
// "José"); and the full name as stored.
QString NombreParaComparar(const QString& alias);
QString NombreCompleto(const QString& alias);

}  // namespace velora::employees

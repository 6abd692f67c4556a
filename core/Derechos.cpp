#include "core/Derechos.h"

#include <algorithm>

namespace velora::derechos {
namespace {

std::vector<Derecho> base() {
  std::vector<Derecho> filas;
  for (const char* t :
       {// The program's tables since its first version.
        "Checadas", "Informes", "Cuentas", "Departamentos", "Grupos", "Empresa", "Procesos", "ProgramaDia",
        "Programas", "ProgramaTerminal", "Roles", "Terminales", "TipoProceso", "TipoVerificacion", "UsuariosTerminal",
        "RegFotoHuella", "ZonasHorarias", "SMS", "Logs", "TipoDia", "Incidencias", "CatalogoIncidencias", "TipoChecada",
        "Fechas", "CalendarioMaestro", "CalendarioDetalle", "Horarios", "PlanAsistenciaMaestro",
        "PlanAsistenciaDetalle", "Periodos", "Asistencia", "ReglaVacacionalMaestro", "ReglaVacacionalDetalle",
        "CentrosDeCosto", "Sucursales", "Empleados", "Paises", "Nacionalidades", "Estados", "Festivos", "Puestos"})
    filas.push_back(Tabla(QString::fromLatin1(t)));
  // The login reads the user's permissions here; only the administrator
  // writes users, so nobody can widen his own rights.
  filas.push_back(SoloLectura(QStringLiteral("UsuariosSistema")));
  for (const char* t :
       {// Tables added since: layouts, reprocessing, calendar groups, the
        // personnel file and the lookups it reads.
        "Reportes", "ChecadasRep", "ReprocesoPendiente", "GrupoCalendario", "DatosPersonales", "DeportesEmpleado", "PasatiemposEmpleado",
        "FichaMedica", "Escolaridad", "Habilidades", "IdiomaEmpleado", "SoftwareEmpleado", "HistoriaLaboral",
        "Continentes", "Idiomas", "Religiones", "Deportes", "Pasatiempos"})
    filas.push_back(Tabla(QString::fromLatin1(t)));
  // The keys the inserts of punches, attendance rows, incidences and pay
  // periods draw.
  for (const char* g : {"NumChecada", "NumAsistencia", "NumIncidencia", "ID_Periodo"})
    filas.push_back(Generador(QString::fromLatin1(g)));
  // The import of a terminal's attendance-log file: its runs, the punches
  // it stored, and the procedure that stores them.
  for (const char* t : {"VSProcesos", "VSChecadas"}) filas.push_back(Tabla(QString::fromLatin1(t)));
  filas.push_back(Generador(QStringLiteral("NumVSChecada")));
  filas.push_back(Procedimiento(QStringLiteral("P_R_ASISTENCIA")));
  return filas;
}

std::vector<Derecho>& tabla() {
  static std::vector<Derecho> filas = base();
  return filas;
}

bool mismoObjeto(const Derecho& a, const Derecho& b) {
  return a.objeto == b.objeto && a.nombre.compare(b.nombre, Qt::CaseInsensitive) == 0;
}

}  // namespace

Derecho Tabla(const QString& nombre) { return {Objeto::Tabla, nombre, QStringLiteral("ALL")}; }
Derecho SoloLectura(const QString& nombre) { return {Objeto::Tabla, nombre, QStringLiteral("SELECT")}; }
Derecho Generador(const QString& nombre) { return {Objeto::Generador, nombre, QStringLiteral("USAGE")}; }
Derecho Procedimiento(const QString& nombre) { return {Objeto::Procedimiento, nombre, QStringLiteral("EXECUTE")}; }

void Agrega(const std::vector<Derecho>& filas) {
  std::vector<Derecho>& t = tabla();
  for (const Derecho& d : filas) {
    const auto igual = std::find_if(t.begin(), t.end(), [&](const Derecho& x) { return mismoObjeto(x, d); });
    if (igual != t.end()) *igual = d;
    else t.push_back(d);
  }
}

const std::vector<Derecho>& TablaDeDerechos() { return tabla(); }

namespace {
QString sobre(const Derecho& d) {
  switch (d.objeto) {
    case Objeto::Tabla: return d.nombre;
    case Objeto::Generador: return QStringLiteral("GENERATOR ") + d.nombre;
    case Objeto::Procedimiento: return QStringLiteral("PROCEDURE ") + d.nombre;
  }
  return d.nombre;
}
}  // namespace

QString SentenciaGrant(const Derecho& d, const QString& usuario) {
  return QStringLiteral("GRANT %1 ON %2 TO USER %3").arg(d.derechos, sobre(d), usuario);
}

QString SentenciaRevoke(const Derecho& d, const QString& usuario) {
  // Everything that kind of object can carry, whatever this row gives.
  const QString todo = d.objeto == Objeto::Tabla       ? QStringLiteral("ALL")
                       : d.objeto == Objeto::Generador ? QStringLiteral("USAGE")
                                                       : QStringLiteral("EXECUTE");
  return QStringLiteral("REVOKE %1 ON %2 FROM USER %3").arg(todo, sobre(d), usuario);
}

}  // namespace velora::derechos

#include "terminals/DescargaRegistros.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <stdexcept>

#include "CTarkoEM.h"
#include "attendance/DbStep.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "terminals/Procesos.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"

namespace velora::terminals {

namespace att = velora::attendance;

namespace {

const QString kContexto = QStringLiteral("Lectura de Registros Manual");
constexpr int kMaquina = 1;
constexpr int kTipoDescarga = 2;
// GetDeviceStatus: the number of attendance records.
constexpr int kEstadoRegistros = 6;

// One line per event: the server's texts carry line breaks.
QString enUnaLinea(QString texto) {
  texto.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return texto;
}

void anota(const QString& mensaje, const QString& error) {
  Bitacora(MarcaDeTiempo() + QLatin1Char('|') + kContexto + QLatin1Char('|') + mensaje + enUnaLinea(error));
}

// A user number given as text: a trimmed whole number, else none.
bool usuarioNumerico(const QString& texto, int& numero) {
  bool ok = false;
  numero = texto.trimmed().toInt(&ok);
  return ok;
}

// Where an exception of the session happened: what the terminal's process
// row then says.
enum class Fase { Bookkeeping, Lectura, Registro };

}  // namespace

DescargaRegistros::DescargaRegistros(QSqlDatabase db, PunchEngine& engine, MessageSink* mensajes,
                                     StatusSink* estado, QObject* dueno)
    : engine_(engine), dueno_(dueno) {
  ctx_.Conexion = std::move(db);
  ctx_.Mensajes = mensajes;
  ctx_.Estado = estado;
}

DescargaRegistros::~DescargaRegistros() = default;

int DescargaRegistros::MaxIDProgramaDia() {
  try {
    att::DbStep paso(ctx_.Conexion, ctx_.sentencias());
    const int n = paso.scalar(QStringLiteral("SELECT MAX(ID_ProgramaDia) FROM ProgramaDia")).toInt() + 1;
    paso.commit();
    return n;
  } catch (const att::DbError& e) {
    anota(QStringLiteral("Error al leer la tabla ProgramaDia|Error: |"), e.text);
    return -1;
  }
}

int DescargaRegistros::MaxIDProceso() {
  try {
    att::DbStep paso(ctx_.Conexion, ctx_.sentencias());
    const int n = paso.scalar(QStringLiteral("SELECT MAX(ID_Proceso) FROM Procesos")).toInt() + 1;
    paso.commit();
    return n;
  } catch (const att::DbError& e) {
    anota(QStringLiteral("Error al leer la tabla VSProgramas|Error: |"), e.text);
    return -1;
  }
}

bool DescargaRegistros::InsertProgramaDia(int IDPrograma, int IDProgramaDia, const QDateTime& Fecha,
                                          int TipoProceso) {
  return att::writeStep(
      ctx_.Conexion, ctx_.sentencias(),
      [&](att::DbStep& paso) {
        paso.change(QStringLiteral("INSERT INTO ProgramaDia (ID_ProgramaDia, ID_Programa, TipoProceso, Status, Fecha) "
                                   "VALUES (:IDProgramaDia, :IDPrograma, :TipoProceso, 0, :Fecha)"),
                    {{":IDProgramaDia", IDProgramaDia},
                     {":IDPrograma", IDPrograma},
                     {":TipoProceso", TipoProceso},
                     {":Fecha", Fecha}});
      },
      [](const QString& e) { anota(QString::fromUtf8("Error al actualizar el Programa Día|Error: |"), e); });
}

bool DescargaRegistros::InsertProgramaTerminal(int IDPrograma, int Estacion, int TipoProceso, int Dia,
                                               const QDateTime& Hora) {
  return att::writeStep(
      ctx_.Conexion, ctx_.sentencias(),
      [&](att::DbStep& paso) {
        paso.change(QStringLiteral("INSERT INTO ProgramaTerminal (ID_Programa, Estacion, TipoProceso, Dia, Hora) "
                                   "VALUES (:IDPrograma, :Estacion, :TipoProceso, :Dia, :Hora)"),
                    {{":IDPrograma", IDPrograma},
                     {":Estacion", Estacion},
                     {":TipoProceso", TipoProceso},
                     {":Dia", Dia},
                     {":Hora", Hora}});
      },
      [](const QString& e) { anota(QStringLiteral("Error al actualizar el Programa|Error: |"), e); });
}

bool DescargaRegistros::InsertProceso(int IDPrograma, int IDProgramaDia, int IDProceso, int Estacion,
                                      const QString& IP, const QString& Modelo, const QString& Serial,
                                      int TipoProceso, int TipoEjecucion) {
  return att::writeStep(
      ctx_.Conexion, ctx_.sentencias(),
      [&](att::DbStep& paso) {
        InsertaFilaProceso(paso, TablaProcesos::Procesos,
                           {IDProceso, IDPrograma, IDProgramaDia, TipoProceso, TipoEjecucion, Estacion, IP, Modelo,
                            Serial});
      },
      [](const QString& e) { anota(QStringLiteral("Error al actualizar el Programa|Error: |"), e); });
}

bool DescargaRegistros::UpdateProceso(int IDProceso, int Status) {
  return att::writeStep(
      ctx_.Conexion, ctx_.sentencias(),
      [&](att::DbStep& paso) {
        // An update that finds no row is no update.
        if (paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Procesos WHERE ID_Proceso = :IDProceso"),
                        {{":IDProceso", IDProceso}}, 0)
                .toInt() == 0)
          throw att::DbError{QStringLiteral("No existe el proceso ") + QString::number(IDProceso)};
        paso.change(QStringLiteral("UPDATE Procesos SET Status = :Status, FechaFIN = CURRENT_TIMESTAMP WHERE "
                                   "ID_Proceso = :IDProceso"),
                    {{":Status", Status}, {":IDProceso", IDProceso}});
      },
      [](const QString& e) { anota(QStringLiteral("Error al actualizar el Programa|Error: |"), e); });
}

bool DescargaRegistros::existeChecada(int ID, const QDateTime& Fecha, bool* fallo) {
  if (fallo) *fallo = false;
  try {
    att::DbStep paso(ctx_.Conexion, ctx_.sentencias());
    const int n = paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Checadas WHERE ID = :ID AND Fecha = :Fecha"),
                              {{":ID", ID}, {":Fecha", Fecha}}, 0)
                      .toInt();
    paso.commit();
    return n > 0;
  } catch (const att::DbError& e) {
    anota(QStringLiteral("Error al consultar la tabla Checadas|Error: "), e.text);
    if (fallo) *fallo = true;
    return false;
  }
}

int DescargaRegistros::Nuevos(int IDProceso) {
  try {
    att::DbStep paso(ctx_.Conexion, ctx_.sentencias());
    const int n = paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Checadas WHERE ID_Proceso = :IDProceso"),
                              {{":IDProceso", IDProceso}}, 0)
                      .toInt();
    paso.commit();
    return n;
  } catch (const att::DbError& e) {
    anota(QStringLiteral("Error al leer la tabla VSProgramas|Error: |"), e.text);
    return 0;
  }
}

int DescargaRegistros::LeeAttLogs(const QString& IP, int Estacion, int IDProgramaDia, int& RegLeidos,
                                  int& RegNuevos, bool& conErrores) {
  RegLeidos = 0;
  RegNuevos = 0;
  conErrores = false;
  struct Ocupada {
    bool& b;
    explicit Ocupada(bool& x) : b(x) { b = true; }
    ~Ocupada() { b = false; }
  } ocupada(ocupada_);

  std::vector<RegistroTerminal> lista;
  // The key and the process number come first; a process number that
  // cannot be read ends the terminal before it is contacted, so no punch
  // ever carries a missing or foreign process.
  const int clave = TraePassword(ctx_.Conexion, Estacion, kContexto);
  const int IDProceso = MaxIDProceso();
  if (IDProceso < 1) return kLecturaError;

  EstiloSesion estilo;
  estilo.contexto = kContexto;
  estilo.deshabilita = Deshabilita::TrasIdentidad;
  estilo.refresca = Refresca::Nunca;
  estilo.sinModelo = false;
  Sesion sesion(estilo, dueno_, [this](const QString& t) { ctx_.estado(t); });
  Fase fase = Fase::Bookkeeping;
  bool tft = false;
  int total = 0;
  bool procesoInsertado = false;

  const auto lecturas = [&](CTarkoEM& sdk, const Identidad& id) {
    const QDateTime ahora = velora::now();
    InsertProgramaTerminal(0, Estacion, kTipoDescarga, ahora.date().dayOfWeek(), ahora);
    if (!InsertProceso(0, IDProgramaDia, IDProceso, Estacion, IP, id.modelo, id.serie, kTipoDescarga, 0))
      throw std::runtime_error("No se pudo registrar el proceso de la terminal");
    procesoInsertado = true;
    tft = sdk.IsTFTMachine(kMaquina);
    sdk.GetDeviceStatus(kMaquina, kEstadoRegistros, total);
  };
  const auto obra = [&](CTarkoEM& sdk, const Identidad&) -> Trabajo {
    fase = Fase::Lectura;
    LecturaAsistencia como;
    como.todos = todos;
    como.desde = desde;
    como.hasta = hasta;
    como.estado = [this](const QString& t) { ctx_.estado(t); };
    return {LeeRegistrosAsistencia(sdk, Estacion, IP, tft, total, como, lista, RegLeidos), false};
  };

  const Resultado resultado = sesion.ejecuta(Estacion, IP, clave, obra, lecturas);
  switch (resultado) {
    case Resultado::Protegida:
    case Resultado::SinConexion:
      // The terminal was not reached: its process says so, with nothing read.
      if (InsertProceso(0, IDProgramaDia, IDProceso, Estacion, IP, {}, {}, kTipoDescarga, 0))
        UpdateProceso(IDProceso, resultado == Resultado::Protegida ? 4 : 2);
      return resultado == Resultado::Protegida ? kLecturaProtegida : kLecturaSinConexion;
    case Resultado::SinRegistros: return kLecturaSinRegistros;
    case Resultado::Error:
      // A failed fetch keeps the process at 0; anything else after the
      // connection marks it 2.
      if (procesoInsertado && fase != Fase::Lectura) UpdateProceso(IDProceso, 2);
      return kLecturaError;
    case Resultado::Ok: break;
  }

  fase = Fase::Registro;
  const int entregados = registra(lista, IP, Estacion, IDProgramaDia, IDProceso, sesion.identidad().modelo,
                                  sesion.identidad().serie, conErrores);
  if (entregados < 0) return kLecturaError;
  RegNuevos = Nuevos(IDProceso);
  if (RegNuevos < entregados) conErrores = true;
  UpdateProceso(IDProceso, 1);
  return kLecturaOk;
}

int DescargaRegistros::registra(const std::vector<RegistroTerminal>& lista, const QString& IP, int Estacion,
                                int IDProgramaDia, int IDProceso, const QString& Modelo, const QString& Serial,
                                bool& conErrores) {
  LoteChecadas lote(ctx_);
  TRecordTerminal origen;
  origen.Serial = Serial;
  origen.Modelo = Modelo;
  origen.IP = IP;
  origen.Estacion = Estacion;
  origen.ID_Programa = 0;
  origen.ID_ProgramaDia = IDProgramaDia;
  origen.ID_Proceso = IDProceso;
  const QString de = QStringLiteral(" de ") + QString::number(lista.size());
  int entregados = 0;
  for (size_t i = 0; i < lista.size(); ++i) {
    const RegistroTerminal& r = lista[i];
    ctx_.estado(QStringLiteral("Procesando registro ") + QString::number(i + 1) + de);
    QCoreApplication::processEvents();
    if (detenerTras >= 0 && int(i) >= detenerTras) return -1;
    origen.Verificacion = r.VerifyMode;
    origen.WorkCode = r.WorkCode;
    bool fallo = false;
    if (existeChecada(r.ID, r.Fecha, &fallo)) continue;
    // Not knowing whether the punch is stored, it is left for the next run.
    if (fallo) {
      conErrores = true;
      continue;
    }
    ++entregados;
    engine_.registraChecada(ctx_, r.ID, origen, OrigenTerminal, r.Fecha);
  }
  return entregados;
}

Resultado LeeRegistrosAsistencia(CTarkoEM& sdk, int Estacion, const QString& IP, bool tft, int total,
                                 const LecturaAsistencia& como, std::vector<RegistroTerminal>& lista,
                                 int& RegLeidos) {
  const QString sitio = QString::number(Estacion) + QLatin1Char('|') + IP;
  const auto estado = [&como](const QString& t) {
    if (como.estado) como.estado(t);
  };
  const auto codigoDeFallo = [&sdk] {
    int codigo = 0;
    sdk.GetLastError(codigo);
    return codigo;
  };
  if (!sdk.ReadGeneralLogData(kMaquina)) {
    const int codigo = codigoDeFallo();
    if (codigo == 0) return Resultado::SinRegistros;
    throw std::runtime_error(
        ("No se pudo leer el registro de asistencia, Código de Error: " + QString::number(codigo)).toStdString());
  }
  while (true) {
    RegistroTerminal r;
    int anio = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
    QString usuarioTexto;
    bool numerico = true;
    if (tft) {
      if (!sdk.VKR_GetGeneralLogData(kMaquina, usuarioTexto, r.VerifyMode, r.InOutMode, anio, mes, dia, hora, minuto,
                                     segundo, r.WorkCode))
        break;
      numerico = usuarioNumerico(usuarioTexto, r.ID);
    } else {
      int maquinaTerminal = 0, maquinaRegistro = 0;
      if (!sdk.GetGeneralLogData(kMaquina, maquinaTerminal, r.ID, maquinaRegistro, r.VerifyMode, r.InOutMode, anio,
                                 mes, dia, hora, minuto))
        break;
      // These terminals give no seconds: the punch is kept at second 0,
      // as every earlier download stored it.
      segundo = 0;
      r.WorkCode = 0;
    }
    ++RegLeidos;
    estado(QStringLiteral("Leyendo de ") + IP + QStringLiteral(" registro ") + QString::number(RegLeidos) +
           QStringLiteral(" de ") + QString::number(total));
    if (!tft || RegLeidos % 10 == 0) QCoreApplication::processEvents();
    r.Fecha = QDateTime(QDate(anio, mes, dia), QTime(hora, minuto, segundo), Qt::UTC);
    if (!QDate::isValid(anio, mes, dia) || !QTime::isValid(hora, minuto, segundo)) {
      Bitacora(MarcaDeTiempo() + QLatin1Char('|') + como.contexto + QLatin1Char('|') + sitio +
               QStringLiteral("|Error: ") +
               QString::fromUtf8("Fecha no válida: %1-%2-%3 %4:%5:%6")
                   .arg(anio, 4, 10, QLatin1Char('0'))
                   .arg(mes, 2, 10, QLatin1Char('0'))
                   .arg(dia, 2, 10, QLatin1Char('0'))
                   .arg(hora, 2, 10, QLatin1Char('0'))
                   .arg(minuto, 2, 10, QLatin1Char('0'))
                   .arg(segundo, 2, 10, QLatin1Char('0')));
      continue;
    }
    if (!como.todos && (r.Fecha < como.desde || r.Fecha > como.hasta)) continue;
    if (!numerico) {
      Bitacora(MarcaDeTiempo() + QLatin1Char('|') + como.contexto + QLatin1Char('|') + sitio +
               QString::fromUtf8("|Usuario no numérico: ") + usuarioTexto);
      continue;
    }
    if (r.ID < 1) continue;
    lista.push_back(r);
  }
  // The record call also answers false when the link failed: only "no
  // more data" is the log's end.
  if (const int codigo = codigoDeFallo(); codigo != 0)
    throw std::runtime_error(("Se interrumpió la lectura del registro de asistencia, Código de Error: " +
                              QString::number(codigo))
                                 .toStdString());
  return Resultado::Ok;
}

int RegistrosSinDescargar(QSqlDatabase db, const std::vector<RegistroTerminal>& lista, const QString& contexto) {
  if (lista.empty()) return 0;
  // One read of the stored punches of the records' days (a day more on
  // each side), compared here: a query per record would make a large log
  // take hours.
  QDateTime primera = lista.front().Fecha, ultima = primera;
  for (const RegistroTerminal& r : lista) {
    primera = std::min(primera, r.Fecha);
    ultima = std::max(ultima, r.Fecha);
  }
  // Employee and second, from the date and time as written, whatever zone
  // the value carries.
  const auto clave = [](int id, const QDateTime& f) {
    return std::pair<int, qint64>(id, f.date().toJulianDay() * 86400 + f.time().msecsSinceStartOfDay() / 1000);
  };
  // The records' keys not found yet; the stored rows stream past them, so
  // memory follows the log, not the table.
  QSet<std::pair<int, qint64>> pendientes;
  pendientes.reserve(int(lista.size()));
  for (const RegistroTerminal& r : lista) pendientes.insert(clave(r.ID, r.Fecha));
  QSqlQuery q(db);
  q.setForwardOnly(true);
  const bool ok =
      q.prepare(QStringLiteral("SELECT ID, Fecha FROM Checadas WHERE Fecha >= :Desde AND Fecha < :Hasta")) &&
      (q.bindValue(QStringLiteral(":Desde"), QDateTime(primera.date().addDays(-1), QTime(0, 0), Qt::UTC)),
       q.bindValue(QStringLiteral(":Hasta"), QDateTime(ultima.date().addDays(2), QTime(0, 0), Qt::UTC)), q.exec());
  if (ok)
    while (!pendientes.isEmpty() && q.next()) pendientes.remove(clave(q.value(0).toInt(), q.value(1).toDateTime()));
  if (!ok || q.lastError().isValid()) {
    Bitacora(MarcaDeTiempo() + QLatin1Char('|') + contexto +
             QStringLiteral("|Error al consultar la tabla Checadas|Error: ") + enUnaLinea(q.lastError().text()));
    return -1;
  }
  // Every record counts, a record the terminal holds twice included.
  int faltan = 0;
  for (const RegistroTerminal& r : lista)
    if (pendientes.contains(clave(r.ID, r.Fecha))) ++faltan;
  return faltan;
}

QString TextoLectura(int codigo, int leidos, int nuevos, bool conErrores) {
  switch (codigo) {
    case kLecturaOk:
      return QStringLiteral("OK. Leidos: ") + QString::number(leidos) + QStringLiteral(" Nuevos: ") +
             QString::number(nuevos) +
             (conErrores ? QString::fromUtf8(" (hubo errores, consulte la bitácora)") : QString());
    case kLecturaSinConexion: return QString::fromUtf8("Sin conexión");
    case kLecturaSinRegistros: return QStringLiteral("No hay registros por leer");
    case kLecturaProtegida: return QStringLiteral("Terminal Protegida por password");
    default: return QStringLiteral("Error");
  }
}

}  // namespace velora::terminals

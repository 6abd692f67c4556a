#pragma once
// The records through which callers hand a punch to the punch engine.
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace velora::attendance {
class DbStep;
class StatementCache;
struct PlanCache;
}

// Origin numbers a caller passes with a punch. No rule of the engine depends
// on them; they travel with the punch.
enum OrigenChecada : int {
  OrigenOtro = 0,      // manual entry, day adjustment, reprocessing
  OrigenTerminal = 1,  // terminal download
  OrigenArchivo = 2,   // punch-file import
};

// Slot codes stored in Checadas.TipoChecada and passed among the routines.
enum SlotChecada : int {
  SlotNinguno = 0,
  SlotEntrada = 1,
  SlotEntradaComida = 2,
  SlotSalida = 3,
  SlotSalidaComida = 4,
};

// Shift types (Horarios.Tipo, Asistencia.Tipo).
enum TipoHorario : int {
  HorarioNormal = 0,
  HorarioAbierto = 1,
  HorarioControlDeAsistencia = 2,
  HorarioDescanso = 3,
};

// Where a punch came from; every field but TipoChecada is stored with it.
struct TRecordTerminal {
  int Verificacion = 0;
  int WorkCode = 0;
  int TipoChecada = 0;  // the state the terminal or file reported; never stored
  QString Serial;
  QString Modelo;
  QString IP;
  int Estacion = 0;
  int ID_Programa = 0;
  int ID_ProgramaDia = 0;
  int ID_Proceso = 0;

  // The origin texts of the callers that are not terminals.
  static TRecordTerminal LecturaDeArchivo(int estacion, int tipoChecada);
  static TRecordTerminal RegistroManual();
  static TRecordTerminal AjusteDiaCapturado();   // punches typed in the day adjustment
  static TRecordTerminal AjusteDiaRegistrado();  // the day's stored punches filed again
};

inline constexpr auto kTextoArchivo = "Lectura de Archivo";
inline constexpr auto kTextoManual = "Registro Manual";
inline constexpr auto kTextoAjusteCapturado = "Ajuste Dia";      // without the accent, on purpose
inline constexpr auto kTextoAjusteRegistrado = "Ajuste Día";

// One shift applied to one employee-day, as the engine sees it.
struct THorario {
  int ID = 0;
  QString Tipo;
  int TipoInt = 0;
  QDateTime Entrada, Salida, EntradaComida, SalidaComida;
  QDateTime RegistroEntrada, RegistroSalida, RegistroEntradaComida, RegistroSalidaComida;
  int Tolerancia = 0;
  int ClavePlan = 0;
  QString DescripcionPlan;
  int ClaveHorario = 0;
  QString DescripcionHorario;
  int ClaveCalendario = 0;
  QString DescripcionCalendario;
  int EntradaAntes = 0, EntradaDespues = 0;
  int SalidaAntes = 0, SalidaDespues = 0;
  int EntradaComidaAntes = 0, EntradaComidaDespues = 0;
  int SalidaComidaAntes = 0, SalidaComidaDespues = 0;
  int MinutosPorTrabajar = 0;
  int MinutosParaComida = 0;
  int HorarioDeComidaAbierto = 0;
  int HorarioDeComidaAbiertoHora = 0, HorarioDeComidaAbiertoMinutos = 0;
  QString StatusEntrada = QStringLiteral("N"), StatusSalida = QStringLiteral("N");
  QString StatusEntradaComida = QStringLiteral("N"), StatusSalidaComida = QStringLiteral("N");
};

// The employee's overtime settings, in the order the record keeps them.
struct AjustesTiempoExtra {
  int TiempoExtraAntes = 0;
  int TiempoExtraDespues = 0;
  int TiempoExtraEnCualquierDia = 0;
  int TiempoExtraAutomatico = 0;
  int RedondeoTiempoExtra = 0;  // 0 whole hours, 1 half hours, 2 or more none
};

// The employee's lateness settings.
struct AjustesRetardos {
  int ControlDeRetardos = 0;  // above 0: the sanction runs
  int NumeroDeRetardos = 0;
  int PeriodoRetardos = 0;  // a pay-period type
};

// Where the engine writes its warning and failure lines (the caller's
// message list) and its status text (a label or panel of the caller).
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void append(const QString& line) = 0;
};
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void setText(const QString& text) = 0;
};

struct TContextoChecada;
// The lateness sanction the engine runs after filing an entry punch.
using LatenessHook =
    std::function<void(TContextoChecada& contexto, int claveEmpleado, const AjustesRetardos& ajustes,
                       const QDateTime& checada)>;

// The caller's working set. The engine owns none of the caller's parts. It
// runs its statements on the connection's attachment in short transactions
// of its own; rows the caller changed in a transaction it has not committed
// yet are waited for (ten seconds at most) and then reported as a failure.
struct TContextoChecada {
  QSqlDatabase Conexion;
  MessageSink* Mensajes = nullptr;
  StatusSink* Estado = nullptr;
  LatenessHook Sancion;  // empty: the standard lateness sanction
  // The engine's prepared statements on the connection, made on first use
  // and shared by copies of the context.
  std::shared_ptr<velora::attendance::StatementCache> Sentencias;
  velora::attendance::StatementCache& sentencias();
  // The plan rows of an open batch (LoteChecadas); empty outside one.
  std::shared_ptr<velora::attendance::PlanCache> Lote;
  // The transaction of a batch of registrations in progress (RegistroEnLotes):
  // the engine's steps run in it. Null outside one.
  velora::attendance::DbStep* Transaccion = nullptr;

  void mensaje(const QString& linea) const {
    if (Mensajes) Mensajes->append(linea);
  }
  void estado(const QString& texto) const {
    if (Estado) Estado->setText(texto);
  }
};

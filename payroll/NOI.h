#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/Sesion.h"
#include "payroll/IncidenciasNOI.h"
#include "platform/PeriodOpeners.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSqlDatabase;
class QTabWidget;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class DateEdit;
class IntegerEdit;
}  // namespace velora::ui
namespace velora::payroll {
class TabEmpleadosNomina;
}

// The exchange with the payroll product (caption "NOI"). In export mode it
// computes the absences or the authorised overtime of a date range and saves
// them as the workbook the product imports; in import mode it attaches to
// the product's own database (a second connection, only ever read), shows
// its absence-type, employee, department and position tables and copies
// their rows into the main database.
class TfraNOI : public QWidget, public velora::ui::PeriodDatesOpener {
  Q_OBJECT
 public:
  explicit TfraNOI(QWidget* parent = nullptr);
  ~TfraNOI() override;

  QComboBox* cbExportaImporta;  // "Exportaciones", "Importaciones"
  QLabel* lblDBConexion;        // "Conectado a " + the product's database file
  QTabWidget* PageControl;
  QLabel* pnlStatus;

  // Export mode.
  velora::payroll::TabEmpleadosNomina* tsEmpleados;
  QWidget* tsExportarIncidencias;
  velora::ui::IntegerEdit* edAusentismo;
  velora::ui::IntegerEdit* edDiasPorSemana;
  velora::ui::IntegerEdit* edHorasPorDia;
  QComboBox* cbTipoExportacion;  // "Faltas", "Horas Extra"
  velora::ui::DateEdit* dtFechaINI;
  velora::ui::DateEdit* dtFechaFIN;
  QGroupBox* rgRedondeo;
  QRadioButton* rbHorasCompletas;
  QRadioButton* rbMediasHoras;
  QRadioButton* rbParteFraccionaria;
  QCheckBox* cbReferencia;
  QToolButton* btnFiltarPeriodos;
  QToolButton* btnCalcular;
  QToolButton* btnExportaXLS;
  velora::grid::Grid* gcIncidencias;

  // Import mode: the connection.
  QWidget* tsBaseDeDatosNOI;
  QLineEdit* edServer;
  QLineEdit* edUserName;
  QLineEdit* edPassword;
  QToolButton* imgVerPassword;  // shows the password while held
  velora::ui::IntegerEdit* edPort;
  QLineEdit* edDataBase;
  QToolButton* btnBuscarDataBase;
  QToolButton* btnProbarConexion;  // "Conectar con la DB"

  // Import mode: one tab per kind of row, the product's table on the left,
  // the main database's on the right.
  struct TabImportacion {
    QWidget* tab = nullptr;
    QComboBox* tablas = nullptr;
    QToolButton* refresh = nullptr;
    velora::grid::Grid* noi = nullptr;
    QToolButton* importa = nullptr;
    velora::grid::Grid* velora = nullptr;
    bool mostrada = false;  // a product table is shown
  };
  TabImportacion tsImportarFaltas, tsImportarEmpleados, tsImportarDepartamentos, tsImportarPuestos;
  QComboBox* cbTablasFaltas;
  QComboBox* cbTablasEmpleados;
  QComboBox* cbTablasDepartamentos;
  QComboBox* cbTablasPuestos;
  QToolButton* btnImportaFaltas;
  QToolButton* btnImportarEmpleados;
  QToolButton* btnImportarDepartamentos;
  QToolButton* btnIportarPuestos;
  QLineEdit* edStatusEmpleado;  // "A"

  void cbExportaImportaChange();

  // The connection test: the file, the attachment, the label, the settings
  // and the four table lists.
  void btnProbarConexionClick();
  // Attaches the product's database with the boxes' values; an attachment
  // with the same values is kept, different values attach anew and replace
  // it only on success. False after the log line and the message.
  bool ConnectDBNOI();
  // The boxes into section FirebirdNOI of Velora.ini, when the file exists.
  void GuardarConfig();
  // The product's connection (invalid while none is open).
  QSqlDatabase ConexionNOI() const;

  void btnRefreshFaltasClick();
  void btnRefresEmpleadosClick();
  void btnRefreshDepartamentosClick();
  void btnRefreshPuestosClick();
  bool VeloraFaltas();
  bool VeloraEmpleados();
  bool VeloraDepartamentos();
  bool VeloraPuestos();

  // The calculation and the workbooks.
  void InitGridFaltas();
  void InitGridTiempoExtra();
  void btnCalcularClick();
  void CalculaFaltas();
  void CalculaHorasExtra();
  void btnExportaXLSClick();
  void ExportaFaltas();
  void ExportaHorasExtras();
  void btnFiltarPeriodosClick();
  void PonFechasPeriodo(const QDateTime& AFechaINI, const QDateTime& AFechaFIN) override;

  // The imports and their existence tests.
  void btnImportaFaltasClick();
  void btnImportarDepartamentosClick();
  void btnIportarPuestosClick();
  void btnImportarEmpleadosClick();
  bool ExisteClaveIncidencia(const QVariant& AClave);
  bool ExisteClaveDepartamento(const QVariant& AClave);
  bool ExisteClavePuesto(const QVariant& AClave);
  bool ExisteClaveEmpleado(const QVariant& AClave);
  bool ExisteID(const QVariant& AID);

  bool Importando() const { return importando_; }

  // The result of the last calculation and its kind.
  enum class Calculo { Ninguno, Faltas, HorasExtra };
  Calculo calculado() const { return calculado_; }
  const std::vector<velora::payroll::FilaFalta>& faltas() const { return faltas_; }
  const std::vector<velora::payroll::FilaHorasExtra>& horasExtra() const { return horas_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  QWidget* creaExportar();
  QWidget* creaBaseDeDatos();
  void creaImportacion(TabImportacion& t, const QString& nombre, const char* combo, const char* refresh,
                       const char* importa);
  void refrescaNOI(TabImportacion& t, const QString& contexto, const std::function<bool()>& lista);
  bool listaVelora(velora::grid::Grid* grid, const QString& sentencia, const QString& contexto);
  // The rows of the calculation query; false after its log line.
  bool leeDias(bool faltas, std::vector<velora::payroll::DiaEmpleado>* dias);
  void muestraResultado();
  QString pideArchivo(const QString& nombre);

  // The walk of an import over the rows its tab shows.
  void importa(TabImportacion& t, const QStringList& columnas, const std::function<void(int fila)>& porFila,
               const std::function<bool()>& recarga);
  bool existe(const char* sentencia, const QVariant& valor, const QString& contexto);
  // One statement in its own transaction; false after the log line and the
  // box (and the walk stops when the main database no longer answers).
  bool escribe(const char* sentencia, const std::vector<std::pair<QString, QVariant>>& parametros,
               const QString& textoLog);
  void ocupado(bool si);
  void cierraNOI();

  ParametrosConexion parametrosDeCajas() const;

  QString conexionNOI_;        // the connection's name; empty: none
  ParametrosConexion conectada_;  // what it was attached with
  int conexiones_ = 0;
  Calculo calculado_ = Calculo::Ninguno;
  std::vector<velora::payroll::FilaFalta> faltas_;
  std::vector<velora::payroll::FilaHorasExtra> horas_;
  bool importando_ = false;
  bool cierrePendiente_ = false;
  bool detenido_ = false;
};

extern QPointer<TfraNOI> fraNOI;

#pragma once
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "payroll/MovimientosContPAQi.h"
#include "platform/PeriodOpeners.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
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

// The exchange with the second payroll product (caption "iNóminas"). In
// export mode it turns the attendance of a date range into movements
// (absences, lateness, days worked, other incidences, double and triple
// overtime), shows them and writes the fixed-layout movement file the
// product reads. In import mode it connects to the product's SQL Server
// database through ODBC (only ever read) and copies its employees,
// departments, positions and incidence types into the main database.
class TfrmContPAQiNominas : public QWidget, public velora::ui::PeriodDatesOpener {
  Q_OBJECT
 public:
  explicit TfrmContPAQiNominas(QWidget* parent = nullptr);
  ~TfrmContPAQiNominas() override;

  // Top bar.
  QComboBox* cbExportaImporta;  // "Exportaciones", "Importaciones"
  QLabel* lblArchivo;           // the file last written
  QLabel* lblDBConexion;        // "Sin conexión" / "Conectado" (import mode)
  QTabWidget* PageControl;

  // "Empleados" and "Exportar Incidencias".
  velora::payroll::TabEmpleadosNomina* tsEmpleados;
  QWidget* tsExportarIncidencias;
  velora::ui::DateEdit* dtFechaINI;
  velora::ui::DateEdit* dtFechaFIN;
  QComboBox* cbTipoDeNomina;
  velora::ui::IntegerEdit* edPeriodo;
  QCheckBox* cbReferencia;
  QGroupBox* gbDiasYHoras;
  QCheckBox* cbExportarFaltasPorAusentismo;
  QLineEdit* edAusentismo;
  QCheckBox* cbExportarRetardos;
  QLineEdit* edRetardos;
  QCheckBox* cbExportarDiasTrabajados;
  QLineEdit* edDiasTrabajados;
  QCheckBox* cbExportarHorasExtrasDobles;
  QLineEdit* edClaveTiempoExtraDoble;
  QCheckBox* cbExportarHorasExtrasTriples;
  QLineEdit* edClaveTiempoExtraTriple;
  velora::ui::IntegerEdit* edHorasExtras;
  QGroupBox* rgRedondeo;
  QRadioButton* rbHorasCompletas;
  QRadioButton* rbMediasHoras;
  QRadioButton* rbParteFraccionaria;
  QCheckBox* cbFraccionesDecimales;
  QCheckBox* cbExportarIncidenciasVarias;
  QToolButton* btnFiltarPeriodos;
  QToolButton* btnCalcularIncidencias;
  QToolButton* btnGeneraIncidcenias;
  velora::grid::Grid* gcIncidencias;

  // "Base de Datos".
  QWidget* tsBaseDeDatos;
  QToolButton* btnGenerarConexion;  // "Generar Cadena de  Conexión"
  QLineEdit* edConnectionString;
  QToolButton* btnConectar;
  QComboBox* cbTablas;

  // The four import tabs.
  struct TabImportacion {
    QWidget* tab = nullptr;
    QLineEdit* tabla = nullptr;      // the product's table
    QToolButton* abre = nullptr;     // opens it
    QToolButton* importa = nullptr;  // copies its rows
    QProgressBar* progreso = nullptr;
    QLabel* etiqueta = nullptr;      // the table last opened
    velora::grid::Grid* origen = nullptr;  // the product's rows
    velora::grid::Grid* destino = nullptr;  // the main database's table
    bool abierta = false;
  };
  TabImportacion tsImportarEmpleados, tsImportarDepartamentos, tsImportarPuestos, tsImportarIncidencias;
  QLineEdit* edTablaEmpleados;
  QLineEdit* edTablaDepartamentos;
  QLineEdit* edTablaPuestos;
  QLineEdit* edTablaIncidencias;

  void cbExportaImportaChange();

  // Export mode.
  void InitGridIncidendias();
  void btnFiltarPeriodosClick();
  void PonFechasPeriodo(const QDateTime& AFechaINI, const QDateTime& AFechaFIN) override;
  void btnCalcularIncidenciasClick();
  QString TraeIncidencia(const QString& AClaveIncidencia);
  void btnGeneraIncidceniasClick();
  void GuardarIncidencias();
  velora::payroll::contpaqi::OpcionesMovimientos opcionesMovimientos() const;
  velora::payroll::contpaqi::OpcionesArchivo opcionesArchivo() const;
  // cdsIncidencias: the movement rows of the last calculation, in grid order.
  const std::vector<velora::payroll::contpaqi::Movimiento>& cdsIncidencias() const { return movimientos_; }

  // Import mode: the connection.
  QString sConnectionString;  // the string last used, password included
  void btnGenerarConexionClick();
  void Conectar();
  bool Conectado() const;
  QSqlDatabase ADOConnection() const;

  // Import mode: the tables.
  void sbSeleccionaEmpleadosClick();
  void sbSeleccionaDepartamentosNOIClick();
  void sbSeleccionaPuestosNomiPAQClick();
  void sbSeleccionaIncidenciasNomiPAQClick();
  void sbImportaEmpleadosClick();
  void sbImportaDepartamentosClick();
  void sbImportaPuestosClick();
  void sbImportaIncidenciasClick();
  bool Importando() const { return importando_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  QWidget* creaExportar();
  QWidget* creaBaseDeDatos();
  void creaImportacion(TabImportacion& t, const QString& titulo, const char* nombre, const QString& tablaPorOmision,
                       const char* abre, const char* importa);
  void muestraMovimientos();
  void abreTabla(TabImportacion& t);
  bool abreVista(TabImportacion& t, const char* sentencia);
  using Parametros = std::vector<std::pair<QString, QVariant>>;
  // The walk of an import over the rows of the tab's product table: per row
  // its key, its parameters and the statements that test and write it.
  struct Importacion {
    const char* existe;
    const char* actualiza;
    const char* inserta;
    const char* vista;
    QString columnaClave;
    std::function<Parametros(int fila, bool existe)> parametros;
  };
  void importa(TabImportacion& t, const Importacion& i);
  void cierraConexion();
  void ocupado(bool si);

  std::vector<velora::payroll::contpaqi::Movimiento> movimientos_;
  QString conexion_;  // the connection's name; empty: none
  int conexiones_ = 0;
  bool importando_ = false;
  bool cierrePendiente_ = false;
};

extern QPointer<TfrmContPAQiNominas> frmContPAQiNominas;

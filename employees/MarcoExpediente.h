#pragma once
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "employees/CatalogoDatos.h"
#include "platform/Openers.h"
#include "platform/report/Report.h"

class QLabel;
class QTabWidget;
class QToolButton;

namespace velora::ui {
class TopBar;
}

namespace velora::report {
class MemoryDataSet;
class PrintMenu;
class TemplateStore;
}  // namespace velora::report

namespace velora::employees {

// The frame every personnel-file window shares: the employee in the top bar
// ("  key | names") with the buttons that pick him, the page "Fotos" with his
// three photos, the save of the window's section in one transaction with its
// messages and log lines, and the print menu of the window's built-in layout.
// The current employee key is 0 until an employee is loaded, and again 0
// after a lookup that found none, so "Guardar" never writes a new record
// over the employee shown before.
class MarcoExpediente : public QWidget, public EmployeeOpener {
  Q_OBJECT
 public:
  struct Definicion {
    Definicion(QString caption, QString opcion, QString contexto, int claveReporte, QString layout,
               bool editable = true, QString hintImprimir = QStringLiteral("Imprimir"), QString contextoFotos = {})
        : caption(std::move(caption)),
          opcion(std::move(opcion)),
          contexto(std::move(contexto)),
          claveReporte(claveReporte),
          layout(std::move(layout)),
          editable(editable),
          hintImprimir(std::move(hintImprimir)),
          contextoFotos(std::move(contextoFotos)) {}
    QString caption;        // "Datos Personales"
    QString opcion;         // the name the employee dialogs serve: "DatosPersonales"
    QString contexto;       // of the log lines: "Datos Personales"
    int claveReporte;       // the layout's key in the template store: -30
    QString layout;         // the built-in layout: ":/reports/<name>.vrl"
    bool editable;          // "Guardar" and the section's editors
    QString hintImprimir;
    QString contextoFotos;  // of a photo's log line; empty: `contexto`
  };

  ~MarcoExpediente() override;

  const Definicion& definicion() const { return def_; }
  int ClaveEmpleado() const { return clave_; }

  ui::TopBar* barra;
  QToolButton* btnGuardar = nullptr;  // null when the window edits nothing
  QToolButton* btnSeleccionarEmpleado;
  QLabel* lblClaveYNombre;
  QToolButton* btnFiltrarPorEmpleado;
  QToolButton* btnImprimir;  // "Imprimir", "Diseñar", "Original"
  QTabWidget* pcExpediente;
  QWidget* tsFotos;
  std::array<QToolButton*, 3> imgMiniaturas{};
  QLabel* imgFoto;  // the picture shown large

  report::Report frxReport;
  report::PrintMenu* mnuImprimir;

  // Loads the employee: the header, the photos, then the section.
  void TraeEmpleado(int AClaveEmpleado) override;
  // The three photos (the background for each one missing); Foto1 large.
  void TraeFoto(int AClaveEmpleado);
  // Shows a thumbnail's photo large (0-2); nothing for a missing one.
  void MuestraFotoGrande(int indice);
  // The editors of a new record; the key stays.
  virtual void Nuevo() {}
  // Reads the layout's data for the employee into new data sets and binds
  // them; on a failure logs it, empties every data set and returns false.
  bool OpenDataReporte(int AClaveEmpleado);

  void btnGuardarClick();
  void btnSeleccionarEmpleadoClick();
  void btnFiltrarPorEmpleadoClick();

  // The report's data sets now bound (for tests and the designer).
  std::vector<report::MemoryDataSet*> dataSetsReporte() const;

 protected:
  MarcoExpediente(Definicion definicion, QWidget* parent);

  QSqlDatabase db() const;
  // Limits the section's text boxes to their columns; a window calls it
  // once its pages are built.
  void limitaTextos();
  // Adds a page after "Fotos"; the section's pages go through here.
  QWidget* agregaPagina(const QString& caption, QWidget* pagina, bool desplazable = true);

  // The section's own load after the header and photos; false with the
  // error's text (then the window shows no employee).
  virtual bool CargaSeccion(int clave, QString* error) {
    Q_UNUSED(clave) Q_UNUSED(error)
    return true;
  }
  // The section's statements for a save under the key.
  virtual std::vector<Lote> SentenciasGuardar(int clave) {
    Q_UNUSED(clave)
    return {};
  }
  // One data set of the layout: how it is read and the contexts of its log
  // line for a database error and for any other error.
  struct ConsultaReporte {
    std::function<std::unique_ptr<report::MemoryDataSet>(QSqlDatabase, int clave, QString* error)> lee;
    QString contexto;
    QString contextoOtro;
  };
  virtual std::vector<ConsultaReporte> ConsultasReporte() const = 0;
  // The header row's query for the layouts whose row is the header alone.
  ConsultaReporte ConsultaEncabezado() const;
  // A list's data set: the statement's rows for the employee (its
  // parameter :ClaveEmpleado; SentenciaLista gives a whole table's).
  static ConsultaReporte ConsultaLista(const QString& dataSet, const QString& sentencia, const QString& contexto,
                                       const QString& contextoOtro);

 private:
  void muestraSinEmpleado();
  // Why the database refused a save, when a text is too long for its column
  // (": el campo ... admite hasta n caracteres ..."); empty otherwise.
  QString CausaDelError(const std::vector<Lote>& lotes) const;
  void vaciaDataSets();

  Definicion def_;
  int clave_ = 0;
  std::array<QImage, 3> fotos_;
  std::unique_ptr<report::TemplateStore> tienda_;
  std::vector<std::unique_ptr<report::MemoryDataSet>> dataSets_;
};

}  // namespace velora::employees

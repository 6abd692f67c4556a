#pragma once
#include <QPointer>
#include <QWidget>
#include <vector>

#include "core/OrganigramaModelo.h"

class QGraphicsScene;
class QGraphicsView;
class QToolButton;

namespace velora::organigrama {
class VistaOrganigrama;
}

// The departments as an org chart: each department a box with its name, its
// head and its colour, linked to the department above it. Top departments
// ("La más alta") start the chart; a "Directa" department stands beside the
// one it names as parent, a "Dependiente" one hangs below it. The chart can
// be zoomed to fit, turned left-to-right and saved as a BMP picture. It reads
// through the main connection as it stands (no reconnect) and is empty until
// refreshed.
class TfrmOrganigrama : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmOrganigrama(QWidget* parent = nullptr);
  ~TfrmOrganigrama() override;

  QToolButton* btnRefrescar;
  QToolButton* btnZoom;
  QToolButton* btnRotar;
  QToolButton* btnExportar;
  QGraphicsView* dxOrgChart;

  const velora::organigrama::Modelo& modelo() const { return modelo_; }
  const velora::organigrama::Ubicacion& ubicacion() const { return ubicacion_; }
  velora::organigrama::Orientacion orientacion() const { return orientacion_; }
  bool zoom() const { return zoom_; }
  QGraphicsScene* escena() const { return escena_; }

  // Rebuilds the whole chart.
  void NodosPadre();
  // Adds the departments whose parent is the key under (or beside) the node.
  void NodosHijo(int AClaveDepartamento, int ANodo);

  // Shows a node's children or hides them.
  void expande(int nodo, bool expandido);

  void btnRefrescarClick();
  void btnZoomClick();
  void btnRotarClick();
  void btnExportarClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // NodosHijo along a chain of departments (from the top down), so that a
  // department under itself ends the branch instead of the program.
  bool nodosHijo(int clave, int nodo, std::vector<int>& cadena);
  void dibuja();
  void ajustaZoom();

  velora::organigrama::Modelo modelo_;
  velora::organigrama::Ubicacion ubicacion_;
  velora::organigrama::Orientacion orientacion_ = velora::organigrama::Orientacion::Vertical;
  bool zoom_ = false;
  QGraphicsScene* escena_;
};

// The window while it is open.
extern QPointer<TfrmOrganigrama> frmOrganigrama;

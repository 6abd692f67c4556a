#pragma once
#include <QChartView>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <vector>

class QAction;
class QMenu;

namespace velora::reports {

class Relieve;

// The statistics' bar chart: one bar per period, each its own bar set (its
// own colour and legend entry "n") in a stacked series, on a white ground
// under a bold two-line title. Its menu copies it to the clipboard, saves it
// as a bitmap, prints it, and turns the depth of the bars ("3D") and the
// axes ("Ejes") on and off; both are on at the start.
class GraficaEstadisticas : public QChartView {
  Q_OBJECT
 public:
  explicit GraficaEstadisticas(QWidget* parent = nullptr);
  ~GraficaEstadisticas() override;

  QMenu* PopupMenuGrafica;
  QAction* mnuCopiar;
  QAction* mnuGuardarComo;
  QAction* mnuImprimir;
  QAction* mnu3D;
  QAction* mnuEjes;

  // Removes every series (and the axes that belonged to them).
  void Limpia();
  // Adds a series of one bar per value, bar n labelled n.
  void PonBarras(const std::vector<double>& valores);
  void PonTitulo(const QString& linea1, const QString& linea2);
  // The title's two lines.
  QStringList Titulo() const { return titulo_; }

  // The colour of bar n (from 1): a fixed palette, over again after its end.
  static QColor ColorDeBarra(int n);

  // The chart as it shows.
  QImage Imagen();
  // The menu's commands. Copiar puts the picture on the clipboard; GuardarComo
  // asks for a bitmap file and writes it whole or not at all (a failure shows
  // the writer's message); Imprimir prints it fitted to the page.
  void Copiar();
  bool GuardarComo();
  bool Imprimir();
  void Pon3D(bool on);
  void PonEjes(bool on);
  bool Es3D() const;
  bool ConEjes() const;

 private:
  Relieve* relieve_;
  QStringList titulo_;
  bool ejes_ = true;
};

}  // namespace velora::reports

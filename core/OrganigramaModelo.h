#pragma once
#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <vector>

// The org chart as data: a forest of nodes, each with its text, colour,
// shape and size, and the layout that places the nodes shown (a collapsed
// node hides what hangs from it) top-down or left-to-right. No widgets: the
// window draws what the layout gives.
namespace velora::organigrama {

struct Nodo {
  int clave = 0;         // the department's key
  QString texto;         // name, LF CR LF CR, head: as stored, line breaks and all
  QColor color;
  bool redondeado = false;
  int ancho = 0;
  int alto = 0;
  int padre = -1;        // index of the node above, -1 on the top level
  std::vector<int> hijos;
  bool expandido = true;

  // The text as drawn: each LF CR is one line break.
  QString textoMostrado() const;
};

class Modelo {
 public:
  static constexpr int kAltoNormal = 50;  // a node's height unless said otherwise

  void limpia();
  // Adds a node under `padre` (-1: on the top level), after the nodes already
  // there; returns its index.
  int agrega(int padre, const Nodo& nodo);

  const std::vector<Nodo>& nodos() const { return nodos_; }
  const Nodo& nodo(int i) const { return nodos_[size_t(i)]; }
  const std::vector<int>& superiores() const { return superiores_; }
  int cantidad() const { return int(nodos_.size()); }

  void expande(int i, bool expandido);
  void expandeTodo();

 private:
  std::vector<Nodo> nodos_;
  std::vector<int> superiores_;
};

enum class Orientacion { Vertical, Horizontal };  // top-down, left-to-right

struct Ubicacion {
  std::vector<QRectF> cajas;     // per node; empty for a node not shown
  std::vector<QLineF> lineas;    // the links between shown nodes
  QRectF limites;                // everything drawn
};

// Places every shown node: siblings side by side, each level of nodes in its
// own row (or column), a parent centred over what hangs from it.
Ubicacion Acomoda(const Modelo& modelo, Orientacion orientacion);

// A colour stored as the number Red + Green·256 + Blue·65536: its low byte is
// red, the next green, the third blue.
QColor ColorDeComponentes(int red, int green, int blue);

}  // namespace velora::organigrama

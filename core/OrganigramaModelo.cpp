/*
 * Holds the chart as a list of nodes linked by index and computes where each shown node and link
 * goes. The layout works in two passes: marca() finds the level of each shown node and the deepest
 * box per level, then coloca() spreads the subtrees across, and calcula() turns both into
 * rectangles, lines and limits. It thinks in breadth and depth, so both orientations share the
 * same steps. An index given by agrega() also selects the node's rectangle in the result and holds
 * until limpia().
 */
#include "core/OrganigramaModelo.h"

#include <algorithm>

namespace velora::organigrama {
namespace {

constexpr double kEntreHermanos = 20;  // between nodes side by side
constexpr double kEntreNiveles = 40;   // between one level and the next
constexpr double kMargen = 12;         // around the whole chart

// Places nodes along the breadth (across a level) and the depth (from level
// to level) axes; the orientation decides which axis is x.
class Acomodo {
 public:
  // The vectors run parallel to the model's nodes; level -1 means not shown.
  Acomodo(const Modelo& modelo, Orientacion orientacion) : m_(modelo), vertical_(orientacion == Orientacion::Vertical) {
    inicio_.assign(size_t(m_.cantidad()), 0);
    nivel_.assign(size_t(m_.cantidad()), -1);
    mostrado_.assign(size_t(m_.cantidad()), false);
  }

  Ubicacion calcula() {
    // Has to come before coloca(), which sees only the children marked here.
    for (int s : m_.superiores()) marca(s, 0);
    // Where each level starts in depth: with deepest boxes of 50 and 60 the starts are 0, 90 and
    // 190.
    std::vector<double> inicioNivel(profundidades_.size() + 1, 0);
    for (size_t k = 0; k < profundidades_.size(); ++k)
      inicioNivel[k + 1] = inicioNivel[k] + profundidades_[k] + kEntreNiveles;
    double cursor = 0;
    for (int s : m_.superiores()) cursor = coloca(s, cursor) + kEntreHermanos;

    Ubicacion u;
    u.cajas.assign(size_t(m_.cantidad()), QRectF());
    for (int i = 0; i < m_.cantidad(); ++i) {
      if (!mostrado_[size_t(i)]) continue;
      const Nodo& n = m_.nodo(i);
      const double profundidad = inicioNivel[size_t(nivel_[size_t(i)])];
      // Only the position swaps axes; boxes keep their width and height in both orientations.
      u.cajas[size_t(i)] = vertical_ ? QRectF(inicio_[size_t(i)], profundidad, n.ancho, n.alto)
                                     : QRectF(profundidad, inicio_[size_t(i)], n.ancho, n.alto);
    }
    // Links: from the parent to the middle of the gap, along it over the
    // children, and down (or across) to each child.
    for (int i = 0; i < m_.cantidad(); ++i) {
      const std::vector<int> hijos = hijosMostrados(i);
      if (hijos.empty()) continue;
      const QRectF& p = u.cajas[size_t(i)];
      // Measured back from the next level, so the bars of one level line up even under boxes of
      // different depth.
      const double medio = inicioNivel[size_t(nivel_[size_t(i)]) + 1] - kEntreNiveles / 2;
      const QRectF& primero = u.cajas[size_t(hijos.front())];
      const QRectF& ultimo = u.cajas[size_t(hijos.back())];
      if (vertical_) {
        u.lineas.emplace_back(p.center().x(), p.bottom(), p.center().x(), medio);
        // With a single child the bar has no length, as parent and child share their centre.
        const double izquierda = std::min(p.center().x(), primero.center().x());
        const double derecha = std::max(p.center().x(), ultimo.center().x());
        u.lineas.emplace_back(izquierda, medio, derecha, medio);
        for (int h : hijos) {
          const QRectF& c = u.cajas[size_t(h)];
          u.lineas.emplace_back(c.center().x(), medio, c.center().x(), c.top());
        }
      } else {
        u.lineas.emplace_back(p.right(), p.center().y(), medio, p.center().y());
        const double arriba = std::min(p.center().y(), primero.center().y());
        const double abajo = std::max(p.center().y(), ultimo.center().y());
        u.lineas.emplace_back(medio, arriba, medio, abajo);
        for (int h : hijos) {
          const QRectF& c = u.cajas[size_t(h)];
          u.lineas.emplace_back(medio, c.center().y(), c.left(), c.center().y());
        }
      }
    }
    // The chart starts at the margin.
    QRectF todo;
    for (const QRectF& c : u.cajas)
      if (!c.isNull()) todo = todo.united(c);
    // The links run between the boxes, so the boxes alone give the extent; boxes and links move by
    // the same amount to stay joined.
    const QPointF desplazamiento = QPointF(kMargen, kMargen) - todo.topLeft();
    for (QRectF& c : u.cajas)
      if (!c.isNull()) c.translate(desplazamiento);
    for (QLineF& l : u.lineas) l.translate(desplazamiento);
    u.limites = todo.isNull() ? QRectF() : QRectF(0, 0, todo.width() + 2 * kMargen, todo.height() + 2 * kMargen);
    return u;
  }

 private:
  double ancho(int i) const { return vertical_ ? m_.nodo(i).ancho : m_.nodo(i).alto; }
  double profundidad(int i) const { return vertical_ ? m_.nodo(i).alto : m_.nodo(i).ancho; }

  // Empty for a collapsed node as well as for a hidden one, so the callers need no check of their
  // own.
  std::vector<int> hijosMostrados(int i) const {
    const Nodo& n = m_.nodo(i);
    return mostrado_[size_t(i)] && n.expandido ? n.hijos : std::vector<int>();
  }

  void marca(int i, int nivel) {
    mostrado_[size_t(i)] = true;
    nivel_[size_t(i)] = nivel;
    if (size_t(nivel) >= profundidades_.size()) profundidades_.resize(size_t(nivel) + 1, 0);
    profundidades_[size_t(nivel)] = std::max(profundidades_[size_t(nivel)], profundidad(i));
    if (m_.nodo(i).expandido)
      for (int h : m_.nodo(i).hijos) marca(h, nivel + 1);
  }

  void desplaza(int i, double delta) {
    inicio_[size_t(i)] += delta;
    for (int h : hijosMostrados(i)) desplaza(h, delta);
  }

  // Places the subtree from `desde` on; returns where it ends.
  double coloca(int i, double desde) {
    // Children go first, side by side, and the node is centred over the first and last. Two
    // children 160 wide from 0 have centres 80 and 260; a parent 180 wide starts at 170 - 90 = 80,
    // and the subtree ends at 340.
    const std::vector<int> hijos = hijosMostrados(i);
    if (hijos.empty()) {
      inicio_[size_t(i)] = desde;
      return desde + ancho(i);
    }
    double cursor = desde;
    double fin = desde;
    for (int h : hijos) {
      fin = coloca(h, cursor);
      cursor = fin + kEntreHermanos;
    }
    const double centro = (centroDe(hijos.front()) + centroDe(hijos.back())) / 2;
    double inicio = centro - ancho(i) / 2;
    if (inicio < desde) {
      // The node is wider than what hangs from it: the children move over.
      const double delta = desde - inicio;
      for (int h : hijos) desplaza(h, delta);
      fin += delta;
      inicio = desde;
    }
    inicio_[size_t(i)] = inicio;
    return std::max(fin, inicio + ancho(i));
  }

  double centroDe(int i) const { return inicio_[size_t(i)] + ancho(i) / 2; }

  const Modelo& m_;
  const bool vertical_;
  std::vector<double> inicio_;  // along the breadth
  std::vector<int> nivel_;
  std::vector<bool> mostrado_;
  std::vector<double> profundidades_;  // per level, its deepest node
};

}  // namespace

QString Nodo::textoMostrado() const {
  QString t = texto;
  return t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
}

void Modelo::limpia() {
  nodos_.clear();
  superiores_.clear();
}

int Modelo::agrega(int padre, const Nodo& nodo) {
  const int i = cantidad();
  nodos_.push_back(nodo);
  // The links are set here whatever the given node carries. `padre` has to be negative or the
  // index of a node already added.
  nodos_.back().padre = padre;
  nodos_.back().hijos.clear();
  if (padre < 0) superiores_.push_back(i);
  else nodos_[size_t(padre)].hijos.push_back(i);
  return i;
}

void Modelo::expande(int i, bool expandido) {
  // An index outside the model is ignored.
  if (i >= 0 && i < cantidad()) nodos_[size_t(i)].expandido = expandido;
}

void Modelo::expandeTodo() {
  for (Nodo& n : nodos_) n.expandido = true;
}

Ubicacion Acomoda(const Modelo& modelo, Orientacion orientacion) { return Acomodo(modelo, orientacion).calcula(); }

QColor ColorDeComponentes(int red, int green, int blue) {
  // A component above 255 carries into the next one: red 256 alone gives green 1. 64 bits keep
  // large components from overflowing the sum.
  const qint64 valor = qint64(red) + qint64(green) * 256 + qint64(blue) * 65536;
  return QColor(int(valor & 0xFF), int((valor >> 8) & 0xFF), int((valor >> 16) & 0xFF));
}

}  // namespace velora::organigrama

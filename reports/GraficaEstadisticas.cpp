/*
 * Draws one coloured bar per value and lets the user copy, save or print the result. PonBarras
 * builds the series and its axes, and an overlay item then reads the same bar sets back to paint
 * the depth over them. PonBarras adds to what the chart holds, so Limpia has to come first when
 * new values replace old ones. The picture commands share one snapshot of the widget, so they give
 * the depth and axes as currently switched.
 */
#include "reports/GraficaEstadisticas.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QClipboard>
#include <QGraphicsItem>
#include <QImageWriter>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/report/PrintSeam.h"

namespace velora::reports {

namespace {
// Shared by the series and the overlay: if the two used different widths, the painted faces would
// not meet the edges of the bars.
constexpr double kAnchoBarra = 0.6;  // of a category's width
constexpr qreal kFondo = 8;          // depth of a bar in "3D", in pixels
}  // namespace

// The depth of the bars: a darker top and right face behind each bar, drawn
// over the chart where the bars stand.
class Relieve : public QGraphicsItem {
 public:
  // The chart is the parent item, so it owns and deletes this one; the high Z value keeps it above
  // the bars.
  explicit Relieve(QChart* chart) : QGraphicsItem(chart), chart_(chart) { setZValue(10); }

  // Covers the whole chart, since a bar can stand anywhere in the plot area and its faces reach a
  // little outside it.
  QRectF boundingRect() const override { return chart_->rect(); }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    const auto series = chart_->series();
    if (series.isEmpty()) return;
    auto* barras = qobject_cast<QStackedBarSeries*>(series.constFirst());
    if (!barras) return;
    const QRectF area = chart_->plotArea();
    painter->save();
    // The clip is widened by the depth at the top and the right, so a bar touching either edge of
    // the plot keeps its faces.
    painter->setClipRect(area.adjusted(0, -kFondo, kFondo, 0));
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF fondo(kFondo, -kFondo);
    const auto sets = barras->barSets();
    for (qsizetype i = 0; i < sets.size(); ++i) {
      // Set i has its value at index i and zeros elsewhere. With values 5, 7 and 2, set 1 is 0, 7,
      // 0 and at(1) gives 7.
      const double valor = sets[i]->at(i);
      const double x = double(i);
      // Category i is centred on x = i, so with a width of 0.6 the second bar (i = 1) runs from
      // 0.7 to 1.3.
      const QPointF a = chart_->mapToPosition(QPointF(x - kAnchoBarra / 2, valor), barras);
      const QPointF b = chart_->mapToPosition(QPointF(x + kAnchoBarra / 2, valor), barras);
      const QPointF c = chart_->mapToPosition(QPointF(x + kAnchoBarra / 2, 0), barras);
      const QColor color = sets[i]->color();
      // A negative bar hangs from the zero line: for -3 the top edge is at 0 and the bottom at -3,
      // so the corners swap roles.
      const QPointF arriba = valor >= 0 ? a : chart_->mapToPosition(QPointF(x - kAnchoBarra / 2, 0), barras);
      const QPointF derecha = valor >= 0 ? b : c;
      const QPointF abajo = valor >= 0 ? c : b;
      painter->setPen(color.darker(200));
      painter->setBrush(color.darker(130));
      // Top face: the upper edge and its copy moved 8 pixels right and 8 up, as y grows downwards
      // on the screen.
      painter->drawPolygon(QPolygonF{arriba, QPointF(derecha.x(), arriba.y()), QPointF(derecha.x(), arriba.y()) + fondo,
                                     arriba + fondo});
      painter->setBrush(color.darker(160));
      painter->drawPolygon(QPolygonF{QPointF(derecha.x(), arriba.y()), QPointF(derecha.x(), abajo.y()),
                                     QPointF(derecha.x(), abajo.y()) + fondo, QPointF(derecha.x(), arriba.y()) + fondo});
    }
    painter->restore();
  }

 private:
  QChart* chart_;
};

GraficaEstadisticas::GraficaEstadisticas(QWidget* parent) : QChartView(new QChart, parent) {
  setObjectName(QStringLiteral("ChartIncidencias"));
  setRenderHint(QPainter::Antialiasing);
  QChart* c = chart();
  c->setBackgroundBrush(Qt::white);
  c->setBackgroundRoundness(0);
  c->setAnimationOptions(QChart::NoAnimation);
  QFont fuente = c->titleFont();
  fuente.setBold(true);
  fuente.setPointSize(11);
  c->setTitleFont(fuente);
  c->legend()->setAlignment(Qt::AlignRight);
  QFont leyenda = c->legend()->font();
  leyenda.setPointSize(7);
  c->legend()->setFont(leyenda);
  relieve_ = new Relieve(c);
  // The plot area moves on a resize or when labels change; without this the faces would stay where
  // the bars used to be.
  connect(c, &QChart::plotAreaChanged, this, [this] { relieve_->update(); });

  PopupMenuGrafica = new QMenu(this);
  PopupMenuGrafica->setObjectName(QStringLiteral("PopupMenuGrafica"));
  mnuCopiar = PopupMenuGrafica->addAction(QStringLiteral("Copiar"), this, &GraficaEstadisticas::Copiar);
  mnuGuardarComo = PopupMenuGrafica->addAction(QStringLiteral("Guardar como..."), this, [this] { GuardarComo(); });
  mnuImprimir = PopupMenuGrafica->addAction(QStringLiteral("Imprimir"), this, [this] { Imprimir(); });
  PopupMenuGrafica->addSeparator();
  mnu3D = PopupMenuGrafica->addAction(QStringLiteral("3D"));
  mnuEjes = PopupMenuGrafica->addAction(QStringLiteral("Ejes"));
  // Checked before the toggled signals are connected, so neither slot runs here; the marks agree
  // with a visible overlay and ejes_ being true.
  for (QAction* a : {mnu3D, mnuEjes}) {
    a->setCheckable(true);
    a->setChecked(true);
  }
  connect(mnu3D, &QAction::toggled, this, &GraficaEstadisticas::Pon3D);
  connect(mnuEjes, &QAction::toggled, this, &GraficaEstadisticas::PonEjes);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenuGrafica->popup(mapToGlobal(p)); });
}

GraficaEstadisticas::~GraficaEstadisticas() = default;

QColor GraficaEstadisticas::ColorDeBarra(int n) {
  static const QColor paleta[] = {
      QColor(255, 0, 0),     QColor(0, 128, 0),     QColor(255, 255, 0),   QColor(0, 0, 255),
      QColor(255, 255, 255), QColor(128, 128, 128), QColor(255, 0, 255),   QColor(0, 128, 128),
      QColor(0, 0, 128),     QColor(128, 0, 0),     QColor(0, 255, 0),     QColor(128, 0, 128),
      QColor(192, 192, 192), QColor(128, 128, 0),   QColor(0, 255, 255),   QColor(255, 128, 64),
  };
  constexpr int kColores = int(sizeof(paleta) / sizeof(paleta[0]));
  // The double remainder keeps the index in range for a negative n too. With 16 colours, bar 1
  // takes index 1, bar 16 wraps to index 0 and -1 gives 15.
  return paleta[((n % kColores) + kColores) % kColores];
}

void GraficaEstadisticas::Limpia() {
  QChart* c = chart();
  c->removeAllSeries();
  // removeAxis hands ownership back to the caller, hence the delete. The loop walks the list
  // axes() returned, which removing an axis does not alter.
  for (QAbstractAxis* eje : c->axes()) {
    c->removeAxis(eje);
    delete eje;
  }
  relieve_->update();
}

// Expects a chart emptied by Limpia: the overlay follows the first series it finds, so a second
// one would get no depth.
void GraficaEstadisticas::PonBarras(const std::vector<double>& valores) {
  QChart* c = chart();
  auto* serie = new QStackedBarSeries;
  serie->setBarWidth(kAnchoBarra);
  QStringList categorias;
  const int n = int(valores.size());
  for (int i = 0; i < n; ++i) {
    // Each bar its own set: zero everywhere but at its own period.
    auto* set = new QBarSet(QString::number(i + 1));
    for (int k = 0; k < n; ++k) *set << (k == i ? valores[size_t(i)] : 0.0);
    set->setColor(ColorDeBarra(i + 1));
    set->setBorderColor(ColorDeBarra(i + 1).darker(150));
    serie->append(set);
    categorias << QString::number(i + 1);
  }
  c->addSeries(serie);
  auto* x = new QBarCategoryAxis;
  x->append(categorias);
  // 54 week numbers must fit under their bars.
  QFont etiquetas = x->labelsFont();
  etiquetas.setPointSize(n > 24 ? 6 : 8);
  x->setLabelsFont(etiquetas);
  auto* y = new QValueAxis;
  const auto [menor, mayor] = std::minmax_element(valores.begin(), valores.end());
  // Zero is kept in the range so that bars start from a visible base: 3 and 8 give 0 to 8, -5 and
  // -2 give -5 to 0. An empty list is tested before the iterators are dereferenced.
  const double bajo = valores.empty() ? 0 : std::min(0.0, *menor);
  const double alto = valores.empty() ? 1 : std::max(*mayor, 0.0);
  // All zeros would give a range without height, so it becomes 0 to 1.
  y->setRange(bajo, alto > bajo ? alto : bajo + 1);
  y->applyNiceNumbers();
  // Both axes must belong to the chart before the series can attach to them.
  c->addAxis(x, Qt::AlignBottom);
  c->addAxis(y, Qt::AlignLeft);
  serie->attachAxis(x);
  serie->attachAxis(y);
  // New axes start out visible, so the choice kept in ejes_ is applied again each time the bars
  // are rebuilt.
  for (QAbstractAxis* eje : {static_cast<QAbstractAxis*>(x), static_cast<QAbstractAxis*>(y)}) eje->setVisible(ejes_);
  relieve_->update();
}

void GraficaEstadisticas::PonTitulo(const QString& linea1, const QString& linea2) {
  titulo_ = QStringList{linea1, linea2};
  // The chart reads its title as HTML: escaping keeps a name with & or < as plain text, while the
  // line break stays markup. titulo_ holds the unescaped lines.
  chart()->setTitle(linea1.toHtmlEscaped() + QStringLiteral("<br>") + linea2.toHtmlEscaped());
}

QImage GraficaEstadisticas::Imagen() { return grab().toImage(); }

void GraficaEstadisticas::Copiar() { QApplication::clipboard()->setImage(Imagen()); }

// True means the file was committed. A cancelled dialog gives false silently, a failed write gives
// false after its message.
bool GraficaEstadisticas::GuardarComo() {
  ui::FileDialogRequest pide;
  pide.kind = ui::FileDialogRequest::Kind::Save;
  pide.title = QStringLiteral("Guardar como...");
  pide.filter = QStringLiteral("Bitmaps (*.bmp)");
  pide.defaultSuffix = QStringLiteral("bmp");
  const QString ruta = ui::fileDialog(pide, this);
  if (ruta.trimmed().isEmpty()) return false;
  const QImage imagen = Imagen();
  // Written beside the file under a temporary name, then renamed: a failed
  // write leaves no file and never half a picture.
  QSaveFile archivo(ruta);
  QString error;
  if (!archivo.open(QIODevice::WriteOnly)) {
    error = archivo.errorString();
  } else {
    QImageWriter escritor(&archivo, "bmp");
    if (!escritor.write(imagen)) {
      error = escritor.errorString();
      archivo.cancelWriting();
    } else if (!archivo.commit()) {
      error = archivo.errorString();
    }
  }
  if (error.isEmpty()) return true;
  ui::messageBox(error, QStringLiteral("Velora"), ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
  return false;
}

// False covers a cancelled dialog as well as a painter that fails to start or to finish.
bool GraficaEstadisticas::Imprimir() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  if (!report::printDialog(printer, this)) return false;
  const QImage imagen = Imagen();
  QPainter p;
  if (!p.begin(&printer)) return false;
  const QRect pagina = p.viewport();
  QSize tam = imagen.size();
  // An 800 x 400 picture on a 3000 x 2000 page becomes 3000 x 1500, placed at the top left.
  tam.scale(pagina.size(), Qt::KeepAspectRatio);
  p.drawImage(QRect(pagina.topLeft(), tam), imagen);
  return p.end();
}

void GraficaEstadisticas::Pon3D(bool on) {
  relieve_->setVisible(on);
  // Keeps the menu mark in step when the call comes from code. The toggled signal then calls back
  // in with equal states, so it ends there.
  if (mnu3D->isChecked() != on) mnu3D->setChecked(on);
}

void GraficaEstadisticas::PonEjes(bool on) {
  // Remembered apart from the axes themselves, because Limpia deletes them.
  ejes_ = on;
  for (QAbstractAxis* eje : chart()->axes()) eje->setVisible(on);
  if (mnuEjes->isChecked() != on) mnuEjes->setChecked(on);
  relieve_->update();
}

bool GraficaEstadisticas::Es3D() const { return relieve_->isVisible(); }
bool GraficaEstadisticas::ConEjes() const { return ejes_; }

}  // namespace velora::reports

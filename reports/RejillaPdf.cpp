/*
 * Prints a grid as a PDF table on Letter paper, in greys. The grid writes its lines into a Lineas
 * sink, whose rows then become the data set of a report layout built here in code: a title, a row
 * of captions and one band that repeats for each line. Records and group rows share that band, and
 * the fields Tipo and Tono decide which of its overlapping objects show. The export has to run
 * before the layout is built, because it gathers both the captions and the grey pairs.
 */
#include "reports/RejillaPdf.h"

#include <map>

#include "platform/grid/Grid.h"
#include "platform/report/DataSet.h"
#include "platform/report/Exports.h"
#include "platform/report/Layout.h"
#include "platform/report/Renderer.h"

namespace velora::reports {
namespace {

constexpr double kMargen = 12.7;
// The width between the margins: 215.9 - 25.4 = 190.5 mm.
constexpr double kAncho = 215.9 - 2 * kMargen;
constexpr double kAlto = 4.5;
// A column of 100 pixels comes out 21 mm wide, so up to 907 pixels of columns fit in the width
// without narrowing.
constexpr double kMmPorPixel = 0.21;

// The export's lines as the data set's rows: Tipo 0 a record, 1 a group
// row (its text in C0); Tono the colour pair of the coloured cell.
class Lineas : public velora::grid::ExportSink {
 public:
  QStringList captions;
  std::vector<std::vector<velora::report::Value>> filas;
  std::vector<int> registros;  // the record of each data line, in order
  size_t siguiente = 0;
  std::function<int(int record)> tono;

  void header(const QStringList& c) override { captions = c; }
  // Level 2 indents the text by 8 blanks. The row has as many values as a record's, two more than
  // there are captions, so header must have come before; Tipo and Tono go in the last two.
  void groupRow(int level, const QString& text) override {
    std::vector<velora::report::Value> f(size_t(captions.size()) + 2);
    f[0] = velora::report::Value(QString(level * 4, QLatin1Char(' ')) + text);
    f[size_t(captions.size())] = velora::report::Value(1);
    f[size_t(captions.size()) + 1] = velora::report::Value(-1);
    filas.push_back(std::move(f));
  }
  void dataRow(const QStringList& cells) override {
    std::vector<velora::report::Value> f;
    for (const QString& c : cells) f.emplace_back(c);
    f.emplace_back(0);
    // The sink is not told which record a line shows, so the lines are matched by order with the
    // list from exportedRecords. Past its end the record is -1, and so is the tone.
    const int record = siguiente < registros.size() ? registros[siguiente] : -1;
    ++siguiente;
    f.emplace_back(tono && record >= 0 ? tono(record) : -1);
    filas.push_back(std::move(f));
  }
  // Totals of groups and of the grid are left out of the printed table.
  void groupFooter(int, const QStringList&) override {}
  void footer(const QStringList&) override {}
};

velora::report::ReportObject texto(double x, double y, double w, const QString& contenido) {
  velora::report::ReportObject o;
  o.kind = velora::report::ObjectKind::Text;
  o.x = x;
  o.y = y;
  o.width = w;
  o.height = kAlto;
  o.text = contenido;
  o.fontSize = 7;
  o.wordWrap = false;
  o.vAlign = QStringLiteral("center");
  o.frameLeft = o.frameTop = o.frameRight = o.frameBottom = true;
  o.frameWidth = 0.1;
  return o;
}

}  // namespace

// Takes the HSL lightness, halfway between the strongest and the weakest channel: (200, 100, 50)
// becomes a grey of 125. The three channels come out equal, so red() alone is enough to tell a
// grey.
QColor GrisDe(const QColor& color) {
  const int l = color.toHsl().lightness();
  return QColor(l, l, l);
}

bool ExportaRejillaPdf(const velora::grid::Grid& grid, const RejillaEnPapel& papel, const QString& ruta,
                       QString* error) {
  Lineas lineas;
  lineas.registros = grid.exportedRecords();
  // Each pair of greys gets a number; the coloured cell has one object per pair.
  std::map<std::pair<int, int>, int> tonos;
  if (papel.colores && !papel.campoColoreado.isEmpty()) {
    lineas.tono = [&](int record) {
      const auto [fondo, letra] = papel.colores(record);
      const std::pair<int, int> par{GrisDe(fondo).red(), GrisDe(letra).red()};
      // A new pair takes the next number, from 0 on; for a known pair emplace inserts nothing and
      // returns the entry with its first number.
      return tonos.emplace(par, int(tonos.size())).first->second;
    };
  }
  // Calls the sink line by line and thereby fills `tonos` too, which the objects of the coloured
  // column are made from further down.
  grid.exportTo(lineas);
  const int n = int(lineas.captions.size());

  // Column widths from the grid's, narrowed to the page when wider.
  std::vector<double> anchos;
  int coloreada = -1;
  {
    const std::vector<int> shown = grid.shownColumns();
    double total = 0;
    for (int i = 0; i < n; ++i) {
      // In the table view, position i of the export is mapped to its column in the grid to find
      // width and field. In another view, or past the shown columns, the width is 30 mm and no
      // column is coloured.
      const int c = grid.shownView() == velora::grid::Grid::View::Table && i < int(shown.size()) ? shown[size_t(i)] : -1;
      const double w = c >= 0 ? grid.columns()[size_t(c)].width * kMmPorPixel : 30.0;
      if (c >= 0 && grid.columns()[size_t(c)].field.compare(papel.campoColoreado, Qt::CaseInsensitive) == 0)
        coloreada = i;
      anchos.push_back(w);
      total += w;
    }
    // The widths shrink in proportion: 381 mm in total halves each column, so one of 40 mm becomes
    // 20.
    if (total > kAncho)
      for (double& w : anchos) w *= kAncho / total;
  }
  // Summed again because the widths may just have changed; a table that was narrowed starts at the
  // left margin.
  double total = 0;
  for (double w : anchos) total += w;
  const double x0 = (kAncho - total) / 2;  // centred

  // The names must follow the order in which Lineas fills a row: the cells, then Tipo, then Tono.
  QStringList campos;
  for (int i = 0; i < n; ++i) campos << QStringLiteral("C%1").arg(i);
  campos << QStringLiteral("Tipo") << QStringLiteral("Tono");
  velora::report::MemoryDataSet datos(QStringLiteral("Datos"), campos);
  for (auto& f : lineas.filas) datos.addRow(std::move(f));

  velora::report::Layout layout;
  layout.title = papel.titulo;
  velora::report::Page page;
  page.setPaper(QStringLiteral("Letter"));
  page.marginLeft = page.marginTop = page.marginRight = page.marginBottom = kMargen;

  velora::report::Band cabeza;
  cabeza.kind = velora::report::BandKind::PageHeader;
  cabeza.height = 10;
  {
    velora::report::ReportObject t = texto(0, 0, kAncho, papel.titulo);
    t.height = 7;
    t.fontSize = 12;
    t.bold = true;
    t.hAlign = QStringLiteral("center");
    t.frameLeft = t.frameTop = t.frameRight = t.frameBottom = false;
    cabeza.objects.push_back(t);
  }
  page.bands.push_back(cabeza);

  velora::report::Band columnas;
  columnas.kind = velora::report::BandKind::DataHeader;
  columnas.height = kAlto;
  double x = x0;
  for (int i = 0; i < n; ++i) {
    velora::report::ReportObject t = texto(x, 0, anchos[size_t(i)], lineas.captions[i]);
    t.bold = true;
    t.background = QColor(217, 217, 217);
    columnas.objects.push_back(t);
    x += anchos[size_t(i)];
  }
  page.bands.push_back(columnas);

  velora::report::Band filas;
  filas.kind = velora::report::BandKind::Data;
  filas.dataSet = QStringLiteral("Datos");
  filas.height = kAlto;
  {
    // Spans the whole table in the same place as the cells; Tipo picks the one or the others for
    // each line.
    velora::report::ReportObject grupo = texto(x0, 0, total, QStringLiteral("[Datos.\"C0\"]"));
    grupo.bold = true;
    grupo.background = QColor(238, 238, 238);
    grupo.visible = QStringLiteral("Datos.\"Tipo\" = 1");
    filas.objects.push_back(grupo);
  }
  x = x0;
  for (int i = 0; i < n; ++i) {
    const QString campo = QStringLiteral("[Datos.\"C%1\"]").arg(i);
    if (i == coloreada && !tonos.empty()) {
      // The objects of this column lie on top of each other, one per grey pair, and a record shows
      // the one whose number is in its Tono. With three pairs there are three objects.
      for (const auto& [par, tono] : tonos) {
        velora::report::ReportObject t = texto(x, 0, anchos[size_t(i)], campo);
        t.background = QColor(par.first, par.first, par.first);
        t.color = QColor(par.second, par.second, par.second);
        t.visible = QStringLiteral("(Datos.\"Tipo\" = 0) and (Datos.\"Tono\" = %1)").arg(tono);
        filas.objects.push_back(t);
      }
    } else {
      velora::report::ReportObject t = texto(x, 0, anchos[size_t(i)], campo);
      t.visible = QStringLiteral("Datos.\"Tipo\" = 0");
      filas.objects.push_back(t);
    }
    x += anchos[size_t(i)];
  }
  page.bands.push_back(filas);
  layout.pages.push_back(page);

  // When the layout cannot be prepared, the PDF step is not reached and `error` is what the
  // preparation left there.
  auto prepared = velora::report::prepareReport(layout, {&datos}, {}, error);
  if (!prepared) return false;
  return velora::report::exportReport(*prepared, velora::report::ExportFormat::Pdf, ruta, error);
}

}  // namespace velora::reports

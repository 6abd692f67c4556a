/*
 * Builds a sample grid with known contents and checks that a grid's header shows a caption
 * completely. The check compares the text first and then measures it, so its failure message tells
 * a changed caption from one that is too wide.
 */
#include "testing/GridFixture.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

#include "platform/Textos.h"

namespace velora::testing {

std::unique_ptr<grid::Grid> groupedGrid() {
  auto g = std::make_unique<grid::Grid>();
  g->setObjectName(QStringLiteral("cxGrid"));
  g->model().setFields({QStringLiteral("Departamento"), QStringLiteral("Nombre"), QStringLiteral("Minutos")});
  std::vector<grid::GridModel::Row> rows;
  // The minutes add up to 120 for Ventas (90 + 30), 61 for Almacén and 181 in the footer.
  rows.push_back({{QStringLiteral("Ventas"), QStringLiteral("Peña"), 90}, {}, {}});
  rows.push_back({{QStringLiteral("Ventas"), QStringLiteral("<b>x</b> & y"), 30}, {}, {}});
  rows.push_back({{QStringLiteral("Almacén"), QStringLiteral("=1+1"), 61}, {}, {}});
  g->model().setRows(std::move(rows));
  // The cells keep plain minutes, so sums work on numbers; only the displayed text is converted.
  const auto hours = [](const QVariant& v) { return MinutosAHoras(v.toLongLong()); };
  grid::GridColumn department;
  department.caption = QStringLiteral("Departamento");
  department.field = QStringLiteral("Departamento");
  department.visible = false;
  department.groupIndex = 0;
  grid::GridColumn name;
  name.caption = QStringLiteral("Nombre");
  name.field = QStringLiteral("Nombre");
  name.width = 160;
  name.editor = QStringLiteral("cxEditRepositoryLabelLeft");
  grid::GridColumn minutes;
  minutes.caption = QStringLiteral("Tiempo");
  minutes.field = QStringLiteral("Minutos");
  minutes.width = 70;
  minutes.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
  minutes.footerSum = true;
  minutes.groupSum = true;
  minutes.displayText = hours;
  // The order fixes the column numbers: 0 is the hidden department, 1 the name, 2 the minutes.
  g->setColumns({department, name, minutes});
  return g;
}

::testing::AssertionResult captionWhole(const grid::Grid& g, int column) {
  const QString caption = g.columns()[size_t(column)].caption;
  const QString shown = g.shownCaption(column);
  // A caption may be wrapped, so line breaks count as blanks; a lost word or an added "…" makes
  // the texts differ. The copy keeps `shown` intact for the split into lines below.
  if (QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')) != caption)
    return ::testing::AssertionFailure() << "\"" << caption.toStdString() << "\" shown as \"" << shown.toStdString() << "\"";
  // A filtered column's caption is drawn bold and italic.
  QFont font = g.tableView()->horizontalHeader()->font();
  if (g.isFiltered(column)) {
    font.setBold(true);
    font.setItalic(true);
  }
  const QFontMetrics fm(font);
  // Each line is measured by itself, since wrapped lines share the same width. A line exactly as
  // wide as the room passes.
  for (const QString& line : shown.split(QLatin1Char('\n')))
    if (fm.horizontalAdvance(line) > g.captionRoom(column))
      return ::testing::AssertionFailure() << "\"" << line.toStdString() << "\" of \"" << caption.toStdString() << "\" needs "
                                           << fm.horizontalAdvance(line) << " px, has " << g.captionRoom(column);
  return ::testing::AssertionSuccess();
}

}  // namespace velora::testing

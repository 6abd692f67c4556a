#include "testing/GridFixture.h"

#include "platform/Textos.h"

namespace velora::testing {

std::unique_ptr<grid::Grid> groupedGrid() {
  auto g = std::make_unique<grid::Grid>();
  g->setObjectName(QStringLiteral("cxGrid"));
  g->model().setFields({QStringLiteral("Departamento"), QStringLiteral("Nombre"), QStringLiteral("Minutos")});
  std::vector<grid::GridModel::Row> rows;
  rows.push_back({{QStringLiteral("Ventas"), QStringLiteral("Peña"), 90}, {}, {}});
  rows.push_back({{QStringLiteral("Ventas"), QStringLiteral("<b>x</b> & y"), 30}, {}, {}});
  rows.push_back({{QStringLiteral("Almacén"), QStringLiteral("=1+1"), 61}, {}, {}});
  g->model().setRows(std::move(rows));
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
  g->setColumns({department, name, minutes});
  return g;
}

}  // namespace velora::testing

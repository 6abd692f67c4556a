/*
 * Builds what the report and list windows have in common: export buttons, a layout's report
 * object, the select text of a coded column, row colours, the reading of a statement and the
 * widening of columns. A read goes through LeeEnGrid, which prepares the query, lets the caller
 * bind its values and hands it to LeeFilasReporte. The rows reach the grid's model in one piece,
 * after the last was fetched. An error's text travels back the same way and is logged in
 * LeeEnGrid.
 */
#include "reports/PiezasReporte.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

#include "attendance/ScheduleData.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "platform/Bitacora.h"
#include "platform/Textos.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "employees/Departamentos.h"
#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"
#include "platform/report/Report.h"

namespace velora::reports {

BotonesExporta CreaBotonesExporta(QWidget* parent, const velora::grid::Grid& grid, const QString& titulo) {
  // The click handlers keep this pointer and not a copy of the grid, so the grid must live as long
  // as the buttons can be clicked.
  const velora::grid::Grid* g = &grid;
  return CreaBotonesExporta(parent, [g, titulo] { return std::make_pair(g, titulo); });
}

BotonesExporta CreaBotonesExporta(QWidget* parent, GridExportada actual) {
  using velora::employees::Boton;
  BotonesExporta b;
  b.btnExportaExcel = Boton(parent, "btnExportaExcel", QStringLiteral("Exporta Excel"),
                            QStyle::SP_FileDialogDetailedView, QStringLiteral("Exporta Excel"));
  b.btnExportaXLM = Boton(parent, "btnExportaXLM", QStringLiteral("Exporta XLM"), QStyle::SP_FileDialogContentsView,
                          QStringLiteral("Exporta XLM"));
  b.btnExportaTXT =
      Boton(parent, "btnExportaTXT", QStringLiteral("Exporta TXT"), QStyle::SP_FileIcon, QStringLiteral("Exporta TXT"));
  b.btnExportaHTML = Boton(parent, "btnExportaHTML", QStringLiteral("Exporta HTML"), QStyle::SP_DirLinkIcon,
                           QStringLiteral("Exporta HTML"));
  using Exporta = void (*)(const velora::grid::Grid&, const QString&);
  // Each connection holds its own copy of `actual` and asks it at the click, so a change of tab
  // needs no reconnecting. A null grid makes the click do nothing. With parent as the context
  // object, the connection ends when parent is destroyed.
  const auto conecta = [&](QToolButton* boton, Exporta exporta) {
    QObject::connect(boton, &QToolButton::clicked, parent, [actual, exporta] {
      const auto [grid, titulo] = actual();
      if (grid) exporta(*grid, titulo);
    });
  };
  conecta(b.btnExportaExcel, [](const velora::grid::Grid& g, const QString& t) { ExportaExcel(g, t); });
  conecta(b.btnExportaXLM, [](const velora::grid::Grid& g, const QString& t) { ExportaXML(g, t); });
  conecta(b.btnExportaTXT, [](const velora::grid::Grid& g, const QString& t) { ExportaTXT(g, t); });
  conecta(b.btnExportaHTML, [](const velora::grid::Grid& g, const QString& t) { ExportaHTML(g, t); });
  b.fila = new QHBoxLayout;
  for (QToolButton* x : {b.btnExportaExcel, b.btnExportaXLM, b.btnExportaTXT, b.btnExportaHTML}) b.fila->addWidget(x);
  return b;
}

std::unique_ptr<velora::report::Report> CreaReporte(const QString& builtin, velora::report::DataSet* datos) {
  auto reporte = std::make_unique<velora::report::Report>(builtin);
  reporte->addDataSet(datos);
  // Only these two variables answer; any other name prints nothing.
  reporte->variables().setValue(QStringLiteral("Empresa"), std::function<velora::report::Value()>([] {
                                  return velora::report::Value(RazonSocialEmpresa);
                                }));
  reporte->variables().setValue(QStringLiteral("Version"), std::function<velora::report::Value()>([] {
                                  return velora::report::Value(VersionAplicacion());
                                }));
  return reporte;
}

QString TextoDeCodigo(const QString& columna, std::initializer_list<std::pair<int, const char*>> textos,
                      const char* otro, bool conNumero) {
  // For column X with the texts 1 'A' and 2 'B', no `otro` and conNumero set, this gives Trim(Case
  // X When 1 Then 'A' When 2 Then 'B' Else Cast(X As VarChar(11)) End). `otro` wins over conNumero
  // when both are given. Eleven characters hold the longest 32-bit number, -2147483648.
  QString t = QStringLiteral("Trim(Case %1").arg(columna);
  for (const auto& [valor, texto] : textos)
    t += QStringLiteral(" When %1 Then '%2'").arg(valor).arg(QString::fromUtf8(texto));
  if (otro) t += QStringLiteral(" Else '%1'").arg(QString::fromUtf8(otro));
  else if (conNumero) t += QStringLiteral(" Else Cast(%1 As VarChar(11))").arg(columna);
  return t + QStringLiteral(" End)");
}

std::pair<QColor, QColor> ColoresDeFila(const velora::grid::GridModel& m, int record) {
  const auto color = [&](const char* r, const char* g, const char* b) {
    return TfraDepartamentos::ColorDeBytes(m.value(record, QLatin1String(r)).toInt(),
                                           m.value(record, QLatin1String(g)).toInt(),
                                           m.value(record, QLatin1String(b)).toInt());
  };
  return {color("Red", "Green", "Blue"), color("FontRed", "FontGreen", "FontBlue")};
}

bool LeeFilasReporte(QSqlQuery& q, std::vector<velora::grid::GridModel::Row>* rows, QString* error,
                     const std::function<void(QVariantList&)>& completa) {
  rows->clear();
  bool ok = q.exec();
  if (ok) {
    const int n = q.record().count();
    std::vector<bool> fechas(size_t(n), false);
    // The column types are looked up once here, so the loop over the rows need not ask the record
    // again for each value.
    for (int i = 0; i < n; ++i) fechas[size_t(i)] = q.record().field(i).metaType().id() == QMetaType::QDateTime;
    while (q.next()) {
      QVariantList fila;
      fila.reserve(n);
      for (int i = 0; i < n; ++i) {
        QVariant v = q.value(i);
        // Time stamps as stored (wall clock), whatever the machine's zone.
        if (fechas[size_t(i)] && !v.isNull()) v = velora::attendance::FechaHoraDe(v);
        fila << v;
      }
      // Runs on the fetched values, before the row is moved into the list, so what it changes in
      // `fila` is what the grid gets.
      if (completa) completa(fila);
      rows->push_back({std::move(fila), {}, {}});
    }
    // next() returns false at the end of the rows and also when a fetch fails; the last error
    // tells the two apart. On a failure the rows already fetched are dropped, so a partial result
    // is not taken for a whole one.
    ok = !q.lastError().isValid();
  }
  if (!ok) {
    if (error) *error = velora::employees::TextoError(q);
    rows->clear();
    return false;
  }
  return true;
}

bool LeeEnGrid(velora::grid::Grid& grid, int& xRecNo, const LecturaReporte& lectura) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on every way out of the function, the early returns included.
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  velora::grid::GridModel& model = grid.model();
  // Counted from 1, while the grid's focus counts from 0. No focused row (a negative number) is
  // taken as the first. This must be read before the model is cleared, which removes the rows it
  // refers to.
  xRecNo = 1;
  if (model.count() > 0) xRecNo = std::max(grid.focusedRecord(), 0) + 1;
  model.clear();

  QSqlQuery q(ConexionPrincipal());
  // Must be set before the query runs; the rows are read once from first to last, so the driver
  // need not keep them for going back.
  q.setForwardOnly(true);
  QString error;
  std::vector<velora::grid::GridModel::Row> rows;
  bool ok = q.prepare(lectura.sentencia);
  if (ok) {
    if (lectura.asigna) lectura.asigna(q);
    ok = LeeFilasReporte(q, &rows, &error, lectura.completa);
  } else {
    error = velora::employees::TextoError(q);
  }
  if (!ok) {
    RegistraError(lectura.contexto, QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  if (rows.empty()) return false;
  model.setRows(std::move(rows));
  // Fewer rows may come back than before: with record 9 focused and 4 rows read, min(9, 4) - 1
  // focuses index 3, the last one. xRecNo itself stays 9.
  grid.setFocusedRecord(std::min(xRecNo, model.count()) - 1);
  return true;
}

void AmpliaColumnas(const velora::grid::Grid& grid, std::vector<velora::grid::GridColumn>& columnas,
                    const QString& muestra) {
  const QHeaderView* cabecera = grid.tableView()->horizontalHeader();
  const QFontMetrics medidas(cabecera->font());
  const int margen = 2 * cabecera->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, cabecera) + 6;
  // Counts the lines a caption takes at a given width: the height of its wrapped text divided by
  // the line spacing. The 10000 is just a height that leaves room for the wrapping.
  const auto lineas = [&medidas](const QString& texto, int ancho) {
    return medidas.boundingRect(QRect(0, 0, ancho, 10000), Qt::TextWordWrap, texto).height() / medidas.lineSpacing();
  };
  const QTableView* vista = grid.tableView();
  const int celda = muestra.isEmpty() ? 0
                                      : QFontMetrics(vista->font()).horizontalAdvance(muestra) +
                                            2 * (vista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista) + 1) + 6;
  for (velora::grid::GridColumn& c : columnas) {
    // First wide enough for the sample text, then 5 pixels at a time until the caption takes two
    // lines. The limit of 400 ends the loop for a caption with a word too long to fit; a column
    // that starts at 400 or more is left to its width.
    c.width = std::max(c.width, celda);
    while (c.width < 400 && lineas(c.caption, c.width - margen) > 2) c.width += 5;
  }
}

}  // namespace velora::reports

// The compact row store: values come back as given (type, nulls, widths
// that grow), repeated texts are stored once, and a grid model holding it
// behaves as a model with plain rows.
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>
#include <limits>

#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "testing/QtPrinters.h"

namespace {

using velora::grid::CompactRows;
using velora::grid::GridModel;

const QDateTime kStamp(QDate(2024, 3, 10), QTime(8, 1, 2, 3), Qt::UTC);

// Each case: the values of one column, row by row, read back unchanged.
struct Column {
  const char* name;
  QVariantList values;
};

TEST(CompactRows, EveryValueComesBackWithItsTypeAndItsNulls) {
  const QVariant nullText(QMetaType::fromType<QString>());
  const QVariant nullStamp(QMetaType::fromType<QDateTime>());
  const Column columns[] = {
      // A null before the first value keeps the driver's type.
      {"int, widening", {QVariant(QMetaType::fromType<int>()), 1, -129, 40000, std::numeric_limits<int>::min(), 7}},
      {"bigint past 32 bits", {qlonglong(5), qlonglong(5'000'000'000), qlonglong(-5'000'000'000)}},
      {"double", {1.5, -0.0, 1e300, QVariant(QMetaType::fromType<double>())}},
      {"text, repeated", {"Registro Manual", "", nullText, "Registro Manual", QString::fromUtf8("Año ñ"), ""}},
      {"wall-clock stamps", {kStamp, nullStamp, QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC)}},
      {"local stamps", {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime)}},
      {"date and time", {QDate(2024, 1, 1), QVariant(QMetaType::fromType<QDate>()), QDate(1, 1, 1)}},
      {"time", {QTime(0, 0), QTime(23, 59, 59, 999)}},
      // Types mixed in one column: each value as it came.
      {"mixed", {1, "uno", 2.5, QVariant(), QByteArray("\x01\x02", 2)}},
      {"text after a number", {7, "siete"}},
      {"stamp with an offset", {QDateTime(QDate(2024, 3, 10), QTime(8, 0), Qt::OffsetFromUTC, 3600), kStamp}},
      {"all null", {QVariant(QMetaType::fromType<int>()), QVariant(QMetaType::fromType<int>())}},
  };
  for (const Column& c : columns) {
    SCOPED_TRACE(c.name);
    CompactRows rows(3);
    for (const QVariant& v : c.values) rows.append({42, v});  // the value in field 1
    ASSERT_EQ(rows.count(), c.values.size());
    for (int r = 0; r < rows.count(); ++r) {
      SCOPED_TRACE(r);
      const QVariant got = rows.value(r, 1);
      const QVariant& want = c.values[r];
      EXPECT_EQ(got.isNull(), want.isNull());
      EXPECT_EQ(got.metaType(), want.metaType());
      if (!want.isNull()) {
        EXPECT_EQ(got, want);
      }
      if (want.typeId() == QMetaType::QDateTime && !want.isNull()) {
        EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec());
      }
      EXPECT_EQ(rows.value(r, 0), QVariant(42));
      // A field not given is null; one past the end is nothing.
      EXPECT_TRUE(rows.value(r, 2).isNull());
      EXPECT_FALSE(rows.value(r, 3).isValid());
    }
  }
}

TEST(CompactRows, ChangedValuesKeepTheOthersAndRepeatedTextsAreStoredOnce) {
  CompactRows rows(2);
  for (int i = 0; i < 1000; ++i) rows.append({i % 3, i % 2 ? "Entrada" : "Salida"});
  // The same characters behind every row of a text.
  EXPECT_EQ(rows.value(1, 1).toString().constData(), rows.value(999, 1).toString().constData());
  EXPECT_NE(rows.value(0, 1).toString().constData(), rows.value(1, 1).toString().constData());

  // A wider number and a new type in the middle leave every other row as it was.
  EXPECT_TRUE(rows.setValue(500, 0, 1'000'000));
  EXPECT_TRUE(rows.setValue(501, 1, 3));
  EXPECT_TRUE(rows.setValue(502, 1, QVariant(QMetaType::fromType<QString>())));
  EXPECT_FALSE(rows.setValue(1000, 0, 1));
  for (int i = 0; i < 1000; ++i) {
    const QVariant clave = i == 500 ? QVariant(1'000'000) : QVariant(i % 3);
    const QVariant texto = i == 501 ? QVariant(3) : i == 502 ? QVariant() : QVariant(i % 2 ? "Entrada" : "Salida");
    ASSERT_EQ(rows.value(i, 0), clave) << i;
    if (i == 502) ASSERT_TRUE(rows.value(i, 1).isNull());
    else ASSERT_EQ(rows.value(i, 1), texto) << i;
  }

  // A punch-log-like row: about 40 bytes in all against some 300 for the
  // same rows as one QVariantList each.
  CompactRows log(6);
  for (int i = 0; i < 20000; ++i)
    log.append({i % 500 + 1, QStringLiteral("Empleado %1").arg(i % 500), kStamp.addSecs(i * 60),
                i % 7 ? "Entrada" : "Salida", QStringLiteral("03 Marzo"), i % 366});
  EXPECT_LT(log.bytes() / log.count(), 40) << log.bytes();
}

TEST(GridModel, ACompactStoreBehavesAsPlainRows) {
  GridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.setFields({"ID", "Nombre", "Fecha"});
  QSignalSpy resets(&model, &GridModel::modelReset);
  CompactRows rows(3);
  rows.append({1, "Ana", kStamp});
  rows.append({2, QVariant(QMetaType::fromType<QString>()), kStamp.addDays(1)});
  model.setCompactRows(std::move(rows));
  EXPECT_EQ(resets.count(), 1);
  EXPECT_TRUE(model.isCompact());
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.data(model.index(0, 1)), QVariant("Ana"));
  EXPECT_EQ(model.value(1, "fecha"), QVariant(kStamp.addDays(1)));
  EXPECT_TRUE(model.value(1, 1).isNull());
  EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
  EXPECT_EQ(model.row(1).values, (QVariantList{2, QVariant(QMetaType::fromType<QString>()), kStamp.addDays(1)}));

  // Not editable unless asked; an edit stays compact and is signalled.
  EXPECT_FALSE(model.setData(model.index(0, 1), "Bea"));
  model.setEditable("Nombre", true);
  QSignalSpy changed(&model, &GridModel::dataChanged);
  EXPECT_TRUE(model.setData(model.index(0, 1), "Bea"));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(model.isCompact());
  EXPECT_EQ(model.value(0, 1), QVariant("Bea"));

  // Colours, new and removed rows turn it into plain rows, values kept.
  model.setRowColors(1, Qt::red);
  EXPECT_FALSE(model.isCompact());
  EXPECT_EQ(model.background(1), QColor(Qt::red));
  EXPECT_EQ(model.value(0, 1), QVariant("Bea"));
  EXPECT_EQ(model.value(1, 2), QVariant(kStamp.addDays(1)));
  model.appendRow({3, "Luis"});
  EXPECT_EQ(model.count(), 3);

  CompactRows again(3);
  again.append({9, "Otro", kStamp});
  model.setCompactRows(std::move(again));
  model.removeRow(0);
  EXPECT_EQ(model.count(), 0);
  model.setCompactRows(CompactRows(3));
  model.clear();
  EXPECT_FALSE(model.isCompact());
  EXPECT_EQ(model.count(), 0);
}

TEST(GridModel, AGridShowsCompactRows) {
  velora::grid::Grid grid;
  grid.model().setFields({"ID", "Nombre"});
  grid.setColumns({{"ID", "ID"}, {"Nombre", "Nombre"}});
  CompactRows rows(2);
  for (int i = 0; i < 50; ++i) rows.append({i, i % 2 ? "Ana" : "Luis"});
  grid.model().setCompactRows(std::move(rows));
  QAbstractItemModelTester tester(grid.tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(grid.viewRowCount(), 50);
  EXPECT_EQ(grid.cellText(49, 1), "Ana");
  grid.setFocusedRecord(49);
  EXPECT_EQ(grid.recordCounterText(), "50 de 50");
  grid.sortBy(1);
  EXPECT_EQ(grid.viewText(0, 1), "Ana");
  EXPECT_EQ(grid.viewText(49, 1), "Luis");
}

}  // namespace

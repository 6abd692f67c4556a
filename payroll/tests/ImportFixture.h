#pragma once
#include <QCoreApplication>
#include <QPointer>
#include <QSqlQuery>
#include <QStringList>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/MainVelora.h"
#include "payroll/Importar.h"
#include "platform/sheet/Sheet.h"
#include "testing/employees/EmployeesFixture.h"

namespace velora::testing {

// The import window on a test's own database (through the main window's
// connection, as the program has it).
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world.main->ConnectDB());  // as after the login
    w = new TfrmImportar;
  }
  void TearDown() override { delete w.data(); }

  // The texts of column A from row `from` to `to` (sheet numbering); "-"
  // for an absent cell.
  static QStringList columnA(const ui::Sheet* s, int from, int to) {
    QStringList out;
    for (int r = from - 1; r < to; ++r) out << (s->hasCell(r, 0) ? s->cellText(r, 0) : QStringLiteral("-"));
    return out;
  }
  // Rows as "a|b|c" texts.
  QStringList rows(const QString& sql) {
    QStringList out;
    for (const QVariantList& row : world.rows(sql)) {
      QStringList cells;
      for (const QVariant& v : row) cells << v.toString();
      out << cells.join(QLatin1Char('|'));
    }
    return out;
  }

  EmployeesWorld world;
  QPointer<TfrmImportar> w;
};

}  // namespace velora::testing

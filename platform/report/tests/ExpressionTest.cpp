/*
 * Tests the expression language of the layouts: parsing, field lookup, null rules, functions and
 * limits. Most cases are tables of source text and expected print, run through eval, which parses,
 * evaluates against a Ctx and returns the result or a marked error as text. Ctx serves fields from
 * a one-row data set and fixed page variables, so results depend on neither a report nor the
 * clock.
 */
#include <gtest/gtest.h>

#include "platform/report/Expression.h"
#include "testing/report/ReportKit.h"

using namespace velora::report;

namespace {

// Fields from one memory data set and fixed page variables.
class Ctx final : public EvalContext {
 public:
  explicit Ctx(std::vector<DataSet*> sets) : sets_(std::move(sets)) {}
  FieldRef resolveField(const QString& ds, const QString& field) override {
    DataSet* d = findDataSet(sets_, ds);
    // A field that is unknown fails when evaluated, not when parsed, because only the context
    // knows the data sets.
    if (!d || d->fieldIndex(field) < 0) throw EvalError{QStringLiteral("desconocido %1.%2").arg(ds, field)};
    ++resolutions;
    return {d, d->fieldIndex(field)};
  }
  // The cast holds because resolveField above stores a DataSet pointer as the source.
  Value fieldValue(const FieldRef& r) override { return static_cast<const DataSet*>(r.source)->value(r.index); }
  Value variable(Variable v) override {
    switch (v) {
      case Variable::Page: return Value(qint64(2));
      case Variable::TotalPages: return Value(qint64(5));
      case Variable::Line: return Value(qint64(7));
      // The remaining variables, Date among them, give a fixed day, so Date + 1 is 11/03/2024 on
      // any run.
      default: return Value(QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    }
  }
  // Counts successful lookups, which lets a test see whether an expression resolves its fields
  // again.
  int resolutions = 0;

 private:
  std::vector<DataSet*> sets_;
};

// Failures come back as text starting with <parse: or <error:, so a test can tell a refused text
// from one that failed while evaluating.
QString eval(const QString& text, Ctx& ctx) {
  QString error;
  auto e = Expression::parse(text, &error);
  if (!e) return QStringLiteral("<parse: ") + error + '>';
  try {
    return e->evaluate(ctx).toText();
  } catch (const EvalError& err) {
    return QStringLiteral("<error: ") + err.message + '>';
  }
}

}  // namespace

class Expressions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values follow the order of the field names below. The two times are five minutes apart, the
    // fourth field is Null and the name has blanks for Trim to remove.
    data.addRow({Value(qint64(12)), Value(QDateTime(QDate(2024, 3, 10), QTime(7, 55))),
                 Value(QDateTime(QDate(2024, 3, 10), QTime(8, 0))), Value(), Value(QStringLiteral("  Ana  ")), Value(22.857)});
    data.first();
  }
  // Firebird hands unquoted aliases back upper-case.
  MemoryDataSet data{QStringLiteral("frxDBDataset"),
                     {"CLAVEEMPLEADO", "REGISTROENTRADA", "ENTRADA", "NULO", "NOMBRE", "PROMEDIO"}};
  // Declared before ctx, as data is, since ctx keeps pointers to both.
  UserDataSet vars;
  Ctx ctx{{&data, &vars}};
};

TEST_F(Expressions, FieldsResolveWithoutCaseAndOnlyOncePerContext) {
  EXPECT_EQ(eval(R"(frxDBDataset."CLAVEEMPLEADO")", ctx), "12");
  EXPECT_EQ(eval(R"(FRXDBDATASET."ClaveEmpleado" + frxdbdataset.claveempleado)", ctx), "24");
  auto e = Expression::parse(R"(frxDBDataset."ClaveEmpleado" * 2)", nullptr);
  e->evaluate(ctx);
  e->evaluate(ctx);
  // One for the first expression, two for the second, which names the field twice, and one for the
  // third although it was evaluated twice.
  EXPECT_EQ(ctx.resolutions, 1 + 2 + 1);
  EXPECT_TRUE(eval(R"(frxDBDataset."NoExiste")", ctx).startsWith("<error"));
  vars.declare("Password");
  EXPECT_EQ(eval(R"(frxUserDataSet."Password")", ctx), "");  // declared, never given a value
  EXPECT_TRUE(eval(R"(frxUserDataSet."Otra")", ctx).startsWith("<error"));
}

TEST_F(Expressions, IifComparesDateTimesAndOnlyComputesTheChosenBranch) {
  EXPECT_EQ(eval(R"(IIF(frxDBDataset."REGISTROENTRADA" < frxDBDataset."ENTRADA", 'antes', 'despues'))", ctx), "antes");
  // 07:55 is not later than 08:00, so the second branch is chosen; computing the first as well
  // would end in the division error.
  EXPECT_EQ(eval(R"(IIF(frxDBDataset."REGISTROENTRADA" >= frxDBDataset."ENTRADA", 1 / 0, 'ok'))", ctx), "ok");
  // The difference is 300000 / 86400000 of a day, about 0.00347, which prints as 00:05.
  EXPECT_EQ(eval(R"(FormatDateTime('hh:nn', frxDBDataset."ENTRADA" - frxDBDataset."REGISTROENTRADA"))", ctx), "00:05");
  EXPECT_EQ(eval(R"(FormatDateTime('dd/mm/yyyy', Date + 1))", ctx), "11/03/2024");
}

TEST_F(Expressions, NullPrintsEmptyCountsZeroAndComparesFalse) {
  // Null fails both = 0 and <> 0, so one comparison is not the negation of the other and IsNull is
  // the way to test for it. Beside a number it adds 0, beside text it adds nothing.
  const char* cases[][2] = {
      {R"(frxDBDataset."NULO")", ""},
      {R"(frxDBDataset."NULO" + 5)", "5"},
      {R"('a' + frxDBDataset."NULO" + 'b')", "ab"},
      {R"(IIF(frxDBDataset."NULO" = 0, 'si', 'no'))", "no"},
      {R"(IIF(frxDBDataset."NULO" <> 0, 'si', 'no'))", "no"},
      {R"(IIF(IsNull(frxDBDataset."NULO"), 'nulo', 'valor'))", "nulo"},
      {R"(FormatFloat('0.00', frxDBDataset."NULO"))", ""},
      {R"(MinutosAHoras(frxDBDataset."NULO"))", ""},
      {R"(Length(frxDBDataset."NULO"))", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c[0], ctx), c[1]) << c[0];
}

TEST_F(Expressions, WhitelistedFunctionsAndOperators) {
  // Copy counts from 1, so position 2 with length 3 takes "elo" from Velora, and a start past the
  // end gives empty text. Length counts characters, not UTF-8 bytes: 8 for Teléfono.
  const char* cases[][2] = {
      {R"(Trim(frxDBDataset."NOMBRE"))", "Ana"},
      {R"(UpperCase(Trim(frxDBDataset."NOMBRE")) + LowerCase('XY'))", "ANAxy"},
      {"Copy('Velora', 2, 3)", "elo"},
      {"Copy('Velora', 9, 3)", ""},
      {"Length('Teléfono')", "8"},
      {R"(Format('%2.2f', frxDBDataset."PROMEDIO"))", "22.86"},
      {"Format('%d de %d', [Page, TotalPages#])", "2 de 5"},
      {"FormatFloat('#,##0.00', 1234.5)", "1,234.50"},
      {"MinutosAHoras(605)", "10:05"},
      {"7 / 2", "3.5"},
      {"7 - 2 * 3", "1"},
      {"-(2 + 3)", "-5"},
      {"(1 < 2) and not (2 < 1) or False", "True"},
      {"'abc' < 'abd'", "True"},
      {"Line", "7"},
      {"'it''s'", "it's"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c[0], ctx), c[1]) << c[0];
  // Both parse well and fail only on evaluation, hence the <error prefix.
  EXPECT_TRUE(eval("1 / 0", ctx).startsWith("<error"));
  EXPECT_TRUE(eval("Format('%d', 'x')", ctx).startsWith("<error"));
}

TEST_F(Expressions, ParsingRefusesUnknownNamesSyntaxAndLimits) {
  // Includes a function outside the accepted list, a wrong argument count and leftover text after
  // a complete expression; each must give no expression and a message.
  const QString refused[] = {
      "Exec('rm -rf /')",    "frxDBDataset.",  "1 +",  "IIF(1, 2)", "(1 + 2", "'sin cerrar",
      "Page; Delete",        "Trunc(1.5)",     "x",    "1 ? 2",
      QString(2001, '1'),                                   // longer than 2,000 characters
      QString(33, '(') + "1" + QString(33, ')'),            // deeper than 32 levels
  };
  for (const QString& text : refused) {
    QString error;
    EXPECT_EQ(Expression::parse(text, &error), nullptr) << text.left(40).toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
  // Nesting of 31 is still accepted, so the limit does not cut off deep but valid expressions.
  EXPECT_NE(Expression::parse(QString(31, '(') + "1" + QString(31, ')'), nullptr), nullptr);
  TextTemplate t;
  // The inner [1] belongs to the expression, so the template must end at the matching bracket and
  // not at the first one.
  EXPECT_TRUE(TextTemplate::parse(R"(Pág.: [Page] de [TotalPages#] [Format('%d', [1])])", &t, nullptr));
  EXPECT_TRUE(t.usesTotalPages());
  EXPECT_FALSE(TextTemplate::parse("abierto [Page", &t, nullptr));
  EXPECT_FALSE(TextTemplate::parse("cerrado ]", &t, nullptr));
}

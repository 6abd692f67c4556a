#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/report/Value.h"

namespace velora::report {

// Limits every expression of a layout keeps.
inline constexpr int kMaxExpressionLength = 2000;
inline constexpr int kMaxExpressionDepth = 32;

// A failure while computing a value: an unknown field, a division by zero,
// an argument of the wrong kind. The object prints empty and the run logs it.
struct EvalError {
  QString message;
};

// Where a field lives once it has been looked up: the source (a data-set
// cursor) and the column within it.
struct FieldRef {
  const void* source = nullptr;
  int index = -1;
};

enum class Variable { Page, TotalPages, Date, Time, Line };

// What an expression reads while it is computed. A field is looked up once per
// context (resolveField) and read by reference for every row after that.
class EvalContext {
 public:
  EvalContext();
  virtual ~EvalContext() = default;
  // Throws EvalError for an unknown data set or field.
  virtual FieldRef resolveField(const QString& dataSet, const QString& field) = 0;
  virtual Value fieldValue(const FieldRef& ref) = 0;
  virtual Value variable(Variable v) = 0;
  quint64 id() const { return id_; }

 private:
  quint64 id_;
};

class Node;

// A parsed expression: DataSet."Field", the page variables, literals,
// + - * /, comparisons, and/or/not and the whitelisted functions. Nothing in
// it can reach outside the values it is given.
class Expression {
 public:
  ~Expression();
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  // nullptr and *error on a syntax error, an unknown name or a limit passed.
  static std::unique_ptr<Expression> parse(const QString& text, QString* error);

  Value evaluate(EvalContext& ctx) const;  // throws EvalError
  const QString& text() const { return text_; }
  bool usesTotalPages() const { return usesTotalPages_; }
  // "DataSet.Field" of every field it reads.
  const QStringList& fields() const { return fields_; }

 private:
  Expression();
  QString text_;
  std::unique_ptr<Node> root_;
  bool usesTotalPages_ = false;
  QStringList fields_;
};

// A text with [expression] segments: "Pág.: [Page] de [TotalPages#]".
class TextTemplate {
 public:
  struct Segment {
    QString literal;
    std::shared_ptr<Expression> expression;  // set for an expression segment
  };

  static bool parse(const QString& text, TextTemplate* out, QString* error);
  const std::vector<Segment>& segments() const { return segments_; }
  bool usesTotalPages() const;
  bool isPlain() const { return segments_.size() <= 1 && (segments_.empty() || !segments_[0].expression); }

 private:
  std::vector<Segment> segments_;
};

// Checks a text, an expression or an empty value the way the loader does;
// the designer refuses what this refuses.
bool checkExpression(const QString& text, QString* error);
bool checkTemplate(const QString& text, QString* error);

}  // namespace velora::report

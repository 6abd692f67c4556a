/*
 * Parses short formulas into a tree of nodes and computes them against a context that supplies
 * field values and page variables. Parser reads the text token by token and builds the tree, using
 * functions() to find the code and argument limits of a called name. Expression owns the finished
 * tree, and evaluating it walks the nodes with the caller's EvalContext. TextTemplate cuts a text
 * into literals and bracketed formulas and parses each formula the same way. Syntax errors come
 * back as a message, while failures found during evaluation are thrown as EvalError.
 */
#include "platform/report/Expression.h"

#include <QHash>
#include <atomic>
#include <cmath>
#include <functional>

#include "platform/Textos.h"
#include "platform/Formato.h"

namespace velora::report {

namespace {
// Starts at 1 because FieldNode uses 0 to mean that it has not been resolved for a context yet.
std::atomic<quint64> nextContextId{1};
}

EvalContext::EvalContext() : id_(nextContextId++) {}

// ---- Nodes ----------------------------------------------------------------

class Node {
 public:
  virtual ~Node() = default;
  virtual Value eval(EvalContext& ctx) const = 0;
};

namespace {

class Literal final : public Node {
 public:
  explicit Literal(Value v) : v_(std::move(v)) {}
  Value eval(EvalContext&) const override { return v_; }

 private:
  Value v_;
};

class VariableNode final : public Node {
 public:
  explicit VariableNode(Variable v) : v_(v) {}
  Value eval(EvalContext& ctx) const override { return ctx.variable(v_); }

 private:
  Variable v_;
};

// Looks its field up on the first evaluation in a context and keeps the reference for the
// following rows. Another context has another id, so the field is resolved again and a reference
// from one context is not read through the next.
class FieldNode final : public Node {
 public:
  FieldNode(QString dataSet, QString field) : dataSet_(std::move(dataSet)), field_(std::move(field)) {}
  Value eval(EvalContext& ctx) const override {
    if (resolvedFor_ != ctx.id()) {
      // The id is stored after the lookup: if resolveField throws, resolvedFor_ keeps its old
      // value and the next evaluation tries again.
      ref_ = ctx.resolveField(dataSet_, field_);
      resolvedFor_ = ctx.id();
    }
    return ctx.fieldValue(ref_);
  }

 private:
  QString dataSet_, field_;
  mutable quint64 resolvedFor_ = 0;
  mutable FieldRef ref_;
};

enum class Op { Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge, And, Or };

// Comparison of two values; false whenever one of them is null.
bool compare(const Value& a, const Value& b, Op op) {
  // This holds for <> as well, and null = null is false too; IsNull is the way to test for null.
  if (a.isNull() || b.isNull()) return false;
  int c = 0;
  const bool aNum = a.isNumber() || a.type() == Value::Type::DateTime || a.type() == Value::Type::Bool;
  const bool bNum = b.isNumber() || b.type() == Value::Type::DateTime || b.type() == Value::Type::Bool;
  double x = 0, y = 0;
  bool numeric = false;
  // A text facing a number is read as a number if it parses, so 5 = '5' is true. Two texts stay
  // texts: '10' < '9' holds because '1' sorts before '9'. In 5 = 'abc' the text does not parse,
  // and both sides are compared as text.
  if (aNum && bNum) {
    x = a.toDouble();
    y = b.toDouble();
    numeric = true;
  } else if (aNum && b.string() && parseNumber(*b.string(), &y)) {
    x = a.toDouble();
    numeric = true;
  } else if (bNum && a.string() && parseNumber(*a.string(), &x)) {
    y = b.toDouble();
    numeric = true;
  }
  if (numeric) {
    c = x < y ? -1 : (x > y ? 1 : 0);
  } else {
    c = QString::compare(a.toText(), b.toText(), Qt::CaseSensitive);
  }
  switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    default: return false;
  }
}

// Blank text counts as 0, other text must parse or the evaluation fails, and the remaining types
// use their own conversion.
double numberOf(const Value& v) {
  if (v.string()) {
    double d = 0;
    if (v.string()->trimmed().isEmpty()) return 0;
    if (!parseNumber(*v.string(), &d)) throw EvalError{QStringLiteral("'%1' no es un número").arg(*v.string())};
    return d;
  }
  return v.toDouble();
}

// Null and booleans count as whole numbers, so adding one to an integer keeps 64-bit arithmetic
// instead of giving a double.
bool isIntegral(const Value& v) {
  return v.type() == Value::Type::Int || v.type() == Value::Type::Null || v.type() == Value::Type::Bool;
}

// The order of the tests decides what + means. A text on either side joins both as text, so '2' +
// 3 is not a sum, while '2' * 3 goes through numberOf and multiplies. Dates come next, plain
// numbers last.
Value arithmetic(const Value& a, const Value& b, Op op) {
  const bool aDate = a.type() == Value::Type::DateTime;
  const bool bDate = b.type() == Value::Type::DateTime;
  if (op == Op::Add && (a.string() || b.string())) return Value(a.toText() + b.toText());
  if (op == Op::Add && (aDate != bDate)) return Value(DateTimeValue{a.toDouble() + b.toDouble()});
  // The right side may still be text, hence numberOf. Date minus date falls through to the plain
  // subtraction and yields a number.
  if (op == Op::Sub && aDate && !bDate) return Value(DateTimeValue{a.toDouble() - numberOf(b)});
  const double x = numberOf(a), y = numberOf(b);
  switch (op) {
    case Op::Add:
      if (isIntegral(a) && isIntegral(b)) return Value(a.toInt() + b.toInt());
      return Value(x + y);
    case Op::Sub:
      if (isIntegral(a) && isIntegral(b)) return Value(a.toInt() - b.toInt());
      return Value(x - y);
    case Op::Mul:
      if (isIntegral(a) && isIntegral(b)) return Value(a.toInt() * b.toInt());
      return Value(x * y);
    case Op::Div:
      // Also catches a blank text as divisor, since numberOf makes it 0. The quotient is a double
      // even for integers: 7 / 2 is 3.5.
      if (y == 0) throw EvalError{QStringLiteral("División entre cero")};
      return Value(x / y);
    default: return {};
  }
}

class Binary final : public Node {
 public:
  Binary(Op op, std::unique_ptr<Node> l, std::unique_ptr<Node> r) : op_(op), l_(std::move(l)), r_(std::move(r)) {}
  Value eval(EvalContext& ctx) const override {
    // The right side is evaluated only if the left does not settle the answer. With n = 0, D.n <>
    // 0 and 10 / D.n > 1 stops at the left and does not divide.
    if (op_ == Op::And) return Value(l_->eval(ctx).toBool() && r_->eval(ctx).toBool());
    if (op_ == Op::Or) return Value(l_->eval(ctx).toBool() || r_->eval(ctx).toBool());
    const Value a = l_->eval(ctx);
    const Value b = r_->eval(ctx);
    switch (op_) {
      case Op::Add:
      case Op::Sub:
      case Op::Mul:
      case Op::Div: return arithmetic(a, b, op_);
      default: return Value(compare(a, b, op_));
    }
  }

 private:
  Op op_;
  std::unique_ptr<Node> l_, r_;
};

class Unary final : public Node {
 public:
  Unary(bool isNot, std::unique_ptr<Node> e) : not_(isNot), e_(std::move(e)) {}
  Value eval(EvalContext& ctx) const override {
    const Value v = e_->eval(ctx);
    if (not_) return Value(!v.toBool());
    if (v.type() == Value::Type::Int || v.isNull()) return Value(-v.toInt());
    return Value(-numberOf(v));
  }

 private:
  bool not_;
  std::unique_ptr<Node> e_;
};

using Args = std::vector<std::unique_ptr<Node>>;

// Hands the argument nodes over unevaluated, so the function decides which to compute. The parser
// has already checked their number, which is why the functions index them without testing the
// size.
class Call final : public Node {
 public:
  using Fn = Value (*)(EvalContext&, const Args&);
  Call(Fn fn, Args args) : fn_(fn), args_(std::move(args)) {}
  Value eval(EvalContext& ctx) const override { return fn_(ctx, args_); }

 private:
  Fn fn_;
  Args args_;
};

QString textOf(EvalContext& ctx, const Args& a, size_t i) { return a[i]->eval(ctx).toText(); }

// Evaluates just the chosen branch, so Iif(D.n = 0, 0, 10 / D.n) does not divide when n is 0.
Value fnIif(EvalContext& ctx, const Args& a) { return a[0]->eval(ctx).toBool() ? a[1]->eval(ctx) : a[2]->eval(ctx); }
Value fnTrim(EvalContext& ctx, const Args& a) { return Value(textOf(ctx, a, 0).trimmed()); }
Value fnUpper(EvalContext& ctx, const Args& a) { return Value(textOf(ctx, a, 0).toUpper()); }
Value fnLower(EvalContext& ctx, const Args& a) { return Value(textOf(ctx, a, 0).toLower()); }
Value fnLength(EvalContext& ctx, const Args& a) { return Value(qint64(textOf(ctx, a, 0).size())); }
Value fnIsNull(EvalContext& ctx, const Args& a) { return Value(a[0]->eval(ctx).isNull()); }

// Positions are 1-based. A start below 1 moves to 1 without shortening the count, so Copy('abc',
// -1, 2) gives 'ab'. A start past the end, or a count of 0 or less, gives an empty text.
Value fnCopy(EvalContext& ctx, const Args& a) {
  const QString s = textOf(ctx, a, 0);
  qint64 index = a[1]->eval(ctx).toInt();
  qint64 count = a[2]->eval(ctx).toInt();
  if (index < 1) index = 1;
  if (count <= 0 || index > s.size()) return Value(QString());
  return Value(s.mid(int(index - 1), int(std::min<qint64>(count, s.size()))));
}

Value fnFormatDateTime(EvalContext& ctx, const Args& a) {
  const QString fmt = textOf(ctx, a, 0);
  const Value v = a[1]->eval(ctx);
  if (v.isNull()) return Value(QString());
  const QDateTime dt = v.toDateTime();
  if (!dt.isValid()) throw EvalError{QStringLiteral("'%1' no es una fecha").arg(v.toText())};
  return Value(FormatDateTime(fmt, dt));
}

Value fnFormatFloat(EvalContext& ctx, const Args& a) {
  const QString fmt = textOf(ctx, a, 0);
  const Value v = a[1]->eval(ctx);
  if (v.isNull()) return Value(QString());
  return Value(FormatFloat(fmt, numberOf(v)));
}

// One null argument empties the whole text, and the arguments after it are not evaluated. Dates
// are passed as their number, and an error from Format becomes an EvalError.
Value fnFormat(EvalContext& ctx, const Args& a) {
  const QString fmt = textOf(ctx, a, 0);
  QVariantList list;
  for (size_t i = 1; i < a.size(); ++i) {
    const Value v = a[i]->eval(ctx);
    if (v.isNull()) return Value(QString());
    list << (v.type() == Value::Type::DateTime ? QVariant(v.toDouble()) : v.toVariant());
  }
  QString error;
  const QString out = Format(fmt, list, &error);
  if (!error.isEmpty()) throw EvalError{error};
  return Value(out);
}

Value fnMinutosAHoras(EvalContext& ctx, const Args& a) {
  const Value v = a[0]->eval(ctx);
  if (v.isNull()) return Value(QString());
  return Value(MinutosAHoras(qint64(std::llround(numberOf(v)))));
}

struct FunctionInfo {
  Call::Fn fn;
  int minArgs, maxArgs;
};

// Keys must be lower case, since the parser lowers a name before looking it up. The limits are
// inclusive, and minArgs must cover the highest index the function reads without a test. For
// format, the 64 includes the format text, which leaves 63 values.
const QHash<QString, FunctionInfo>& functions() {
  static const QHash<QString, FunctionInfo> table = {
      {QStringLiteral("iif"), {fnIif, 3, 3}},
      {QStringLiteral("trim"), {fnTrim, 1, 1}},
      {QStringLiteral("uppercase"), {fnUpper, 1, 1}},
      {QStringLiteral("lowercase"), {fnLower, 1, 1}},
      {QStringLiteral("copy"), {fnCopy, 3, 3}},
      {QStringLiteral("length"), {fnLength, 1, 1}},
      {QStringLiteral("isnull"), {fnIsNull, 1, 1}},
      {QStringLiteral("formatdatetime"), {fnFormatDateTime, 2, 2}},
      {QStringLiteral("formatfloat"), {fnFormatFloat, 2, 2}},
      {QStringLiteral("format"), {fnFormat, 1, 64}},
      {QStringLiteral("minutosahoras"), {fnMinutosAHoras, 1, 1}},
  };
  return table;
}

// ---- Tokens and parser -------------------------------------------------------

enum class Tok { End, Number, String, Quoted, Ident, Op, LParen, RParen, LBracket, RBracket, Comma, Dot };

struct Token {
  Tok kind = Tok::End;
  QString text;
  int pos = 0;
};

struct ParseFailure {
  QString message;
};

// Keeps one token of lookahead in tok_: a parse method starts on it and leaves the first token it
// did not use. The methods call each other from the loosest operator to the tightest: or, and,
// not, comparison, + and -, * and /, sign. So 1 + 2 * 3 becomes 1 + (2 * 3).
class Parser {
 public:
  explicit Parser(const QString& s) : s_(s) { advance(); }

  std::unique_ptr<Node> parseAll() {
    auto n = parseOr();
    if (tok_.kind != Tok::End) fail(QStringLiteral("texto inesperado '%1'").arg(tok_.text));
    return n;
  }

  // Filled during parsing, so this and fields are complete only after parseAll. A field read twice
  // is listed twice.
  bool usesTotalPages = false;
  QStringList fields;

 private:
  // Reports the 1-based position of the current token; callers that blame an earlier token first
  // move tok_.pos back.
  [[noreturn]] void fail(const QString& m) const {
    throw ParseFailure{QStringLiteral("%1 (posición %2)").arg(m).arg(tok_.pos + 1)};
  }

  void advance() {
    int& i = i_;
    while (i < s_.size() && s_.at(i).isSpace()) ++i;
    tok_ = Token{};
    tok_.pos = i;
    if (i >= s_.size()) return;
    const QChar c = s_.at(i);
    if (c.isDigit()) {
      const int start = i;
      while (i < s_.size() && s_.at(i).isDigit()) ++i;
      // The point belongs to the number only if a digit follows: 1.5 is one token, but 1. is a
      // number and a dot.
      if (i + 1 < s_.size() && s_.at(i) == '.' && s_.at(i + 1).isDigit()) {
        ++i;
        while (i < s_.size() && s_.at(i).isDigit()) ++i;
      }
      if (i < s_.size() && (s_.at(i) == 'e' || s_.at(i) == 'E')) {
        // Looks ahead with j so that i moves only for a real exponent: 2e3 is one number, 2em is
        // the number 2 and a name.
        int j = i + 1;
        if (j < s_.size() && (s_.at(j) == '+' || s_.at(j) == '-')) ++j;
        if (j < s_.size() && s_.at(j).isDigit()) {
          i = j;
          while (i < s_.size() && s_.at(i).isDigit()) ++i;
        }
      }
      tok_ = {Tok::Number, s_.mid(start, i - start), start};
      return;
    }
    if (c == '\'' || c == '"') {
      // '...' is a text ('' inside is one quote); "..." names a field.
      QString text;
      const int start = i++;
      for (;;) {
        if (i >= s_.size()) {
          tok_.pos = start;
          fail(QStringLiteral("falta cerrar las comillas"));
        }
        if (s_.at(i) == c) {
          if (i + 1 < s_.size() && s_.at(i + 1) == c) {
            text += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += s_.at(i++);
      }
      tok_ = {c == '\'' ? Tok::String : Tok::Quoted, text, start};
      return;
    }
    if (c.isLetter() || c == '_') {
      const int start = i;
      while (i < s_.size() && (s_.at(i).isLetterOrNumber() || s_.at(i) == '_')) ++i;
      if (i < s_.size() && s_.at(i) == '#') ++i;
      tok_ = {Tok::Ident, s_.mid(start, i - start), start};
      return;
    }
    const int start = i;
    auto two = s_.mid(i, 2);
    // Two-character operators are tried first; otherwise <= would split into < and =.
    if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=")) {
      i += 2;
      tok_ = {Tok::Op, two, start};
      return;
    }
    ++i;
    switch (c.unicode()) {
      case '+':
      case '-':
      case '*':
      case '/':
      case '=':
      case '<':
      case '>': tok_ = {Tok::Op, QString(c), start}; return;
      case '(': tok_ = {Tok::LParen, QStringLiteral("("), start}; return;
      case ')': tok_ = {Tok::RParen, QStringLiteral(")"), start}; return;
      case '[': tok_ = {Tok::LBracket, QStringLiteral("["), start}; return;
      case ']': tok_ = {Tok::RBracket, QStringLiteral("]"), start}; return;
      case ',': tok_ = {Tok::Comma, QStringLiteral(","), start}; return;
      case '.': tok_ = {Tok::Dot, QStringLiteral("."), start}; return;
      default: tok_.pos = start; fail(QStringLiteral("carácter no permitido '%1'").arg(c));
    }
  }

  bool isWord(const char* w) const {
    return tok_.kind == Tok::Ident && tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  }
  bool isOp(const char* o) const { return tok_.kind == Tok::Op && tok_.text == QLatin1String(o); }

  // Counts a level while a nested parse runs, which bounds the recursion. The outermost parseOr
  // takes the first of the 32 levels, so 31 nested parentheses pass and the 32nd fails. A chain
  // such as a + b + c is a loop and adds no level.
  struct DepthGuard {
    explicit DepthGuard(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxExpressionDepth)
        p_.fail(QStringLiteral("la expresión pasa de %1 niveles").arg(kMaxExpressionDepth));
    }
    ~DepthGuard() { --p_.depth_; }
    Parser& p_;
  };

  std::unique_ptr<Node> parseOr() {
    DepthGuard g(*this);
    auto l = parseAnd();
    while (isWord("or")) {
      advance();
      l = std::make_unique<Binary>(Op::Or, std::move(l), parseAnd());
    }
    return l;
  }
  std::unique_ptr<Node> parseAnd() {
    auto l = parseNot();
    while (isWord("and")) {
      advance();
      l = std::make_unique<Binary>(Op::And, std::move(l), parseNot());
    }
    return l;
  }
  // Not binds looser than a comparison: not a = b means not (a = b).
  std::unique_ptr<Node> parseNot() {
    if (isWord("not")) {
      DepthGuard g(*this);
      advance();
      return std::make_unique<Unary>(true, parseNot());
    }
    return parseComparison();
  }
  // Takes at most one comparison, so 1 < 2 < 3 leaves the second < unread and parseAll refuses it.
  std::unique_ptr<Node> parseComparison() {
    auto l = parseAdditive();
    static const std::pair<const char*, Op> ops[] = {{"=", Op::Eq},  {"<>", Op::Ne}, {"<", Op::Lt},
                                                     {">", Op::Gt},  {"<=", Op::Le}, {">=", Op::Ge}};
    for (const auto& [text, op] : ops) {
      if (isOp(text)) {
        advance();
        return std::make_unique<Binary>(op, std::move(l), parseAdditive());
      }
    }
    return l;
  }
  std::unique_ptr<Node> parseAdditive() {
    auto l = parseTerm();
    while (isOp("+") || isOp("-")) {
      const Op op = isOp("+") ? Op::Add : Op::Sub;
      advance();
      l = std::make_unique<Binary>(op, std::move(l), parseTerm());
    }
    return l;
  }
  std::unique_ptr<Node> parseTerm() {
    auto l = parseUnary();
    while (isOp("*") || isOp("/")) {
      const Op op = isOp("*") ? Op::Mul : Op::Div;
      advance();
      l = std::make_unique<Binary>(op, std::move(l), parseUnary());
    }
    return l;
  }
  // A sign may follow another operator, as in 2 * -3. A plus adds no node, so it neither converts
  // nor checks its operand.
  std::unique_ptr<Node> parseUnary() {
    if (isOp("-") || isOp("+")) {
      DepthGuard g(*this);
      const bool minus = isOp("-");
      advance();
      auto e = parseUnary();
      return minus ? std::make_unique<Unary>(false, std::move(e)) : std::move(e);
    }
    return parsePrimary();
  }

  std::unique_ptr<Node> parsePrimary() {
    switch (tok_.kind) {
      case Tok::Number: {
        const QString t = tok_.text;
        advance();
        bool ok = false;
        // Whole numbers stay integers while they fit 64 bits; a longer run of digits falls through
        // and becomes a double.
        if (!t.contains('.') && !t.contains('e') && !t.contains('E')) {
          const qint64 v = t.toLongLong(&ok);
          if (ok) return std::make_unique<Literal>(Value(v));
        }
        const double d = QLocale::c().toDouble(t, &ok);
        if (!ok) fail(QStringLiteral("número no válido '%1'").arg(t));
        return std::make_unique<Literal>(Value(d));
      }
      case Tok::String: {
        auto n = std::make_unique<Literal>(Value(tok_.text));
        advance();
        return n;
      }
      case Tok::LParen: {
        advance();
        auto n = parseOr();
        if (tok_.kind != Tok::RParen) fail(QStringLiteral("falta ')'"));
        advance();
        return n;
      }
      case Tok::Ident: return parseIdentifier();
      case Tok::End: fail(QStringLiteral("falta un valor al final"));
      // A double-quoted name ends up here too, because it is valid only after a dot.
      default: fail(QStringLiteral("texto inesperado '%1'").arg(tok_.text));
    }
  }

  // The next token decides: a dot makes the name a data set, a parenthesis a function, anything
  // else a variable or boolean. With the dot tested first, a data set may share its name with a
  // variable. Its existence is not checked here; an unknown one shows when a context resolves it.
  std::unique_ptr<Node> parseIdentifier() {
    const Token name = tok_;
    advance();
    if (tok_.kind == Tok::Dot) {
      advance();
      if (tok_.kind != Tok::Quoted && tok_.kind != Tok::Ident) fail(QStringLiteral("falta el nombre del campo"));
      const QString field = tok_.text;
      advance();
      fields << name.text + '.' + field;
      return std::make_unique<FieldNode>(name.text, field);
    }
    const QString lower = name.text.toLower();
    if (tok_.kind == Tok::LParen) {
      const auto f = functions().constFind(lower);
      if (f == functions().constEnd()) {
        tok_.pos = name.pos;
        fail(QStringLiteral("función desconocida '%1'").arg(name.text));
      }
      advance();
      Args args;
      if (tok_.kind != Tok::RParen) {
        for (;;) {
          if (tok_.kind == Tok::LBracket && lower == QLatin1String("format") && !args.empty()) {
            // Format('%d de %d', [a, b]): the array's items are the arguments.
            advance();
            if (tok_.kind != Tok::RBracket) {
              for (;;) {
                args.push_back(parseOr());
                if (tok_.kind != Tok::Comma) break;
                advance();
              }
            }
            if (tok_.kind != Tok::RBracket) fail(QStringLiteral("falta ']'"));
            advance();
          } else {
            args.push_back(parseOr());
          }
          if (tok_.kind != Tok::Comma) break;
          advance();
        }
      }
      if (tok_.kind != Tok::RParen) fail(QStringLiteral("falta ')'"));
      advance();
      if (int(args.size()) < f->minArgs || int(args.size()) > f->maxArgs) {
        tok_.pos = name.pos;
        fail(QStringLiteral("número de argumentos incorrecto para '%1'").arg(name.text));
      }
      return std::make_unique<Call>(f->fn, std::move(args));
    }
    static const QHash<QString, Variable> vars = {
        {QStringLiteral("page"), Variable::Page},         {QStringLiteral("page#"), Variable::Page},
        {QStringLiteral("totalpages"), Variable::TotalPages}, {QStringLiteral("totalpages#"), Variable::TotalPages},
        {QStringLiteral("date"), Variable::Date},         {QStringLiteral("time"), Variable::Time},
        {QStringLiteral("line"), Variable::Line},
    };
    if (const auto v = vars.constFind(lower); v != vars.constEnd()) {
      if (*v == Variable::TotalPages) usesTotalPages = true;
      return std::make_unique<VariableNode>(*v);
    }
    if (lower == QLatin1String("true")) return std::make_unique<Literal>(Value(true));
    if (lower == QLatin1String("false")) return std::make_unique<Literal>(Value(false));
    tok_.pos = name.pos;
    fail(QStringLiteral("nombre desconocido '%1'").arg(name.text));
  }

  const QString& s_;
  int i_ = 0;
  int depth_ = 0;
  Token tok_;
};

}  // namespace

// ---- Expression -------------------------------------------------------------

Expression::Expression() = default;
// Defined here, where Node is complete: the header only declares it, and unique_ptr needs the full
// type to delete the tree.
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

std::unique_ptr<Expression> Expression::parse(const QString& text, QString* error) {
  if (text.size() > kMaxExpressionLength) {
    if (error) *error = QStringLiteral("la expresión pasa de %1 caracteres").arg(kMaxExpressionLength);
    return nullptr;
  }
  try {
    Parser p(text);
    auto root = p.parseAll();
    std::unique_ptr<Expression> e(new Expression);
    e->text_ = text;
    e->root_ = std::move(root);
    e->usesTotalPages_ = p.usesTotalPages;
    e->fields_ = p.fields;
    return e;
  } catch (const ParseFailure& f) {
    if (error) *error = QStringLiteral("expresión '%1': %2").arg(text.left(80), f.message);
    return nullptr;
  }
}

// Needs an expression that came from parse and was not moved from, since a move leaves root_ null.
Value Expression::evaluate(EvalContext& ctx) const { return root_->eval(ctx); }

// Collects the segments in a local list and hands them over at the end, so a failure leaves *out
// as it was. A null out only checks the text. For example, 'Page [Page] of [TotalPages#]' gives
// four segments, literals and expressions in turn.
bool TextTemplate::parse(const QString& text, TextTemplate* out, QString* error) {
  std::vector<Segment> segments;
  QString literal;
  int i = 0;
  while (i < text.size()) {
    const QChar c = text.at(i);
    // Literal text has no escape for brackets; a printed one has to come from a formula such as
    // ['['].
    if (c == ']') {
      if (error) *error = QStringLiteral("']' sin '[' en la posición %1").arg(i + 1);
      return false;
    }
    if (c != '[') {
      literal += c;
      ++i;
      continue;
    }
    // Find the matching ']' outside quotes; brackets may nest (Format arrays).
    int depth = 0;
    int j = i;
    QChar quote;
    for (; j < text.size(); ++j) {
      const QChar d = text.at(j);
      // Brackets inside quotes do not count. A doubled quote closes and at once reopens the quoted
      // part, so 'it''s ]' is skipped whole.
      if (!quote.isNull()) {
        if (d == quote) quote = QChar();
        continue;
      }
      if (d == '\'' || d == '"') quote = d;
      else if (d == '[') ++depth;
      else if (d == ']' && --depth == 0) break;
    }
    if (j >= text.size()) {
      if (error) *error = QStringLiteral("falta ']' para el '[' de la posición %1").arg(i + 1);
      return false;
    }
    if (!literal.isEmpty()) {
      segments.push_back({literal, nullptr});
      literal.clear();
    }
    const QString inner = text.mid(i + 1, j - i - 1);
    auto e = Expression::parse(inner, error);
    if (!e) return false;
    // Shared ownership lets segments be copied, which unique_ptr would forbid; the copies use the
    // same tree.
    segments.push_back({QString(), std::shared_ptr<Expression>(std::move(e))});
    i = j + 1;
  }
  if (!literal.isEmpty()) segments.push_back({literal, nullptr});
  if (out) out->segments_ = std::move(segments);
  return true;
}

bool TextTemplate::usesTotalPages() const {
  for (const auto& s : segments_)
    if (s.expression && s.expression->usesTotalPages()) return true;
  return false;
}

// Blank text passes here although Expression::parse would refuse it, so an optional expression can
// be left empty.
bool checkExpression(const QString& text, QString* error) {
  if (text.trimmed().isEmpty()) return true;
  return Expression::parse(text, error) != nullptr;
}

bool checkTemplate(const QString& text, QString* error) { return TextTemplate::parse(text, nullptr, error); }

}  // namespace velora::report

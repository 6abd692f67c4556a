/*
 * Runs SQL directly through the Firebird client on the attachment that a Qt QIBASE connection
 * already holds. A DbStep starts a transaction, or borrows the step found in its context, and asks
 * StatementCache for the Statement prepared from the SQL text. The Statement binds the named
 * values, executes and copies the result into Rows owned by the step. Prepared statements outlive
 * the step and are reused while connection and attachment stay the same. Work is kept only if
 * commit is called, since the destructor rolls back an open transaction. Failures travel as
 * exceptions carrying the client's message.
 */
#include "attendance/DbStep.h"

#include <ibase.h>

#include <QDateTime>
#include <QHash>
#include <QSqlDriver>
#include <cstdlib>
#include <cstring>

#include "attendance/PunchRecords.h"

// Handles are kept and passed as plain unsigned values, which works only while the client's types
// have the same size.
static_assert(sizeof(isc_db_handle) == sizeof(unsigned) && sizeof(isc_tr_handle) == sizeof(unsigned),
              "client handles are 32-bit on this platform");

namespace velora::attendance {
namespace {

const QDate kBaseDate(1858, 11, 17);  // day 0 of the client's dates

// The client's error codes of a row held or changed by another connection,
// and of a unique key that refused a row.
constexpr ISC_STATUS kDeadlock = 335544336, kLockConflict = 335544345, kUpdateConflict = 335544451,
                     kLockTimeout = 335544510, kNoDuplicates = 335544349, kUniqueViolation = 335544665;

DbError errorOf(const ISC_STATUS* status);

// fb_interpret moves the vector on by one message per call and returns 0 at the end, so a chain of
// errors becomes one line joined by " - ".
QString statusText(const ISC_STATUS* status) {
  QStringList parts;
  char buffer[1024];
  const ISC_STATUS* vector = status;
  while (fb_interpret(buffer, sizeof buffer, &vector)) parts << QString::fromUtf8(buffer);
  return parts.isEmpty() ? QStringLiteral("Error de base de datos") : parts.join(QStringLiteral(" - "));
}

// Walks the whole status vector, because the telling code may follow a more general one. An entry
// is a type and a value, two slots, except isc_arg_cstring, which also has a length and takes
// three; a wrong step would read values as types. The flags only accumulate, so a later unrelated
// code does not clear them.
DbError errorOf(const ISC_STATUS* status) {
  DbError e{statusText(status)};
  for (const ISC_STATUS* v = status; *v != isc_arg_end;) {
    const ISC_STATUS type = v[0];
    if (type == isc_arg_gds) {
      const ISC_STATUS code = v[1];
      e.bloqueo = e.bloqueo || code == kDeadlock || code == kLockConflict || code == kUpdateConflict ||
                  code == kLockTimeout;
      e.duplicado = e.duplicado || code == kNoDuplicates || code == kUniqueViolation;
    }
    v += type == isc_arg_cstring ? 3 : 2;
  }
  return e;
}

// The block is zeroed and has room for n variables. sqln is that capacity; the client reports the
// number really needed in sqld. Release it with std::free.
XSQLDA* allocateDa(int n) {
  auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
  da->version = SQLDA_VERSION1;
  da->sqln = static_cast<ISC_SHORT>(n);
  return da;
}

// ":Name" placeholders become "?" (outside quotes); their names in order.
QString positional(const QString& sql, QStringList* names) {
  // "A = :Num AND B = ':x'" gives "A = ? AND B = ':x'" and the name Num. A name used twice is
  // listed twice, once for each "?". A doubled quote inside a literal closes and reopens it, so
  // the text after it still counts as quoted.
  QString out;
  out.reserve(sql.size());
  QChar quote;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == ':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == '_')) {
      qsizetype j = i + 1;
      while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == '_')) ++j;
      *names << sql.mid(i, j - i);
      out += '?';
      // The loop's own increment then lands on the first character after the name.
      i = j - 1;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// One prepared statement with its parameter and column descriptions.
class Statement {
 public:
  Statement(isc_db_handle db, isc_tr_handle tr, const QString& sql) {
    try {
      prepare(db, tr, sql);
    } catch (const DbError&) {
      // A constructor that throws gets no destructor call, so the handle and both descriptions are
      // released here.
      drop();
      std::free(in_);
      std::free(out_);
      throw;
    }
  }

  void prepare(isc_db_handle db, isc_tr_handle tr, const QString& sql) {
    ISC_STATUS_ARRAY status;
    const QByteArray text = positional(sql, &names_).toUtf8();
    if (isc_dsql_allocate_statement(status, &db, &handle_)) throw DbError{statusText(status)};
    // One column is a first guess. For a query with five, prepare sets sqld to 5 while sqln is 1,
    // and the description is allocated again at the right size and filled by describe.
    out_ = allocateDa(1);
    if (isc_dsql_prepare(status, &tr, &handle_, 0, text.constData(), SQL_DIALECT_V6, out_))
      throw DbError{statusText(status)};
    if (out_->sqld > out_->sqln) {
      const int n = out_->sqld;
      std::free(out_);
      out_ = allocateDa(n);
      if (isc_dsql_describe(status, &handle_, SQLDA_VERSION1, out_)) throw DbError{statusText(status)};
    }
    in_ = allocateDa(std::max<int>(1, names_.size()));
    if (isc_dsql_describe_bind(status, &handle_, SQLDA_VERSION1, in_)) throw DbError{statusText(status)};
    if (in_->sqld > in_->sqln) {
      const int n = in_->sqld;
      std::free(in_);
      in_ = allocateDa(n);
      if (isc_dsql_describe_bind(status, &handle_, SQLDA_VERSION1, in_)) throw DbError{statusText(status)};
    }
    // Each parameter must come from a named placeholder; a bare "?" in the SQL makes the counts
    // differ and is refused.
    if (in_->sqld != names_.size()) throw DbError{QStringLiteral("Parámetros inesperados en la sentencia")};
    // bind overwrites types and lengths to suit each value, so the server's own description is
    // kept to start afresh from on the next execution.
    described_.resize(in_->sqld);
    for (int i = 0; i < in_->sqld; ++i) described_[i] = in_->sqlvar[i];

    const char items[] = {isc_info_sql_stmt_type};
    char info[16];
    if (isc_dsql_sql_info(status, &handle_, sizeof items, items, sizeof info, info)) throw DbError{statusText(status)};
    // The reply is the item code, a two-byte length and then the value. execute needs the type to
    // choose between fetching a cursor and taking a single row.
    if (info[0] == isc_info_sql_stmt_type) {
      const short len = static_cast<short>(isc_vax_integer(info + 1, 2));
      type_ = isc_vax_integer(info + 3, len);
    }
    // Column buffers, one block per column with its null flag.
    for (int i = 0; i < out_->sqld; ++i) {
      XSQLVAR& v = out_->sqlvar[i];
      // The low bit of sqltype only marks a nullable column and is masked off. A varying text is
      // preceded by two length bytes, so a sqllen of 60 needs 62.
      const int size = (v.sqltype & ~1) == SQL_VARYING ? v.sqllen + 2 : v.sqllen;
      // The first 8 bytes hold the null flag and the value follows. The client writes through
      // these pointers at each fetch, so the blocks must stay in place as long as the statement.
      columns_.emplace_back(size + 8, '\0');
      v.sqldata = columns_.back().data() + 8;
      v.sqlind = reinterpret_cast<ISC_SHORT*>(columns_.back().data());
    }
  }

  // Frees only local memory. The client's handle is released by drop, which must come first and
  // only while the attachment is still alive.
  ~Statement() {
    std::free(in_);
    std::free(out_);
  }

  void drop() {
    ISC_STATUS_ARRAY status;
    if (handle_) isc_dsql_free_statement(status, &handle_, DSQL_drop);
    handle_ = 0;
  }

  void execute(isc_tr_handle tr, const std::vector<Binding>& values, Rows& rows) {
    bind(values);
    ISC_STATUS_ARRAY status;
    const bool select = type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
    if (select) {
      if (isc_dsql_execute(status, &tr, &handle_, SQLDA_VERSION1, in_)) throw errorOf(status);
      ISC_STATUS fetch;
      while ((fetch = isc_dsql_fetch(status, &handle_, SQLDA_VERSION1, out_)) == 0) rows.all().push_back(row());
      // The cursor must be closed before the statement can be executed again. Closing uses its own
      // status array, so the error of a failed fetch is still there to report.
      ISC_STATUS_ARRAY closing;
      isc_dsql_free_statement(closing, &handle_, DSQL_close);
      // 100 means no more rows; other nonzero results are errors.
      if (fetch != 100) throw errorOf(status);
    } else {
      // A statement that is not a select can still return one row, as INSERT with RETURNING does;
      // execute2 writes it straight into the column buffers.
      XSQLDA* out = out_->sqld > 0 ? out_ : nullptr;
      if (isc_dsql_execute2(status, &tr, &handle_, SQLDA_VERSION1, in_, out)) throw errorOf(status);
      if (out) rows.all().push_back(row());
    }
  }

 private:
  // Values are passed in the client types that fit them; the server converts
  // to the parameter's own type.
  void bind(const std::vector<Binding>& values) {
    inputs_.assign(in_->sqld, QByteArray());
    for (int i = 0; i < in_->sqld; ++i) {
      XSQLVAR& v = in_->sqlvar[i];
      // Undoes the type, length and scale left by the previous execution.
      v = described_[i];
      const QVariant* value = nullptr;
      // Names match regardless of case, and of two bindings with the same name the later wins. A
      // binding whose name is not in the SQL is ignored, but a placeholder without a binding
      // throws.
      for (const auto& [name, bound] : values)
        if (names_[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0) value = &bound;
      if (!value) throw DbError{QStringLiteral("Falta el valor de ") + names_[i]};
      QByteArray& buffer = inputs_[i];
      buffer.fill('\0', 8 + std::max<int>(v.sqllen + 2, 16));
      v.sqlind = reinterpret_cast<ISC_SHORT*>(buffer.data());
      *v.sqlind = 0;
      char* data = buffer.data() + 8;
      v.sqldata = data;
      if (value->isNull()) {
        *v.sqlind = -1;
        // A null keeps the type the server described; only the flag and the nullable bit are set.
        v.sqltype |= 1;
        continue;
      }
      v.sqltype |= 1;  // nullable, so the flag is read
      switch (value->typeId()) {
        case QMetaType::QDate: {
          v.sqltype = SQL_TYPE_DATE | 1;
          v.sqllen = sizeof(ISC_DATE);
          // Dates travel as days from kBaseDate: 18 November 1858 is 1, and earlier dates are
          // negative.
          const ISC_DATE d = static_cast<ISC_DATE>(kBaseDate.daysTo(value->toDate()));
          std::memcpy(data, &d, sizeof d);
          break;
        }
        case QMetaType::QDateTime: {
          const QDateTime dt = value->toDateTime();
          v.sqltype = SQL_TIMESTAMP | 1;
          v.sqllen = sizeof(ISC_TIMESTAMP);
          ISC_TIMESTAMP ts;
          ts.timestamp_date = static_cast<ISC_DATE>(kBaseDate.daysTo(dt.date()));
          // The client counts time in ten-thousandths of a second: one second past midnight is
          // 1000 ms, sent as 10000.
          ts.timestamp_time = static_cast<ISC_TIME>(dt.time().msecsSinceStartOfDay() * 10);
          std::memcpy(data, &ts, sizeof ts);
          break;
        }
        case QMetaType::QString: {
          const QByteArray utf8 = value->toString().toUtf8();
          // Resizing may move the buffer, so the flag and data pointers are taken again. The size
          // is counted in UTF-8 bytes: "Año" has 4, which makes 8 + 2 + 4 = 14.
          buffer.resize(8 + 2 + utf8.size());
          v.sqlind = reinterpret_cast<ISC_SHORT*>(buffer.data());
          data = buffer.data() + 8;
          v.sqldata = data;
          // For text the subtype names a character set. A numeric or date parameter's subtype
          // means something else and must not be carried over.
          if ((described_[i].sqltype & ~1) != SQL_VARYING && (described_[i].sqltype & ~1) != SQL_TEXT) v.sqlsubtype = 0;
          v.sqltype = SQL_VARYING | 1;
          v.sqllen = static_cast<ISC_SHORT>(utf8.size());
          const ISC_USHORT len = static_cast<ISC_USHORT>(utf8.size());
          std::memcpy(data, &len, 2);
          std::memcpy(data + 2, utf8.constData(), utf8.size());
          break;
        }
        default: {
          bool ok = false;
          const qint64 n = value->toLongLong(&ok);
          if (!ok) throw DbError{QStringLiteral("Valor no admitido para ") + names_[i]};
          v.sqltype = SQL_INT64 | 1;
          // The value is a whole number, so the described scale must go: with a scale of -4 left
          // in place, 5 would be read as 0.0005.
          v.sqlscale = 0;
          v.sqllen = sizeof(ISC_INT64);
          std::memcpy(data, &n, sizeof n);
          break;
        }
      }
    }
  }

  // Copies the current column buffers into values of their own, since the next fetch overwrites
  // them. A null column becomes an invalid QVariant.
  QVariantList row() const {
    QVariantList r;
    r.reserve(out_->sqld);
    for (int i = 0; i < out_->sqld; ++i) {
      const XSQLVAR& v = out_->sqlvar[i];
      if ((v.sqltype & 1) && *v.sqlind == -1) {
        r << QVariant();
        continue;
      }
      const char* data = v.sqldata;
      // Scaled numbers arrive as integers with a negative scale: 12345 with scale -2 becomes
      // 123.45. A result with a scale is a double, one without stays an integer.
      const auto scaled = [&](qint64 n) {
        if (v.sqlscale == 0) return QVariant(n);
        double d = double(n);
        for (int s = v.sqlscale; s < 0; ++s) d /= 10;
        return QVariant(d);
      };
      switch (v.sqltype & ~1) {
        case SQL_SHORT: {
          ISC_SHORT n;
          std::memcpy(&n, data, sizeof n);
          r << (v.sqlscale ? scaled(n) : QVariant(int(n)));
          break;
        }
        case SQL_LONG: {
          ISC_LONG n;
          std::memcpy(&n, data, sizeof n);
          r << (v.sqlscale ? scaled(n) : QVariant(int(n)));
          break;
        }
        case SQL_INT64: {
          ISC_INT64 n;
          std::memcpy(&n, data, sizeof n);
          r << scaled(n);
          break;
        }
        case SQL_DOUBLE: {
          double d;
          std::memcpy(&d, data, sizeof d);
          r << d;
          break;
        }
        case SQL_FLOAT: {
          float f;
          std::memcpy(&f, data, sizeof f);
          r << double(f);
          break;
        }
        case SQL_TEXT:
          // A fixed-length column is read at its full length, so its padding spaces are part of
          // the string.
          r << QString::fromUtf8(data, v.sqllen);
          break;
        case SQL_VARYING: {
          ISC_USHORT len;
          std::memcpy(&len, data, 2);
          r << QString::fromUtf8(data + 2, len);
          break;
        }
        case SQL_TYPE_DATE: {
          ISC_DATE d;
          std::memcpy(&d, data, sizeof d);
          r << kBaseDate.addDays(d);
          break;
        }
        case SQL_TYPE_TIME: {
          ISC_TIME t;
          std::memcpy(&t, data, sizeof t);
          r << QTime::fromMSecsSinceStartOfDay(int(t / 10));
          break;
        }
        case SQL_TIMESTAMP: {
          ISC_TIMESTAMP ts;
          std::memcpy(&ts, data, sizeof ts);
          // Wall-clock values: no local zone may move them across a
          // daylight-saving gap.
          r << QDateTime(kBaseDate.addDays(ts.timestamp_date),
                         QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)), Qt::UTC);
          break;
        }
        case SQL_BOOLEAN:
          r << bool(*data);
          break;
        // A type without a case above, such as a blob, gives the same invalid value as a null.
        default:
          r << QVariant();
      }
    }
    return r;
  }

  isc_stmt_handle handle_ = 0;
  XSQLDA* in_ = nullptr;
  XSQLDA* out_ = nullptr;
  int type_ = 0;
  QStringList names_;
  // The parameters as the server described them, never changed after prepare.
  std::vector<XSQLVAR> described_;
  // One buffer per parameter, laid out like the column blocks; they must outlive the execute call
  // that reads them.
  std::vector<QByteArray> inputs_;
  std::list<QByteArray> columns_;
};

struct StatementCache::Impl {
  QSqlDatabase db;
  unsigned attachment = 0;
  QHash<QString, std::shared_ptr<Statement>> statements;
};

StatementCache::StatementCache() : d_(std::make_unique<Impl>()) {}

StatementCache::~StatementCache() { forget(true); }

// Empties the cache, dropping the client's handles only when `free` is set and the connection
// still has the attachment they were prepared on.
void StatementCache::forget(bool free) {
  // Statements of an attachment that is gone went with it; freeing them now
  // could reach handles the client has given to someone else.
  const bool same = free && d_->db.isValid() && d_->db.isOpen() && d_->attachment != 0 && [&] {
    try {
      return attachment(d_->db) == d_->attachment;
    } catch (const DbError&) {
      // A connection that can no longer give its attachment counts as a different one.
      return false;
    }
  }();
  if (same)
    for (const auto& s : std::as_const(d_->statements)) s->drop();
  d_->statements.clear();
  d_->attachment = 0;
}

unsigned StatementCache::attachment(const QSqlDatabase& db) {
  if (!db.isValid() || !db.isOpen() || !db.driver())
    throw DbError{QStringLiteral("La conexión con la base de datos no está abierta")};
  // The Firebird driver hands out its attachment handle (an unsigned int).
  const QVariant handle = db.driver()->handle();
  if (db.driverName() != QLatin1String("QIBASE") || handle.typeId() != QMetaType::UInt)
    throw DbError{QStringLiteral("La conexión no es de Firebird")};
  const unsigned value = handle.value<unsigned>();
  if (value == 0) throw DbError{QStringLiteral("La conexión con la base de datos no está abierta")};
  return value;
}

// The cache serves one attachment at a time. The handle is compared as well as the name, because a
// connection reopened under the same name may have a new one. The key is the exact SQL text, so
// changing values belong in placeholders; written into the text, each would add another statement.
// The reference holds until the cache is emptied.
Statement& StatementCache::statement(QSqlDatabase db, unsigned transaction, const QString& sql) {
  const unsigned a = attachment(db);
  if (a != d_->attachment || d_->db.connectionName() != db.connectionName()) {
    forget(true);
    d_->db = db;
    d_->attachment = a;
  }
  auto it = d_->statements.find(sql);
  if (it == d_->statements.end()) {
    // Prepared within the caller's transaction but kept after it ends; execute is given the
    // transaction to use each time.
    auto s = std::make_shared<Statement>(a, transaction, sql);
    it = d_->statements.insert(sql, std::move(s));
  }
  return **it;
}

// When the context already carries a step, this one only forwards to it: run uses the owner's
// transaction and commit does nothing, so the outer step alone decides whether the work is kept.
DbStep::DbStep(TContextoChecada& contexto) {
  if (contexto.Transaccion) {
    prestado_ = contexto.Transaccion;
    return;
  }
  db_ = contexto.Conexion;
  cache_ = &contexto.sentencias();
  begin();
}

DbStep::DbStep(QSqlDatabase db, StatementCache& cache) : db_(std::move(db)), cache_(&cache) { begin(); }

// In the parameter block the lock timeout is a four-byte number, low byte first, so
// kEsperaBloqueoSegundos fills just the lowest byte.
void DbStep::begin() {
  attachment_ = StatementCache::attachment(db_);
  // Read committed: each statement sees every commit made before it. A lock
  // held by another user is waited for a bounded time.
  static const char tpb[] = {isc_tpb_version3,
                             isc_tpb_write,
                             isc_tpb_read_committed,
                             isc_tpb_rec_version,
                             isc_tpb_wait,
                             isc_tpb_lock_timeout,
                             4,
                             kEsperaBloqueoSegundos,
                             0,
                             0,
                             0};
  ISC_STATUS_ARRAY status;
  isc_db_handle a = attachment_;
  isc_tr_handle tr = 0;
  if (isc_start_transaction(status, &tr, 1, &a, static_cast<unsigned short>(sizeof tpb), tpb))
    throw DbError{statusText(status)};
  transaction_ = tr;
}

// Reached with an open transaction when commit was not called or failed, also while an exception
// passes through. The rollback's status is ignored.
DbStep::~DbStep() {
  if (!transaction_) return;
  ISC_STATUS_ARRAY status;
  isc_tr_handle tr = transaction_;
  isc_rollback_transaction(status, &tr);
}

// The rows belong to the step that ran the statement, so the reference must not outlive it. In a
// borrowed step that is the owner, whose lote_ also decides how a failure is thrown.
Rows& DbStep::run(const QString& sql, const std::vector<Binding>& values) {
  if (prestado_) return prestado_->run(sql, values);
  try {
    Statement& s = cache_->statement(db_, transaction_, sql);
    Rows& rows = results_.emplace_back();
    s.execute(transaction_, values, rows);
    return rows;
  } catch (const DbError& e) {
    // In a batch the error is thrown wrapped in LoteFallido, with the original DbError inside.
    if (lote_) throw LoteFallido{e};
    throw;
  }
}

// orElse stands in only for a missing row; a row whose first column is null gives that null.
QVariant DbStep::scalar(const QString& sql, const std::vector<Binding>& values, const QVariant& orElse) {
  Rows& rows = run(sql, values);
  return rows.next() ? rows.value(0) : orElse;
}

void DbStep::commit() {
  if (prestado_) return;
  ISC_STATUS_ARRAY status;
  isc_tr_handle tr = transaction_;
  if (isc_commit_transaction(status, &tr)) throw errorOf(status);
  // Cleared only after success, so a failed commit still leaves the destructor a transaction to
  // roll back.
  transaction_ = 0;
}

}  // namespace velora::attendance

velora::attendance::StatementCache& TContextoChecada::sentencias() {
  // Made on first use and kept in the context, so later steps on it find their statements already
  // prepared.
  if (!Sentencias) Sentencias = std::make_shared<velora::attendance::StatementCache>();
  return *Sentencias;
}

/*
 * Keeps text within the lengths the database declares for its columns and words the explanation
 * when a row exceeds them. Lengths come from the server's rdb$ catalogue tables and stay in a
 * cache shared by the whole process. The same lookup serves two uses: limiting the text boxes of a
 * window beforehand, and finding the offending value of a row. For the explanation, the column is
 * then traced back to the label the user sees. A table not yet cached needs an open connection.
 */
#include "platform/widgets/TextBox.h"

#include <QFormLayout>
#include <QLabel>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace velora::ui {
namespace {

// Guards cache(): hold it for every lookup, insertion or clearing.
QMutex mutex;
QHash<QString, QHash<QString, int>>& cache() {
  static QHash<QString, QHash<QString, int>> lengths;
  return lengths;
}

// One database is one server, port and file.
QString cacheKey(const QSqlDatabase& db, const QString& table) {
  // The table is upper-cased here, so "clientes" and "Clientes" share one entry.
  return db.driverName() + QLatin1Char('|') + db.hostName() + QLatin1Char('|') + QString::number(db.port()) +
         QLatin1Char('|') + db.databaseName() + QLatin1Char('|') + table.toUpper();
}

}  // namespace

std::optional<QHash<QString, int>> columnLengths(const QSqlDatabase& db, const QString& table, QString* error) {
  const QString key = cacheKey(db, table);
  {
    // The lock covers only the lookup, not the query below, so a slow read does not block other
    // threads. Two threads may then read the same table; the later insertion replaces the earlier.
    QMutexLocker lock(&mutex);
    const auto found = cache().constFind(key);
    if (found != cache().constEnd()) return *found;
  }
  if (!db.isOpen()) {
    if (error) *error = QStringLiteral("Sin conexión");
    return std::nullopt;
  }
  QSqlQuery q(db);
  q.setForwardOnly(true);
  // Unquoted names are kept in upper case by the server.
  const bool ok = q.prepare(QStringLiteral(
                      "select trim(rf.rdb$field_name), f.rdb$character_length "
                      "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                      "where rf.rdb$relation_name = :tabla and f.rdb$character_length is not null")) &&
                  (q.bindValue(QStringLiteral(":tabla"), table.toUpper()), q.exec());
  // exec() runs only if prepare() succeeded, so lastError() belongs to whichever step failed.
  if (!ok) {
    if (error) *error = q.lastError().text();
    return std::nullopt;
  }
  // Keys are stored trimmed and in upper case, so callers must upper-case a column name before
  // looking it up.
  QHash<QString, int> lengths;
  while (q.next()) lengths.insert(q.value(0).toString().trimmed().toUpper(), q.value(1).toInt());
  if (lengths.isEmpty()) {
    // A table the catalogue does not know (a misspelt name) limits nothing
    // and is not remembered, so the fault shows every time.
    if (error) *error = QStringLiteral("La tabla %1 no tiene columnas de texto").arg(table);
    return std::nullopt;
  }
  QMutexLocker lock(&mutex);
  cache().insert(key, lengths);
  return lengths;
}

// Limits already set on text boxes stay; only later lookups read the catalogue again.
void forgetColumnLengths() {
  QMutexLocker lock(&mutex);
  cache().clear();
}

std::optional<TooLong> findTooLong(const QSqlDatabase& db, const QString& table, const QVariantMap& row) {
  const auto lengths = columnLengths(db, table);
  // Unreadable lengths give the same empty result as a row that fits.
  if (!lengths) return std::nullopt;
  // A QVariantMap iterates in key order, so with several values too long the alphabetically first
  // column is reported.
  for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
    if (it.value().metaType().id() != QMetaType::QString) continue;
    // 0 stands for a column without a known text length, which is not checked.
    const int maximum = lengths->value(it.key().toUpper(), 0);
    const int length = int(it.value().toString().size());
    if (maximum > 0 && length > maximum) return TooLong{it.key(), length, maximum};
  }
  return std::nullopt;
}

namespace {

// The label a form shows for a field ("Razón Social: " → "Razón Social").
QString labelOf(const QWidget* window, const QWidget* field) {
  QString text;
  for (const QFormLayout* form : window->findChildren<QFormLayout*>())
    if (const auto* label = qobject_cast<const QLabel*>(form->labelForField(const_cast<QWidget*>(field)))) {
      text = label->text();
      break;
    }
  // Outside a form layout, or with an empty label there, the label whose buddy is the field is
  // used.
  if (text.isEmpty())
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (label->buddy() == field) {
        text = label->text();
        break;
      }
  // The mnemonic mark goes first, and the trim must precede the colon test or a trailing space
  // would hide the colon: "&Razón Social: " ends as "Razón Social".
  text.remove(QLatin1Char('&'));
  text = text.trimmed();
  if (text.endsWith(QLatin1Char(':'))) text.chop(1);
  return text.trimmed();
}

QString captionIn(const QWidget* window, const QString& table, const QString& column) {
  if (!window) return {};
  // The first matching box decides, even when it has no label; the search by object name runs only
  // when no box matches.
  for (const TextBox* box : window->findChildren<TextBox*>())
    if (box->table().compare(table, Qt::CaseInsensitive) == 0 &&
        box->column().compare(column, Qt::CaseInsensitive) == 0)
      return labelOf(window, box);
  // Unlike the comparison above, this name must match the column's case exactly.
  const auto* edit = window->findChild<QWidget*>(QStringLiteral("ed") + column);
  return edit ? labelOf(window, edit) : QString();
}

}  // namespace

QString tooLongCause(const QSqlDatabase& db, const QString& table, const QVariantMap& row, const QWidget* window,
                     const std::function<QString(const QString& column)>& captionOf) {
  const auto largo = findTooLong(db, table, row);
  if (!largo) return {};
  QString caption = captionOf ? captionOf(largo->column) : QString();
  if (caption.isEmpty()) caption = captionIn(window, table, largo->column);
  if (caption.isEmpty()) caption = largo->column;
  return QStringLiteral("el campo \"%1\" admite hasta %2 caracteres y tiene %3")
      .arg(caption)
      .arg(largo->maximum)
      .arg(largo->length);
}

TextBox::TextBox(const QString& table, const QString& column, QWidget* parent)
    : QLineEdit(parent), table_(table), column_(column) {}

bool applyColumnLengths(QWidget* window, const QSqlDatabase& db) {
  bool all = true;
  for (TextBox* box : window->findChildren<TextBox*>()) {
    const auto lengths = columnLengths(db, box->table());
    if (!lengths) {
      // One unreadable table does not stop the others: their boxes still get limits, and the
      // result reports the failure.
      all = false;
      continue;
    }
    const int maximum = lengths->value(box->column().toUpper(), 0);
    // Qt cuts text already in the box to the new limit. A column missing from the lengths leaves
    // its box unlimited without making the result false.
    if (maximum > 0) box->setMaxLength(maximum);
  }
  return all;
}

}  // namespace velora::ui

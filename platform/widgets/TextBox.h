#pragma once
#include <QHash>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace velora::ui {

// The lengths of a table's text columns (CHAR and VARCHAR), by column name in
// upper case, read from the database's catalogue once per database and
// table. Nothing when the catalogue could not be read (`error` then says why).
std::optional<QHash<QString, int>> columnLengths(const QSqlDatabase& db, const QString& table,
                                                 QString* error = nullptr);
// Forgets what was read (a database changed underneath, tests).
void forgetColumnLengths();

// A value longer than its column takes.
struct TooLong {
  QString column;  // as the caller named it
  int length = 0;
  int maximum = 0;
};
// The first text value of a row (column → value) that its column cannot
// hold, if any.
std::optional<TooLong> findTooLong(const QSqlDatabase& db, const QString& table, const QVariantMap& row);

// Why the database refused a row whose text is longer than its column:
// 'el campo "Razón Social" admite hasta 60 caracteres y tiene 75', for a
// failed save's message; empty when every text fits. The field is named by
// `captionOf` when it gives a name, else by the label `window` shows beside
// the column's text box (a TextBox of that table and column, or the edit
// named "ed" + column), else by the column itself.
QString tooLongCause(const QSqlDatabase& db, const QString& table, const QVariantMap& row,
                     const QWidget* window = nullptr,
                     const std::function<QString(const QString& column)>& captionOf = {});

// The text box of every window that edits a table's text column: once the
// window applies the column lengths, it takes no more characters than the
// column holds, so a save never fails for a text too long.
class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  TextBox(const QString& table, const QString& column, QWidget* parent = nullptr);
  const QString& table() const { return table_; }
  const QString& column() const { return column_; }

 private:
  QString table_;
  QString column_;
};

// Limits every TextBox inside `window` to its column's length. False (and
// the boxes of that table left as they were) when a table's lengths could not
// be read.
bool applyColumnLengths(QWidget* window, const QSqlDatabase& db);

}  // namespace velora::ui

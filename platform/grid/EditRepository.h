#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <Qt>
#include <vector>

namespace velora::grid {

// What a shared cell editor is: how a grid column that names it shows and
// edits its values. The grids of the feature windows name them; the main
// window offers the same items under their own names.
struct EditorItem {
  enum class Kind { Label, Text, Time, Button, CheckBox, Spin, DateTime, Date, ComboList, Currency, Number, Memo };
  enum class Format {
    Plain,       // the value as text
    Time,        // "HH:mm"
    DateTime,    // "dd/MM/yyyy HH:mm"
    WeekDay,     // short weekday name and a space
    Date,        // "dd/MM/yyyy"
    MonthName,   // full month name
    DayMonth,    // "dd/MMM/yyyy ddd "
    Year,        // "yyyy"
    Currency,    // "$1,234.50"
    TwoDecimals, // "1,234.50", "-1,234.50"
    Whole,       // "1234", "-1,234"
    Percent,     // "1,234.50%"
    CheckMark,   // "Sí" / "No"
    Nothing,     // shows no text (button only)
  };

  QString name;
  Kind kind = Kind::Text;
  Format format = Format::Plain;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  bool readOnly = false;
  bool elide = false;  // "..." where the text is cut
  QStringList items;   // the choices of a drop-down list

  // The text a cell shows for a value; a null value shows nothing.
  QString displayText(const QVariant& value) const;
  // Whether a check box shows its mark: true, a non-zero number, "1" or "true".
  static bool checked(const QVariant& value);
};

// The shared editors, in a fixed order, looked up by name.
class EditRepository {
 public:
  static const EditRepository& shared();

  const EditorItem* item(const QString& name) const;
  const std::vector<EditorItem>& items() const { return items_; }

 private:
  EditRepository();
  std::vector<EditorItem> items_;
};

// Display text of a value without an editor: dates as "dd/MM/yyyy", times as
// "HH:mm:ss", numbers without thousands separators.
QString plainText(const QVariant& value);

}  // namespace velora::grid

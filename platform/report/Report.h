#pragma once
#include <QString>
#include <memory>
#include <vector>

#include "platform/report/DataSet.h"
#include "platform/report/Layout.h"
#include "platform/report/Prepared.h"

class QWidget;

namespace velora::report {

// The report object of a printable window, one per layout: its built-in
// layout (a Qt resource), the layout it holds now, the data sets and the
// variables it prints, and load, save, preview and design.
class Report {
 public:
  // builtin: resource path of the built-in layout, ":/reports/<name>.vrl".
  explicit Report(QString builtin);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  Layout& layout();
  const Layout& layout() const;
  bool isBuiltin() const { return builtinLoaded_; }
  const QString& builtinPath() const { return builtin_; }

  // Back to the built-in layout. A built-in layout that does not load is
  // logged and leaves an empty page (a program fault, caught by the tests).
  bool loadBuiltin(QString* error = nullptr);
  // Replaces the layout with the file's only when the file is a valid layout.
  bool loadFromFile(const QString& path, QString* error = nullptr);
  bool saveToFile(const QString& path, QString* error = nullptr) const;

  // Data sets the layout reads, not owned. The variables are always there.
  void addDataSet(DataSet* dataSet);
  void removeDataSet(DataSet* dataSet);
  void clearDataSets() { dataSets_.clear(); }
  std::vector<DataSet*> dataSets();
  UserDataSet& variables() { return variables_; }

  // When no stored layout exists, "Imprimir" keeps the layout the object
  // holds (default) or, with this set, goes back to the built-in one.
  void setBuiltinWhenNothingStored(bool on) { builtinWhenNothingStored_ = on; }
  bool builtinWhenNothingStored() const { return builtinWhenNothingStored_; }

  // The report laid out; nothing, with the reason in *error, when its
  // layout cannot hold its data.
  std::unique_ptr<PreparedReport> prepare(QString* error = nullptr);
  // Preview (modal); false when the report could not be made.
  bool showReport(QWidget* parent);
  // Designer (modal) on this object's layout, edited in place. True when
  // the designer changed something.
  bool designReport(QWidget* parent);

 private:
  void ensureLoaded();

  QString builtin_;
  std::unique_ptr<Layout> layout_;
  bool builtinLoaded_ = false;
  bool builtinWhenNothingStored_ = false;
  std::vector<DataSet*> dataSets_;
  UserDataSet variables_;
};

}  // namespace velora::report

#pragma once
#include <functional>
#include <vector>

#include "platform/grid/GridModel.h"
#include "platform/report/DataSet.h"

namespace velora::reports {

// The rows a report window shows, as a layout's data set: every field of
// the grid's model under its name, read in place (nothing copied), and
// computed columns written in C++ on the current row.
class ModeloDataSet : public report::DataSet {
 public:
  using Computed = std::function<report::Value(int row)>;

  ModeloDataSet(QString name, const grid::GridModel& model);

  void addComputed(const QString& name, Computed fn);
  int currentRow() const { return row_; }

  QStringList fieldNames() const override;
  bool first() override;
  bool next() override;
  report::Value value(int field) const override;
  using DataSet::value;

 private:
  const grid::GridModel& model_;
  std::vector<std::pair<QString, Computed>> computed_;
  int row_ = -1;
};

}  // namespace velora::reports

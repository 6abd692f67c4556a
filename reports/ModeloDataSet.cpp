/*
 * Walks a grid model's rows for a layout; a field's index counts the model's own fields first and
 * the computed columns after them, a split that fieldNames and value must keep alike.
 */
#include "reports/ModeloDataSet.h"

namespace velora::reports {

ModeloDataSet::ModeloDataSet(QString name, const grid::GridModel& model) : DataSet(std::move(name)), model_(model) {}

void ModeloDataSet::addComputed(const QString& name, Computed fn) {
  computed_.emplace_back(name, std::move(fn));
  fieldsChanged();
}

QStringList ModeloDataSet::fieldNames() const {
  QStringList names = model_.fields();
  for (const auto& c : computed_) names << c.first;
  return names;
}

bool ModeloDataSet::first() {
  row_ = 0;
  if (model_.count() > 0) return true;
  row_ = -1;
  return false;
}

bool ModeloDataSet::next() {
  if (row_ + 1 >= model_.count()) return false;  // the last row stays readable
  ++row_;
  return true;
}

report::Value ModeloDataSet::value(int field) const {
  // Before first(), or when the model is empty, row_ is -1 and the read gives an empty value
  // without asking the model.
  if (row_ < 0 || row_ >= model_.count() || field < 0) return {};
  const int plain = int(model_.fields().size());
  if (field < plain) return report::Value::fromVariant(model_.value(row_, field));
  // With 5 fields in the model, field 6 is computed column 1.
  const size_t c = size_t(field - plain);
  return c < computed_.size() ? computed_[c].second(row_) : report::Value();
}

}  // namespace velora::reports

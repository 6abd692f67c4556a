#pragma once
#include <QDateTime>
#include <memory>
#include <vector>

#include "platform/report/DataSet.h"
#include "platform/report/Layout.h"
#include "platform/report/Prepared.h"

namespace velora::report {

struct RenderSettings {
  QDateTime now;  // Date and Time; the program's clock when invalid
};

// Lays a layout and its data out on sheets. Page header and footer on every
// sheet, a data band per row, groups on consecutive equal values, lists in
// turn; a band that does not fit moves to the next sheet and one taller than
// a sheet is cut at its bottom. A failing field, expression, picture or bar
// code prints empty and is logged once per object and run (context
// "Reportes"); the rest of the report still prints.
// A layout whose page header and footer leave no room for a data band that
// would fit the sheet gives no report: nothing (null), a log line and the
// reason in *error.
std::unique_ptr<PreparedReport> prepareReport(const Layout& layout, const std::vector<DataSet*>& dataSets,
                                              const RenderSettings& settings = {}, QString* error = nullptr);

}  // namespace velora::report

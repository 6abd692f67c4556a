#pragma once
#include <QPainter>
#include <QString>

#include "platform/report/Prepared.h"

namespace velora::report {

struct PaintOptions {
  QString highlight;  // texts containing it get a marker (preview search)
};

// Paints one sheet. The painter's origin is the sheet's top-left corner and
// its device's resolution gives the scale, so the same call serves the
// preview, a printer, PDF and images.
void paintPage(QPainter& painter, const PreparedReport& report, int page, const PaintOptions& options = {});

}  // namespace velora::report

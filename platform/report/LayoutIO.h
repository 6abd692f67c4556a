#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/report/Layout.h"

namespace velora::report {

// Reads a layout strictly: no DTD, only the known elements and attributes,
// numbers and sizes in range, every expression parsed, images within limits.
// Errors name the line and column. Nothing in a file is ever executed.
std::optional<Layout> readLayout(const QByteArray& xml, QString* error);
// The same from a file of at most 16 MB.
std::optional<Layout> readLayoutFile(const QString& path, QString* error);

// UTF-8 XML of a layout; attributes at their default are left out.
QByteArray writeLayout(const Layout& layout);
// Writes through a temporary file, so a failure leaves no half-written file.
bool writeLayoutFile(const Layout& layout, const QString& path, QString* error);

}  // namespace velora::report

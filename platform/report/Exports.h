#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/report/Prepared.h"

class QIODevice;

namespace velora::report {

enum class ExportFormat { Pdf, Jpeg, Html, Csv, Text, Xml };

struct ExportFilter {
  ExportFormat format;
  QString name;    // menu text
  QString suffix;  // without the dot
  QString filter;  // file dialog filter
};

const std::vector<ExportFilter>& exportFilters();
const ExportFilter& exportFilter(ExportFormat format);

// Writes the prepared report. Every file goes through a temporary file, so a
// failure leaves nothing half-written (JPEG: no page file at all). *written
// lists the files made: one, or for JPEG one per page, the first page under
// the given name and page n as name_n.jpg.
bool exportReport(const PreparedReport& report, ExportFormat format, const QString& path, QString* error,
                  QStringList* written = nullptr);

// PDF with real text: creator "Velora", the report's title.
bool writePdf(const PreparedReport& report, QIODevice* device, QString* error);

}  // namespace velora::report

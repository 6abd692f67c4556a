#pragma once
// The self-service report's pages: one HTML page in GB2312 from a run's
// work files and inputs: the transaction list (kind 1), the exception list
// (kind 2) or the statistics table (kind 3).

#include <cstdint>
#include <string>

#include "SelfService.h"

namespace tarkoem {

// Markup characters of terminal data made harmless (&, <, >, "); GB2312
// trail bytes are never ASCII, so the text is escaped byte by byte.
std::string EscapeHtml(const std::string& text);

// The user ID cell: the record's ID text (whole), left-padded with "0" to
// five characters.
std::string PaddedUserId(const std::string& id);

// Writes the page of `kind` (1-3) to `path`, deleting an old one first.
// False when the page cannot be created or written.
bool WriteReportPage(const ReportRun& run, int kind, const std::string& path, const std::string& caption,
                     uint32_t start, uint32_t end);

} // namespace tarkoem

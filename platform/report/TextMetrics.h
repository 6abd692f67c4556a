#pragma once
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "platform/report/Layout.h"

// Text is measured and drawn with the same unhinted metrics at one reference
// resolution, so the preview, the printer, PDF and images break lines alike.
namespace velora::report::text {

inline constexpr double kReferenceDpi = 1200;
inline constexpr double kUnitsPerMm = kReferenceDpi / 25.4;
inline constexpr double kPaddingX = 0.5;  // mm inside the box, left and right
inline constexpr double kPaddingY = 0.2;  // mm, top and bottom

QFont fontFor(const ReportObject& o);
// Height in millimetres the text needs in a box of the given width.
double measureHeight(const ReportObject& o, const QFont& font, const QString& text, double widthMm);
// Width in millimetres a box needs to show the text on one line, padding
// included.
double measureWidth(const QFont& font, const QString& text);
// Draws the text into a box given in reference units (the painter is set to them).
void draw(QPainter& p, const ReportObject& o, const QFont& font, const QString& text, const QRectF& box);

}  // namespace velora::report::text

#pragma once
#include <QRectF>
#include <QString>
#include <vector>

namespace velora::report {

// The bars of a Code 128 symbol in module units, quiet zones included, so
// the painter scales them to any box as plain rectangles.
struct BarcodeShape {
  std::vector<QRectF> bars;  // x and width in modules; y 0, height 1
  double modules = 0;        // total width in modules
  QString text;              // human-readable text
};

// False and *error when the data cannot be encoded (empty, too long, or
// characters Code 128 has no place for).
bool encodeCode128(const QString& data, BarcodeShape* out, QString* error);

}  // namespace velora::report

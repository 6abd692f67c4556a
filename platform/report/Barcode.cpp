/*
 * Has Zint encode the text as Code 128 and copies the resulting bars into a shape free of Zint's
 * types; on failure *out stays untouched, and both out and error may be null.
 */
#include "platform/report/Barcode.h"

#include <zint.h>

#include <memory>

namespace velora::report {

bool encodeCode128(const QString& data, BarcodeShape* out, QString* error) {
  if (data.isEmpty()) {
    if (error) *error = QStringLiteral("sin datos para el código de barras");
    return false;
  }
  // Counts UTF-16 units, not the UTF-8 bytes handed to Zint below.
  if (data.size() > 80) {
    if (error) *error = QStringLiteral("datos demasiado largos para el código de barras");
    return false;
  }
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  if (!symbol) {
    if (error) *error = QStringLiteral("sin memoria para el código de barras");
    return false;
  }
  symbol->symbology = BARCODE_CODE128;
  symbol->input_mode = UNICODE_MODE;
  symbol->show_hrt = 0;  // the text is drawn by the report with its own font
  // Widens the drawing by the quiet zones, so bar positions and the total width already include
  // them.
  symbol->output_options |= BARCODE_QUIET_ZONES;
  const QByteArray utf8 = data.toUtf8();
  const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                   int(utf8.size()), 0);
  // Codes below ZINT_ERROR are warnings, with which the symbol is still usable.
  if (rc >= ZINT_ERROR || !symbol->vector) {
    if (error) *error = QString::fromLatin1(symbol->errtxt);
    return false;
  }
  const zint_vector* v = symbol->vector;
  if (v->width <= 0 || v->height <= 0) {
    if (error) *error = QStringLiteral("código de barras vacío");
    return false;
  }
  BarcodeShape shape;
  // Zint gives the scale-1 drawing in X-dimensions; keep the bars' columns.
  for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
    if (r->colour != -1 && r->colour != 0) continue;  // only foreground bars
    // Only x and width are kept; the bars are copied because the symbol frees its rectangles on
    // return.
    shape.bars.emplace_back(r->x, 0, r->width, 1);
  }
  shape.modules = v->width;
  shape.text = data;
  if (out) *out = std::move(shape);
  return true;
}

}  // namespace velora::report

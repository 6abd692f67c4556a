// An .xlsx package from outside: any bytes read as a workbook give cells or
// nothing, never a crash, a hang or a read out of bounds.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "platform/sheet/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  const auto cells = velora::sheet::readXlsx(buffer, {10001, 26});
  if (cells)
    for (const auto& c : *cells)
      if (c.row < 0 || c.row >= 10001 || c.column < 0 || c.column >= 26) __builtin_trap();
  return 0;
}

// A 97-2003 workbook from outside: the compound file, the workbook stream's
// records and the whole reader (FreeXL reads from a file) give cells or
// nothing, never a crash, a hang or a read out of bounds.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

#include "platform/sheet/Workbook.h"
#include "platform/xls/CompoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const velora::sheet::Bounds bounds{10001, 26};
  // The records alone, as if the bytes were the stream.
  velora::sheet::readBiffCells(bytes, bounds);
  velora::xls::CompoundFileReader reader;
  if (reader.open(bytes)) {
    reader.streamNames();
    if (const auto stream = reader.stream(QStringLiteral("Workbook"))) velora::sheet::readBiffCells(*stream, bounds);
  }
  // The whole reader through a file of this process's own.
  static const QString path = QStringLiteral("/tmp/velora-fuzz-xls-%1.xls").arg(::getpid());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()) {
    file.close();
    const auto cells = velora::sheet::readXls(path, bounds);
    if (cells)
      for (const auto& c : *cells)
        if (c.row < 0 || c.row >= 10001 || c.column < 0 || c.column >= 26) __builtin_trap();
  }
  return 0;
}

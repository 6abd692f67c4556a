#include <QFile>

#include "platform/sheet/Workbook.h"

namespace velora::sheet {

std::optional<std::vector<Cell>> readWorkbook(const QString& path, Bounds bounds) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray magic = file.peek(8);
  // A zip package (.xlsx) or a compound file (.xls), whatever the name says.
  if (magic.startsWith("PK\x03\x04")) return readXlsx(file, bounds);
  if (magic == QByteArray::fromHex("D0CF11E0A1B11AE1")) {
    file.close();
    return readXls(path, bounds);
  }
  return std::nullopt;
}

}  // namespace velora::sheet

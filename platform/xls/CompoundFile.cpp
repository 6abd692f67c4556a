#include "platform/xls/CompoundFile.h"

#include <QtEndian>
#include <algorithm>
#include <vector>

namespace velora::xls {
namespace {
constexpr int kSector = 512;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifat = 109;    // table sector numbers kept in the header
constexpr int kDifatPerSector = 127;  // ... and in each extra sector (+ link)
constexpr int kEntriesPerSector = kSector / 4;
constexpr std::uint64_t kMiniStreamCutoff = 4096;
constexpr qsizetype kBufferSize = 1 << 16;

void put16(QByteArray& b, int at, std::uint16_t v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray& b, int at, std::uint32_t v) { qToLittleEndian(v, b.data() + at); }

QByteArray directoryEntry(const QString& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                          std::uint64_t size) {
  QByteArray e(128, '\0');
  if (type != 0) {
    const QString n = name.left(31);
    for (int i = 0; i < n.size(); ++i) put16(e, i * 2, n.at(i).unicode());
    put16(e, 64, std::uint16_t((n.size() + 1) * 2));
    e[66] = char(type);
    e[67] = 1;  // black
  }
  put32(e, 68, kNoStream);
  put32(e, 72, kNoStream);
  put32(e, 76, child);
  put32(e, 116, start);
  put32(e, 120, std::uint32_t(size));  // version 3: the high half stays zero
  return e;
}
}  // namespace

CompoundFileWriter::CompoundFileWriter(QIODevice& device, QString streamName)
    : device_(device), streamName_(std::move(streamName)) {
  buffer_.reserve(kBufferSize);
  // Room for the header; it is written last, once the tables are known.
  const QByteArray header(kSector, '\0');
  writeRaw(header.constData(), header.size());
}

CompoundFileWriter::~CompoundFileWriter() = default;

void CompoundFileWriter::writeRaw(const char* data, qsizetype size) {
  if (failed_) return;
  if (device_.write(data, size) != size) failed_ = true;
}

void CompoundFileWriter::flush() {
  if (buffer_.isEmpty()) return;
  writeRaw(buffer_.constData(), buffer_.size());
  buffer_.clear();
}

void CompoundFileWriter::write(const char* data, qsizetype size) {
  if (buffer_.size() + size > kBufferSize) flush();
  if (size >= kBufferSize) writeRaw(data, size);
  else buffer_.append(data, size);
  size_ += std::uint64_t(size);
}

bool CompoundFileWriter::seekTo(std::uint64_t filePosition) {
  if (!device_.seek(qint64(filePosition))) failed_ = true;
  return !failed_;
}

void CompoundFileWriter::patch(std::uint64_t offset, const QByteArray& data) {
  const std::uint64_t buffered = size_ - std::uint64_t(buffer_.size());
  if (offset >= buffered) {  // still in memory
    std::copy(data.begin(), data.end(), buffer_.begin() + qsizetype(offset - buffered));
    return;
  }
  flush();
  const std::uint64_t end = kSector + size_;
  if (seekTo(kSector + offset)) writeRaw(data.constData(), data.size());
  seekTo(end);
}

bool CompoundFileWriter::finish() {
  if (finished_) return !failed_;
  finished_ = true;
  if (size_ < kMiniStreamCutoff) {
    const QByteArray zeros(qsizetype(kMiniStreamCutoff - size_), '\0');
    write(zeros);
  }
  const std::uint64_t streamSize = size_;
  const QByteArray tail(qsizetype((kSector - streamSize % kSector) % kSector), '\0');
  write(tail);
  flush();

  const std::uint32_t dataSectors = std::uint32_t(streamSize / kSector + (streamSize % kSector ? 1 : 0));
  const std::uint32_t directorySector = dataSectors;
  // The table must also describe its own sectors and the extra table sectors.
  std::uint32_t fatSectors = 1, difatSectors = 0;
  for (;;) {
    const std::uint32_t extra = fatSectors > kHeaderDifat
                                    ? (fatSectors - kHeaderDifat + kDifatPerSector - 1) / kDifatPerSector
                                    : 0;
    const std::uint32_t total = dataSectors + 1 + fatSectors + extra;
    const std::uint32_t needed = (total + kEntriesPerSector - 1) / kEntriesPerSector;
    if (needed <= fatSectors && extra == difatSectors) break;
    fatSectors = std::max(needed, fatSectors);
    difatSectors = extra;
  }
  const std::uint32_t firstFat = directorySector + 1;
  const std::uint32_t firstDifat = firstFat + fatSectors;

  QByteArray directory;
  directory += directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
  directory += directoryEntry(streamName_, 2, kNoStream, 0, streamSize);
  directory += directoryEntry({}, 0, kNoStream, 0, 0);
  directory += directoryEntry({}, 0, kNoStream, 0, 0);
  writeRaw(directory.constData(), directory.size());

  // Allocation table, one sector at a time.
  QByteArray sector(kSector, '\0');
  std::uint32_t entry = 0;
  const std::uint32_t used = firstDifat + difatSectors;
  for (std::uint32_t s = 0; s < fatSectors; ++s) {
    for (int i = 0; i < kEntriesPerSector; ++i, ++entry) {
      std::uint32_t v = kFree;
      if (entry + 1 < dataSectors) v = entry + 1;
      else if (entry + 1 == dataSectors || entry == directorySector) v = kEndOfChain;
      else if (entry >= firstFat && entry < firstDifat) v = kFatSector;
      else if (entry >= firstDifat && entry < used) v = kDifatSector;
      put32(sector, i * 4, v);
    }
    writeRaw(sector.constData(), sector.size());
  }
  // Extra sectors listing the table sectors the header has no room for.
  std::uint32_t listed = kHeaderDifat;
  for (std::uint32_t s = 0; s < difatSectors; ++s) {
    for (int i = 0; i < kDifatPerSector; ++i, ++listed)
      put32(sector, i * 4, listed < fatSectors ? firstFat + listed : kFree);
    put32(sector, kDifatPerSector * 4, s + 1 < difatSectors ? firstDifat + s + 1 : kEndOfChain);
    writeRaw(sector.constData(), sector.size());
  }

  QByteArray header(kSector, '\0');
  static const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), header.begin());
  put16(header, 24, 0x003E);  // minor version
  put16(header, 26, 0x0003);  // major version
  put16(header, 28, 0xFFFE);  // little-endian
  put16(header, 30, 9);       // 512-byte sectors
  put16(header, 32, 6);       // 64-byte mini sectors
  put32(header, 44, fatSectors);
  put32(header, 48, directorySector);
  put32(header, 56, std::uint32_t(kMiniStreamCutoff));
  put32(header, 60, kEndOfChain);  // no mini table
  put32(header, 68, difatSectors ? firstDifat : kEndOfChain);
  put32(header, 72, difatSectors);
  for (int i = 0; i < kHeaderDifat; ++i)
    put32(header, 76 + i * 4, std::uint32_t(i) < fatSectors ? firstFat + std::uint32_t(i) : kFree);
  if (seekTo(0)) writeRaw(header.constData(), header.size());
  return !failed_;
}

}  // namespace velora::xls

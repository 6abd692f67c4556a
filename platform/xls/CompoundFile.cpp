/*
 * Writes and reads compound files, where a stream is a chain of sectors linked through an
 * allocation table. The writer sends one stream to the device as it arrives, after a blank header;
 * finish() then appends the directory and the tables and goes back to fill the header, so the
 * device must be able to seek. The reader works on a whole file in memory: open() loads the table
 * and the directory, and stream() looks up a name and follows its chain. On both sides sector n
 * starts at (n + 1) * sector size, because the header takes the first place.
 */
#include "platform/xls/CompoundFile.h"

#include <QtEndian>
#include <algorithm>
#include <set>
#include <vector>

namespace velora::xls {
namespace {
// The size the writer uses. The reader takes its own from the header into sectorSize_, since
// version 4 files have 4096-byte sectors.
constexpr int kSector = 512;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifat = 109;    // table sector numbers kept in the header
// 512 / 4 = 128 numbers, less the last one, which links to the next extra sector.
constexpr int kDifatPerSector = 127;  // ... and in each extra sector (+ link)
constexpr int kEntriesPerSector = kSector / 4;
constexpr std::uint64_t kMiniStreamCutoff = 4096;
constexpr qsizetype kBufferSize = 1 << 16;

// Neither helper checks bounds: the field must lie wholly inside the array.
void put16(QByteArray& b, int at, std::uint16_t v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray& b, int at, std::uint32_t v) { qToLittleEndian(v, b.data() + at); }

// Builds one 128-byte entry. The name is cut to 31 UTF-16 units so that it and its final zero fit
// the 64-byte field. Type 0 gives an unused slot with no name.
QByteArray directoryEntry(const QString& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                          std::uint64_t size) {
  QByteArray e(128, '\0');
  if (type != 0) {
    const QString n = name.left(31);
    for (int i = 0; i < n.size(); ++i) put16(e, i * 2, n.at(i).unicode());
    // The length is in bytes and counts the final zero: "Root Entry" has 10 units, so 22 is
    // stored.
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

// The device is held by reference and must outlive the writer. The blank header goes through
// writeRaw(), so size_ counts stream bytes only.
CompoundFileWriter::CompoundFileWriter(QIODevice& device, QString streamName)
    : device_(device), streamName_(std::move(streamName)) {
  buffer_.reserve(kBufferSize);
  // Room for the header; it is written last, once the tables are known.
  const QByteArray header(kSector, '\0');
  writeRaw(header.constData(), header.size());
}

// Does not call finish(): without that call, buffered bytes stay unwritten and the header stays
// blank.
CompoundFileWriter::~CompoundFileWriter() = default;

// The first failure is kept and turns all later writes into no-ops, so callers need to look only
// at the result of finish().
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
  // Flushing first keeps the order of the bytes, also when a large block then goes straight to the
  // device. With 65000 bytes held, 1000 more would exceed 65536, so the 65000 are written and the
  // 1000 start a new buffer.
  if (buffer_.size() + size > kBufferSize) flush();
  if (size >= kBufferSize) writeRaw(data, size);
  else buffer_.append(data, size);
  size_ += std::uint64_t(size);
}

bool CompoundFileWriter::seekTo(std::uint64_t filePosition) {
  if (!device_.seek(qint64(filePosition))) failed_ = true;
  return !failed_;
}

// Overwrites stream bytes already written, at an offset counted from the start of the stream. The
// whole range must lie within what was written so far, as nothing here checks it.
void CompoundFileWriter::patch(std::uint64_t offset, const QByteArray& data) {
  // The stream offset of the buffer's first byte. With 100000 bytes written and 34464 still held
  // it is 65536, so offset 70000 is byte 4464 of the buffer.
  const std::uint64_t buffered = size_ - std::uint64_t(buffer_.size());
  if (offset >= buffered) {  // still in memory
    std::copy(data.begin(), data.end(), buffer_.begin() + qsizetype(offset - buffered));
    return;
  }
  // The range may begin on the device and end in the buffer; after the flush a single write covers
  // it.
  flush();
  const std::uint64_t end = kSector + size_;
  if (seekTo(kSector + offset)) writeRaw(data.constData(), data.size());
  // Back to the end, so that the next flush appends instead of overwriting.
  seekTo(end);
}

bool CompoundFileWriter::finish() {
  // A second call writes nothing and repeats the first result.
  if (finished_) return !failed_;
  finished_ = true;
  // Streams below the cutoff belong in the mini stream, which this writer does not produce. A
  // short one is filled with zeros instead, and the directory records the padded size: 100 bytes
  // become 4096.
  if (size_ < kMiniStreamCutoff) {
    const QByteArray zeros(qsizetype(kMiniStreamCutoff - size_), '\0');
    write(zeros);
  }
  // Taken after that padding but before the sector tail, so the tail does not count as content. A
  // stream of 5000 bytes gets 120 more zeros and takes 10 sectors, yet is recorded as 5000.
  const std::uint64_t streamSize = size_;
  const QByteArray tail(qsizetype((kSector - streamSize % kSector) % kSector), '\0');
  write(tail);
  flush();

  const std::uint32_t dataSectors = std::uint32_t(streamSize / kSector + (streamSize % kSector ? 1 : 0));
  const std::uint32_t directorySector = dataSectors;
  // The table must also describe its own sectors and the extra table sectors.
  std::uint32_t fatSectors = 1, difatSectors = 0;
  // Adding table sectors can itself require more of them, so the counts are raised until they
  // hold. For 1000 data sectors the first pass finds 1002 sectors in all and needs 8 table
  // sectors; the second finds 1009, still needs 8, and stops. Since fatSectors never shrinks, the
  // loop cannot swing back and forth.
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
  // The order of sectors is data, directory, table, extra table sectors. The writes below must
  // follow it, because the numbers stored in the file rest on it.
  const std::uint32_t firstFat = directorySector + 1;
  const std::uint32_t firstDifat = firstFat + fatSectors;

  // Four entries of 128 bytes fill the sector exactly. The root's child is entry 1, the stream,
  // which starts at sector 0.
  QByteArray directory;
  directory += directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
  directory += directoryEntry(streamName_, 2, kNoStream, 0, streamSize);
  directory += directoryEntry({}, 0, kNoStream, 0, 0);
  directory += directoryEntry({}, 0, kNoStream, 0, 0);
  writeRaw(directory.constData(), directory.size());

  // Allocation table, one sector at a time.
  QByteArray sector(kSector, '\0');
  // Runs on across the table's sectors: it is the number of the sector being described, not a
  // position within the table sector.
  std::uint32_t entry = 0;
  const std::uint32_t used = firstDifat + difatSectors;
  for (std::uint32_t s = 0; s < fatSectors; ++s) {
    for (int i = 0; i < kEntriesPerSector; ++i, ++entry) {
      std::uint32_t v = kFree;
      // Each data sector points to the next. With 10 data sectors and one table sector, entries 0
      // to 8 hold 1 to 9, entries 9 and 10 end their chains, entry 11 marks the table itself and
      // the rest are free.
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
  // With 240 table sectors, 131 do not fit in the header and take two extra sectors: the first
  // lists numbers 109 to 235, the second 236 to 239 followed by free marks.
  for (std::uint32_t s = 0; s < difatSectors; ++s) {
    for (int i = 0; i < kDifatPerSector; ++i, ++listed)
      put32(sector, i * 4, listed < fatSectors ? firstFat + listed : kFree);
    // The last slot links to the next extra sector, or ends the chain.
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
  // After an earlier failure seekTo() returns false, so no signature is put on an incomplete file.
  if (seekTo(0)) writeRaw(header.constData(), header.size());
  return !failed_;
}

// ---- Reader ---------------------------------------------------------------

namespace {
constexpr std::uint32_t kMaxRegular = 0xFFFFFFFA;  // larger numbers are markers
constexpr std::uint32_t kMiniSector = 64;
constexpr int kDirectoryEntry = 128;

// These helpers do not check bounds either; each caller must first make sure that the field lies
// inside the data.
std::uint16_t get16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<std::uint16_t>(b.constData() + at); }
std::uint32_t get32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<std::uint32_t>(b.constData() + at); }
std::uint64_t get64(const QByteArray& b, qsizetype at) { return qFromLittleEndian<std::uint64_t>(b.constData() + at); }
}  // namespace

// Emptying the table and the entries makes streamNames() return nothing and stream() return no
// value after a failed open().
bool CompoundFileReader::fail(const QString& why) {
  error_ = why;
  fat_.clear();
  entries_.clear();
  return false;
}

// Clears everything left by an earlier file, so one reader can open several in turn. The data is
// kept, since streams are read from it only when asked for.
bool CompoundFileReader::open(const QByteArray& data) {
  data_ = data;
  error_.clear();
  fat_.clear();
  miniFat_.clear();
  miniLoaded_ = false;
  miniStream_.clear();
  entries_.clear();
  static const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (data_.size() < kSector || !std::equal(std::begin(signature), std::end(signature),
                                            reinterpret_cast<const unsigned char*>(data_.constData())))
    return fail(QStringLiteral("no es un archivo compuesto"));
  const std::uint16_t major = get16(data_, 26);
  const std::uint16_t shift = get16(data_, 30);
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || get16(data_, 32) != 6)
    return fail(QStringLiteral("versión de archivo compuesto no soportada"));
  sectorSize_ = 1u << shift;
  miniCutoff_ = get32(data_, 56);
  firstMiniFat_ = get32(data_, 60);
  // Rounded up so that a last sector cut short still counts, less one for the header: 1300 bytes
  // with 512-byte sectors give 3 - 1 = 2.
  const std::uint64_t sectorCount = (std::uint64_t(data_.size()) + sectorSize_ - 1) / sectorSize_ - 1;
  const std::uint32_t fatSectors = get32(data_, 44);
  // Checked before the count is used, because it governs the loops and the memory reserved below.
  if (fatSectors > sectorCount) return fail(QStringLiteral("tabla de asignación mayor que el archivo"));

  // The table's sector numbers: 109 in the header, the rest in a chain of
  // extra sectors, each ending with the number of the next.
  std::vector<std::uint32_t> fatList;
  for (int i = 0; i < kHeaderDifat && fatList.size() < fatSectors; ++i) fatList.push_back(get32(data_, 76 + i * 4));
  const std::uint32_t perDifat = sectorSize_ / 4 - 1;
  std::uint32_t difat = get32(data_, 68);
  std::set<std::uint32_t> seen;
  // True when the sector lies entirely in the data: sector 1 of 512 bytes must end by byte 1536.
  // Table and directory sectors have to pass this, while readSectors() accepts a short last
  // sector.
  const auto whole = [this](std::uint32_t sector) {
    return (qsizetype(sector) + 2) * qsizetype(sectorSize_) <= data_.size();
  };
  while (fatList.size() < fatSectors) {
    // The set of sectors seen ends a chain that comes back on itself.
    if (difat >= sectorCount || !whole(difat) || !seen.insert(difat).second)
      return fail(QStringLiteral("cadena de la tabla de asignación rota"));
    const qsizetype at = qsizetype(difat + 1) * sectorSize_;
    for (std::uint32_t i = 0; i < perDifat && fatList.size() < fatSectors; ++i) fatList.push_back(get32(data_, at + i * 4));
    difat = get32(data_, at + qsizetype(perDifat) * 4);
  }
  fat_.reserve(std::size_t(fatSectors) * (sectorSize_ / 4));
  for (std::uint32_t s : fatList) {
    if (s >= sectorCount || !whole(s)) return fail(QStringLiteral("sector de la tabla fuera del archivo"));
    const qsizetype at = qsizetype(s + 1) * sectorSize_;
    for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(get32(data_, at + i * 4));
  }

  // The directory: a chain of sectors of 128-byte entries.
  const auto dirChain = chain(fat_, get32(data_, 48), fat_.size());
  if (!dirChain || dirChain->empty()) return fail(QStringLiteral("directorio ilegible"));
  for (std::uint32_t s : *dirChain) {
    if (!whole(s)) return fail(QStringLiteral("directorio fuera del archivo"));
    const qsizetype at = qsizetype(s + 1) * sectorSize_;
    // 4 entries in a 512-byte sector, 32 in one of 4096.
    for (qsizetype e = 0; e + kDirectoryEntry <= qsizetype(sectorSize_); e += kDirectoryEntry) {
      const qsizetype p = at + e;
      Entry entry;
      entry.type = std::uint8_t(data_[p + 66]);
      // Capped at the 64 bytes of the name field, so a wrong length cannot take in the fields
      // after it.
      const int nameBytes = std::min<int>(get16(data_, p + 64), 64);
      for (int i = 0; i + 1 < nameBytes; i += 2) {
        const char16_t c = get16(data_, p + i);
        if (c == 0) break;
        entry.name += QChar(c);
      }
      entry.left = get32(data_, p + 68);
      entry.right = get32(data_, p + 72);
      entry.child = get32(data_, p + 76);
      entry.start = get32(data_, p + 116);
      // Version 3 keeps only the low half; some writers leave garbage above.
      entry.size = major == 3 ? get32(data_, p + 120) : get64(data_, p + 120);
      // Unused slots are stored as well, because left, right and child are positions in this list.
      entries_.push_back(std::move(entry));
    }
  }
  if (entries_.empty() || entries_[0].type != 5) return fail(QStringLiteral("falta la entrada raíz"));
  return true;
}

// Follows the links from start to the end mark. Gives no value if a number is a marker or outside
// the table, if a sector repeats, or if limit is reached first. A start that is already the end
// mark gives an empty list, which open() rejects for the directory.
std::optional<std::vector<std::uint32_t>> CompoundFileReader::chain(const std::vector<std::uint32_t>& table,
                                                                    std::uint32_t start, std::size_t limit) const {
  std::vector<std::uint32_t> sectors;
  std::vector<bool> visited(table.size());
  std::uint32_t s = start;
  while (s != kEndOfChain) {
    if (s > kMaxRegular || s >= table.size() || visited[s] || sectors.size() >= limit) return std::nullopt;
    visited[s] = true;
    sectors.push_back(s);
    s = table[s];
  }
  return sectors;
}

// Follows only as many links as the size calls for, so the chain need not end there. A chain that
// ends or leaves the table too early gives no value.
std::optional<QByteArray> CompoundFileReader::readSectors(std::uint32_t start, std::uint64_t size) const {
  const std::size_t needed = std::size_t((size + sectorSize_ - 1) / sectorSize_);
  // Chains may run past the stream's end; only the sectors it needs are read.
  std::vector<std::uint32_t> sectors;
  // Every sector at most once: a longer chain would have to loop.
  if (needed > fat_.size()) return std::nullopt;
  std::vector<bool> visited(fat_.size());
  std::uint32_t s = start;
  while (sectors.size() < needed) {
    // A sector met twice means the chain loops.
    if (s > kMaxRegular || s >= fat_.size() || visited[s]) return std::nullopt;
    visited[s] = true;
    sectors.push_back(s);
    s = fat_[s];
  }
  QByteArray out;
  out.reserve(qsizetype(size));
  for (std::uint32_t sector : sectors) {
    const qsizetype at = qsizetype(sector + 1) * sectorSize_;
    if (at >= data_.size()) return std::nullopt;
    // The last sector gives only what the stream still lacks: 1000 bytes are read as 512 + 488.
    const qsizetype want = std::min<qsizetype>(qsizetype(sectorSize_), qsizetype(size) - out.size());
    // The last sector of a file may be cut short; what it lacks was zeros.
    const qsizetype have = std::min<qsizetype>(want, data_.size() - at);
    out.append(data_.constData() + at, have);
    if (have < want) {
      // Only the final sector may be short; in any other place, bytes from the middle of the
      // stream would be missing.
      if (sector != sectors.back()) return std::nullopt;
      out.append(QByteArray(want - have, '\0'));
    }
  }
  return out;
}

// Reads a small stream from 64-byte mini sectors, which have their own table. That table and the
// mini stream are loaded on the first call and kept for later ones.
std::optional<QByteArray> CompoundFileReader::readMini(std::uint32_t start, std::uint64_t size) {
  if (!miniLoaded_) {
    // Set before loading, so a failed load is not tried again; later calls then stop at the range
    // checks below.
    miniLoaded_ = true;
    if (firstMiniFat_ != kEndOfChain) {
      const auto sectors = chain(fat_, firstMiniFat_, fat_.size());
      if (!sectors) return std::nullopt;
      for (std::uint32_t s : *sectors) {
        const qsizetype at = qsizetype(s + 1) * sectorSize_;
        if (at + qsizetype(sectorSize_) > data_.size()) return std::nullopt;
        for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i) miniFat_.push_back(get32(data_, at + i * 4));
      }
    }
    // The mini stream is stored as the root entry's own content, in regular sectors.
    const Entry& root = entries_[0];
    if (root.size > kMaxStreamSize) return std::nullopt;
    if (root.size > 0) {
      auto stream = readSectors(root.start, root.size);
      if (!stream) return std::nullopt;
      miniStream_ = *stream;
    }
  }
  const std::size_t needed = std::size_t((size + kMiniSector - 1) / kMiniSector);
  QByteArray out;
  out.reserve(qsizetype(size));
  if (needed > miniFat_.size()) return std::nullopt;
  std::vector<bool> visited(miniFat_.size());
  std::uint32_t s = start;
  for (std::size_t n = 0; n < needed; ++n) {
    if (s > kMaxRegular || s >= miniFat_.size() || visited[s]) return std::nullopt;
    visited[s] = true;
    // Unlike regular sectors there is no header to skip, so mini sector 3 starts at byte 192. A
    // stream of 100 bytes takes 64 bytes from one and 36 from the next.
    const qsizetype at = qsizetype(s) * kMiniSector;
    const qsizetype want = std::min<qsizetype>(kMiniSector, qsizetype(size) - out.size());
    if (at + want > miniStream_.size()) return std::nullopt;
    out.append(miniStream_.constData() + at, want);
    s = miniFat_[s];
  }
  return out;
}

std::vector<int> CompoundFileReader::rootChildren() const {
  // The root's children form a binary tree through left and right; walked
  // in order, every entry at most once.
  std::vector<int> out;
  // An explicit stack in place of recursion, so a very deep tree cannot exhaust the call stack.
  std::vector<std::uint32_t> stack;
  std::set<std::uint32_t> seen;
  std::uint32_t node = entries_.empty() ? kNoStream : entries_[0].child;
  while (true) {
    // The bounds test also ends a branch, as kNoStream is larger than any position in the list.
    // The set of nodes seen stops links that form a loop.
    while (node < entries_.size() && seen.insert(node).second) {
      stack.push_back(node);
      node = entries_[node].left;
    }
    if (stack.empty()) break;
    const std::uint32_t top = stack.back();
    stack.pop_back();
    out.push_back(int(top));
    node = entries_[top].right;
  }
  return out;
}

// Lists the streams directly under the root; entries of other types are left out and not entered.
QStringList CompoundFileReader::streamNames() const {
  QStringList names;
  for (int i : rootChildren())
    if (entries_[std::size_t(i)].type == 2) names << entries_[std::size_t(i)].name;
  return names;
}

// Returns the first stream whose name matches, ignoring case. An empty stream gives an empty
// array, whereas a missing, oversized or broken one gives no value.
std::optional<QByteArray> CompoundFileReader::stream(const QString& name) {
  for (int i : rootChildren()) {
    const Entry& e = entries_[std::size_t(i)];
    if (e.type != 2 || e.name.compare(name, Qt::CaseInsensitive) != 0) continue;
    // Tested before the readers reserve memory for the size the file states.
    if (e.size > kMaxStreamSize) return std::nullopt;
    if (e.size == 0) return QByteArray();
    // The header's cutoff decides where the content lies: with 4096, a stream of 4095 bytes is
    // read from mini sectors and one of 4096 from regular ones.
    return e.size < miniCutoff_ ? readMini(e.start, e.size) : readSectors(e.start, e.size);
  }
  return std::nullopt;
}

}  // namespace velora::xls

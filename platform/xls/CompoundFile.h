#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace velora::xls {

// Writes a compound file (version 3, 512-byte sectors) that holds one stream
// under the root storage, as the 97-2003 office formats expect ("Workbook").
//
// The stream is written front to back straight to the device, so memory does
// not grow with its size: its sectors come first in the file, then the
// directory, the allocation table and, for big streams, the extra table
// sectors; the header is written last. Bytes already written can be patched
// in place (record sizes and offsets that are known only later).
//
// A stream shorter than 4096 bytes would belong in the mini stream; it is
// padded with zeros to that size instead, which readers ignore after the
// stream's last record.
class CompoundFileWriter {
 public:
  // The device must be open for writing and seekable.
  CompoundFileWriter(QIODevice& device, QString streamName);
  ~CompoundFileWriter();
  CompoundFileWriter(const CompoundFileWriter&) = delete;
  CompoundFileWriter& operator=(const CompoundFileWriter&) = delete;

  void write(const char* data, qsizetype size);
  void write(const QByteArray& data) { write(data.constData(), data.size()); }
  // Overwrites bytes of the stream at an offset already written.
  void patch(std::uint64_t offset, const QByteArray& data);
  std::uint64_t position() const { return size_; }

  // Writes the tables and the header. False when any write failed (then or
  // before); the device's errorString() tells why.
  bool finish();
  bool failed() const { return failed_; }

 private:
  void flush();
  void writeRaw(const char* data, qsizetype size);
  bool seekTo(std::uint64_t filePosition);

  QIODevice& device_;
  QString streamName_;
  QByteArray buffer_;
  std::uint64_t size_ = 0;
  bool failed_ = false;
  bool finished_ = false;
};

// Reads the streams of a compound file held in memory (versions 3 and 4,
// 512- or 4096-byte sectors, streams in the mini stream or in sectors). The
// bytes come from outside: every sector number, chain and size is checked
// against the file, so broken tables give an error, never a read past the
// end or an endless walk.
class CompoundFileReader {
 public:
  // Streams larger than this are refused (a workbook's stream is far smaller).
  static constexpr std::uint64_t kMaxStreamSize = 64ull << 20;

  // False when the bytes are not a compound file or its tables are broken;
  // errorString() says why.
  bool open(const QByteArray& data);
  QString errorString() const { return error_; }

  // Names of the streams directly under the root storage, in directory order.
  QStringList streamNames() const;
  // A stream of the root storage by name (compared without case, as the
  // format does); nothing when it is missing, too large or its chain is broken.
  std::optional<QByteArray> stream(const QString& name);

 private:
  struct Entry {
    QString name;
    int type = 0;  // 1 storage, 2 stream, 5 root
    std::uint32_t left = 0, right = 0, child = 0, start = 0;
    std::uint64_t size = 0;
  };
  bool fail(const QString& why);
  std::optional<std::vector<std::uint32_t>> chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                                  std::size_t limit) const;
  std::optional<QByteArray> readSectors(std::uint32_t start, std::uint64_t size) const;
  std::optional<QByteArray> readMini(std::uint32_t start, std::uint64_t size);
  std::vector<int> rootChildren() const;

  QByteArray data_;
  QString error_;
  std::uint32_t sectorSize_ = 512;
  std::uint32_t miniCutoff_ = 4096;
  std::uint32_t firstMiniFat_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  bool miniLoaded_ = false;
  QByteArray miniStream_;
  std::vector<Entry> entries_;
};

}  // namespace velora::xls

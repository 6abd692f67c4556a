#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>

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

}  // namespace velora::xls

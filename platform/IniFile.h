#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace velora {

// An INI file as the program's settings file expects it:
//  - section and key names compare without regard to case;
//  - values are read exactly as written between the "=" and the line end
//    (surrounding blanks trimmed, no escapes, so "C:\DB\x.fdb" survives);
//  - writing keeps every other line, section, comment and their order, and
//    the spelling of an existing key; lines end in CR LF;
//  - a missing file reads as empty, and each write goes straight to disk
//    through a temporary file, so a failed write never leaves half a file.
class IniFile {
 public:
  explicit IniFile(QString fileName);

  const QString& fileName() const { return fileName_; }

  QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
  // The value exactly as written after the "=", blanks included (empty when
  // the key is missing).
  QString readAsWritten(const QString& section, const QString& key) const;
  // Whole number as written; anything else gives the default.
  int readInteger(const QString& section, const QString& key, int defaultValue) const;
  bool readBool(const QString& section, const QString& key, bool defaultValue) const;

  bool sectionExists(const QString& section) const;
  bool valueExists(const QString& section, const QString& key) const;
  QStringList readSection(const QString& section) const;  // key names in file order
  QStringList sections() const;

  // Each returns false when the file could not be written; memory keeps the change.
  bool writeString(const QString& section, const QString& key, const QString& value);
  bool writeInteger(const QString& section, const QString& key, int value);
  bool writeBool(const QString& section, const QString& key, bool value);
  bool deleteKey(const QString& section, const QString& key);
  bool eraseSection(const QString& section);

  // Reads the file again (for callers that keep an instance while another writes).
  void reload();

  // Several changes as one write: between hold() and commit() the write
  // routines change memory only, and commit() writes the file once (false
  // when it could not; the old file is then left whole).
  void hold() { held_ = true; }
  bool commit();

 private:
  struct Line {
    QString text;     // the line as read or as we last wrote it
    QString key;      // empty for comments, blanks and section headers
    QString section;  // the section the line belongs to (or the header's name)
    bool header = false;
  };
  int findHeader(const QString& section) const;
  int findKey(const QString& section, const QString& key) const;
  bool save() const;
  bool write() const;

  QString fileName_;
  std::vector<Line> lines_;
  bool held_ = false;
};

}  // namespace velora

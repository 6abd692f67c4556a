/*
 * Holds the settings file in memory as a list of lines, each tagged with its section and, where it
 * has one, its key. Reads search that list and take the value from the line's text; changes edit
 * the list and then pass through save(), which rewrites the whole file unless hold() is in effect.
 * Lines that are neither header nor key stay in the list as plain text, which is how comments and
 * blanks survive a rewrite.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace velora {
namespace {
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) { reload(); }

// The list is emptied before the file is opened, so a file that cannot be read leaves no lines,
// and changes held but not committed are lost.
void IniFile::reload() {
  lines_.clear();
  QFile file(fileName_);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QString content = QString::fromUtf8(file.readAll());
  QString section;
  const QStringList raw = content.split('\n');
  for (int i = 0; i < raw.size(); ++i) {
    QString text = raw[i];
    if (text.endsWith('\r')) text.chop(1);
    // "a=1\r\n" splits into "a=1\r" and an empty piece. Keeping that piece would add a blank line
    // at every write, since write() ends each line itself.
    if (i == raw.size() - 1 && text.isEmpty()) break;  // file ended with a line end
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
      section = trimmed.mid(1, trimmed.size() - 2).trimmed();
      line.header = true;
    } else if (!trimmed.isEmpty() && !trimmed.startsWith(';')) {
      // A line without "=", or starting with it, gets no key: lookups pass over it, but it is
      // still written back.
      const int eq = text.indexOf('=');
      if (eq > 0) line.key = text.left(eq).trimmed();
    }
    line.section = section;
    lines_.push_back(std::move(line));
  }
}

int IniFile::findHeader(const QString& section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].header && sameName(lines_[i].section, section)) return int(i);
  return -1;
}

// The first match in file order wins, so a later duplicate of a key is not read.
int IniFile::findKey(const QString& section, const QString& key) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (!l.header && !l.key.isEmpty() && sameName(l.section, section) && sameName(l.key, key)) return int(i);
  }
  return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
  // The default stands in for a missing key only; a key present with nothing after "=" gives an
  // empty string.
  return findKey(section, key) < 0 ? defaultValue : readAsWritten(section, key).trimmed();
}

QString IniFile::readAsWritten(const QString& section, const QString& key) const {
  const int i = findKey(section, key);
  if (i < 0) return {};
  const QString& text = lines_[size_t(i)].text;
  return text.mid(text.indexOf('=') + 1);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
  bool ok = false;
  // A missing key arrives here as an empty string, which fails to parse just as "12x" does, so
  // both give the default.
  const int value = readString(section, key).toInt(&ok);
  return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString& section) const { return findHeader(section) >= 0; }

bool IniFile::valueExists(const QString& section, const QString& key) const { return findKey(section, key) >= 0; }

QStringList IniFile::readSection(const QString& section) const {
  QStringList keys;
  for (const Line& l : lines_)
    if (!l.header && !l.key.isEmpty() && sameName(l.section, section)) keys << l.key;
  return keys;
}

QStringList IniFile::sections() const {
  QStringList names;
  for (const Line& l : lines_)
    if (l.header) names << l.section;
  return names;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  const int i = findKey(section, key);
  if (i >= 0) {
    Line& l = lines_[size_t(i)];
    l.text = l.key + '=' + value;  // keep the key's stored spelling
    return save();
  }
  int header = findHeader(section);
  if (header < 0) {
    // A new section goes at the end, after a blank line when the file has text.
    if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty()) lines_.push_back(Line{QString(), QString(), QString(), false});
    lines_.push_back(Line{'[' + section + ']', QString(), section, true});
    header = int(lines_.size()) - 1;
  }
  // Insert after the last key of the section (before trailing blanks).
  size_t pos = size_t(header) + 1;
  // pos ends just past the section's last non-blank line, comments included. With the header at 0,
  // a key at 1, a blank at 2 and the next header at 3, pos is 2 and the new key goes above the
  // blank.
  for (size_t j = pos; j < lines_.size() && !lines_[j].header; ++j)
    if (!lines_[j].text.trimmed().isEmpty()) pos = j + 1;
  lines_.insert(lines_.begin() + long(pos), Line{key + '=' + value, key, lines_[size_t(header)].section, false});
  return save();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
  return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value) {
  return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString& section, const QString& key) {
  const int i = findKey(section, key);
  if (i < 0) return true;
  lines_.erase(lines_.begin() + i);
  return save();
}

bool IniFile::eraseSection(const QString& section) {
  const int header = findHeader(section);
  if (header < 0) return true;
  size_t end = size_t(header) + 1;
  while (end < lines_.size() && !lines_[end].header) ++end;
  // end is the next header or the end of the list, so the section's comments and blanks go with
  // it.
  lines_.erase(lines_.begin() + header, lines_.begin() + long(end));
  return save();
}

bool IniFile::commit() {
  // Cleared before writing, so even after a failed commit the next change tries the disk again,
  // with all the held changes.
  held_ = false;
  return write();
}

bool IniFile::save() const { return held_ || write(); }

bool IniFile::write() const {
  QSaveFile file(fileName_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray out;
  for (const Line& l : lines_) out += l.text.toUtf8() + "\r\n";
  // A short write (a full disk) must not reach the file: QSaveFile would
  // commit the part written.
  if (file.write(out) != out.size() || !file.flush() || file.error() != QFileDevice::NoError) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace velora

/*
 * Converts documents with LibreOffice and builds small XLSX workbooks from a description.
 * convertedFixture names each result by a hash and calls convertWithLibreOffice only when the
 * cache has no such file. writeXlsx lets xlsxParts turn the description into XML parts and
 * writeZip pack them. Failure comes back as an empty path or false; the conversions also give a
 * reason when the caller passes an error string.
 */
#include "testing/office/Office.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <signal.h>
#include <unistd.h>

namespace velora::testing {

// Searches the PATH only: true means the program was found, not that a conversion will work.
bool libreOfficeAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

// Returns the path of the new file, or an empty string with the reason in error. On success error
// is left as it was, so callers must test the path.
QString convertWithLibreOffice(const QString& input, const QString& format, const QString& outFolder, QString* error,
                               int timeoutMs) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return QString();
  };
  // LibreOffice locks its user profile, and a second start on the same profile hands its work to
  // the running instance. A profile for each call lets conversions run side by side and leaves the
  // user's own settings alone; the folder is deleted on return.
  QTemporaryDir profile;
  if (!profile.isValid()) return fail(QStringLiteral("no temporary folder for the profile"));
  QProcess soffice;
  // Its own process group: a time-out ends the launcher and the office
  // process it starts, nothing else.
  soffice.setChildProcessModifier([] { ::setpgid(0, 0); });
  // Error output joins standard output, so the readAll in the failure message below holds both.
  soffice.setProcessChannelMode(QProcess::MergedChannels);
  soffice.start(QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                 QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format,
                 QStringLiteral("--outdir"), outFolder, input});
  if (!soffice.waitForStarted()) return fail(QStringLiteral("soffice did not start: ") + soffice.errorString());
  if (!soffice.waitForFinished(timeoutMs)) {
    // The negative number signals the whole group, whose id equals soffice's pid because of
    // setpgid(0, 0). The test for a positive pid matters: processId() is 0 once the process has
    // ended, and kill(0) would hit the test's own group.
    const qint64 pid = soffice.processId();
    if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
    // Collects the killed process, waiting five seconds at most, so that QProcess is not destroyed
    // while it still runs.
    soffice.waitForFinished(5000);
    return fail(QStringLiteral("soffice did not finish in time"));
  }
  // LibreOffice picks the output name itself: the input's name with its last extension replaced.
  // The format may carry a filter after a colon, which is not part of the extension: "a.b.xlsx"
  // with "csv:Text" becomes "a.b.csv".
  const QString output = outFolder + QLatin1Char('/') + QFileInfo(input).completeBaseName() + QLatin1Char('.') +
                         format.section(QLatin1Char(':'), 0, 0);
  // soffice can exit with code 0 without having written anything, so the file itself is checked as
  // well.
  if (soffice.exitStatus() != QProcess::NormalExit || soffice.exitCode() != 0 || !QFileInfo::exists(output))
    return fail(QStringLiteral("soffice failed: ") + QString::fromLocal8Bit(soffice.readAll()));
  return output;
}

QString convertedFixture(const QString& input, const QString& format, QString* error) {
  QFile file(input);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read ") + input;
    return {};
  }
  // The key covers contents and format but not the path: an edited input gets a new entry, and
  // equal files share one. The LibreOffice version is not part of it, so after an upgrade old
  // results stay until the cache folder is emptied.
  const QByteArray hash = QCryptographicHash::hash(file.readAll() + format.toUtf8(), QCryptographicHash::Sha1).toHex();
  const QString cache = QStringLiteral(VELORA_OFFICE_CACHE);
  QDir().mkpath(cache);
  const QString cached = cache + QLatin1Char('/') + QString::fromLatin1(hash) + QLatin1Char('.') +
                         format.section(QLatin1Char(':'), 0, 0);
  // A hit needs no soffice at all.
  if (QFileInfo::exists(cached)) return cached;
  // A fresh folder holds no earlier output that could be taken for this one. Lying inside the
  // cache, it also keeps the rename below on one file system, where no copying is needed.
  QTemporaryDir work(cache + QStringLiteral("/work-XXXXXX"));
  const QString made = convertWithLibreOffice(input, format, work.path(), error);
  if (made.isEmpty()) return {};
  // Renamed into place whole: a reader never sees half a file.
  if (!QFile::rename(made, cached) && !QFileInfo::exists(cached)) {
    // Reached only if no other process has stored the same result meanwhile. QFile::rename does
    // not overwrite, so losing that race makes the rename fail, and the other's file is used.
    if (error) *error = QStringLiteral("cannot keep the conversion in ") + cache;
    return {};
  }
  return cached;
}

// Entries are written in the map's key order, which puts "[Content_Types].xml" ahead of
// "_rels/.rels" and the "xl/" parts. After a false return, an incomplete archive may remain at the
// path.
bool writeZip(const QString& path, const QMap<QString, QByteArray>& parts) {
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdCreate)) return false;
  for (auto it = parts.begin(); it != parts.end(); ++it) {
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key()))) return false;
    if (file.write(it.value()) != it.value().size()) return false;
    file.close();
    // Closing finishes the entry, so an error in that step shows only now.
    if (file.getZipError() != UNZ_OK) return false;
  }
  zip.close();
  // The archive's directory is written by close(), so success can be judged only after it.
  return zip.getZipError() == UNZ_OK;
}

QMap<QString, QByteArray> xlsxParts(const XlsxSpec& spec) {
  // Escapes quotes as well as angle brackets and ampersands, so the result fits both element text
  // and the quoted formatCode attribute.
  const auto escape = [](const QString& t) { return t.toHtmlEscaped(); };
  QMap<QString, QByteArray> parts;
  // The parts refer to one another by name: a part added below also needs its content type here
  // and, to be found, a relationship.
  parts.insert(QStringLiteral("[Content_Types].xml"),
               R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
</Types>)");
  parts.insert(QStringLiteral("_rels/.rels"),
               R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)");
  // Targets are relative to "xl/". rId1 is the id that the sheet element in workbook.xml uses to
  // reach its worksheet.
  parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"),
               R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>)");
  // date1904 moves day zero of the date serials to 1 January 1904, so the same serial means a day
  // 1,462 days later than in the 1900 system.
  parts.insert(QStringLiteral("xl/workbook.xml"),
               QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904="%1"/><sheets><sheet name="Hoja1" sheetId="1" r:id="rId1"/></sheets></workbook>)")
                   .arg(spec.date1904 ? QStringLiteral("1") : QStringLiteral("0"))
                   .toUtf8());
  QString strings;
  // Cells refer to these texts by zero-based position, so the order is kept and duplicates are not
  // merged. The preserve attribute keeps leading and trailing spaces.
  for (const QString& s : spec.strings) strings += QStringLiteral("<si><t xml:space=\"preserve\">%1</t></si>").arg(escape(s));
  // The texts are substituted last, so a "%1" inside one of them is not taken for a marker.
  parts.insert(QStringLiteral("xl/sharedStrings.xml"),
               QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%1" uniqueCount="%1">%2</sst>)")
                   .arg(spec.strings.size())
                   .arg(strings)
                   .toUtf8());
  QString formats, xfs;
  for (auto it = spec.numFmts.begin(); it != spec.numFmts.end(); ++it)
    formats += QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"%2\"/>").arg(it.key()).arg(escape(it.value()));
  // A cell's s attribute is a position in this list, not a format id: with {0, 14}, s="1" selects
  // format 14. Ids of custom formats must match a key in numFmts.
  for (int id : spec.cellXfs) xfs += QStringLiteral("<xf numFmtId=\"%1\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>").arg(id);
  parts.insert(QStringLiteral("xl/styles.xml"),
               QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="%1">%2</numFmts>
<fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs><cellXfs count="%3">%4</cellXfs></styleSheet>)")
                   .arg(spec.numFmts.size())
                   .arg(formats)
                   .arg(spec.cellXfs.size())
                   .arg(xfs)
                   .toUtf8());
  // sheetData goes in unescaped: the caller supplies finished row and cell elements, with their
  // own text already escaped.
  parts.insert(QStringLiteral("xl/worksheets/sheet1.xml"),
               QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>%1</sheetData></worksheet>)")
                   .arg(spec.sheetData)
                   .toUtf8());
  return parts;
}

bool writeXlsx(const QString& path, const XlsxSpec& spec) { return writeZip(path, xlsxParts(spec)); }

}  // namespace velora::testing

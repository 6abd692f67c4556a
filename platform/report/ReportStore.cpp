/*
 * Moves report layouts between the table Reportes and files on disk, one key at a time. Reading
 * copies the stored blob to a working file and returns its path; writing takes a file and deletes,
 * updates or inserts the row inside a transaction. Key 0 means no report and touches neither the
 * database nor the disk. Both directions clear error_ first, and a failure fills it, writes a log
 * line and shows a message.
 */
#include "platform/report/ReportStore.h"

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/Bitacora.h"
#include "platform/Transaccion.h"
#include "platform/Dialogs.h"
#include "platform/report/WorkingFolder.h"
#include "platform/Application.h"

namespace velora::report {

namespace {

void showError(const QString& text, QWidget* parent) {
  ui::messageBox(text, ui::messageCaption(), ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton,
                 parent);
}

}  // namespace

QString ReportStore::TraeReporte(int AClaveReporte, bool* ok) {
  if (ok) *ok = true;
  error_.clear();
  if (AClaveReporte == 0) return {};
  // The empty text returned here is the same as for "nothing stored", so only *ok tells a caller
  // the two apart.
  auto fail = [&](const QString& text) {
    error_ = text;
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Trae Reporte|Error: |") + text);
    showError(QStringLiteral("Error al leer los datos \r\r") + text, parent_);
    if (ok) *ok = false;
    return QString();
  };
  QString folderError;
  // A folder failure is kept for later: it matters only if there is a layout to write, and a key
  // with nothing stored still succeeds.
  const QString file = workingFile(AClaveReporte, &folderError);
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("Select Reporte From Reportes Where ClaveReporte = :ClaveReporte")))
    return fail(q.lastError().text());
  q.bindValue(QStringLiteral(":ClaveReporte"), AClaveReporte);
  if (!q.exec()) return fail(q.lastError().text());
  // Reads take the first row should a key ever hold more than one.
  const bool found = q.next();
  // The value is copied out before finish() releases the result set.
  const QVariant blob = found ? q.value(0) : QVariant();
  q.finish();
  if (!found || blob.isNull()) {
    // Nothing stored: a working copy left from an earlier read must not print.
    if (!file.isEmpty()) QFile::remove(file);
    return {};
  }
  if (file.isEmpty())
    return fail(QStringLiteral("No se pudo crear la carpeta de trabajo de los reportes: ") + folderError);
  QSaveFile out(file);
  const QByteArray bytes = blob.toByteArray();
  // The test runs in order: open, write every byte, commit. QSaveFile writes to a temporary file
  // and replaces the target only at commit(), so a short write never leaves half a layout under
  // the final name.
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    return fail(QStringLiteral("%1: %2").arg(file, out.errorString()));
  return file;
}

bool ReportStore::ActualizaReporte(int AClaveReporte, const QString& AReporte) {
  error_.clear();
  if (AClaveReporte == 0) return true;
  auto logLine = [&](const QString& text) {
    error_ = text;
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Actualizar Reporte|Error: |") + text);
  };

  QSqlQuery count(db_);
  count.setForwardOnly(true);
  if (!count.prepare(QStringLiteral("Select Count(*) From Reportes Where ClaveReporte=:ClaveReporte")) ||
      (count.bindValue(QStringLiteral(":ClaveReporte"), AClaveReporte), !count.exec()) || !count.next()) {
    logLine(count.lastError().text());
    showError(QStringLiteral("Error: ¡En el acceso a la tabla de reportes!"), parent_);
    return false;
  }
  // The count only chooses between update and insert; a removal ignores it.
  const qint64 rows = count.value(0).toLongLong();
  count.finish();

  // A name of blanks alone counts as empty and removes the stored layout.
  const bool remove = AReporte.trimmed().isEmpty();
  QByteArray bytes;
  auto fail = [&](const QString& text) {
    logLine(text);
    showError(QStringLiteral("Error al actualizar los datos \r\r") + text, parent_);
    return false;
  };
  // The file is read before the transaction starts, so an unreadable one fails without touching
  // the table.
  if (!remove) {
    QFile file(AReporte);
    if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("%1: %2").arg(AReporte, file.errorString()));
    bytes = file.readAll();
  }
  // For key -5 and a file name, one counted row gives an update and none gives an insert; with an
  // empty name it is a delete, which succeeds even when no row matches.
  const QString sql = remove ? QStringLiteral("Delete From Reportes Where ClaveReporte=:ClaveReporte")
                      : rows != 0 ? QStringLiteral("Update Reportes Set Reporte=:Reporte Where ClaveReporte=:ClaveReporte")
                                  : QStringLiteral("Insert Into Reportes (ClaveReporte,Reporte) Values (:ClaveReporte,:Reporte)");
  ScopedTransaction transaction(db_);
  if (!transaction.started()) return fail(db_.lastError().text());
  QSqlQuery q(db_);
  if (!q.prepare(sql)) return fail(q.lastError().text());
  q.bindValue(QStringLiteral(":ClaveReporte"), AClaveReporte);
  // The delete statement has no :Reporte placeholder, so the blob is bound only for the other two.
  if (!remove) q.bindValue(QStringLiteral(":Reporte"), bytes);
  if (!q.exec()) return fail(q.lastError().text());
  // The row counted above may have gone meanwhile (another workstation).
  if (!remove && rows != 0 && q.numRowsAffected() < 1)
    return fail(QStringLiteral("No existe el reporte %1").arg(AClaveReporte));
  q.finish();
  // Success is reported only after the commit, since until then the change is not permanent.
  if (!transaction.commit()) return fail(db_.lastError().text());
  return true;
}

}  // namespace velora::report

#pragma once
#include <QSqlDatabase>
#include <QString>

class QWidget;

namespace velora::report {

// What the print menu needs of the main window: the stored layout of a key
// and storing one. The main window delegates both to a ReportStore.
class TemplateStore {
 public:
  virtual ~TemplateStore() = default;
  // Path of a working copy of the layout stored under the key, or empty text
  // when none is stored. *ok is false when the store could not be read (the
  // user has been told and the line logged): the caller stops.
  virtual QString TraeReporte(int AClaveReporte, bool* ok = nullptr) = 0;
  // Stores the layout file under the key; an empty file name removes the
  // stored layout. False when nothing could be written (told and logged).
  virtual bool ActualizaReporte(int AClaveReporte, const QString& AReporte) = 0;
};

// User layouts in the table Reportes (at most one row per negative key) on
// the connection it is given. Working copies are written to the private
// working folder, never to the program folder.
class ReportStore : public TemplateStore {
 public:
  explicit ReportStore(QSqlDatabase db, QWidget* parent = nullptr) : db_(std::move(db)), parent_(parent) {}

  QString TraeReporte(int AClaveReporte, bool* ok = nullptr) override;
  bool ActualizaReporte(int AClaveReporte, const QString& AReporte) override;

  QString lastError() const { return error_; }

 private:
  QSqlDatabase db_;
  QWidget* parent_;
  QString error_;
};

}  // namespace velora::report

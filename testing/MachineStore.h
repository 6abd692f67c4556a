#pragma once
#include <QString>
#include <QTemporaryDir>

namespace velora::testing {

// Points the machine-wide settings store at a file of a temporary folder
// while the object lives; the file does not exist until written.
class TempMachineStore {
 public:
  TempMachineStore();
  ~TempMachineStore();
  TempMachineStore(const TempMachineStore&) = delete;
  TempMachineStore& operator=(const TempMachineStore&) = delete;

  QString path() const;
  void write(const QString& content) const;  // lines end in CR LF
  QString read() const;

 private:
  QTemporaryDir dir_;
  QString previous_;
};

}  // namespace velora::testing

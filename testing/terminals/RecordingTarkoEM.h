#pragma once
// A terminal object that writes every call into a shared trace and, when a
// test asks, makes the n-th call of a method return false, report a code
// through GetLastError, or throw. Everything else goes to the real object.
//
//   RecordingFactory f;          // installed as CTarkoEM's factory
//   f.fail("SetDeviceCommPwd", 1, Failure::False);
//   ... run the window ...
//   EXPECT_EQ(f.trace(), QStringList{...});

#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

#include "CTarkoEM.h"

namespace velora::testing {

enum class FailureKind { False, Code, Throw };

struct Failure {
  QString method;
  int nth = 1;  // 1-based count of that method's calls, over every object
  FailureKind kind = FailureKind::False;
  int code = 0;  // Code: what GetLastError reads afterwards
};

struct RecordingState {
  QStringList trace;
  std::vector<Failure> failures;
  QHash<QString, int> calls;
  int objects = 0;
};

class RecordingTarkoEM : public CTarkoEM {
 public:
  RecordingTarkoEM(std::shared_ptr<RecordingState> state, QObject* parent);

  bool SetCommPassword(int key) override;
  bool Connect_Net(const QString& ip, int port) override;
  bool Disconnect() override;
  bool GetLastError(int& code) override;
  bool GetProductCode(int machine, QString& code) override;
  bool GetSerialNumber(int machine, QString& serial) override;
  bool GetFirmwareVersion(int machine, QString& version) override;
  bool GetSDKVersion(QString& version) override;
  bool GetSysOption(int machine, const QString& name, QString& value) override;
  bool IsTFTMachine(int machine) override;
  bool GetCardFun(int machine, int& value) override;
  bool GetACFun(int& value) override;
  bool EnableDevice(int machine, bool enable) override;
  bool RefreshData(int machine) override;
  bool GetDeviceStatus(int machine, int item, int& value) override;
  bool GetDeviceInfo(int machine, int item, int& value) override;
  bool GetDeviceTime(int machine, int& year, int& month, int& day, int& hour, int& minute, int& second) override;
  bool SetDeviceCommPwd(int machine, int key) override;
  bool ReadGeneralLogData(int machine) override;
  bool GetGeneralLogData(int machine, int& terminalMachine, int& user, int& enrollMachine, int& verifyMode,
                         int& punchState, int& year, int& month, int& day, int& hour, int& minute) override;
  bool VKR_GetGeneralLogData(int machine, QString& user, int& verifyMode, int& punchState, int& year, int& month,
                             int& day, int& hour, int& minute, int& second, int& workCode) override;
  bool ClearGLog(int machine) override;
  bool ClearSLog(int machine) override;

 private:
  // Records the call; returns the failure that applies to it, if any.
  const Failure* enter(const QString& method, const QString& args = {});
  // Applies a failure: false (and the code), or throws.
  bool failWith(const Failure& f);

  std::shared_ptr<RecordingState> state_;
  bool overrideCode_ = false;
  int code_ = 0;
};

// Installs itself as CTarkoEM's factory for its lifetime.
class RecordingFactory {
 public:
  RecordingFactory();
  ~RecordingFactory();
  RecordingFactory(const RecordingFactory&) = delete;
  RecordingFactory& operator=(const RecordingFactory&) = delete;

  void fail(const QString& method, int nth, FailureKind kind, int code = 0);
  QStringList trace() const { return state_->trace; }
  void clearTrace() { state_->trace.clear(); }
  int objects() const { return state_->objects; }

 private:
  std::shared_ptr<RecordingState> state_;
};

}  // namespace velora::testing

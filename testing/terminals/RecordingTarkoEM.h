#pragma once
// A terminal object that writes every call into a shared trace and, when a
// test asks, makes the n-th call of a method return false, report a code
// through GetLastError, or throw. Everything else goes to the real object.
// Passwords and template or face texts stay out of the trace (their length
// is written instead).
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

// How a planned failure looks to the caller. False and Code both return false and differ in what
// GetLastError gives next: the real object's answer or the planned code. Throw raises
// std::runtime_error with the method's name in its text.
enum class FailureKind { False, Code, Throw };

// fail() fills this with a braced list in field order, so the order matters. An entry stays in the
// list after use but strikes at most once, because counts only go up.
struct Failure {
  // Must equal the name the override passes to enter(), case and prefix included: GetUserInfo does
  // not affect VKR_GetUserInfo. A name that matches nothing is ignored silently.
  QString method;
  int nth = 1;  // 1-based count of that method's calls, over every object
  FailureKind kind = FailureKind::False;
  int code = 0;  // Code: what GetLastError reads afterwards
};

// Lives as long as the factory or any recorded object holds it. There is no lock, so calls and the
// test's reads must not run at the same time on different threads.
struct RecordingState {
  // One entry per call, in call order over all objects, such as EnableDevice(1,false).
  QStringList trace;
  std::vector<Failure> failures;
  // Not reset by clearTrace(), so nth counts from the factory's construction.
  QHash<QString, int> calls;
  // Objects made so far, not those still alive; nothing lowers it.
  int objects = 0;
};

// Holds no terminal logic of its own. The override keyword on each method makes the compiler
// reject a signature that no longer matches the base; without it the method would become a
// separate overload that calls through CTarkoEM miss.
class RecordingTarkoEM : public CTarkoEM {
 public:
  RecordingTarkoEM(std::shared_ptr<RecordingState> state, QObject* parent);

  bool SetCommPassword(int key) override;
  bool Connect_Net(const QString& ip, int port) override;
  bool Disconnect() override;
  // Traced and counted like the rest, so a test that compares a full trace must list the error
  // reads too.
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
  bool Connect_USB(int machine) override;
  bool ReadSuperLogData(int machine) override;
  bool GetSuperLogData2(int machine, int& terminalMachine, int& admin, int& param4, int& param1, int& param2,
                        int& operation, int& param3, int& year, int& month, int& day, int& hour, int& minute,
                        int& second) override;
  bool ReadAllUserID(int machine) override;
  bool GetAllUserInfo(int machine, int& number, QString& name, QString& password, int& privilege,
                      bool& enabled) override;
  bool VKR_GetAllUserInfo(int machine, QString& number, QString& name, QString& password, int& privilege,
                          bool& enabled) override;
  bool GetUserInfo(int machine, int number, QString& name, QString& password, int& privilege,
                   bool& enabled) override;
  bool VKR_GetUserInfo(int machine, const QString& number, QString& name, QString& password, int& privilege,
                       bool& enabled) override;
  bool SetUserInfo(int machine, int number, const QString& name, const QString& password, int privilege,
                   bool enabled) override;
  bool VKR_SetUserInfo(int machine, const QString& number, const QString& name, const QString& password,
                       int privilege, bool enabled) override;
  bool GetStrCardNumber(QString& card) override;
  bool SetStrCardNumber(const QString& card) override;
  bool DeleteEnrollData(int machine, int number, int backupMachine, int backup) override;
  bool VKR_DeleteEnrollData(int machine, const QString& number, int backup) override;
  bool SetUserGroup(int machine, int user, int group) override;
  bool SetUserTZStr(int machine, int user, const QString& zones) override;
  bool GetUserTmpStr(int machine, int number, int finger, QString& tmp, int& length) override;
  bool VKR_GetUserTmpStr(int machine, const QString& number, int finger, QString& tmp, int& length) override;
  bool GetUserTmpExStr(int machine, const QString& number, int finger, int& flag, QString& tmp,
                       int& length) override;
  bool SetUserTmpStr(int machine, int number, int finger, const QString& tmp) override;
  bool VKR_SetUserTmpStr(int machine, const QString& number, int finger, const QString& tmp) override;
  bool SetUserTmpExStr(int machine, const QString& number, int finger, int flag, const QString& tmp) override;
  bool DelUserTmp(int machine, int number, int finger) override;
  bool VKR_DelUserTmpExt(int machine, const QString& number, int finger) override;
  bool GetUserFaceStr(int machine, const QString& number, int faceIndex, QString& face, int& length) override;
  bool SetUserFaceStr(int machine, const QString& number, int faceIndex, const QString& face,
                      int length) override;
  bool DelUserFace(int machine, const QString& number, int faceIndex) override;
  bool StartEnroll(int number, int finger) override;
  bool StartEnrollEx(const QString& number, int finger, int flag) override;
  bool CancelOperation() override;
  bool StartIdentify() override;
  bool GetTZInfo(int machine, int slot, QString& timeZone) override;
  bool SetTZInfo(int machine, int slot, const QString& timeZone) override;
  bool GetGroupTZStr(int machine, int group, QString& zones) override;
  bool SetGroupTZStr(int machine, int group, const QString& zones) override;
  bool VKR_GetGroupTZ(int machine, int group, int& zone1, int& zone2, int& zone3, int& holidays,
                      int& verifyStyle) override;
  bool VKR_SetGroupTZ(int machine, int group, int zone1, int zone2, int zone3, int holidays,
                      int verifyStyle) override;
  bool VKR_SetShortkey(int key, int function, int stateCode, const QString& stateName, int autoChange,
                       const QString& autoChangeTime) override;
  bool VKR_GetShortkey(int key, int& function, int& stateCode, QString& stateName, int& autoChange,
                       QString& autoChangeTime) override;
  bool RegEvent(int machine, int mask) override;

 private:
  // Records the call; returns the failure that applies to it, if any.
  const Failure* enter(const QString& method, const QString& args = {});
  // Applies a failure: false (and the code), or throws.
  bool failWith(const Failure& f);

  std::shared_ptr<RecordingState> state_;
  // Belongs to this object, so a code forced on one object is not seen through another.
  bool overrideCode_ = false;
  // Has meaning only while overrideCode_ is true; otherwise it may be left over from an earlier
  // failure.
  int code_ = 0;
};

// Installs itself as CTarkoEM's factory for its lifetime.
class RecordingFactory {
 public:
  RecordingFactory();
  ~RecordingFactory();
  // A copy's destructor would clear CTarkoEM's factory while the original was still in use.
  RecordingFactory(const RecordingFactory&) = delete;
  RecordingFactory& operator=(const RecordingFactory&) = delete;

  // May be called at any time, but nth includes calls already made: after two RefreshData calls,
  // nth = 3 hits the next one. code has an effect with FailureKind::Code only.
  void fail(const QString& method, int nth, FailureKind kind, int code = 0);
  // Returns a copy, so a saved trace does not grow with later calls.
  QStringList trace() const { return state_->trace; }
  // Lets a test drop the opening calls and compare what one action adds. Counts and planned
  // failures stay.
  void clearTrace() { state_->trace.clear(); }
  int objects() const { return state_->objects; }

 private:
  std::shared_ptr<RecordingState> state_;
};

}  // namespace velora::testing

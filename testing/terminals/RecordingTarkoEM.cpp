/*
 * Wraps each overridden terminal call in the same steps: trace it, count it, then apply a planned
 * failure or pass it on to CTarkoEM. Trace, counts and failure list sit in one RecordingState that
 * the factory shares with its objects, so a count runs on when a window drops one object and makes
 * another. Only the pending error code belongs to a single object: failWith() sets it,
 * GetLastError() reads it and enter() clears it on the next call. The factory must exist before
 * the code under test makes its terminal object, since objects made earlier are not recorded.
 */
#include "RecordingTarkoEM.h"

namespace velora::testing {

namespace {
// Argument lists are joined with +, so numbers must become QString first: n(1) + ',' is the text
// "1,", while 1 + ',' would be integer addition and give 45.
QString n(int v) { return QString::number(v); }
}  // namespace

RecordingTarkoEM::RecordingTarkoEM(std::shared_ptr<RecordingState> state, QObject* parent)
    : CTarkoEM(parent), state_(std::move(state)) {
  // Goes through state_, because the parameter state has been moved from and is empty by now.
  ++state_->objects;
}

// Runs first in each override, so a call that is made to fail is still traced and counted. The
// result points into state_->failures and is good only until fail() adds another entry; callers
// use it at once.
const Failure* RecordingTarkoEM::enter(const QString& method, const QString& args) {
  state_->trace << method + '(' + args + ')';
  // operator[] starts an unseen method at 0, so its first call counts as 1. The key is the name
  // alone: calls with other arguments or on other objects share the count. With nth = 2 the first
  // call passes, the second fails and the third passes again.
  const int count = ++state_->calls[method];
  // A forced code lasts only until the next call on this object. GetLastError saves the flag
  // before it comes here.
  overrideCode_ = false;
  // The first entry for this method and count wins, so a later duplicate is not reached. An nth of
  // 0 or less does not match, because count is at least 1.
  for (const Failure& f : state_->failures)
    if (f.method == method && f.nth == count) return &f;
  return nullptr;
}

// Either throws or returns false, which lets an override write return failWith(*f). The real
// method does not run, so the caller's output parameters keep the values they had.
bool RecordingTarkoEM::failWith(const Failure& f) {
  // enter() has already cleared the flag, so no forced code is pending after a throw.
  if (f.kind == FailureKind::Throw) throw std::runtime_error(("falla provocada en " + f.method).toStdString());
  // Only Code turns the override on. After a False failure GetLastError goes to the real object
  // and gives whatever that one reports.
  overrideCode_ = f.kind == FailureKind::Code;
  code_ = f.code;
  return false;
}

// Expands to the whole body of an override, its return and semicolon included. The CTarkoEM::
// prefix makes the call non-virtual; without it the override would call itself without end. args
// carries inputs only, so values a method hands back do not appear in the trace.
#define VELORA_FORWARD(name, args, ...)            \
  if (const Failure* f = enter(name, args)) return failWith(*f); \
  return CTarkoEM::__VA_ARGS__;

bool RecordingTarkoEM::SetCommPassword(int key) { VELORA_FORWARD("SetCommPassword", n(key), SetCommPassword(key)) }
// Traced before the base class does anything, so the entry shows the address and port the caller
// asked for, not where the connection really ends up.
bool RecordingTarkoEM::Connect_Net(const QString& ip, int port) {
  VELORA_FORWARD("Connect_Net", ip + ',' + n(port), Connect_Net(ip, port))
}
// A planned failure here keeps the real Disconnect from running, so the object stays in the state
// it had before the call.
bool RecordingTarkoEM::Disconnect() { VELORA_FORWARD("Disconnect", {}, Disconnect()) }
// Cannot use the macro, because it needs the flag that enter() clears. After fail("Connect_Net",
// 1, FailureKind::Code, -2) the connect returns false, and this then sets code to -2 and returns
// true without asking the real object.
bool RecordingTarkoEM::GetLastError(int& code) {
  // Must be read before enter(), which resets it; read afterwards it would be false each time and
  // no forced code would come out.
  const bool forced = overrideCode_;
  // A failure planned for GetLastError itself comes before a pending code, which is then lost.
  if (const Failure* f = enter("GetLastError")) return failWith(*f);
  if (forced) {
    code = code_;
    overrideCode_ = true;  // reading it again gives the same
    return true;
  }
  return CTarkoEM::GetLastError(code);
}
bool RecordingTarkoEM::GetProductCode(int m, QString& code) {
  VELORA_FORWARD("GetProductCode", n(m), GetProductCode(m, code))
}
bool RecordingTarkoEM::GetSerialNumber(int m, QString& serial) {
  VELORA_FORWARD("GetSerialNumber", n(m), GetSerialNumber(m, serial))
}
bool RecordingTarkoEM::GetFirmwareVersion(int m, QString& v) {
  VELORA_FORWARD("GetFirmwareVersion", n(m), GetFirmwareVersion(m, v))
}
bool RecordingTarkoEM::GetSDKVersion(QString& v) { VELORA_FORWARD("GetSDKVersion", {}, GetSDKVersion(v)) }
bool RecordingTarkoEM::GetSysOption(int m, const QString& name, QString& value) {
  VELORA_FORWARD("GetSysOption", n(m) + ',' + name, GetSysOption(m, name, value))
}
// There is no output parameter, so a forced False looks to the caller just like a plain false
// answer.
bool RecordingTarkoEM::IsTFTMachine(int m) { VELORA_FORWARD("IsTFTMachine", n(m), IsTFTMachine(m)) }
bool RecordingTarkoEM::GetCardFun(int m, int& v) { VELORA_FORWARD("GetCardFun", n(m), GetCardFun(m, v)) }
bool RecordingTarkoEM::GetACFun(int& v) { VELORA_FORWARD("GetACFun", {}, GetACFun(v)) }
bool RecordingTarkoEM::EnableDevice(int m, bool e) {
  VELORA_FORWARD("EnableDevice", n(m) + ',' + (e ? "true" : "false"), EnableDevice(m, e))
}
bool RecordingTarkoEM::RefreshData(int m) { VELORA_FORWARD("RefreshData", n(m), RefreshData(m)) }
bool RecordingTarkoEM::GetDeviceStatus(int m, int item, int& v) {
  VELORA_FORWARD("GetDeviceStatus", n(m) + ',' + n(item), GetDeviceStatus(m, item, v))
}
bool RecordingTarkoEM::GetDeviceInfo(int m, int item, int& v) {
  VELORA_FORWARD("GetDeviceInfo", n(m) + ',' + n(item), GetDeviceInfo(m, item, v))
}
bool RecordingTarkoEM::GetDeviceTime(int m, int& y, int& mo, int& d, int& h, int& mi, int& s) {
  VELORA_FORWARD("GetDeviceTime", n(m), GetDeviceTime(m, y, mo, d, h, mi, s))
}
bool RecordingTarkoEM::SetDeviceCommPwd(int m, int key) {
  VELORA_FORWARD("SetDeviceCommPwd", n(m) + ',' + n(key), SetDeviceCommPwd(m, key))
}
bool RecordingTarkoEM::ReadGeneralLogData(int m) { VELORA_FORWARD("ReadGeneralLogData", n(m), ReadGeneralLogData(m)) }
// A read loop comes here once per fetch and each fetch counts: nth = 3 lets two through and stops
// the third before it reaches the real object. The trace shows only the machine number, so
// repeated fetches give equal entries.
bool RecordingTarkoEM::GetGeneralLogData(int m, int& tm, int& user, int& em, int& verify, int& state, int& y,
                                         int& mo, int& d, int& h, int& mi) {
  VELORA_FORWARD("GetGeneralLogData", n(m), GetGeneralLogData(m, tm, user, em, verify, state, y, mo, d, h, mi))
}
bool RecordingTarkoEM::VKR_GetGeneralLogData(int m, QString& user, int& verify, int& state, int& y, int& mo, int& d,
                                             int& h, int& mi, int& s, int& work) {
  VELORA_FORWARD("VKR_GetGeneralLogData", n(m),
                 VKR_GetGeneralLogData(m, user, verify, state, y, mo, d, h, mi, s, work))
}
bool RecordingTarkoEM::ClearGLog(int m) { VELORA_FORWARD("ClearGLog", n(m), ClearGLog(m)) }
bool RecordingTarkoEM::ClearSLog(int m) { VELORA_FORWARD("ClearSLog", n(m), ClearSLog(m)) }

bool RecordingTarkoEM::Connect_USB(int m) { VELORA_FORWARD("Connect_USB", n(m), Connect_USB(m)) }
bool RecordingTarkoEM::ReadSuperLogData(int m) { VELORA_FORWARD("ReadSuperLogData", n(m), ReadSuperLogData(m)) }
// The parameters run p4, p1, p2, op, p3, not in number order. All are int&, so a swap in the
// forwarded call would still compile and would hand values back in the wrong places.
bool RecordingTarkoEM::GetSuperLogData2(int m, int& tm, int& admin, int& p4, int& p1, int& p2, int& op, int& p3,
                                        int& y, int& mo, int& d, int& h, int& mi, int& s) {
  VELORA_FORWARD("GetSuperLogData2", n(m), GetSuperLogData2(m, tm, admin, p4, p1, p2, op, p3, y, mo, d, h, mi, s))
}
bool RecordingTarkoEM::ReadAllUserID(int m) { VELORA_FORWARD("ReadAllUserID", n(m), ReadAllUserID(m)) }
bool RecordingTarkoEM::GetAllUserInfo(int m, int& number, QString& name, QString& pw, int& priv, bool& on) {
  VELORA_FORWARD("GetAllUserInfo", n(m), GetAllUserInfo(m, number, name, pw, priv, on))
}
bool RecordingTarkoEM::VKR_GetAllUserInfo(int m, QString& number, QString& name, QString& pw, int& priv,
                                          bool& on) {
  VELORA_FORWARD("VKR_GetAllUserInfo", n(m), VKR_GetAllUserInfo(m, number, name, pw, priv, on))
}
bool RecordingTarkoEM::GetUserInfo(int m, int number, QString& name, QString& pw, int& priv, bool& on) {
  VELORA_FORWARD("GetUserInfo", n(m) + ',' + n(number), GetUserInfo(m, number, name, pw, priv, on))
}
// The number is text here and is traced as given: "007" stays 007, while the int version,
// GetUserInfo, would show 7.
bool RecordingTarkoEM::VKR_GetUserInfo(int m, const QString& number, QString& name, QString& pw, int& priv,
                                       bool& on) {
  VELORA_FORWARD("VKR_GetUserInfo", n(m) + ',' + number, VKR_GetUserInfo(m, number, name, pw, priv, on))
}
// The password shows as * whatever it holds, for example SetUserInfo(1,5,Usuario5,*,0,true), so a
// trace cannot tell two passwords apart.
bool RecordingTarkoEM::SetUserInfo(int m, int number, const QString& name, const QString& pw, int priv, bool on) {
  VELORA_FORWARD("SetUserInfo", n(m) + ',' + n(number) + ',' + name + ",*," + n(priv) + ',' + (on ? "true" : "false"),
                 SetUserInfo(m, number, name, pw, priv, on))
}
bool RecordingTarkoEM::VKR_SetUserInfo(int m, const QString& number, const QString& name, const QString& pw,
                                       int priv, bool on) {
  VELORA_FORWARD("VKR_SetUserInfo",
                 n(m) + ',' + number + ',' + name + ",*," + n(priv) + ',' + (on ? "true" : "false"),
                 VKR_SetUserInfo(m, number, name, pw, priv, on))
}
bool RecordingTarkoEM::GetStrCardNumber(QString& card) { VELORA_FORWARD("GetStrCardNumber", {}, GetStrCardNumber(card)) }
bool RecordingTarkoEM::SetStrCardNumber(const QString& card) {
  VELORA_FORWARD("SetStrCardNumber", card, SetStrCardNumber(card))
}
bool RecordingTarkoEM::DeleteEnrollData(int m, int number, int em, int backup) {
  VELORA_FORWARD("DeleteEnrollData", n(m) + ',' + n(number) + ',' + n(em) + ',' + n(backup),
                 DeleteEnrollData(m, number, em, backup))
}
bool RecordingTarkoEM::VKR_DeleteEnrollData(int m, const QString& number, int backup) {
  VELORA_FORWARD("VKR_DeleteEnrollData", n(m) + ',' + number + ',' + n(backup), VKR_DeleteEnrollData(m, number, backup))
}
bool RecordingTarkoEM::SetUserGroup(int m, int user, int group) {
  VELORA_FORWARD("SetUserGroup", n(m) + ',' + n(user) + ',' + n(group), SetUserGroup(m, user, group))
}
bool RecordingTarkoEM::SetUserTZStr(int m, int user, const QString& zones) {
  VELORA_FORWARD("SetUserTZStr", n(m) + ',' + n(user) + ',' + zones, SetUserTZStr(m, user, zones))
}
bool RecordingTarkoEM::GetUserTmpStr(int m, int number, int finger, QString& tmp, int& length) {
  VELORA_FORWARD("GetUserTmpStr", n(m) + ',' + n(number) + ',' + n(finger), GetUserTmpStr(m, number, finger, tmp, length))
}
bool RecordingTarkoEM::VKR_GetUserTmpStr(int m, const QString& number, int finger, QString& tmp, int& length) {
  VELORA_FORWARD("VKR_GetUserTmpStr", n(m) + ',' + number + ',' + n(finger),
                 VKR_GetUserTmpStr(m, number, finger, tmp, length))
}
bool RecordingTarkoEM::GetUserTmpExStr(int m, const QString& number, int finger, int& flag, QString& tmp,
                                       int& length) {
  VELORA_FORWARD("GetUserTmpExStr", n(m) + ',' + number + ',' + n(finger),
                 GetUserTmpExStr(m, number, finger, flag, tmp, length))
}
// A template shows as # and its length in characters, so a 700-character text gives #700. The cast
// is there because size() is wider than int in Qt 6.
bool RecordingTarkoEM::SetUserTmpStr(int m, int number, int finger, const QString& tmp) {
  VELORA_FORWARD("SetUserTmpStr", n(m) + ',' + n(number) + ',' + n(finger) + ",#" + n(int(tmp.size())),
                 SetUserTmpStr(m, number, finger, tmp))
}
bool RecordingTarkoEM::VKR_SetUserTmpStr(int m, const QString& number, int finger, const QString& tmp) {
  VELORA_FORWARD("VKR_SetUserTmpStr", n(m) + ',' + number + ',' + n(finger) + ",#" + n(int(tmp.size())),
                 VKR_SetUserTmpStr(m, number, finger, tmp))
}
bool RecordingTarkoEM::SetUserTmpExStr(int m, const QString& number, int finger, int flag, const QString& tmp) {
  VELORA_FORWARD("SetUserTmpExStr",
                 n(m) + ',' + number + ',' + n(finger) + ',' + n(flag) + ",#" + n(int(tmp.size())),
                 SetUserTmpExStr(m, number, finger, flag, tmp))
}
bool RecordingTarkoEM::DelUserTmp(int m, int number, int finger) {
  VELORA_FORWARD("DelUserTmp", n(m) + ',' + n(number) + ',' + n(finger), DelUserTmp(m, number, finger))
}
bool RecordingTarkoEM::VKR_DelUserTmpExt(int m, const QString& number, int finger) {
  VELORA_FORWARD("VKR_DelUserTmpExt", n(m) + ',' + number + ',' + n(finger), VKR_DelUserTmpExt(m, number, finger))
}
bool RecordingTarkoEM::GetUserFaceStr(int m, const QString& number, int index, QString& face, int& length) {
  VELORA_FORWARD("GetUserFaceStr", n(m) + ',' + number + ',' + n(index), GetUserFaceStr(m, number, index, face, length))
}
// Traces the length argument the caller passed, not face.size(), so a test sees the value the real
// object gets.
bool RecordingTarkoEM::SetUserFaceStr(int m, const QString& number, int index, const QString& face, int length) {
  VELORA_FORWARD("SetUserFaceStr", n(m) + ',' + number + ',' + n(index) + ",#" + n(length),
                 SetUserFaceStr(m, number, index, face, length))
}
bool RecordingTarkoEM::DelUserFace(int m, const QString& number, int index) {
  VELORA_FORWARD("DelUserFace", n(m) + ',' + number + ',' + n(index), DelUserFace(m, number, index))
}
bool RecordingTarkoEM::StartEnroll(int number, int finger) {
  VELORA_FORWARD("StartEnroll", n(number) + ',' + n(finger), StartEnroll(number, finger))
}
bool RecordingTarkoEM::StartEnrollEx(const QString& number, int finger, int flag) {
  VELORA_FORWARD("StartEnrollEx", number + ',' + n(finger) + ',' + n(flag), StartEnrollEx(number, finger, flag))
}
bool RecordingTarkoEM::CancelOperation() { VELORA_FORWARD("CancelOperation", {}, CancelOperation()) }
bool RecordingTarkoEM::StartIdentify() { VELORA_FORWARD("StartIdentify", {}, StartIdentify()) }
bool RecordingTarkoEM::GetTZInfo(int m, int slot, QString& tz) {
  VELORA_FORWARD("GetTZInfo", n(m) + ',' + n(slot), GetTZInfo(m, slot, tz))
}
bool RecordingTarkoEM::SetTZInfo(int m, int slot, const QString& tz) {
  VELORA_FORWARD("SetTZInfo", n(m) + ',' + n(slot) + ',' + tz, SetTZInfo(m, slot, tz))
}
bool RecordingTarkoEM::GetGroupTZStr(int m, int group, QString& zones) {
  VELORA_FORWARD("GetGroupTZStr", n(m) + ',' + n(group), GetGroupTZStr(m, group, zones))
}
bool RecordingTarkoEM::SetGroupTZStr(int m, int group, const QString& zones) {
  VELORA_FORWARD("SetGroupTZStr", n(m) + ',' + n(group) + ',' + zones, SetGroupTZStr(m, group, zones))
}
bool RecordingTarkoEM::VKR_GetGroupTZ(int m, int group, int& z1, int& z2, int& z3, int& h, int& v) {
  VELORA_FORWARD("VKR_GetGroupTZ", n(m) + ',' + n(group), VKR_GetGroupTZ(m, group, z1, z2, z3, h, v))
}
bool RecordingTarkoEM::VKR_SetGroupTZ(int m, int group, int z1, int z2, int z3, int h, int v) {
  VELORA_FORWARD("VKR_SetGroupTZ",
                 n(m) + ',' + n(group) + ',' + n(z1) + ',' + n(z2) + ',' + n(z3) + ',' + n(h) + ',' + n(v),
                 VKR_SetGroupTZ(m, group, z1, z2, z3, h, v))
}
// Empty texts leave empty places between the commas: key 1, function 2, state 0, no name,
// autoChange 0 and no times give VKR_SetShortkey(1,2,0,,0,).
bool RecordingTarkoEM::VKR_SetShortkey(int key, int function, int state, const QString& name, int autoChange,
                                       const QString& times) {
  VELORA_FORWARD("VKR_SetShortkey",
                 n(key) + ',' + n(function) + ',' + n(state) + ',' + name + ',' + n(autoChange) + ',' + times,
                 VKR_SetShortkey(key, function, state, name, autoChange, times))
}
bool RecordingTarkoEM::VKR_GetShortkey(int key, int& function, int& state, QString& name, int& autoChange,
                                       QString& times) {
  VELORA_FORWARD("VKR_GetShortkey", n(key), VKR_GetShortkey(key, function, state, name, autoChange, times))
}
// The mask is written in decimal, so 0xFFFF is traced as 65535.
bool RecordingTarkoEM::RegEvent(int m, int mask) { VELORA_FORWARD("RegEvent", n(m) + ',' + n(mask), RegEvent(m, mask)) }

#undef VELORA_FORWARD

RecordingFactory::RecordingFactory() : state_(std::make_shared<RecordingState>()) {
  // The lambda holds its own shared pointer and not this, so neither it nor the objects it makes
  // depend on the RecordingFactory still being there.
  auto state = state_;
  CTarkoEM::setFactory(
      [state](QObject* parent) -> std::unique_ptr<CTarkoEM> { return std::make_unique<RecordingTarkoEM>(state, parent); });
}

// Puts an empty factory in place and does not bring back an earlier one, so two RecordingFactory
// objects should not overlap.
RecordingFactory::~RecordingFactory() { CTarkoEM::setFactory({}); }

void RecordingFactory::fail(const QString& method, int nth, FailureKind kind, int code) {
  state_->failures.push_back({method, nth, kind, code});
}

}  // namespace velora::testing

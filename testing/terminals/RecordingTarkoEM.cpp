#include "RecordingTarkoEM.h"

namespace velora::testing {

namespace {
QString n(int v) { return QString::number(v); }
}  // namespace

RecordingTarkoEM::RecordingTarkoEM(std::shared_ptr<RecordingState> state, QObject* parent)
    : CTarkoEM(parent), state_(std::move(state)) {
  ++state_->objects;
}

const Failure* RecordingTarkoEM::enter(const QString& method, const QString& args) {
  state_->trace << method + '(' + args + ')';
  const int count = ++state_->calls[method];
  overrideCode_ = false;
  for (const Failure& f : state_->failures)
    if (f.method == method && f.nth == count) return &f;
  return nullptr;
}

bool RecordingTarkoEM::failWith(const Failure& f) {
  if (f.kind == FailureKind::Throw) throw std::runtime_error(("falla provocada en " + f.method).toStdString());
  overrideCode_ = f.kind == FailureKind::Code;
  code_ = f.code;
  return false;
}

#define VELORA_FORWARD(name, args, ...)            \
  if (const Failure* f = enter(name, args)) return failWith(*f); \
  return CTarkoEM::__VA_ARGS__;

bool RecordingTarkoEM::SetCommPassword(int key) { VELORA_FORWARD("SetCommPassword", n(key), SetCommPassword(key)) }
bool RecordingTarkoEM::Connect_Net(const QString& ip, int port) {
  VELORA_FORWARD("Connect_Net", ip + ',' + n(port), Connect_Net(ip, port))
}
bool RecordingTarkoEM::Disconnect() { VELORA_FORWARD("Disconnect", {}, Disconnect()) }
bool RecordingTarkoEM::GetLastError(int& code) {
  const bool forced = overrideCode_;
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

#undef VELORA_FORWARD

RecordingFactory::RecordingFactory() : state_(std::make_shared<RecordingState>()) {
  auto state = state_;
  CTarkoEM::setFactory(
      [state](QObject* parent) -> std::unique_ptr<CTarkoEM> { return std::make_unique<RecordingTarkoEM>(state, parent); });
}

RecordingFactory::~RecordingFactory() { CTarkoEM::setFactory({}); }

void RecordingFactory::fail(const QString& method, int nth, FailureKind kind, int code) {
  state_->failures.push_back({method, nth, kind, code});
}

}  // namespace velora::testing

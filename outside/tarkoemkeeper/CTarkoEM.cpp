#include "CTarkoEM.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <array>

#include "tarkoemsdk.h"

namespace {

struct Endpoints {
    QMutex mutex;
    QHash<QPair<QString, int>, QPair<QString, int>> table;
    CTarkoEM::Factory factory;
};

Endpoints& endpoints() {
    static Endpoints e;
    return e;
}

// Texts from the terminal: the bytes up to the first zero.
template <std::size_t N> QString textOf(const std::array<char, N>& buffer) {
    return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(qstrnlen(buffer.data(), N)));
}

// Info numbers that make the SDK treat the value as a caller's buffer
// (debugging and raw reads); they are never read into an int.
bool bufferInfoNumber(int item) { return item <= 0 || item == 8999; }

} // namespace

CTarkoEM::CTarkoEM(QObject* parent) : QObject(parent) {}

CTarkoEM::~CTarkoEM() {
    if (handle_)
        Q_Close(handle_);
}

bool CTarkoEM::record(int result) {
    lastError_ = result;
    return result == 1;
}

bool CTarkoEM::noLink() {
    lastError_ = -1;
    return false;
}

// ------------------------------------------------------------------- link

bool CTarkoEM::SetCommPassword(int key) {
    key_ = key;
    lastError_ = 1;
    return true;
}

bool CTarkoEM::Connect_Net(const QString& ip, int port) {
    if (handle_) {
        Q_Close(handle_);
        handle_ = nullptr;
    }
    QString address = ip.trimmed();
    int realPort = port;
    {
        Endpoints& e = endpoints();
        QMutexLocker lock(&e.mutex);
        const auto it = e.table.constFind({address, port});
        if (it != e.table.constEnd()) {
            address = it->first;
            realPort = it->second;
        }
    }
    const QByteArray host = address.toUtf8();
    handle_ = udp_ ? Q_Connect_NET(host.constData(), realPort, key_, 0, 0)
                   : Q_Connect_NETEX(host.constData(), realPort, key_, 0, 0);
    if (handle_) {
        // The user-number width decides how text IDs and long numbers are
        // read; a terminal that does not say keeps the SDK's default.
        int width = 0;
        Q_GetPINWidth(handle_, &width);
        lastError_ = 1;
        return true;
    }
    // Read at once, on this thread: the link keeps its code per thread.
    const int code = Q_LastError();
    lastError_ = (code == 0 || code == 1) ? -2 : code;
    return false;
}

bool CTarkoEM::Disconnect() {
    if (handle_) {
        Q_Close(handle_);
        handle_ = nullptr;
    }
    lastError_ = 1;
    return true;
}

bool CTarkoEM::GetLastError(int& code) {
    code = lastError_;
    return true;
}

// --------------------------------------------------------------- identity

bool CTarkoEM::GetProductCode(int, QString& code) {
    if (!handle_)
        return noLink();
    std::array<char, Q_OPTION_TEXT_SIZE> text{};
    if (!record(Q_GetProductName(handle_, text.data())))
        return false;
    code = textOf(text);
    return true;
}

bool CTarkoEM::GetSerialNumber(int, QString& serial) {
    if (!handle_)
        return noLink();
    std::array<char, Q_OPTION_TEXT_SIZE> text{};
    if (!record(Q_GetSerialNumber(handle_, text.data())))
        return false;
    serial = textOf(text);
    return true;
}

bool CTarkoEM::GetFirmwareVersion(int, QString& version) {
    if (!handle_)
        return noLink();
    std::array<char, Q_FIRMWARE_TEXT_SIZE> text{};
    if (!record(Q_GetFirmwareVersion(handle_, text.data())))
        return false;
    version = textOf(text);
    return true;
}

bool CTarkoEM::GetSDKVersion(QString& version) {
    std::array<char, Q_SDK_VERSION_SIZE> text{};
    if (!record(Q_GetSDKVersion(text.data())))
        return false;
    version = textOf(text);
    return true;
}

bool CTarkoEM::GetSysOption(int, const QString& name, QString& value) {
    if (!handle_)
        return noLink();
    std::array<char, Q_SYS_OPTION_SIZE> text{};
    if (!record(Q_GetSysOption(handle_, name.toUtf8().constData(), text.data())))
        return false;
    value = textOf(text);
    return true;
}

bool CTarkoEM::IsTFTMachine(int) {
    if (!handle_)
        return noLink();
    int value = 0;
    if (!record(Q_IsTFTMachine(handle_, &value)))
        return false;
    return value != 0;
}

bool CTarkoEM::GetCardFun(int, int& value) {
    if (!handle_)
        return noLink();
    int v = 0;
    if (!record(Q_GetCardFun(handle_, &v)))
        return false;
    value = v;
    return true;
}

bool CTarkoEM::GetACFun(int& value) {
    if (!handle_)
        return noLink();
    int v = 0;
    if (!record(Q_GetACFun(handle_, &v)))
        return false;
    value = v;
    return true;
}

// ---------------------------------------------------- control and counters

bool CTarkoEM::EnableDevice(int, bool enable) {
    if (!handle_)
        return noLink();
    return record(enable ? Q_EnableDevice(handle_) : Q_DisableDevice(handle_, 0));
}

bool CTarkoEM::RefreshData(int) {
    if (!handle_)
        return noLink();
    return record(Q_RefreshData(handle_));
}

bool CTarkoEM::GetDeviceStatus(int, int item, int& value) {
    if (!handle_)
        return noLink();
    int v = 0;
    if (!record(Q_GetDeviceStatus(handle_, item, &v)))
        return false;
    value = v;
    return true;
}

bool CTarkoEM::GetDeviceInfo(int, int item, int& value) {
    if (!handle_)
        return noLink();
    if (bufferInfoNumber(item))
        return record(4);
    int v = 0;
    if (!record(Q_GetDeviceInfo(handle_, item, &v)))
        return false;
    value = v;
    return true;
}

bool CTarkoEM::GetDeviceTime(int, int& year, int& month, int& day, int& hour, int& minute, int& second) {
    if (!handle_)
        return noLink();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!record(Q_GetTime(handle_, &y, &mo, &d, &h, &mi, &s)))
        return false;
    year = y;
    month = mo;
    day = d;
    hour = h;
    minute = mi;
    second = s;
    return true;
}

bool CTarkoEM::SetDeviceCommPwd(int, int key) {
    if (!handle_)
        return noLink();
    return record(Q_SetDeviceCommPwd(handle_, key));
}

// ------------------------------------------------ attendance and operations

bool CTarkoEM::ReadGeneralLogData(int) {
    if (!handle_)
        return noLink();
    return record(Q_ReadLog(handle_, 1));
}

bool CTarkoEM::GetGeneralLogData(int machine, int& terminalMachine, int& user, int& enrollMachine,
                                 int& verifyMode, int& punchState, int& year, int& month, int& day, int& hour,
                                 int& minute) {
    if (!handle_)
        return noLink();
    int pin = 0, verify = 0, state = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!record(Q_GetLog(handle_, &pin, &verify, &state, &y, &mo, &d, &h, &mi, &s)))
        return false;
    terminalMachine = machine;
    user = pin;
    enrollMachine = machine;
    verifyMode = verify;
    punchState = state;
    year = y;
    month = mo;
    day = d;
    hour = h;
    minute = mi;
    return true;
}

bool CTarkoEM::VKR_GetGeneralLogData(int, QString& user, int& verifyMode, int& punchState, int& year, int& month,
                                     int& day, int& hour, int& minute, int& second, int& workCode) {
    if (!handle_)
        return noLink();
    std::array<char, Q_USER_ID_SIZE> id{};
    int verify = 0, state = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, code = 0;
    if (!record(Q_VKR_GetLog(handle_, id.data(), &verify, &state, &y, &mo, &d, &h, &mi, &s, &code)))
        return false;
    user = textOf(id);
    verifyMode = verify;
    punchState = state;
    year = y;
    month = mo;
    day = d;
    hour = h;
    minute = mi;
    second = s;
    workCode = code;
    return true;
}

bool CTarkoEM::ClearGLog(int) {
    if (!handle_)
        return noLink();
    return record(Q_ClearLogData(handle_));
}

bool CTarkoEM::ClearSLog(int) {
    if (!handle_)
        return noLink();
    return record(Q_ClearOpLogData(handle_));
}

// ------------------------------------------------------------------ seams

void CTarkoEM::setEndpoint(const QString& ip, int port, const QString& realIp, int realPort) {
    Endpoints& e = endpoints();
    QMutexLocker lock(&e.mutex);
    e.table.insert({ip, port}, {realIp, realPort});
}

void CTarkoEM::clearEndpoints() {
    Endpoints& e = endpoints();
    QMutexLocker lock(&e.mutex);
    e.table.clear();
}

std::unique_ptr<CTarkoEM> CTarkoEM::create(QObject* parent) {
    Factory factory;
    {
        Endpoints& e = endpoints();
        QMutexLocker lock(&e.mutex);
        factory = e.factory;
    }
    return factory ? factory(parent) : std::make_unique<CTarkoEM>(parent);
}

void CTarkoEM::setFactory(Factory factory) {
    Endpoints& e = endpoints();
    QMutexLocker lock(&e.mutex);
    e.factory = std::move(factory);
}

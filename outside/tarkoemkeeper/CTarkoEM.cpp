/*
 * Puts a Qt object in front of a C terminal SDK: calls go out over one link handle, and results
 * come back as bool, QString and int references. Connect_Net or Connect_USB must succeed first,
 * since nearly every terminal call is refused without a handle. SDK result codes pass through
 * `record`, so GetLastError explains the latest outcome. A card number travels beside the user
 * calls in `lastCard_` and `pendingCard_`. After RegEvent a timer fetches real-time events and
 * raises them as signals. A mutex-guarded table shared by all objects can redirect addresses or
 * replace the class that `create` builds.
 */
#include "CTarkoEM.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <QStringList>

#include <array>
#include <cstring>
#include <vector>

#include "TerminalEvents.h"
#include "tarkoemsdk.h"

namespace {

// State shared by all CTarkoEM objects of the process. Both the table and the factory are touched
// only with the mutex held.
struct Endpoints {
    QMutex mutex;
    QHash<QPair<QString, int>, QPair<QString, int>> table;
    CTarkoEM::Factory factory;
};

Endpoints& endpoints() {
    // Built at the first call, which C++ makes thread-safe, so no order of static initialisation
    // matters.
    static Endpoints e;
    return e;
}

// Texts from the terminal: the bytes up to the first zero.
template <std::size_t N> QString textOf(const std::array<char, N>& buffer) {
    // The search for the zero stops at N, so a buffer filled to its last byte is taken whole and
    // nothing behind it is read.
    return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(qstrnlen(buffer.data(), N)));
}

// Info numbers that make the SDK treat the value as a caller's buffer
// (debugging and raw reads); they are never read into an int.
bool bufferInfoNumber(int item) { return item <= 0 || item == 8999; }

constexpr int kBadArgument = 4;
// Stands in for the SDK's 0 on writes; see recordWrite.
constexpr int kWriteRefused = -2;
// The one backup number the two delete calls accept.
constexpr int kBackupEverything = 12;
// Room for one template or face read.
constexpr int kTemplateRoom = 65536;
constexpr int kFaceRoom = 131072;
// The SDK reads a template as far as its own header says; decoded texts get
// this much zeroed room behind them so that no header can reach past it.
constexpr int kTemplateSlack = 65536;

quint32 le32(const unsigned char* p) {
    // Each byte is widened before its shift, so a high last byte cannot overflow a signed int. The
    // bytes 01 02 00 00 give 0x0201 = 513.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
void putLe32(unsigned char* p, quint32 v) {
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<unsigned char>(v >> (8 * k));
}

// 0 means no card and becomes an empty text, the same text SetStrCardNumber takes for "no card".
QString cardText(quint32 card) { return card ? QString::number(card) : QString(); }

// "a:b:c" into three zone numbers; false unless exactly three whole numbers.
bool parseZones(const QString& text, std::array<int, 4>& zones) {
    // "1:2:3" gives 1, 2, 3. "1:2" has too few parts, and "1:2:" fails at its empty third part.
    // The fourth element is left to the caller, and after a failure the first ones may already be
    // overwritten.
    const QStringList parts = text.split(':');
    if (parts.size() != 3)
        return false;
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        const int v = parts[k].trimmed().toInt(&ok);
        if (!ok || v < 0)
            return false;
        zones[static_cast<std::size_t>(k)] = v;
    }
    return true;
}

QString zonesText(const int* zones) {
    return QString::number(zones[0]) + ':' + QString::number(zones[1]) + ':' + QString::number(zones[2]);
}

// A Base64 text back into bytes, zero room behind; empty when not Base64.
std::vector<unsigned char> fromBase64(const QString& text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return {};
    // The size of the result is the decoded length plus the slack: 100 bytes of template give
    // 65636. It must not be used as the template's length.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(decoded.decoded.size()) + kTemplateSlack, 0);
    std::memcpy(bytes.data(), decoded.decoded.constData(), static_cast<std::size_t>(decoded.decoded.size()));
    return bytes;
}

QString toBase64(const std::vector<unsigned char>& bytes, int length) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), length).toBase64());
}

// A record's time as the SDK hands it out.
struct Stamp {
    // handOut leaves the seconds out because GetGeneralLogData has no parameter for them; the
    // calls that do have one copy `s` themselves.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    void handOut(int& year, int& month, int& day, int& hour, int& minute) const {
        year = y;
        month = mo;
        day = d;
        hour = h;
        minute = mi;
    }
};

// The fields a user read hands out.
template <std::size_t N, std::size_t P>
void handUser(const std::array<char, N>& n, const std::array<char, P>& pw, int priv, int on, QString& name,
              QString& password, int& privilege, bool& enabled) {
    name = textOf(n);
    password = textOf(pw);
    privilege = priv;
    enabled = on != 0;
}


} // namespace

CTarkoEM::CTarkoEM(QObject* parent) : QObject(parent) {
    // The timer is only prepared here. RegEvent starts it, and from then on events are fetched
    // every 100 ms.
    eventTimer_.setInterval(100);
    connect(&eventTimer_, &QTimer::timeout, this, &CTarkoEM::pollEvents);
}

CTarkoEM::~CTarkoEM() {
    // Polling ends before the handle it uses is closed.
    eventTimer_.stop();
    if (handle_)
        Q_Close(handle_);
}

bool CTarkoEM::record(int result) {
    // The SDK answers 1 for success. Any other code is kept unchanged for GetLastError and makes
    // the call return false.
    lastError_ = result;
    return result == 1;
}

bool CTarkoEM::recordWrite(int result) {
    // A write answered with 0 is reported as -2; every other code goes through as it is. Plain
    // `record` would leave the 0.
    return record(result == 0 ? kWriteRefused : result);
}

bool CTarkoEM::badArgument() {
    // Used for input refused here, before the SDK is asked to act on it.
    lastError_ = kBadArgument;
    return false;
}

bool CTarkoEM::noLink() {
    // Calls without a link leave -1 and do not reach the SDK.
    lastError_ = -1;
    return false;
}

// ------------------------------------------------------------------- link

bool CTarkoEM::SetCommPassword(int key) {
    // The key is only remembered. It is used by the next connect and changes nothing on a link
    // already open.
    key_ = key;
    lastError_ = 1;
    return true;
}

bool CTarkoEM::Connect_Net(const QString& ip, int port) {
    // The old link is given up before the new one is tried, so a failed connect leaves the object
    // without a link.
    eventTimer_.stop();
    if (handle_) {
        Q_Close(handle_);
        handle_ = nullptr;
    }
    QString address = ip.trimmed();
    int realPort = port;
    {
        // The inner block releases the mutex before connecting, so a slow terminal does not hold
        // up other objects. The table is searched with the trimmed address and the port as the
        // caller gave them; without an entry both are used unchanged.
        Endpoints& e = endpoints();
        QMutexLocker lock(&e.mutex);
        const auto it = e.table.constFind({address, port});
        if (it != e.table.constEnd()) {
            address = it->first;
            realPort = it->second;
        }
    }
    // Kept in a variable because the SDK receives a pointer into it.
    const QByteArray host = address.toUtf8();
    handle_ = udp_ ? Q_Connect_NET(host.constData(), realPort, key_, 0, 0)
                   : Q_Connect_NETEX(host.constData(), realPort, key_, 0, 0);
    if (handle_) {
        afterConnect();
        return true;
    }
    // Read at once, on this thread: the link keeps its code per thread.
    const int code = Q_LastError();
    // 1 would read as success and 0 as no reason at all, so after a failed connect both become -2.
    // Other codes are kept.
    lastError_ = (code == 0 || code == 1) ? -2 : code;
    return false;
}

bool CTarkoEM::Connect_USB(int machine) {
    // Same order as in Connect_Net, an existing link being closed first, but the endpoint table
    // plays no part.
    if (handle_) {
        eventTimer_.stop();
        Q_Close(handle_);
        handle_ = nullptr;
    }
    handle_ = Q_Connect_USB(machine, key_, 0, 0);
    if (handle_) {
        afterConnect();
        return true;
    }
    const int code = Q_LastError();
    lastError_ = (code == 0 || code == 1) ? -2 : code;
    return false;
}

void CTarkoEM::afterConnect() {
    // The user-number width decides how text IDs and long numbers are
    // read; a terminal that does not say keeps the SDK's default.
    int width = 0;
    // The answer is ignored on purpose; the call matters for what the SDK learns from it.
    Q_GetPINWidth(handle_, &width);
    int tft = 0;
    // A failed query counts as "not TFT". The flag is kept for decoding events, so it has to be
    // known before polling begins.
    tft_ = Q_IsTFTMachine(handle_, &tft) == 1 && tft != 0;
    // -1 means that no card is waiting. Both card values are reset so that nothing from the
    // previous terminal reaches a user of this one.
    pendingCard_ = -1;
    lastCard_ = 0;
    // The two queries above do not go through `record`, so a successful connect reports 1 whatever
    // they answered.
    lastError_ = 1;
}

bool CTarkoEM::Disconnect() {
    // Succeeds without a link too, so it may be called repeatedly.
    eventTimer_.stop();
    if (handle_) {
        Q_Close(handle_);
        handle_ = nullptr;
    }
    lastError_ = 1;
    return true;
}

bool CTarkoEM::GetLastError(int& code) {
    // Reading the code does not reset it; it stays until another call stores its own.
    code = lastError_;
    return true;
}

// --------------------------------------------------------------- identity

bool CTarkoEM::GetProductCode(int, QString& code) {
    if (!handle_)
        return noLink();
    // The pattern of the reads that follow: the SDK fills a zeroed local buffer, and the caller's
    // variable is assigned only after success. On failure it keeps its old value.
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
    // The one read here that needs no handle, so it works before connecting.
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
    // Asks the terminal again instead of using `tft_`. False may mean "no", no link or a failed
    // query; GetLastError tells them apart, being 1 after a real "no".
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
    // One method serves two SDK calls, chosen by `enable`.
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
    // Items such as 0, -5 and 8999 are refused with code 4, because the SDK would write more than
    // the single int `v` can hold.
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
    // The time is collected in a local first, so a failed read cannot leave the caller with half a
    // date.
    Stamp t;
    if (!record(Q_GetTime(handle_, &t.y, &t.mo, &t.d, &t.h, &t.mi, &t.s)))
        return false;
    t.handOut(year, month, day, hour, minute);
    second = t.s;
    return true;
}

bool CTarkoEM::SetDeviceCommPwd(int, int key) {
    if (!handle_)
        return noLink();
    // `key_` is not changed: later connects go on using the key given to SetCommPassword.
    return record(Q_SetDeviceCommPwd(handle_, key));
}

// ------------------------------------------------ attendance and operations

bool CTarkoEM::ReadGeneralLogData(int) {
    if (!handle_)
        return noLink();
    // Goes with GetGeneralLogData and VKR_GetGeneralLogData, which each hand out one record per
    // call and return false when the SDK gives none.
    return record(Q_ReadLog(handle_, 1));
}

bool CTarkoEM::GetGeneralLogData(int machine, int& terminalMachine, int& user, int& enrollMachine,
                                 int& verifyMode, int& punchState, int& year, int& month, int& day, int& hour,
                                 int& minute) {
    if (!handle_)
        return noLink();
    int pin = 0, verify = 0, state = 0;
    Stamp t;
    if (!record(Q_GetLog(handle_, &pin, &verify, &state, &t.y, &t.mo, &t.d, &t.h, &t.mi, &t.s)))
        return false;
    // Both machine numbers are the caller's own argument handed back; the SDK call delivers none.
    // The seconds are read but have no parameter to go to.
    terminalMachine = machine;
    user = pin;
    enrollMachine = machine;
    verifyMode = verify;
    punchState = state;
    t.handOut(year, month, day, hour, minute);
    return true;
}

bool CTarkoEM::VKR_GetGeneralLogData(int, QString& user, int& verifyMode, int& punchState, int& year, int& month,
                                     int& day, int& hour, int& minute, int& second, int& workCode) {
    if (!handle_)
        return noLink();
    // Differs from GetGeneralLogData in giving the user as text and in adding the seconds and the
    // work code.
    std::array<char, Q_USER_ID_SIZE> id{};
    int verify = 0, state = 0, code = 0;
    Stamp t;
    if (!record(Q_VKR_GetLog(handle_, id.data(), &verify, &state, &t.y, &t.mo, &t.d, &t.h, &t.mi, &t.s, &code)))
        return false;
    user = textOf(id);
    verifyMode = verify;
    punchState = state;
    t.handOut(year, month, day, hour, minute);
    second = t.s;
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

bool CTarkoEM::ReadSuperLogData(int) {
    if (!handle_)
        return noLink();
    return record(Q_ReadOpLog(handle_, 1));
}

bool CTarkoEM::GetSuperLogData2(int machine, int& terminalMachine, int& admin, int& param4, int& param1,
                                int& param2, int& operation, int& param3, int& year, int& month, int& day,
                                int& hour, int& minute, int& second) {
    if (!handle_)
        return noLink();
    int who = 0, op = 0;
    // The SDK fills the four parameters in order, but the signature lists them as 4, 1, 2, 3. They
    // are assigned by name below, so keep the pairs together when changing either side.
    int params[4] = {};
    Stamp t;
    if (!record(Q_GetOpLog(handle_, &who, &op, params, &t.y, &t.mo, &t.d, &t.h, &t.mi, &t.s)))
        return false;
    terminalMachine = machine;
    admin = who;
    param1 = params[0];
    param2 = params[1];
    param3 = params[2];
    param4 = params[3];
    operation = op;
    t.handOut(year, month, day, hour, minute);
    second = t.s;
    return true;
}

// ------------------------------------------------------------------ users

bool CTarkoEM::ReadAllUserID(int) {
    if (!handle_)
        return noLink();
    // Forgets the card of the last user read, so GetStrCardNumber gives an empty text until
    // another record has been read.
    lastCard_ = 0;
    return record(Q_ReadUserInfo(handle_));
}

bool CTarkoEM::GetAllUserInfo(int, int& number, QString& name, QString& password, int& privilege,
                              bool& enabled) {
    if (!handle_)
        return noLink();
    std::array<char, Q_USER_NAME_SIZE> n{};
    std::array<char, Q_USER_PASSWORD_SIZE> pw{};
    unsigned char card[Q_CARD_SIZE] = {};
    int user = 0, pin2 = 0, priv = 0, on = 0;
    if (!record(Q_GetUserInfo(handle_, &user, n.data(), &priv, &on, pw.data(), card, &pin2, nullptr, nullptr)))
        return false;
    // The second number wins unless it is 0: user 5 with pin2 1001 is handed out as 1001, with
    // pin2 0 as 5.
    number = pin2 ? pin2 : user;
    handUser(n, pw, priv, on, name, password, privilege, enabled);
    // The signature has no place for the card, so it is kept for GetStrCardNumber. The caller must
    // ask for it before reading the next user.
    lastCard_ = le32(card);
    return true;
}

bool CTarkoEM::VKR_GetAllUserInfo(int, QString& number, QString& name, QString& password, int& privilege,
                                  bool& enabled) {
    if (!handle_)
        return noLink();
    std::array<char, Q_USER_ID_SIZE> id{};
    std::array<char, Q_VKR_USER_NAME_SIZE> n{};
    std::array<char, Q_VKR_PASSWORD_SIZE> pw{};
    int priv = 0, on = 0, card = 0;
    if (!record(VKR_Q_GetUserInfo(handle_, nullptr, id.data(), n.data(), &priv, &on, pw.data(), &card, nullptr,
                                  nullptr)))
        return false;
    number = textOf(id);
    handUser(n, pw, priv, on, name, password, privilege, enabled);
    // Here the card comes as a signed int. The cast restores numbers above 2147483647, which
    // arrive negative: -1 becomes 4294967295.
    lastCard_ = static_cast<quint32>(card);
    return true;
}

bool CTarkoEM::GetUserInfo(int, int number, QString& name, QString& password, int& privilege, bool& enabled) {
    if (!handle_)
        return noLink();
    std::array<char, Q_USER_NAME_SIZE> n{};
    std::array<char, Q_USER_PASSWORD_SIZE> pw{};
    unsigned char card[Q_CARD_SIZE] = {};
    // `pin2` carries the number being looked up into the call, while the first number is passed as
    // 0.
    int pin2 = number, priv = 0, on = 0;
    if (!record(Q_QueryUserInfo(handle_, 0, n.data(), &priv, &on, pw.data(), card, &pin2, nullptr, nullptr)))
        return false;
    handUser(n, pw, priv, on, name, password, privilege, enabled);
    lastCard_ = le32(card);
    return true;
}

bool CTarkoEM::VKR_GetUserInfo(int, const QString& number, QString& name, QString& password, int& privilege,
                               bool& enabled) {
    if (!handle_)
        return noLink();
    std::array<char, Q_VKR_USER_NAME_SIZE> n{};
    std::array<char, Q_VKR_PASSWORD_SIZE> pw{};
    int priv = 0, on = 0, card = 0;
    // The text must outlive the call, which receives a pointer into it.
    const QByteArray id = number.toUtf8();
    if (!record(VKR_Q_QueryUserInfo(handle_, id.constData(), n.data(), &priv, &on, pw.data(), &card, nullptr,
                                    nullptr, nullptr)))
        return false;
    handUser(n, pw, priv, on, name, password, privilege, enabled);
    lastCard_ = static_cast<quint32>(card);
    return true;
}

bool CTarkoEM::SetUserInfo(int, int number, const QString& name, const QString& password, int privilege,
                           bool enabled) {
    if (!handle_)
        return noLink();
    // The waiting card is taken and cleared before the checks, so it serves one write at most,
    // even if that write fails. Only the return for a missing link, above, leaves it waiting.
    const qint64 pending = pendingCard_;
    pendingCard_ = -1;
    if (number < 1)
        return badArgument();
    // The terminal's write replaces the whole record: what it holds of
    // card, group and zones goes back with the new fields.
    unsigned char card[Q_CARD_SIZE] = {};
    int pin2 = number, group = 1;
    // A first element of -1 is what goes to the SDK for a user the terminal does not know yet.
    int zones[4] = {-1, 0, 0, 0};
    const int found =
        Q_QueryUserInfo(handle_, 0, nullptr, nullptr, nullptr, nullptr, card, &pin2, &group, zones);
    // 1 is a known user and 0 an unknown one. With any other code the old card, group and zones
    // could not be read, and writing now would replace them with defaults.
    if (found != 1 && found != 0)
        return record(found);
    // The defaults are set again in case the unsuccessful query touched them.
    if (found == 0) {
        group = 1;
        zones[0] = -1;
    }
    // A waiting 0 clears the card, a larger number replaces it, and -1 leaves what the terminal
    // holds.
    if (pending >= 0) {
        std::memset(card, 0, sizeof card);
        putLe32(card, static_cast<quint32>(pending));
    }
    const QByteArray n = name.toUtf8(), pw = password.toUtf8();
    return record(Q_SetUserInfo(handle_, 0, n.constData(), privilege, enabled ? 1 : 0, pw.constData(), card,
                                number, group, zones));
}

bool CTarkoEM::VKR_SetUserInfo(int, const QString& number, const QString& name, const QString& password,
                               int privilege, bool enabled) {
    if (!handle_)
        return noLink();
    // Follows the same rule as SetUserInfo: the waiting card is used up by this call, whatever
    // comes of it.
    const qint64 pending = pendingCard_;
    pendingCard_ = -1;
    if (number.trimmed().isEmpty())
        return badArgument();
    const QByteArray id = number.toUtf8();
    int card = 0, group = 1;
    int zones[4] = {};
    const int found =
        VKR_Q_QueryUserInfo(handle_, id.constData(), nullptr, nullptr, nullptr, nullptr, &card, &group, zones, nullptr);
    if (found != 1 && found != 0)
        return record(found);
    // Numbers above 2147483647 turn into negative ints here, the reverse of the cast in the
    // reading calls.
    if (pending >= 0)
        card = static_cast<int>(static_cast<quint32>(pending));
    const QByteArray n = name.toUtf8(), pw = password.toUtf8();
    // Group and zones go back only if the user was found. A new user gets group 1 and a null in
    // place of zones.
    return record(VKR_Q_SetUserInfo(handle_, id.constData(), n.constData(), privilege, enabled ? 1 : 0,
                                    pw.constData(), &card, found == 1 ? group : 1, found == 1 ? zones : nullptr));
}

bool CTarkoEM::GetStrCardNumber(QString& card) {
    // Gives the card of the user record read last, not of a user named by the caller.
    card = cardText(lastCard_);
    lastError_ = 1;
    return true;
}

bool CTarkoEM::SetStrCardNumber(const QString& card) {
    const QString text = card.trimmed();
    // An empty text asks the next SetUserInfo or VKR_SetUserInfo to remove the card. That differs
    // from not calling this method, which keeps the card.
    if (text.isEmpty()) {
        pendingCard_ = 0;
        lastError_ = 1;
        return true;
    }
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    // A card has 32 bits: 4294967295 is the largest accepted and 4294967296 is refused.
    // pendingCard_ is wider than that, so its -1 cannot be mistaken for a card. A refused text
    // leaves an earlier waiting card in place.
    if (!ok || value > 0xFFFFFFFFull)
        return badArgument();
    pendingCard_ = static_cast<qint64>(value);
    lastError_ = 1;
    return true;
}

bool CTarkoEM::DeleteEnrollData(int, int number, int, int backup) {
    if (!handle_)
        return noLink();
    // Only the deletion of the whole user is offered; any other backup number gives code 4 and
    // nothing is deleted.
    if (backup != kBackupEverything)
        return badArgument();
    return record(Q_DelUser(handle_, number));
}

bool CTarkoEM::VKR_DeleteEnrollData(int, const QString& number, int backup) {
    if (!handle_)
        return noLink();
    if (backup != kBackupEverything)
        return badArgument();
    return record(VKR_Q_DelUser(handle_, number.toUtf8().constData()));
}

bool CTarkoEM::SetUserGroup(int, int user, int group) {
    if (!handle_)
        return noLink();
    return record(Q_SetUserGroup(handle_, user, group));
}

bool CTarkoEM::SetUserTZStr(int, int user, const QString& zones) {
    if (!handle_)
        return noLink();
    // "0:0:0" sets the fourth element to 1, while a text such as "1:0:0" sets it to 0.
    std::array<int, 4> z{};
    if (!parseZones(zones, z))
        return badArgument();
    // Text-ID terminals take the mode as given: 1 follows the group.
    z[3] = (z[0] == 0 && z[1] == 0 && z[2] == 0) ? 1 : 0;
    return record(Q_SetUserTZs(handle_, user, z.data()));
}

// ------------------------------------------------------ templates and faces

template <class Read> bool CTarkoEM::readBytes(int room, Read read, QString& text, int& length) {
    if (!handle_)
        return noLink();
    std::vector<unsigned char> buffer(static_cast<std::size_t>(room));
    // `n` goes in as the room available and comes back as the bytes used, so only that part of the
    // buffer is encoded.
    int n = room;
    if (!record(read(buffer.data(), &n)))
        return false;
    text = toBase64(buffer, n);
    // Counts Base64 characters, not bytes: a template of 512 bytes gives 171 groups of 4, so 684.
    length = static_cast<int>(text.size());
    return true;
}

bool CTarkoEM::GetUserTmpStr(int, int number, int finger, QString& tmp, int& length) {
    // The lambda uses `handle_`, but readBytes runs it only after checking the link.
    return readBytes(
        kTemplateRoom, [&](unsigned char* b, int* n) { return Q_GetUserTmp(handle_, number, finger, b, n); }, tmp,
        length);
}

bool CTarkoEM::VKR_GetUserTmpStr(int, const QString& number, int finger, QString& tmp, int& length) {
    const QByteArray id = number.toUtf8();
    return readBytes(
        kTemplateRoom, [&](unsigned char* b, int* n) { return VKR_Q_GetUserTmp(handle_, id.constData(), finger, b, n); },
        tmp, length);
}

bool CTarkoEM::GetUserTmpExStr(int, const QString& number, int finger, int& flag, QString& tmp, int& length) {
    const QByteArray id = number.toUtf8();
    // A local flag, so the caller's one changes only when the whole read succeeded.
    int f = 0;
    if (!readBytes(
            kTemplateRoom,
            [&](unsigned char* b, int* n) { return Q_GetUserTmpEx(handle_, id.constData(), finger, &f, b, n); }, tmp,
            length))
        return false;
    flag = f;
    return true;
}

bool CTarkoEM::SetUserTmpStr(int, int number, int finger, const QString& tmp) {
    if (!handle_)
        return noLink();
    // No length is passed to the SDK, which is why fromBase64 puts zeroed room behind the bytes.
    // An empty result covers both an empty text and one that is not Base64.
    const auto bytes = fromBase64(tmp);
    if (bytes.empty())
        return badArgument();
    return recordWrite(Q_SetUserTmp(handle_, number, finger, bytes.data()));
}

bool CTarkoEM::VKR_SetUserTmpStr(int, const QString& number, int finger, const QString& tmp) {
    if (!handle_)
        return noLink();
    const auto bytes = fromBase64(tmp);
    if (bytes.empty())
        return badArgument();
    return recordWrite(VKR_Q_SetUserTmp(handle_, number.toUtf8().constData(), finger, bytes.data()));
}

bool CTarkoEM::SetUserTmpExStr(int, const QString& number, int finger, int flag, const QString& tmp) {
    if (!handle_)
        return noLink();
    const auto bytes = fromBase64(tmp);
    if (bytes.empty())
        return badArgument();
    // `flag` is passed on as given, and a refused write is reported as -2, like in the other
    // template writes.
    return recordWrite(Q_SetUserTmpEx(handle_, number.toUtf8().constData(), finger, flag, bytes.data()));
}

bool CTarkoEM::DelUserTmp(int, int number, int finger) {
    if (!handle_)
        return noLink();
    // Uses `record`, so a 0 from a deletion is kept as 0 and not turned into -2.
    return record(Q_DelUserTmp(handle_, number, finger));
}

bool CTarkoEM::VKR_DelUserTmpExt(int, const QString& number, int finger) {
    if (!handle_)
        return noLink();
    return record(VKR_Q_DelUserTmpExt(handle_, number.toUtf8().constData(), finger));
}

bool CTarkoEM::GetUserFaceStr(int, const QString& number, int faceIndex, QString& face, int& length) {
    const QByteArray id = number.toUtf8();
    return readBytes(
        kFaceRoom, [&](unsigned char* b, int* n) { return Q_GetUserFace(handle_, id.constData(), faceIndex, b, n); },
        face, length);
}

bool CTarkoEM::SetUserFaceStr(int, const QString& number, int faceIndex, const QString& face, int length) {
    if (!handle_)
        return noLink();
    // `length` counts Base64 characters, as GetUserFaceStr returns it. It may be shorter than the
    // text, whose rest is then ignored, but not longer.
    if (length <= 0 || length > face.size())
        return badArgument();
    const auto decoded =
        QByteArray::fromBase64Encoding(face.left(length).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return badArgument();
    // The SDK is told the number of bytes here, so no zeroed room is needed behind them, unlike
    // with templates.
    return recordWrite(Q_SetUserFace(handle_, number.toUtf8().constData(), faceIndex,
                                      reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
                                      static_cast<int>(decoded.decoded.size())));
}

bool CTarkoEM::DelUserFace(int, const QString& number, int faceIndex) {
    if (!handle_)
        return noLink();
    return record(Q_DelUserFace(handle_, number.toUtf8().constData(), faceIndex));
}

// --------------------------------------------------------------- enrolment

bool CTarkoEM::StartEnroll(int number, int finger) {
    if (!handle_)
        return noLink();
    // True means that the command was accepted, not that a finger was enrolled. The outcome comes
    // through the OnEnrollFinger signals, which need RegEvent to have started the polling.
    return recordWrite(Q_StartEnroll(handle_, number, finger));
}

bool CTarkoEM::StartEnrollEx(const QString& number, int finger, int flag) {
    if (!handle_)
        return noLink();
    return recordWrite(Q_StartEnrollEx(handle_, number.toUtf8().constData(), finger, flag));
}

bool CTarkoEM::CancelOperation() {
    if (!handle_)
        return noLink();
    return recordWrite(Q_CancelOperation(handle_));
}

bool CTarkoEM::StartIdentify() {
    if (!handle_)
        return noLink();
    return recordWrite(Q_StartIdentify(handle_));
}

// ------------------------------------------------------------- door access

bool CTarkoEM::GetTZInfo(int, int slot, QString& timeZone) {
    if (!handle_)
        return noLink();
    std::array<char, Q_TZ_TEXT_SIZE> text{};
    if (!record(Q_GetTZInfo(handle_, slot, text.data())))
        return false;
    timeZone = textOf(text);
    return true;
}

bool CTarkoEM::SetTZInfo(int, int slot, const QString& timeZone) {
    if (!handle_)
        return noLink();
    return record(Q_SetTZInfo(handle_, slot, timeZone.toLatin1().constData()));
}

bool CTarkoEM::GetGroupTZStr(int, int group, QString& zones) {
    if (!handle_)
        return noLink();
    // The SDK fills four elements, but the text shows only the first three.
    int z[4] = {};
    if (!record(Q_GetGroupTZs(handle_, group, z)))
        return false;
    zones = zonesText(z);
    return true;
}

bool CTarkoEM::SetGroupTZStr(int, int group, const QString& zones) {
    if (!handle_)
        return noLink();
    std::array<int, 4> z{};
    if (!parseZones(zones, z))
        return badArgument();
    // For a group the last element is 0 whatever the zones are; the rule for three zeros in
    // SetUserTZStr does not apply here.
    z[3] = 0;
    return record(Q_SetGroupTZs(handle_, group, z.data()));
}

bool CTarkoEM::VKR_GetGroupTZ(int, int group, int& zone1, int& zone2, int& zone3, int& holidays,
                              int& verifyStyle) {
    if (!handle_)
        return noLink();
    // Five locals, so that the caller sees either all the new values or none.
    int z1 = 0, z2 = 0, z3 = 0, h = 0, v = 0;
    if (!record(Q_GetGroupTZ(handle_, group, &z1, &z2, &z3, &h, &v)))
        return false;
    zone1 = z1;
    zone2 = z2;
    zone3 = z3;
    holidays = h;
    verifyStyle = v;
    return true;
}

bool CTarkoEM::VKR_SetGroupTZ(int, int group, int zone1, int zone2, int zone3, int holidays, int verifyStyle) {
    if (!handle_)
        return noLink();
    return record(Q_SetGroupTZ(handle_, group, zone1, zone2, zone3, holidays, verifyStyle));
}

// ----------------------------------------------------------- function keys

bool CTarkoEM::VKR_SetShortkey(int key, int function, int stateCode, const QString& stateName, int autoChange,
                               const QString& autoChangeTime) {
    if (!handle_)
        return noLink();
    // Both texts are held in variables because the SDK gets pointers into them.
    const QByteArray name = stateName.toUtf8(), times = autoChangeTime.toLatin1();
    return record(Q_VKR_SetShortKey(handle_, key, function, stateCode, name.constData(), autoChange,
                                    times.constData()));
}

bool CTarkoEM::VKR_GetShortkey(int key, int& function, int& stateCode, QString& stateName, int& autoChange,
                               QString& autoChangeTime) {
    if (!handle_)
        return noLink();
    std::array<char, Q_KEY_NAME_SIZE> name{};
    std::array<char, Q_KEY_TIMES_SIZE> times{};
    int f = 0, st = 0, a = 0;
    if (!record(Q_VKR_GetShortKey(handle_, key, &f, &st, name.data(), &a, times.data())))
        return false;
    function = f;
    stateCode = st;
    stateName = textOf(name);
    autoChange = a;
    autoChangeTime = textOf(times);
    return true;
}

// ------------------------------------------------------------------ events

bool CTarkoEM::RegEvent(int, int mask) {
    if (!handle_)
        return noLink();
    if (!record(Q_RegEvent(handle_, mask)))
        return false;
    // Polling starts only once the terminal has accepted the mask. Connecting again or
    // disconnecting stops it, so RegEvent has to be called for every new link.
    eventTimer_.start();
    return true;
}

void CTarkoEM::pollEvents() {
    // After this stop no tick follows until RegEvent is called again.
    if (!handle_ || Q_ReadRTLog(handle_) != 1) {
        // A link that does not answer would hold this thread at every tick.
        eventTimer_.stop();
        return;
    }
    int code = 0;
    // The decoder expects exactly as many bytes as the SDK writes; a change on one side must not
    // compile unnoticed.
    static_assert(Q_RTLOG_DATA_SIZE == tarkoemkeeper::kEventDataSize);
    std::array<unsigned char, Q_RTLOG_DATA_SIZE> data{};
    // `handle_` is tested before each fetch because a handler of the previous signal may have
    // disconnected.
    while (handle_ && Q_GetRTLog(handle_, &code, data.data()) == 1) {
        dispatchEvent(code, data.data());
        // A shorter next event would otherwise be followed by bytes of the one before.
        data.fill(0);
    }
}

void CTarkoEM::dispatchEvent(int code, const unsigned char* data) {
    const auto e = tarkoemkeeper::DecodeTerminalEvent(code, data, tft_);
    // An event the decoder does not recognise is dropped without a signal, and polling goes on
    // with the next.
    if (!e)
        return;
    switch (e->kind) {
    case tarkoemkeeper::TerminalEvent::FingerFeature:
        emit OnFingerFeature(e->score);
        break;
    case tarkoemkeeper::TerminalEvent::EnrollFinger:
        // One enrolment event raises two signals, with the user as a number and as a text. A
        // listener connected to both hears of the same finger twice.
        emit OnEnrollFinger(e->number, e->finger, e->result, e->length);
        emit OnEnrollFingerEx(e->user, e->finger, e->result, e->length);
        break;
    case tarkoemkeeper::TerminalEvent::HIDNum:
        emit OnHIDNum(e->card);
        break;
    }
}

// ------------------------------------------------------------------ seams

void CTarkoEM::setEndpoint(const QString& ip, int port, const QString& realIp, int realPort) {
    Endpoints& e = endpoints();
    QMutexLocker lock(&e.mutex);
    // A second entry for the same address and port replaces the first. Connect_Net trims the
    // address before the search, so a key with surrounding blanks would never be found.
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
        // The factory is copied under the lock and called after its release. It may therefore use
        // setFactory or the endpoint calls itself, which would otherwise wait forever on this
        // non-recursive mutex.
        Endpoints& e = endpoints();
        QMutexLocker lock(&e.mutex);
        factory = e.factory;
    }
    // Without a factory the standard class is built, so passing an empty one to setFactory
    // restores the normal behaviour.
    return factory ? factory(parent) : std::make_unique<CTarkoEM>(parent);
}

void CTarkoEM::setFactory(Factory factory) {
    Endpoints& e = endpoints();
    QMutexLocker lock(&e.mutex);
    e.factory = std::move(factory);
}

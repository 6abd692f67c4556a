#pragma once
// CTarkoEM: one terminal, reached through the SDK, as a Qt object. Every
// operation returns true on success and fills its out-arguments by
// reference; machine numbers are accepted and ignored (one object drives
// one terminal). Operations never throw. The object lives on the thread
// that created it; Disconnect or destruction closes the link.
//
// After each operation GetLastError reads the object's register: 1 after a
// success, 0 when the terminal had nothing (no data), after a failed connect
// the link's own code (-6: communication key refused; -2 when the link gave
// no better reason), else the SDK's result. A real failure never reads 0.

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CTarkoEM : public QObject {
    Q_OBJECT
    // false (default): TCP links; true: UDP links.
    Q_PROPERTY(bool udp READ udp WRITE setUdp)

public:
    explicit CTarkoEM(QObject* parent = nullptr);
    ~CTarkoEM() override;
    CTarkoEM(const CTarkoEM&) = delete;
    CTarkoEM& operator=(const CTarkoEM&) = delete;

    bool udp() const { return udp_; }
    void setUdp(bool udp) { udp_ = udp; }
    bool connected() const { return handle_ != nullptr; }

    // ---- link
    virtual bool SetCommPassword(int key);
    virtual bool Connect_Net(const QString& ip, int port);
    virtual bool Disconnect();
    virtual bool GetLastError(int& code);
    // A terminal seen as a USB disk.
    virtual bool Connect_USB(int machine);

    // ---- identity
    virtual bool GetProductCode(int machine, QString& code);
    virtual bool GetSerialNumber(int machine, QString& serial);
    virtual bool GetFirmwareVersion(int machine, QString& version);
    virtual bool GetSDKVersion(QString& version);
    virtual bool GetSysOption(int machine, const QString& name, QString& value);
    virtual bool IsTFTMachine(int machine);
    virtual bool GetCardFun(int machine, int& value);
    virtual bool GetACFun(int& value);

    // ---- control and counters
    virtual bool EnableDevice(int machine, bool enable);
    virtual bool RefreshData(int machine);
    virtual bool GetDeviceStatus(int machine, int item, int& value);
    virtual bool GetDeviceInfo(int machine, int item, int& value);
    virtual bool GetDeviceTime(int machine, int& year, int& month, int& day, int& hour, int& minute, int& second);
    virtual bool SetDeviceCommPwd(int machine, int key);

    // ---- attendance and operation logs
    virtual bool ReadGeneralLogData(int machine);
    virtual bool GetGeneralLogData(int machine, int& terminalMachine, int& user, int& enrollMachine,
                                   int& verifyMode, int& punchState, int& year, int& month, int& day, int& hour,
                                   int& minute);
    virtual bool VKR_GetGeneralLogData(int machine, QString& user, int& verifyMode, int& punchState, int& year,
                                       int& month, int& day, int& hour, int& minute, int& second, int& workCode);
    virtual bool ClearGLog(int machine);
    virtual bool ClearSLog(int machine);
    virtual bool ReadSuperLogData(int machine);
    virtual bool GetSuperLogData2(int machine, int& terminalMachine, int& admin, int& param4, int& param1,
                                  int& param2, int& operation, int& param3, int& year, int& month, int& day,
                                  int& hour, int& minute, int& second);

    // ---- users
    // User numbers are enrol numbers; VKR_ calls take them as text (the ID
    // of text-ID terminals). A read that finds nothing gives false with
    // GetLastError 0. Reads keep the user's card for GetStrCardNumber.
    virtual bool ReadAllUserID(int machine);
    virtual bool GetAllUserInfo(int machine, int& number, QString& name, QString& password, int& privilege,
                                bool& enabled);
    virtual bool VKR_GetAllUserInfo(int machine, QString& number, QString& name, QString& password,
                                    int& privilege, bool& enabled);
    virtual bool GetUserInfo(int machine, int number, QString& name, QString& password, int& privilege,
                             bool& enabled);
    virtual bool VKR_GetUserInfo(int machine, const QString& number, QString& name, QString& password,
                                 int& privilege, bool& enabled);
    // A write keeps the group, the zones and the card the terminal holds for
    // the user; a card given by SetStrCardNumber before serves that one write.
    virtual bool SetUserInfo(int machine, int number, const QString& name, const QString& password,
                             int privilege, bool enabled);
    virtual bool VKR_SetUserInfo(int machine, const QString& number, const QString& name,
                                 const QString& password, int privilege, bool enabled);
    // Card numbers as decimal text, unsigned 32-bit; "" is no card.
    virtual bool GetStrCardNumber(QString& card);
    virtual bool SetStrCardNumber(const QString& card);
    // backup 12: the user with everything enrolled; other values are refused.
    virtual bool DeleteEnrollData(int machine, int number, int backupMachine, int backup);
    virtual bool VKR_DeleteEnrollData(int machine, const QString& number, int backup);
    virtual bool SetUserGroup(int machine, int user, int group);
    // zones: three zone numbers joined by ":".
    virtual bool SetUserTZStr(int machine, int user, const QString& zones);

    // ---- fingerprint templates (fingers 0-9) and faces, as Base64 texts of
    // the terminal's bytes; lengths count the text's characters.
    virtual bool GetUserTmpStr(int machine, int number, int finger, QString& tmp, int& length);
    virtual bool VKR_GetUserTmpStr(int machine, const QString& number, int finger, QString& tmp, int& length);
    virtual bool GetUserTmpExStr(int machine, const QString& number, int finger, int& flag, QString& tmp,
                                 int& length);
    virtual bool SetUserTmpStr(int machine, int number, int finger, const QString& tmp);
    virtual bool VKR_SetUserTmpStr(int machine, const QString& number, int finger, const QString& tmp);
    virtual bool SetUserTmpExStr(int machine, const QString& number, int finger, int flag, const QString& tmp);
    virtual bool DelUserTmp(int machine, int number, int finger);
    virtual bool VKR_DelUserTmpExt(int machine, const QString& number, int finger);
    virtual bool GetUserFaceStr(int machine, const QString& number, int faceIndex, QString& face, int& length);
    virtual bool SetUserFaceStr(int machine, const QString& number, int faceIndex, const QString& face,
                                int length);
    virtual bool DelUserFace(int machine, const QString& number, int faceIndex);

    // ---- enrolment on the terminal
    virtual bool StartEnroll(int number, int finger);
    virtual bool StartEnrollEx(const QString& number, int finger, int flag);
    virtual bool CancelOperation();
    virtual bool StartIdentify();

    // ---- door access: time-zone slots, groups' and users' zones
    virtual bool GetTZInfo(int machine, int slot, QString& timeZone);
    virtual bool SetTZInfo(int machine, int slot, const QString& timeZone);
    virtual bool GetGroupTZStr(int machine, int group, QString& zones);
    virtual bool SetGroupTZStr(int machine, int group, const QString& zones);
    virtual bool VKR_GetGroupTZ(int machine, int group, int& zone1, int& zone2, int& zone3, int& holidays,
                                int& verifyStyle);
    virtual bool VKR_SetGroupTZ(int machine, int group, int zone1, int zone2, int zone3, int holidays,
                                int verifyStyle);

    // ---- function keys 1-8
    virtual bool VKR_SetShortkey(int key, int function, int stateCode, const QString& stateName, int autoChange,
                                 const QString& autoChangeTime);
    virtual bool VKR_GetShortkey(int key, int& function, int& stateCode, QString& stateName, int& autoChange,
                                 QString& autoChangeTime);

    // ---- events
    // Asks the terminal for its events, then polls for them on this object's
    // thread every eventInterval() ms, between calls, until Disconnect; a
    // failed poll stops polling. The events arrive as the signals below.
    virtual bool RegEvent(int machine, int mask);
    int eventInterval() const { return eventTimer_.interval(); }
    void setEventInterval(int ms) { eventTimer_.setInterval(ms); }

signals:
    void OnFingerFeature(int score);
    void OnEnrollFinger(int number, int finger, int result, int length);
    void OnEnrollFingerEx(const QString& number, int finger, int result, int length);
    void OnHIDNum(qint64 card);

public:

    // ---- seams
    // Where a window's (address, port) really goes; identity when absent.
    // Tests point the terminals' usual port at a simulator's free one.
    static void setEndpoint(const QString& ip, int port, const QString& realIp, int realPort);
    static void clearEndpoints();
    // Creates the objects windows use; tests replace it with a recording one.
    using Factory = std::function<std::unique_ptr<CTarkoEM>(QObject* parent)>;
    static std::unique_ptr<CTarkoEM> create(QObject* parent = nullptr);
    static void setFactory(Factory factory); // empty: plain CTarkoEM

private:
    // Records an SDK result in the register; true when it is success.
    bool record(int result);
    // A write the terminal answered otherwise: never read as "no data".
    bool recordWrite(int result);
    // Stops a call without a link: register -1.
    bool noLink();
    bool badArgument();
    // A template or face read into room bytes, handed out as Base64.
    template <class Read> bool readBytes(int room, Read read, QString& text, int& length);
    void afterConnect();
    void pollEvents();
    void dispatchEvent(int code, const unsigned char* data);

    void* handle_ = nullptr;
    int key_ = 0;
    bool udp_ = false;
    int lastError_ = 1;
    bool tft_ = false;
    quint32 lastCard_ = 0;      // card of the last user read
    qint64 pendingCard_ = -1;   // card for the next user write; -1 none
    QTimer eventTimer_;
};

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
    // Stops a call without a link: register -1.
    bool noLink();

    void* handle_ = nullptr;
    int key_ = 0;
    bool udp_ = false;
    int lastError_ = 1;
};

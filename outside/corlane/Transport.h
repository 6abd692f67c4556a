#pragma once
// A transport library loaded by file name: its EMBUDP_ functions as one
// table, and what the protocol needs to know of its kind of link.

#include <cstddef>
#include <memory>
#include <string>

namespace velora::corlane {

struct TransportApi {
    void* (*initEx)(const char* target, int a, int b, int* extra);
    int (*close)(void* handle);
    int (*send)(void* handle, const void* data, int length);
    int (*read)(void* handle, void* buffer, int size, int timeoutMs);
    int (*terminalRead)(void* handle);
    const char* (*name)();
    // Only where the link can reach a modem (RS232); null elsewhere.
    int (*sendToModem)(void* handle, const void* data, int length);
    int (*readFromModem)(void* handle, void* buffer, int capacity, int timeoutMs);
};

// Per kind of link: the largest message, header included, whether a
// silent request is sent again (datagram-like links) or only after the
// transport says the connection was re-established (TCP), the shortest read
// worth asking (the serial transport polls in rounds of 100 ms, so a shorter
// read has none), and whether a modem text is dialled at the open.
struct LinkKind {
    const char* name;
    std::size_t messageLimit;
    bool resendOnSilence;
    int minReadMs;
    bool dialsModem;
};
const LinkKind* linkKindNamed(const char* name);

class Transport {
public:
    // "Netlane.dll" -> lib Netlane.so in the folder of libCorlane.so. Null
    // for a path-like or empty name, a missing library or function, or an
    // unknown kind of link.
    static std::shared_ptr<Transport> load(const char* fileName);
    // A transport of the caller's functions, no library behind them (the
    // fuzz targets put a scripted terminal there).
    static std::shared_ptr<Transport> adopt(const TransportApi& api, const LinkKind& kind);
    ~Transport();

    const TransportApi& api() const { return api_; }
    const LinkKind& kind() const { return *kind_; }

private:
    Transport() = default;
    void* library_ = nullptr;
    TransportApi api_{};
    const LinkKind* kind_ = nullptr;
};

} // namespace velora::corlane

/*
 * Finds a transport library beside this one, binds its functions and matches the name it reports
 * to a known kind of link. A Transport owns the loaded library, so its function pointers hold only
 * while the object lives.
 */
#include "Transport.h"

#include <cstring>

#include <dlfcn.h>
#include <strings.h>

#include "common/Frames.h"

namespace velora::corlane {

namespace {

using namespace velora::transport;

// Transports keep pointers to these entries, and names are matched with exact case.
const LinkKind kKinds[] = {
    {"RS232", kPayloadLimitRs232, true, 100, true},
    {"USBDisk", kPayloadLimitUsbDisk, true, 1, false},
    {"TCP", kPayloadLimitTcp, false, 1, false},
    {"UDP", kPayloadLimitUdp, true, 1, false},
};

// Folder of this library, with a trailing '/'.
std::string ownFolder() {
    // The address of this very function tells the loader which library file is meant.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

template <class F> bool bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

} // namespace

const LinkKind* linkKindNamed(const char* name) {
    if (!name)
        return nullptr;
    for (const LinkKind& k : kKinds)
        if (std::strcmp(k.name, name) == 0)
            return &k;
    return nullptr;
}

std::shared_ptr<Transport> Transport::load(const char* fileName) {
    if (!fileName || !*fileName || std::strchr(fileName, '/') || std::strchr(fileName, '\\') ||
        fileName[0] == '.')
        return nullptr;
    std::string base = fileName;
    // The ending is dropped in any case, so "Netlane.DLL" loads libNetlane.so.
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".dll") == 0)
        base.resize(base.size() - 4);
    const std::string folder = ownFolder();
    if (folder.empty() || folder[0] != '/')
        return nullptr; // only ever an absolute path, never a search
    // Held from the start, so each failed return below also unloads the library.
    std::shared_ptr<Transport> t(new Transport);
    t->library_ = dlopen((folder + "lib" + base + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!t->library_)
        return nullptr;
    TransportApi& a = t->api_;
    if (!bind(t->library_, "EMBUDP_INITEX", a.initEx) || !bind(t->library_, "EMBUDP_CLOSE", a.close) ||
        !bind(t->library_, "EMBUDP_SEND", a.send) || !bind(t->library_, "EMBUDP_READ", a.read) ||
        !bind(t->library_, "EMBUDP_TERMINALREAD", a.terminalRead) ||
        !bind(t->library_, "EMBUDP_NAME", a.name))
        return nullptr;
    // The library's own answer decides the kind, not its file name.
    t->kind_ = linkKindNamed(a.name());
    if (!t->kind_)
        return nullptr;
    if (t->kind_->dialsModem) {
        // Missing modem functions do not fail the load; they stay null, and dialModem checks for
        // that.
        bind(t->library_, "EMBUDP_SENDTOMODEM", a.sendToModem);
        bind(t->library_, "EMBUDP_READFROMMODEM", a.readFromModem);
    }
    return t;
}

std::shared_ptr<Transport> Transport::adopt(const TransportApi& api, const LinkKind& kind) {
    std::shared_ptr<Transport> t(new Transport);
    t->api_ = api;
    // Only the address is kept, so the caller's kind must outlive the transport; the function
    // table is copied.
    t->kind_ = &kind;
    return t;
}

Transport::~Transport() {
    if (library_)
        dlclose(library_);
}

} // namespace velora::corlane

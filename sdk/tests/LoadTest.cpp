// The shared library as a client program meets it: loaded by file name,
// entry points looked up by their plain names, a serial number read from a
// simulated terminal.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "SimTerminal.h"

namespace sim = velora::simterminal;

namespace {

TEST(SharedLibrary, LoadedByNameReadsTheSerialNumber) {
    sim::Options options;
    options.profile.serialNumber = "DL-4711";
    sim::Terminal terminal(options);

    void* library = dlopen(VELORA_BIN_DIR "/libtarkoemsdk.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    using Connect = void* (*)(const char*, int, int, int, int);
    using GetText = int (*)(void*, char*);
    using SetTimeout = int (*)(void*, int);
    using Close = int (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(library, "Q_Connect_NET"));
    const auto serialNumber = reinterpret_cast<GetText>(dlsym(library, "Q_GetSerialNumber"));
    const auto setTimeout = reinterpret_cast<SetTimeout>(dlsym(library, "Q_SetCommuTimeOut"));
    const auto close = reinterpret_cast<Close>(dlsym(library, "Q_Close"));
    ASSERT_TRUE(connect && serialNumber && setTimeout && close);
    EXPECT_EQ(nullptr, dlsym(library, "_Q_SetCommuTimeOut@8")) << "no decorated names";

    void* h = connect(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    ASSERT_TRUE(h);
    EXPECT_EQ(1, setTimeout(h, 5));
    char serial[100] = {};
    EXPECT_EQ(1, serialNumber(h, serial));
    EXPECT_STREQ("DL-4711", serial);
    EXPECT_EQ(1, close(h));
    EXPECT_EQ(0, dlclose(library));
}

} // namespace

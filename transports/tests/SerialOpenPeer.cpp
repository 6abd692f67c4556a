// A second process for the serial tests: opens and closes Serlane links on
// one port when told, each link on a thread of its own, all at once.
//
//   serial_open_peer <port> <baud> <address>...
//
// Reads lines from stdin: "open" opens a link for every address and answers
// "opened <count>" (the links that opened); "close" closes them and answers
// "closed". End of input closes what is open and ends the program.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/Embudp.h"

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    const std::string port = argv[1];
    const int baud = std::atoi(argv[2]);
    std::vector<int> addresses;
    for (int i = 3; i < argc; ++i)
        addresses.push_back(std::atoi(argv[i]));
    std::vector<void*> links(addresses.size(), nullptr);
    auto closeAll = [&] {
        for (void*& link : links) {
            if (link)
                EMBUDP_CLOSE(link);
            link = nullptr;
        }
    };
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "open", 4) == 0) {
            std::vector<std::thread> threads;
            for (std::size_t i = 0; i < addresses.size(); ++i)
                threads.emplace_back(
                    [&, i] { links[i] = EMBUDP_INITEX(port.c_str(), addresses[i], baud, nullptr); });
            for (std::thread& t : threads)
                t.join();
            int opened = 0;
            for (void* link : links)
                opened += link != nullptr;
            std::printf("opened %d\n", opened);
        } else if (std::strncmp(line, "close", 5) == 0) {
            closeAll();
            std::printf("closed\n");
        }
        std::fflush(stdout);
    }
    closeAll();
    return 0;
}

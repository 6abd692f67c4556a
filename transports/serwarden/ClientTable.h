#pragma once
// The agent's clients: the threads registered for a machine address, in
// order of registration, at most 255.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velora::transport::serwarden {

struct Client {
    uint32_t thread;
    uint8_t address;
};

class ClientTable {
public:
    static constexpr std::size_t kCapacity = 255;
    using IsAlive = std::function<bool(uint32_t thread)>;

    explicit ClientTable(IsAlive isAlive) : isAlive_(std::move(isAlive)) {}

    // The first entry with this address or this thread decides: the same
    // pair is accepted as it is; the address held by another live thread is
    // refused; held by an ended thread, a new entry is appended; this thread
    // under another address takes the new address. Otherwise a new entry.
    // A full table refuses.
    bool add(uint32_t thread, uint8_t address);
    // The first live client of the address; entries of ended threads met on
    // the way are removed.
    std::optional<Client> findLiveByAddress(uint8_t address);
    bool hasThread(uint32_t thread) const;
    // Removes the first entry of the thread.
    bool remove(uint32_t thread);

    const std::vector<Client>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

private:
    IsAlive isAlive_;
    std::vector<Client> entries_;
};

} // namespace velora::transport::serwarden

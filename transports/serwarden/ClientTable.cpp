/*
 * Keeps the clients in a vector in order of arrival and asks isAlive_ about a thread only when its
 * address is in question. add() leaves ended entries in place, and findLiveByAddress() erases
 * those it meets.
 */
#include "ClientTable.h"

#include <algorithm>

namespace velora::transport::serwarden {

bool ClientTable::add(uint32_t thread, uint8_t address) {
    for (Client& c : entries_) {
        if (c.address == address) {
            if (c.thread == thread)
                return true;
            if (isAlive_(c.thread))
                return false;
            break; // the ended one stays until a look-up removes it
        }
        if (c.thread == thread) {
            c.address = address;
            return true;
        }
    }
    // An ended entry still counts here, so with 255 entries even a takeover of its address is
    // refused until a look-up erases it.
    if (entries_.size() >= kCapacity)
        return false;
    entries_.push_back({thread, address});
    return true;
}

std::optional<Client> ClientTable::findLiveByAddress(uint8_t address) {
    // No step forward after an erase, since the next entry has moved into slot i.
    for (std::size_t i = 0; i < entries_.size();) {
        if (entries_[i].address != address) {
            ++i;
            continue;
        }
        if (isAlive_(entries_[i].thread))
            return entries_[i];
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return std::nullopt;
}

bool ClientTable::hasThread(uint32_t thread) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Client& c) { return c.thread == thread; });
}

bool ClientTable::remove(uint32_t thread) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Client& c) { return c.thread == thread; });
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    return true;
}

} // namespace velora::transport::serwarden

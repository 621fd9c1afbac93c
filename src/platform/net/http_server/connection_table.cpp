/*
 * Keeps three views of the open connections in step under one mutex: the entries by id, a count
 * per peer address and a queue of idle ids. An id is handed out on admission, may go between idle
 * and busy many times, and leaves either by release or by being chosen to make room. Both exits
 * share one removal step, and calls with an id that has already left do nothing.
 */
#include "platform/net/http_server/detail/connection_table.h"

#include <utility>
#include <vector>

namespace platform::net::http_server::detail {

std::optional<ConnectionTable::Admission> ConnectionTable::admit(const boost::asio::ip::address& peer) {
    // Fired (closing those connections) after the lock is let go.
    std::vector<std::optional<platform::async::StopSource>> closing;
    closing.reserve(2);
    std::optional<Admission> admitted;
    {
        std::lock_guard lock(mutex_);
        // Not to be used after a removal below: with a bound of 1, removing the peer's only
        // connection erases this element. The count is therefore looked up again when it is
        // raised.
        const auto held = per_address_.find(peer);
        if (held != per_address_.end() && held->second >= max_per_address_) {
            const auto victim = oldest_idle(peer);
            if (!victim) return std::nullopt;
            remove(*victim, closing.emplace_back());
        }
        // The table never holds more than the cap, so a removal in the step above already leaves a
        // place here. At most one connection is closed per admission, and none when the newcomer
        // is refused.
        if (entries_.size() >= max_connections_) {
            const auto victim = oldest_idle(std::nullopt);
            if (!victim) return std::nullopt;
            remove(*victim, closing.emplace_back());
        }
        // Ids count up from 1 and are not reused, so a late call from a connection already removed
        // cannot touch a newer one.
        const std::uint64_t id = next_id_++;
        Entry& entry = entries_[id];
        entry.peer = peer;
        ++per_address_[peer];
        admitted = Admission{id, entry.close.token()};
    }
    return admitted;
}

void ConnectionTable::idle(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    // A repeated call keeps the connection's place in the queue; a second insert would lose the
    // first iterator and leave a stale id behind.
    if (found == entries_.end() || found->second.idle_at) return;
    found->second.idle_at = idle_.insert(idle_.end(), id);
}

void ConnectionTable::busy(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end() || !found->second.idle_at) return;
    idle_.erase(*found->second.idle_at);
    found->second.idle_at.reset();
}

void ConnectionTable::release(std::uint64_t id) {
    std::optional<platform::async::StopSource> closing;
    std::lock_guard lock(mutex_);
    remove(id, closing);
    // `closing` fires after the lock is let go (declared before it); the connection is ending anyway.
}

std::size_t ConnectionTable::idle_count() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

// The caller holds `mutex_`. An unknown id leaves `closing` empty, so a connection closed for room
// and later released is counted down once.
void ConnectionTable::remove(std::uint64_t id, std::optional<platform::async::StopSource>& closing) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    Entry& entry = found->second;
    if (entry.idle_at) idle_.erase(*entry.idle_at);
    const auto held = per_address_.find(entry.peer);
    // Two connections drop to one and the peer stays; one drops to zero and its element goes, so
    // the map holds only peers with connections.
    if (held != per_address_.end() && --held->second == 0) per_address_.erase(held);
    closing.emplace(std::move(entry.close));
    entries_.erase(found);
}

std::optional<std::uint64_t> ConnectionTable::oldest_idle(const std::optional<boost::asio::ip::address>& peer) const {
    for (const std::uint64_t id : idle_) {
        if (!peer || entries_.at(id).peer == *peer) return id;
    }
    return std::nullopt;
}

}  // namespace platform::net::http_server::detail

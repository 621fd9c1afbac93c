#pragma once

// Internal: the server's open connections, by peer address, and which of them are idle (kept alive, waiting
// for the first byte of their next request). A new connection is admitted within the server's cap and its
// peer's bound; when either is reached, idle connections are closed to make room (the peer's own first, then
// anyone's, oldest idle first) before the new one is refused. A connection that is reading a request or
// working on one is never closed for room: a slow head meets its own deadline instead. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <boost/asio/ip/address.hpp>

#include "platform/async/stop.h"

namespace platform::net::http_server::detail {

class ConnectionTable {
public:
    ConnectionTable(std::size_t max_connections, std::size_t max_per_address)
        : max_connections_(max_connections), max_per_address_(max_per_address) {}

    struct Admission {
        std::uint64_t id = 0;
        platform::async::StopToken closed;  // fires when the connection is closed to make room
    };

    // Admits a connection from `peer`, closing idle connections as needed; none when no room can be made.
    std::optional<Admission> admit(const boost::asio::ip::address& peer);
    // The connection waits for its next request: it may be closed to make room from now on.
    void idle(std::uint64_t id);
    // The first byte of its next request arrived.
    void busy(std::uint64_t id);
    // The connection has ended.
    void release(std::uint64_t id);

    [[nodiscard]] std::size_t idle_count() const;

private:
    struct Entry {
        boost::asio::ip::address peer;
        platform::async::StopSource close;
        std::optional<std::list<std::uint64_t>::iterator> idle_at;
    };

    // Removes the entry: its stop source is moved to `closing`, to fire once the lock is let go.
    void remove(std::uint64_t id, std::optional<platform::async::StopSource>& closing);
    // The oldest idle connection, of `peer` only when given.
    std::optional<std::uint64_t> oldest_idle(const std::optional<boost::asio::ip::address>& peer) const;

    const std::size_t max_connections_;
    const std::size_t max_per_address_;
    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::map<boost::asio::ip::address, std::size_t> per_address_;
    std::list<std::uint64_t> idle_;  // oldest idle first
    std::uint64_t next_id_ = 1;
};

}  // namespace platform::net::http_server::detail

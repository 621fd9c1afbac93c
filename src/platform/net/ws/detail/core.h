#pragma once

// The shared state behind Connection, Reader and Writer. Its operations run on the connection's strand.

#include <expected>
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>

#include "platform/net/ws/error.h"
#include "platform/net/ws/message.h"

namespace platform::net::ws::detail {

using Strand = boost::asio::strand<boost::asio::any_io_executor>;

class ConnectionCore : public std::enable_shared_from_this<ConnectionCore> {
public:
    virtual ~ConnectionCore() = default;

    virtual const Strand& strand() const = 0;
    // Both are coroutines meant to run on strand(); see Reader::next and Writer::send.
    virtual boost::asio::awaitable<std::expected<Message, WsError>> next() = 0;
    virtual boost::asio::awaitable<std::expected<void, WsError>> send(Message message) = 0;
    // On strand(): moves what has arrived already (at most `max` items) to `out`, without waiting.
    virtual void take_arrived(std::vector<std::expected<Message, WsError>>& out, std::size_t max) = 0;
    // Closes the socket from any thread (through the strand); pending operations complete with errors.
    virtual void shutdown() = 0;
};

// Owned by the user-facing handles; when the last one goes, the socket is closed so that no background
// read keeps the connection alive.
struct ConnectionHandle {
    explicit ConnectionHandle(std::shared_ptr<ConnectionCore> core) : core(std::move(core)) {}
    ConnectionHandle(const ConnectionHandle&) = delete;
    ConnectionHandle& operator=(const ConnectionHandle&) = delete;
    ~ConnectionHandle() {
        if (core) core->shutdown();
    }
    std::shared_ptr<ConnectionCore> core;
};

}  // namespace platform::net::ws::detail

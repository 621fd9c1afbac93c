#pragma once

// The shared state behind Connection, Reader and Writer. Writes run on the connection's strand; reads run on
// the reader's own executor and take what the strand has read ahead.

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "platform/net/ws/error.h"
#include "platform/net/ws/message.h"

namespace platform::net::ws::detail {

// An executor that is a strand (platform::async::new_strand).
using Strand = boost::asio::any_io_executor;

using ReadItem = std::expected<Message, WsError>;

class ConnectionCore : public std::enable_shared_from_this<ConnectionCore> {
public:
    virtual ~ConnectionCore() = default;

    virtual const Strand& strand() const = 0;
    // Run on the caller's executor; see Reader::next and Reader::next_batch.
    virtual boost::asio::awaitable<ReadItem> next() = 0;
    virtual boost::asio::awaitable<bool> next_batch(std::vector<ReadItem>& out, std::size_t max,
                                                    std::optional<std::chrono::steady_clock::time_point> deadline) = 0;
    // A coroutine meant to run on strand(); see Writer::send.
    virtual boost::asio::awaitable<std::expected<void, WsError>> send(Message message) = 0;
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

#pragma once

// The connection state over one concrete Beast stream (plain TCP for loopback ws://, TLS for wss://).
// Everything here runs on the connection's strand.
//
// Reading: one background read is in flight at most. Its result, and the ping and pong frames that Beast
// reports while reading, go into an inbox; next() takes from the inbox and otherwise waits for a signal.
// A cancelled next() stops waiting but leaves the read running, so no message is lost.
// Writing: Beast allows one write at a time; writers take turns through a flag and a wake-up signal. This is
// the one place where writes are serialised: callers of Writer need no queue of their own.
//
// The member definitions (basic_core_read.h, basic_core_write.h) are compiled once per stream type, in
// plain_core.cpp and tls_core_read.cpp with tls_core_write.cpp; the units that open connections only construct
// cores and configure their sockets.

#include <deque>
#include <memory>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "platform/net/ws/detail/core.h"
#include "platform/net/ws/detail/erased_stream.h"

namespace platform::net::ws::detail {

// Whether the running operation's caller asked for cancellation.
inline boost::asio::awaitable<bool> operation_cancelled() {
    boost::asio::cancellation_state state = co_await boost::asio::this_coro::cancellation_state;
    co_return state.cancelled() != boost::asio::cancellation_type::none;
}

template <class NextLayer>
class BasicCore final : public ConnectionCore {
public:
    // permessage-deflate is never offered, so its code is left out.
    using Socket = boost::beast::websocket::stream<NextLayer, false>;

    // `keep_alive` is held until the stream is gone (the TLS context of a TLS stream).
    template <class... Args>
    BasicCore(std::shared_ptr<void> keep_alive, Strand strand, Args&&... next_layer_args)
        : keep_alive_(std::move(keep_alive)),
          strand_(strand),
          ws_(std::forward<Args>(next_layer_args)...),
          read_signal_(strand, boost::asio::steady_timer::time_point::max()),
          write_signal_(strand, boost::asio::steady_timer::time_point::max()) {
        watch_control_frames();
    }

    Socket& socket() { return ws_; }

    // Messages above the limit fail the read with a capacity error. The limit sits on the read buffer, not
    // on Beast's message limit, so that the failure is reported as such instead of being masked by the
    // error of the closing handshake Beast would start.
    void set_max_message_size(std::size_t limit) {
        ws_.read_message_max(0);
        read_buffer_.max_size(limit);
    }

    const Strand& strand() const override;
    boost::asio::awaitable<std::expected<Message, WsError>> next() override;
    boost::asio::awaitable<std::expected<void, WsError>> send(Message message) override;
    void take_arrived(std::vector<std::expected<Message, WsError>>& out, std::size_t max) override;
    void shutdown() override;

private:
    enum class ReadEnd { open, closed, finished };
    // Messages read before the reader asks for them, at most.
    static constexpr std::size_t read_ahead = 64;

    void watch_control_frames();
    void deliver(std::expected<Message, WsError> item);
    void start_read();
    // Starts reading ahead again once the inbox has room.
    void read_on();
    void fail_reads(WsError error);
    boost::asio::awaitable<std::expected<void, WsError>> write(Message message);

    std::shared_ptr<void> keep_alive_;
    Strand strand_;
    Socket ws_;
    boost::beast::flat_buffer read_buffer_;
    std::deque<std::expected<Message, WsError>> inbox_;
    bool reading_ = false;
    ReadEnd read_end_ = ReadEnd::open;
    bool writing_ = false;
    bool closing_ = false;
    boost::asio::steady_timer read_signal_;
    boost::asio::steady_timer write_signal_;
};

// Compiled in plain_core.cpp, tls_core_read.cpp and tls_core_write.cpp.
extern template class BasicCore<PlainStream>;
extern template class BasicCore<TlsStream>;

}  // namespace platform::net::ws::detail

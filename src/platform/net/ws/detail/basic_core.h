#pragma once

// The connection state over one concrete Beast stream (plain TCP for loopback ws://, TLS for wss://).
//
// Reading: on the connection's strand, one background read is in flight at most, started when a reader first
// asks. Its results, and the ping and pong frames that Beast reports while reading, go into an inbox that the
// strand fills ahead of the reader (at most `read_ahead` items, then it waits for room). Readers run on their
// own executors: they take from the inbox under its mutex, everything that has arrived at once for a batch,
// and otherwise wait to be woken, once for whatever arrives meanwhile. A cancelled read stops waiting but
// leaves the background read running, so no message is lost.
// Writing: Beast allows one write at a time; writers take turns on the strand through a flag and a wake-up
// signal. This is the one place where writes are serialised: callers of Writer need no queue of their own.
//
// The member definitions (basic_core_read.h, basic_core_write.h) are compiled once per stream type, in
// plain_core.cpp and tls_core_read.cpp with tls_core_write.cpp; the units that open connections only construct
// cores and configure their sockets.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "platform/async/cancellation.h"
#include "platform/async/detail/wait_queue.h"
#include "platform/net/ws/detail/core.h"
#include "platform/net/ws/detail/erased_stream.h"

namespace platform::net::ws::detail {

using platform::async::cancellation_requested;

template <class NextLayer>
class BasicCore final : public ConnectionCore {
public:
    // permessage-deflate is never offered, so its code is left out.
    using Socket = boost::beast::websocket::stream<NextLayer, false>;

    // `keep_alive` is held until the stream is gone (the TLS context of a TLS stream), and so is `held`, the
    // caller's (ConnectOptions::held_while_open), which goes last.
    template <class... Args>
    BasicCore(std::shared_ptr<const void> held, std::shared_ptr<void> keep_alive, Strand strand,
              Args&&... next_layer_args)
        : held_(std::move(held)),
          keep_alive_(std::move(keep_alive)),
          strand_(strand),
          ws_(std::forward<Args>(next_layer_args)...),
          readers_(inbox_mutex_),
          write_signal_(strand, boost::asio::steady_timer::time_point::max()) {
        watch_control_frames();
    }

    Socket& socket() { return ws_; }

    // A frame whose header announces more than the limit, the message's frames before it counted (a length with its
    // top bit set among them, which RFC 6455 forbids), is refused at its header: the read fails with a protocol
    // error and Beast closes the connection (1009) without reading the bytes the header claims, which are the next
    // frames'. The read buffer holds no more than the limit either.
    void set_max_message_size(std::size_t limit) {
        ws_.read_message_max(std::min<std::uint64_t>(limit, std::numeric_limits<std::int64_t>::max()));
        read_buffer_.max_size(limit);
    }

    const Strand& strand() const override;
    boost::asio::awaitable<ReadItem> next() override;
    boost::asio::awaitable<bool> next_batch(std::vector<ReadItem>& out, std::size_t max,
                                            std::optional<std::chrono::steady_clock::time_point> deadline) override;
    boost::asio::awaitable<std::expected<void, WsError>> send(Message message) override;
    void shutdown() override;

private:
    enum class ReadEnd { open, closed, finished };
    // Messages read before the reader asks for them, at most.
    static constexpr std::size_t read_ahead = 64;

    enum class Arrival { arrived, cancelled, elapsed };
    // Reader side, `lock` holding the inbox: waits until an item or the end is there, or the caller is cancelled,
    // or the deadline passes (the lock is held again on return).
    boost::asio::awaitable<Arrival> await_arrival(std::unique_lock<std::mutex>& lock,
                                                  std::optional<std::chrono::steady_clock::time_point> deadline = {});
    // Reader side, `lock` holding the inbox and something being there: the next item, or the end's error.
    ReadItem take_one();
    // Reader side, with the inbox's lock: lets the strand read ahead again once a full inbox has room.
    void resume_reading_if_paused();

    // On the strand.
    void watch_control_frames();
    // Puts an item into the inbox and wakes the waiting readers; an `end` other than open ends the reading.
    void deliver(ReadItem item, ReadEnd end = ReadEnd::open);
    bool reads_open();
    void start_read();
    // Starts the next read unless one is in flight, the reading has ended or the inbox is full.
    void read_on();
    void fail_reads(WsError error);
    boost::asio::awaitable<std::expected<void, WsError>> write(Message message);

    std::shared_ptr<const void> held_;
    std::shared_ptr<void> keep_alive_;
    Strand strand_;
    Socket ws_;
    // On the strand.
    boost::beast::flat_buffer read_buffer_;
    bool reading_ = false;
    bool closing_ = false;
    bool writing_ = false;
    // Shared by the strand and the readers, under `inbox_mutex_`.
    std::mutex inbox_mutex_;
    std::deque<ReadItem> inbox_;
    ReadEnd read_end_ = ReadEnd::open;
    bool read_wanted_ = false;  // a reader has asked: reading (ahead) has begun
    bool read_paused_ = false;  // the strand stopped reading ahead for a full inbox
    platform::async::detail::WaitQueue readers_;
    boost::asio::steady_timer write_signal_;
};

// Compiled in plain_core.cpp, tls_core_read.cpp and tls_core_write.cpp.
extern template class BasicCore<PlainStream>;
extern template class BasicCore<TlsStream>;

}  // namespace platform::net::ws::detail

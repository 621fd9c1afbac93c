/*
 * Carries messages from the socket to the readers through the inbox: read_on starts a read, its
 * handler delivers the result and reads on, and next or next_batch takes it out. The socket, the
 * read buffer and the reading flag belong to the strand, while the inbox, its end state and the
 * wanted and paused flags are guarded by the mutex. Readers therefore post read_on to the strand
 * instead of calling it. The end state only moves forward and decides which error a late reader
 * gets.
 */
#pragma once

// BasicCore's reading side, its set-up and its shutdown. With the writing side (basic_core_write.h) it makes the
// whole class; the two may be compiled in different units for one stream type (tls_core_read.cpp,
// tls_core_write.cpp).

#include <string>

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/system/system_error.hpp>

#include "platform/net/ws/detail/basic_core.h"
#include "platform/net/ws/detail/error_mapping.h"

namespace platform::net::ws::detail {

template <class NextLayer>
const Strand& BasicCore<NextLayer>::strand() const {
    return strand_;
}

template <class NextLayer>
void BasicCore<NextLayer>::watch_control_frames() {
    namespace beast = boost::beast;
    namespace websocket = boost::beast::websocket;
    // Captures a bare this: the stream that holds the callback is a member of the core, so a
    // shared pointer would keep the core alive forever, and none can be had yet while the
    // constructor runs. The payload is only a view, hence the copies.
    ws_.control_callback([this](websocket::frame_type type, beast::string_view payload) {
        if (type == websocket::frame_type::ping)
            deliver(Message::ping(std::string(payload)));
        else if (type == websocket::frame_type::pong)
            deliver(Message::pong(std::string(payload)));
        // A close frame ends the pending read, which reports it.
    });
}

template <class NextLayer>
boost::asio::awaitable<typename BasicCore<NextLayer>::Arrival> BasicCore<NextLayer>::await_arrival(
    std::unique_lock<std::mutex>& lock, std::optional<std::chrono::steady_clock::time_point> deadline) {
    const boost::asio::cancellation_state caller = co_await boost::asio::this_coro::cancellation_state;
    const auto cancelled = [&caller] { return caller.cancelled() != boost::asio::cancellation_type::none; };
    // Wakes the waiting readers at the deadline, which then find it passed.
    std::optional<boost::asio::steady_timer> alarm;
    for (;;) {
        // What has arrived wins over a cancellation or a passed deadline on entry, so a call with
        // a deadline already gone still collects waiting items.
        if (!inbox_.empty() || read_end_ != ReadEnd::open) co_return Arrival::arrived;
        if (cancelled()) co_return Arrival::cancelled;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) co_return Arrival::elapsed;
        // Set under the lock, so that many waiting readers start the reading once; from then on it
        // continues by itself or through resume_reading_if_paused.
        if (!read_wanted_) {
            read_wanted_ = true;
            boost::asio::post(strand_, [self = shared_from_this(), this] { read_on(); });
        }
        // Made once per call, however often the loop wakes. Leaving the coroutine destroys the
        // timer, and its handler then gets an error and returns.
        if (deadline && !alarm) {
            alarm.emplace(co_await boost::asio::this_coro::executor, *deadline);
            alarm->async_wait([self = shared_from_this(), this](boost::system::error_code ec) {
                if (ec) return;  // stopped once the reader no longer waits
                std::lock_guard wake(inbox_mutex_);
                // Other readers may be woken too; they find nothing there, see their own deadline
                // still ahead and wait again.
                readers_.notify_all();
            });
        }
        bool woken = true;
        try {
            co_await readers_.wait(lock);
        } catch (const boost::system::system_error&) {
            woken = false;  // cancelled while waiting
        }
        // The right side locks the mutex before the old lock is replaced, so the wait must have
        // given it up by now, or this would deadlock.
        lock = std::unique_lock(inbox_mutex_);
        // An item that came together with the cancellation stays in the inbox for the next call.
        if (!woken || cancelled()) co_return Arrival::cancelled;
    }
}

template <class NextLayer>
ReadItem BasicCore<NextLayer>::take_one() {
    if (!inbox_.empty()) {
        auto item = std::move(inbox_.front());
        inbox_.pop_front();
        return item;
    }
    // Reached with an empty inbox. After a peer's close, successive calls give the close message,
    // closed_normally, then already_closed; after a failure, its own error, then already_closed.
    if (read_end_ == ReadEnd::closed) {
        read_end_ = ReadEnd::finished;
        return std::unexpected(WsError(WsErrorKind::closed_normally));
    }
    return std::unexpected(WsError(WsErrorKind::already_closed));
}

template <class NextLayer>
void BasicCore<NextLayer>::resume_reading_if_paused() {
    if (!read_paused_ || inbox_.size() >= read_ahead) return;
    read_paused_ = false;
    // The caller holds the inbox mutex, which read_on locks as well; post never runs the handler
    // inline, so the two cannot deadlock.
    boost::asio::post(strand_, [self = shared_from_this(), this] { read_on(); });
}

template <class NextLayer>
boost::asio::awaitable<ReadItem> BasicCore<NextLayer>::next() {
    std::unique_lock lock(inbox_mutex_);
    if (co_await await_arrival(lock) == Arrival::cancelled) co_return std::unexpected(cancelled_error());
    auto item = take_one();
    resume_reading_if_paused();
    co_return item;
}

template <class NextLayer>
boost::asio::awaitable<bool> BasicCore<NextLayer>::next_batch(
    std::vector<ReadItem>& out, std::size_t max, std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(inbox_mutex_);
    switch (co_await await_arrival(lock, deadline)) {
        case Arrival::arrived: break;
        case Arrival::cancelled: out.emplace_back(std::unexpected(cancelled_error())); co_return true;
        case Arrival::elapsed: co_return false;
    }
    out.push_back(take_one());
    // Stops after an error, so nothing follows one. Taking from the inbox directly, not through
    // take_one, keeps the end's error for the next call: with three messages and a max of 10,
    // three are returned.
    for (std::size_t taken = 1; out.back() && taken < max && !inbox_.empty(); ++taken) {
        out.push_back(std::move(inbox_.front()));
        inbox_.pop_front();
    }
    resume_reading_if_paused();
    co_return true;
}

// Locks the mutex itself, so it must not be called with the inbox lock held.
template <class NextLayer>
bool BasicCore<NextLayer>::reads_open() {
    std::lock_guard lock(inbox_mutex_);
    return read_end_ == ReadEnd::open;
}

template <class NextLayer>
void BasicCore<NextLayer>::read_on() {
    if (reading_ || closing_) return;
    {
        std::lock_guard lock(inbox_mutex_);
        if (read_end_ != ReadEnd::open) return;
        if (inbox_.size() >= read_ahead) {
            // A bounded inbox leaves a slow reader's back-pressure to TCP.
            read_paused_ = true;
            return;
        }
    }
    start_read();
}

// Ends the TCP connection without a closing handshake. The work is posted because the stream
// belongs to the strand, and the shared pointer keeps the core until it has run.
template <class NextLayer>
void BasicCore<NextLayer>::shutdown() {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    asio::post(strand_, [self = shared_from_this(), this] {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).close();
        write_signal_.cancel();
    });
}

// Item and end state change under one lock, so no reader can see the end without the item that
// explains it.
template <class NextLayer>
void BasicCore<NextLayer>::deliver(ReadItem item, ReadEnd end) {
    std::lock_guard lock(inbox_mutex_);
    inbox_.push_back(std::move(item));
    if (end != ReadEnd::open) read_end_ = end;
    readers_.notify_all();
}

template <class NextLayer>
void BasicCore<NextLayer>::start_read() {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace websocket = boost::beast::websocket;
    reading_ = true;
    ws_.async_read(read_buffer_, [self = shared_from_this(), this](beast::error_code ec, std::size_t) {
        // Cleared first, as read_on would otherwise return at once and reading would stop after
        // one message.
        reading_ = false;
        // During our own closing handshake Beast ends a pending read as aborted and reads the peer's
        // close frame itself; the close message is delivered when that handshake ends.
        if (closing_ && ec == asio::error::operation_aborted) return;
        if (!ec) {
            auto payload = beast::buffers_to_string(read_buffer_.data());
            // Empties the buffer once copied, since the next read appends to what it holds.
            read_buffer_.consume(read_buffer_.size());
            deliver(ws_.got_text() ? Message::text(std::move(payload)) : Message::binary(std::move(payload)));
            // Reads ahead while the reader takes what has arrived, so reading and taking overlap.
            read_on();
        } else if (ec == websocket::error::message_too_big) {
            fail_reads(WsError(WsErrorKind::protocol, "A frame's length exceeds the message limit of " +
                                                          std::to_string(ws_.read_message_max()) + " bytes"));
        } else if (ec == websocket::error::closed) {
            const auto& reason = ws_.reason();
            deliver(Message::close(static_cast<std::uint16_t>(reason.code), std::string(reason.reason.c_str())),
                    ReadEnd::closed);
        } else {
            fail_reads(error_from_code(ec));
        }
    });
}

// Readers get this error once and already_closed from then on, because the end state skips closed.
template <class NextLayer>
void BasicCore<NextLayer>::fail_reads(WsError error) {
    deliver(std::unexpected(std::move(error)), ReadEnd::finished);
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().close(ignored);
}

}  // namespace platform::net::ws::detail

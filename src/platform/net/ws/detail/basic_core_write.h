/*
 * Takes outgoing messages one at a time and turns the result of each into the client's errors. The
 * public entry waits until no other write is in progress, hands the message to the private step
 * that talks to Beast, then wakes the senders that wait. A close also settles the reading side,
 * since Beast takes in the peer's close frame while it completes the close.
 */
#pragma once

// BasicCore's writing side: writers taking turns, and each kind of message written.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/net/ws/detail/basic_core.h"
#include "platform/net/ws/detail/error_mapping.h"

namespace platform::net::ws::detail {

template <class NextLayer>
boost::asio::awaitable<std::expected<void, WsError>> BasicCore<NextLayer>::send(Message message) {
    namespace asio = boost::asio;
    // A loop, because one wake-up can release several waiting senders: the first to resume sets
    // the flag again and the others go back to waiting.
    while (writing_) {
        co_await write_signal_.async_wait(asio::as_tuple(asio::use_awaitable));
        // The wait's own error is dropped, since a normal wake-up also ends it as aborted. Only
        // the coroutine's cancellation state tells the two apart.
        if (co_await cancellation_requested()) co_return std::unexpected(cancelled_error());
    }
    writing_ = true;
    auto result = co_await write(std::move(message));
    writing_ = false;
    write_signal_.cancel();
    co_return result;
}

template <class NextLayer>
boost::asio::awaitable<std::expected<void, WsError>> BasicCore<NextLayer>::write(Message message) {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace websocket = boost::beast::websocket;
    auto token = asio::as_tuple(asio::use_awaitable);
    beast::error_code ec;
    switch (message.kind) {
        case MessageKind::text:
        case MessageKind::binary:
            ws_.text(message.kind == MessageKind::text);
            std::tie(ec, std::ignore) = co_await ws_.async_write(asio::buffer(message.payload), token);
            break;
        case MessageKind::ping:
        case MessageKind::pong: {
            // Checked before anything is sent: 125 bytes pass, 126 are refused and the stream
            // stays usable.
            if (message.payload.size() > websocket::ping_data::static_capacity)
                co_return std::unexpected(
                    WsError(WsErrorKind::protocol, "Control frame too big (payload must be 125 bytes or less)"));
            websocket::ping_data payload(message.payload.data(), message.payload.size());
            // Two statements, not one conditional expression: g++ 12 runs both awaits of a `c ? co_await a :
            // co_await b`, which sent a pong after every ping.
            if (message.kind == MessageKind::ping) {
                std::tie(ec) = co_await ws_.async_ping(payload, token);
            } else {
                std::tie(ec) = co_await ws_.async_pong(payload, token);
            }
            break;
        }
        case MessageKind::close: {
            // A close frame's payload also carries the two-byte code, which leaves 125 - 2 = 123
            // bytes for the reason.
            if (message.close_reason.size() > websocket::reason_string::static_capacity)
                co_return std::unexpected(WsError(WsErrorKind::protocol, "Close reason too long (123 bytes or less)"));
            websocket::close_reason reason(message.close_code);
            reason.reason.assign(message.close_reason.data(), message.close_reason.size());
            // Set before the await, so that code running while the close is suspended already sees
            // it.
            closing_ = true;
            std::tie(ec) = co_await ws_.async_close(reason, token);
            // Looked at after the await, because reading may have ended during it.
            if (reads_open()) {
                if (!ec) {
                    deliver(Message::close(static_cast<std::uint16_t>(ws_.reason().code),
                                           std::string(ws_.reason().reason.c_str())),
                            ReadEnd::closed);
                } else if (ec != websocket::error::closed) {
                    fail_reads(error_from_code(ec));
                }
            }
            break;
        }
    }
    if (!ec) co_return std::expected<void, WsError>{};
    // Beast reports a write on a closed stream as `closed` and one on a failed stream as aborted.
    if (ec == websocket::error::closed || (ec == asio::error::operation_aborted && !co_await cancellation_requested()))
        co_return std::unexpected(WsError(WsErrorKind::already_closed));
    // A requested cancellation arrives here and becomes cancelled_error().
    co_return std::unexpected(error_from_code(ec));
}

}  // namespace platform::net::ws::detail

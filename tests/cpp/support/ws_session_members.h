/*
 * Turns what a client sends into recorded Message values and a script's messages into WebSocket
 * frames. Data and Close frames are recorded as read() returns them, pings and pongs through a
 * callback that Beast runs inside a pending read. Everything recorded goes to the server's shared
 * State, and control frames also to a list of the session's own.
 */
#pragma once

// The member definitions of the server's Session, compiled once per stream type.

#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include "support/ws_server_session.h"

namespace support::ws_server_detail {

template <class Stream>
void Session<Stream>::record_control_frames() {
    // The callback keeps `this`, so the session must stay at one address while its socket is in
    // use. A script that never reads records no control frames.
    ws_.control_callback([this](websocket::frame_type type, beast::string_view payload) {
        std::optional<Message> frame;
        if (type == websocket::frame_type::ping) frame = Message::ping(std::string(payload));
        if (type == websocket::frame_type::pong) frame = Message::pong(std::string(payload));
        if (!frame) return;  // a close frame is recorded by read(), with its code and reason
        {
            std::lock_guard lock(mutex_);
            controls_.push_back(*frame);
        }
        record(std::move(*frame));
    });
}

template <class Stream>
void Session<Stream>::record(Message message) {
    std::lock_guard lock(state_->mutex);
    // index_ counts from 0, so index 0 is what the test asks for as frames(1). Looked up under the
    // lock each time, since a new connection can reallocate the outer vector.
    state_->frames[index_].push_back(std::move(message));
    state_->changed.notify_all();
}

template <class Stream>
asio::awaitable<std::optional<Message>> Session<Stream>::read() {
    beast::flat_buffer buffer;
    auto [ec, size] = co_await ws_.async_read(buffer, token);
    if (ec == websocket::error::closed) {
        auto close =
            Message::close(static_cast<std::uint16_t>(ws_.reason().code), std::string(ws_.reason().reason.c_str()));
        record(close);
        co_return close;
    }
    // A connection that ended without a Close frame records nothing and gives the script an empty
    // optional.
    if (ec) co_return std::nullopt;
    auto payload = beast::buffers_to_string(buffer.data());
    auto message = ws_.got_text() ? Message::text(std::move(payload)) : Message::binary(std::move(payload));
    record(message);
    co_return message;
}

template <class Stream>
asio::awaitable<void> Session<Stream>::send(Message message) {
    switch (message.kind) {
        case MessageKind::text:
        case MessageKind::binary:
            // The text or binary mode sticks to the stream, so it is set before each write.
            ws_.text(message.kind == MessageKind::text);
            // The error in the returned tuple is dropped: a script notices a dead connection at
            // its next read().
            co_await ws_.async_write(asio::buffer(message.payload), token);
            break;
        case MessageKind::ping:
            co_await ws_.async_ping(websocket::ping_data(message.payload.data(), message.payload.size()), token);
            break;
        case MessageKind::pong:
            co_await ws_.async_pong(websocket::ping_data(message.payload.data(), message.payload.size()), token);
            break;
        case MessageKind::close: {
            websocket::close_reason reason(message.close_code);
            reason.reason.assign(message.close_reason.data(), message.close_reason.size());
            co_await ws_.async_close(reason, token);
            break;
        }
    }
}

template <class Stream>
asio::awaitable<void> Session<Stream>::send_raw(std::string bytes) {
    co_await asio::async_write(ws_.next_layer(), asio::buffer(bytes), token);
}

template <class Stream>
void Session<Stream>::drop() {
    beast::error_code ignored;
    // Errors are ignored because the client may have gone first.
    beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close();
}

template <class Stream>
std::vector<Message> Session<Stream>::control_frames() const {
    std::lock_guard lock(mutex_);
    return controls_;
}

}  // namespace support::ws_server_detail

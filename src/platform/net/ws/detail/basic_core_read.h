#pragma once

// BasicCore's reading side, its set-up and its shutdown. With the writing side (basic_core_write.h) it makes the
// whole class; the two may be compiled in different units for one stream type (tls_core_read.cpp,
// tls_core_write.cpp).

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/stream_traits.hpp>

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
    ws_.control_callback([this](websocket::frame_type type, beast::string_view payload) {
        if (type == websocket::frame_type::ping)
            deliver(Message::ping(std::string(payload)));
        else if (type == websocket::frame_type::pong)
            deliver(Message::pong(std::string(payload)));
        // A close frame ends the pending read, which reports it.
    });
}

template <class NextLayer>
boost::asio::awaitable<std::expected<Message, WsError>> BasicCore<NextLayer>::next() {
    namespace asio = boost::asio;
    for (;;) {
        if (!inbox_.empty()) {
            auto item = std::move(inbox_.front());
            inbox_.pop_front();
            read_on();
            co_return item;
        }
        if (read_end_ == ReadEnd::closed) {
            read_end_ = ReadEnd::finished;
            co_return std::unexpected(WsError(WsErrorKind::closed_normally));
        }
        if (read_end_ == ReadEnd::finished) co_return std::unexpected(WsError(WsErrorKind::already_closed));
        if (!reading_) start_read();
        co_await read_signal_.async_wait(asio::as_tuple(asio::use_awaitable));
        if (co_await operation_cancelled()) co_return std::unexpected(cancelled_error());
    }
}

template <class NextLayer>
void BasicCore<NextLayer>::take_arrived(std::vector<std::expected<Message, WsError>>& out, std::size_t max) {
    while (!inbox_.empty() && out.size() < max) {
        out.push_back(std::move(inbox_.front()));
        inbox_.pop_front();
    }
    read_on();
}

template <class NextLayer>
void BasicCore<NextLayer>::read_on() {
    if (!reading_ && read_end_ == ReadEnd::open && !closing_ && inbox_.size() < read_ahead) start_read();
}

template <class NextLayer>
void BasicCore<NextLayer>::shutdown() {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    asio::post(strand_, [self = shared_from_this(), this] {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).close();
        read_signal_.cancel();
        write_signal_.cancel();
    });
}

template <class NextLayer>
void BasicCore<NextLayer>::deliver(std::expected<Message, WsError> item) {
    inbox_.push_back(std::move(item));
    read_signal_.cancel();
}

template <class NextLayer>
void BasicCore<NextLayer>::start_read() {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace websocket = boost::beast::websocket;
    reading_ = true;
    ws_.async_read(read_buffer_, [self = shared_from_this(), this](beast::error_code ec, std::size_t) {
        reading_ = false;
        // During our own closing handshake Beast ends a pending read as aborted and reads the peer's
        // close frame itself; the close message is delivered when that handshake ends.
        if (closing_ && ec == asio::error::operation_aborted) return;
        if (!ec) {
            auto payload = beast::buffers_to_string(read_buffer_.data());
            read_buffer_.consume(read_buffer_.size());
            deliver(ws_.got_text() ? Message::text(std::move(payload)) : Message::binary(std::move(payload)));
            // Reads ahead while the reader takes what has arrived, so reading and taking overlap; a bounded
            // inbox leaves a slow reader's back-pressure to TCP.
            read_on();
        } else if (ec == websocket::error::closed) {
            const auto& reason = ws_.reason();
            read_end_ = ReadEnd::closed;
            deliver(Message::close(static_cast<std::uint16_t>(reason.code), std::string(reason.reason.c_str())));
        } else {
            fail_reads(error_from_code(ec));
        }
    });
}

template <class NextLayer>
void BasicCore<NextLayer>::fail_reads(WsError error) {
    read_end_ = ReadEnd::finished;
    deliver(std::unexpected(std::move(error)));
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().close(ignored);
}

}  // namespace platform::net::ws::detail

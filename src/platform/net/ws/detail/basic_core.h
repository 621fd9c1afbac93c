#pragma once

// The connection state over one concrete Beast stream (plain TCP for loopback ws://, TLS for wss://).
// Everything here runs on the connection's strand.
//
// Reading: one background read is in flight at most. Its result, and the ping and pong frames that Beast
// reports while reading, go into an inbox; next() takes from the inbox and otherwise waits for a signal.
// A cancelled next() stops waiting but leaves the read running, so no message is lost.
// Writing: Beast allows one write at a time; writers take turns through a flag and a wake-up signal.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "platform/net/ws/detail/core.h"
#include "platform/net/ws/detail/error_mapping.h"

namespace platform::net::ws::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

template <class NextLayer>
class BasicCore final : public ConnectionCore {
public:
    using Socket = websocket::stream<NextLayer>;

    // `keep_alive` is held until the stream is gone (the TLS context of a TLS stream).
    template <class... Args>
    BasicCore(std::shared_ptr<void> keep_alive, Strand strand, Args&&... next_layer_args)
        : keep_alive_(std::move(keep_alive)),
          strand_(strand),
          ws_(std::forward<Args>(next_layer_args)...),
          read_signal_(strand, asio::steady_timer::time_point::max()),
          write_signal_(strand, asio::steady_timer::time_point::max()) {
        ws_.control_callback([this](websocket::frame_type type, beast::string_view payload) {
            if (type == websocket::frame_type::ping)
                deliver(Message::ping(std::string(payload)));
            else if (type == websocket::frame_type::pong)
                deliver(Message::pong(std::string(payload)));
            // A close frame ends the pending read, which reports it.
        });
    }

    Socket& socket() { return ws_; }

    // Messages above the limit fail the read with a capacity error. The limit sits on the read buffer, not
    // on Beast's message limit, so that the failure is reported as such instead of being masked by the
    // error of the closing handshake Beast would start.
    void set_max_message_size(std::size_t limit) {
        ws_.read_message_max(0);
        read_buffer_.max_size(limit);
    }
    const Strand& strand() const override { return strand_; }

    asio::awaitable<std::expected<Message, WsError>> next() override {
        for (;;) {
            if (!inbox_.empty()) {
                auto item = std::move(inbox_.front());
                inbox_.pop_front();
                co_return item;
            }
            if (read_end_ == ReadEnd::closed) {
                read_end_ = ReadEnd::finished;
                co_return std::unexpected(WsError(WsErrorKind::closed_normally));
            }
            if (read_end_ == ReadEnd::finished) co_return std::unexpected(WsError(WsErrorKind::already_closed));
            if (!reading_) start_read();
            co_await read_signal_.async_wait(asio::as_tuple(asio::use_awaitable));
            if (co_await cancelled()) co_return std::unexpected(cancelled_error());
        }
    }

    asio::awaitable<std::expected<void, WsError>> send(Message message) override {
        while (writing_) {
            co_await write_signal_.async_wait(asio::as_tuple(asio::use_awaitable));
            if (co_await cancelled()) co_return std::unexpected(cancelled_error());
        }
        writing_ = true;
        auto result = co_await write(std::move(message));
        writing_ = false;
        write_signal_.cancel();
        co_return result;
    }

    void shutdown() override {
        asio::post(strand_, [self = shared_from_this(), this] {
            beast::error_code ignored;
            beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(ws_).close();
            read_signal_.cancel();
            write_signal_.cancel();
        });
    }

private:
    enum class ReadEnd { open, closed, finished };

    // Whether the running operation's caller asked for cancellation.
    static asio::awaitable<bool> cancelled() {
        asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
        co_return state.cancelled() != asio::cancellation_type::none;
    }

    void deliver(std::expected<Message, WsError> item) {
        inbox_.push_back(std::move(item));
        read_signal_.cancel();
    }

    void start_read() {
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
            } else if (ec == websocket::error::closed) {
                const auto& reason = ws_.reason();
                read_end_ = ReadEnd::closed;
                deliver(Message::close(static_cast<std::uint16_t>(reason.code), std::string(reason.reason.c_str())));
            } else {
                fail_reads(error_from_code(ec));
            }
        });
    }

    void fail_reads(WsError error) {
        read_end_ = ReadEnd::finished;
        deliver(std::unexpected(std::move(error)));
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    asio::awaitable<std::expected<void, WsError>> write(Message message) {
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
                if (message.payload.size() > websocket::ping_data::static_capacity)
                    co_return std::unexpected(
                        WsError(WsErrorKind::protocol, "Control frame too big (payload must be 125 bytes or less)"));
                websocket::ping_data payload(message.payload.data(), message.payload.size());
                std::tie(ec) = message.kind == MessageKind::ping ? co_await ws_.async_ping(payload, token)
                                                                 : co_await ws_.async_pong(payload, token);
                break;
            }
            case MessageKind::close: {
                if (message.close_reason.size() > websocket::reason_string::static_capacity)
                    co_return std::unexpected(
                        WsError(WsErrorKind::protocol, "Close reason too long (123 bytes or less)"));
                websocket::close_reason reason(message.close_code);
                reason.reason.assign(message.close_reason.data(), message.close_reason.size());
                closing_ = true;
                std::tie(ec) = co_await ws_.async_close(reason, token);
                if (read_end_ == ReadEnd::open) {
                    if (!ec) {
                        read_end_ = ReadEnd::closed;
                        deliver(Message::close(static_cast<std::uint16_t>(ws_.reason().code),
                                               std::string(ws_.reason().reason.c_str())));
                    } else if (ec != websocket::error::closed) {
                        fail_reads(error_from_code(ec));
                    }
                }
                break;
            }
        }
        if (!ec) co_return std::expected<void, WsError>{};
        // Beast reports a write on a closed stream as `closed` and one on a failed stream as aborted.
        if (ec == websocket::error::closed || (ec == asio::error::operation_aborted && !co_await cancelled()))
            co_return std::unexpected(WsError(WsErrorKind::already_closed));
        co_return std::unexpected(error_from_code(ec));
    }

    std::shared_ptr<void> keep_alive_;
    Strand strand_;
    Socket ws_;
    beast::flat_buffer read_buffer_;
    std::deque<std::expected<Message, WsError>> inbox_;
    bool reading_ = false;
    ReadEnd read_end_ = ReadEnd::open;
    bool writing_ = false;
    bool closing_ = false;
    asio::steady_timer read_signal_;
    asio::steady_timer write_signal_;
};

}  // namespace platform::net::ws::detail

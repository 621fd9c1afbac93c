#pragma once

// The inside of the loopback WebSocket server (ws_server.h): its shared state, and one accepted connection
// from the upgrade request to the end of its script. Each stream type's upgrade path (ws_server_plain.cpp,
// ws_server_tls.cpp) and session (ws_session_plain.cpp, ws_session_tls.cpp) is compiled in a unit of its own.

#include <condition_variable>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "platform/net/ws/detail/erased_stream.h"
#include "support/ws_server.h"

namespace support {

struct WsServer::State {
    std::optional<boost::asio::io_context> io;
    std::optional<boost::asio::ip::tcp::acceptor> acceptor;
    std::optional<boost::asio::ssl::context> tls;
    WsSessionScript script;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::optional<std::pair<unsigned, std::string>> refusal;
    bool stall = false;
    std::optional<std::size_t> faults_left;  // upgrades still to refuse or stall; none: all of them
    std::vector<WsHandshakeRecord> handshakes;
    std::vector<std::vector<platform::net::ws::Message>> frames;  // per upgraded connection
    std::size_t finished = 0;
};

namespace ws_server_detail {

// Serves one accepted TCP connection of a plain server.
boost::asio::awaitable<void> serve_plain(WsServer::State* state, boost::beast::tcp_stream stream);
// Serves one accepted TCP connection of a TLS server, from the TLS handshake on.
boost::asio::awaitable<void> serve_tls(WsServer::State* state, boost::beast::tcp_stream stream);

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using platform::net::ws::Message;
using platform::net::ws::MessageKind;

inline constexpr auto token = asio::as_tuple(asio::use_awaitable);

template <class Stream>
class Session final : public WsServerSession {
public:
    Session(Stream stream, WsServer::State* state, std::size_t index, std::string target)
        : ws_(std::move(stream)), state_(state), index_(index), target_(std::move(target)) {
        record_control_frames();
    }

    websocket::stream<Stream, false>& socket() { return ws_; }

    asio::awaitable<std::optional<Message>> read() override;
    asio::awaitable<void> send(Message message) override;
    asio::awaitable<void> send_raw(std::string bytes) override;
    void drop() override;
    std::vector<Message> control_frames() const override;
    const std::string& target() const override { return target_; }

private:
    void record_control_frames();
    void record(Message message);

    websocket::stream<Stream, false> ws_;
    WsServer::State* state_;
    std::size_t index_;  // permessage-deflate is never offered
    std::string target_;
    mutable std::mutex mutex_;
    std::vector<Message> controls_;
};

// Compiled in ws_session_plain.cpp and ws_session_tls.cpp (definitions in ws_session_members.h).
extern template class Session<platform::net::ws::detail::PlainStream>;
extern template class Session<platform::net::ws::detail::TlsStream>;

// Reads the upgrade request, records it, and refuses, stalls or accepts it; an accepted connection runs the
// server's script.
template <class Stream>
asio::awaitable<void> serve_upgrade(WsServer::State* state, Stream stream) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    if (auto [ec, size] = co_await http::async_read(stream, buffer, request, token); ec) co_return;

    WsHandshakeRecord record{std::string(request.target()), {}};
    for (const auto& field : request)
        record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    std::optional<std::pair<unsigned, std::string>> refusal;
    bool stall = false;
    {
        std::lock_guard lock(state->mutex);
        state->handshakes.push_back(std::move(record));
        bool faulty = state->refusal || state->stall;
        if (faulty && state->faults_left) {
            if (*state->faults_left == 0) {
                faulty = false;
                state->refusal.reset();
                state->stall = false;
                state->faults_left.reset();
            } else {
                --*state->faults_left;
            }
        }
        if (faulty) {
            refusal = state->refusal;
            stall = state->stall;
        }
        state->changed.notify_all();
    }
    if (stall) {
        asio::steady_timer forever(stream.get_executor(), asio::steady_timer::time_point::max());
        co_await forever.async_wait(token);
        co_return;
    }
    if (refusal) {
        http::response<http::string_body> response{static_cast<http::status>(refusal->first), request.version()};
        response.body() = refusal->second;
        response.keep_alive(false);
        response.prepare_payload();
        co_await http::async_write(stream, response, token);
        beast::get_lowest_layer(stream).close();
        co_return;
    }

    std::size_t index = 0;
    {
        std::lock_guard lock(state->mutex);
        index = state->frames.size();
        state->frames.emplace_back();
    }
    Session<Stream> session(std::move(stream), state, index, std::string(request.target()));
    if (auto [ec] = co_await session.socket().async_accept(request, token); ec) co_return;
    co_await state->script(session);
    std::lock_guard lock(state->mutex);
    ++state->finished;
    state->changed.notify_all();
}

}  // namespace ws_server_detail
}  // namespace support

#include "support/ws_server.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using platform::net::ws::Message;
using platform::net::ws::MessageKind;

struct WsServer::State {
    std::optional<asio::io_context> io;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::ssl::context> tls;
    WsSessionScript script;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::optional<std::pair<unsigned, std::string>> refusal;
    bool stall = false;
    std::vector<WsHandshakeRecord> handshakes;
    std::size_t finished = 0;
};

namespace {

constexpr auto token = asio::as_tuple(asio::use_awaitable);

template <class Stream>
class Session final : public WsServerSession {
public:
    explicit Session(Stream stream) : ws_(std::move(stream)) {
        ws_.control_callback([this](websocket::frame_type type, beast::string_view payload) {
            std::lock_guard lock(mutex_);
            if (type == websocket::frame_type::ping) controls_.push_back(Message::ping(std::string(payload)));
            if (type == websocket::frame_type::pong) controls_.push_back(Message::pong(std::string(payload)));
        });
    }

    websocket::stream<Stream>& socket() { return ws_; }

    asio::awaitable<std::optional<Message>> read() override {
        beast::flat_buffer buffer;
        auto [ec, size] = co_await ws_.async_read(buffer, token);
        if (ec == websocket::error::closed)
            co_return Message::close(static_cast<std::uint16_t>(ws_.reason().code),
                                     std::string(ws_.reason().reason.c_str()));
        if (ec) co_return std::nullopt;
        auto payload = beast::buffers_to_string(buffer.data());
        co_return ws_.got_text() ? Message::text(std::move(payload)) : Message::binary(std::move(payload));
    }

    asio::awaitable<void> send(Message message) override {
        switch (message.kind) {
            case MessageKind::text:
            case MessageKind::binary:
                ws_.text(message.kind == MessageKind::text);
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

    void drop() override {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).close();
    }

    std::vector<Message> control_frames() const override {
        std::lock_guard lock(mutex_);
        return controls_;
    }

private:
    websocket::stream<Stream> ws_;
    mutable std::mutex mutex_;
    std::vector<Message> controls_;
};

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
        refusal = state->refusal;
        stall = state->stall;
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

    Session<Stream> session(std::move(stream));
    if (auto [ec] = co_await session.socket().async_accept(request, token); ec) co_return;
    co_await state->script(session);
    std::lock_guard lock(state->mutex);
    ++state->finished;
    state->changed.notify_all();
}

asio::awaitable<void> serve(WsServer::State* state, tcp::socket socket) {
    beast::tcp_stream tcp_stream(std::move(socket));
    if (!state->tls) {
        co_await serve_upgrade(state, std::move(tcp_stream));
        co_return;
    }
    beast::ssl_stream<beast::tcp_stream> tls_stream(std::move(tcp_stream), *state->tls);
    if (auto [ec] = co_await tls_stream.async_handshake(asio::ssl::stream_base::server, token); ec) co_return;
    co_await serve_upgrade(state, std::move(tls_stream));
}

asio::awaitable<void> accept_loop(WsServer::State* state) {
    for (;;) {
        auto [ec, socket] = co_await state->acceptor->async_accept(token);
        if (ec) co_return;
        asio::co_spawn(*state->io, serve(state, std::move(socket)), asio::detached);
    }
}

}  // namespace

WsServer::WsServer(const TestCa& ca, WsSessionScript script) {
    start(ca.issue_server_certificate(), std::move(script));
}

WsServer::WsServer(const ServerCertificate& certificate, WsSessionScript script) {
    start(certificate, std::move(script));
}

WsServer::WsServer(Plain, WsSessionScript script) { start(std::nullopt, std::move(script)); }

void WsServer::start(std::optional<ServerCertificate> certificate, WsSessionScript script) {
    state_ = std::make_shared<State>();
    state_->script = std::move(script);
    state_->io.emplace();
    if (certificate) {
        state_->tls.emplace(asio::ssl::context::tls_server);
        state_->tls->use_certificate_chain(asio::buffer(certificate->certificate_pem));
        state_->tls->use_private_key(asio::buffer(certificate->private_key_pem), asio::ssl::context::pem);
    }
    state_->acceptor.emplace(*state_->io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port_ = state_->acceptor->local_endpoint().port();
    asio::co_spawn(*state_->io, accept_loop(state_.get()), asio::detached);
    thread_ = std::thread([state = state_] { state->io->run(); });
}

WsServer::~WsServer() {
    state_->io->stop();
    thread_.join();
    // Pending sessions (and their sockets) go with the io_context, before the TLS context they use.
    state_->acceptor.reset();
    state_->io.reset();
}

std::string WsServer::url(const std::string& path) const {
    return std::string(state_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void WsServer::refuse_upgrades(unsigned status, std::string body) {
    std::lock_guard lock(state_->mutex);
    state_->refusal.emplace(status, std::move(body));
}

void WsServer::stall_upgrades() {
    std::lock_guard lock(state_->mutex);
    state_->stall = true;
}

void WsServer::accept_upgrades() {
    std::lock_guard lock(state_->mutex);
    state_->refusal.reset();
    state_->stall = false;
}

std::vector<WsHandshakeRecord> WsServer::handshakes() const {
    std::lock_guard lock(state_->mutex);
    return state_->handshakes;
}

std::size_t WsServer::sessions_finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

bool WsServer::wait_until(const std::function<bool(const WsServer&)>& predicate,
                          std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate(*this)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace support

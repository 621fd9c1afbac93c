/*
 * Accepts loopback TCP connections on a background thread and hands each one to a session
 * coroutine, over TLS when a certificate was given and in plain text otherwise. The sessions and
 * the test's thread meet in one State: the test sets fault modes there, the sessions read them at
 * each upgrade and add handshakes and frames, and a mutex guards both. Destruction stops the
 * thread before it takes anything apart.
 */
#include "support/ws_server.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "support/ws_server_session.h"
#include "support/eventually.h"

namespace support {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

asio::awaitable<void> accept_loop(WsServer::State* state) {
    for (;;) {
        auto [ec, socket] = co_await state->acceptor->async_accept(ws_server_detail::token);
        if (ec) co_return;
        // Writes go out at once: with Nagle's algorithm the upgrade's answer, written right after the TLS session
        // tickets, would wait for the client's delayed acknowledgement of them (about 40 ms), a stall of the
        // stand-in's own in every opening.
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        boost::beast::tcp_stream stream(std::move(socket));
        if (state->tls) {
            asio::co_spawn(*state->io, ws_server_detail::serve_tls(state, std::move(stream)), asio::detached);
        } else {
            asio::co_spawn(*state->io, ws_server_detail::serve_plain(state, std::move(stream)), asio::detached);
        }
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
    // Port 0 lets the system pick a free port, read back below for url(). The acceptor listens
    // from here on, so a client that dials before the thread runs waits in the backlog.
    state_->acceptor.emplace(*state_->io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port_ = state_->acceptor->local_endpoint().port();
    // Spawned before run(), which would return at once on an io_context without work.
    asio::co_spawn(*state_->io, accept_loop(state_.get()), asio::detached);
    thread_ = std::thread([state = state_] { state->io->run(); });
}

WsServer::~WsServer() {
    // Stop and join come first: the coroutines use raw State pointers on that thread, so nothing
    // may be reset while it still runs.
    state_->io->stop();
    thread_.join();
    // Pending sessions (and their sockets) go with the io_context, before the TLS context they use.
    state_->acceptor.reset();
    state_->io.reset();
}

std::string WsServer::url(const std::string& path) const {
    return std::string(state_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void WsServer::refuse_upgrades(unsigned status, std::string body, std::optional<std::size_t> count) {
    std::lock_guard lock(state_->mutex);
    // With a count of 2 the next two upgrades are refused; the third finds faults_left at 0,
    // clears the fault and is accepted. Without a count the refusal lasts until another mode is
    // set.
    state_->refusal.emplace(status, std::move(body));
    state_->stall = false;
    state_->faults_left = count;
}

void WsServer::stall_upgrades(std::optional<std::size_t> count) {
    std::lock_guard lock(state_->mutex);
    state_->refusal.reset();
    state_->stall = true;
    state_->faults_left = count;
}

void WsServer::accept_upgrades() {
    std::lock_guard lock(state_->mutex);
    // Affects later upgrades only: a connection already stalled keeps waiting on its timer.
    state_->refusal.reset();
    state_->stall = false;
    state_->faults_left.reset();
}

std::size_t WsServer::connections() const {
    std::lock_guard lock(state_->mutex);
    // The entry is added just before the upgrade is answered, so a connection counts even if that
    // answer then fails.
    return state_->frames.size();
}

std::vector<platform::net::ws::Message> WsServer::frames(std::size_t connection) const {
    std::lock_guard lock(state_->mutex);
    if (!names_a_connection(connection, state_->frames.size())) return {};
    return state_->frames[connection - 1];
}

bool names_a_connection(std::size_t connection, std::size_t accepted) {
    if (connection >= 1 && connection <= accepted) return true;
    ADD_FAILURE() << "The stream stand-in has no connection " << connection << ": it accepted " << accepted
                  << ", numbered from 1";
    return false;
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
    // No lock is held here, so the predicate can call the getters, which take the non-recursive
    // mutex themselves.
    return support::wait_until([&] { return predicate(*this); }, timeout);
}

}  // namespace support

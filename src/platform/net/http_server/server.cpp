/*
 * Binds a listening socket, with TLS if asked, then accepts connections and spawns a task for
 * those it does not turn away on the spot. A new connection is admitted to the table, or takes a
 * refusal place, or is closed at once. The shared state sits in one Impl that the running
 * coroutines keep alive. Each task holds a share of a signal and watches a stop token: the end of
 * serve() stops the tasks, and closed() completes when the last share is gone.
 */
#include "platform/net/http_server/server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/async/stop.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/net/http_server/detail/server_impl.h"

namespace platform::net::http_server {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using platform::async::Awaitable;

static constexpr std::string_view log_target = "platform::net::http_server";

// Accept failures that pass: the process is out of descriptors or buffers for a moment.
bool transient(const boost::system::error_code& ec) {
    return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
           ec == asio::error::connection_aborted;
}

std::expected<asio::ssl::context, ServerError> tls_context(const TlsFiles& files) {
    asio::ssl::context context(asio::ssl::context::tls_server);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    boost::system::error_code ec;
    context.use_certificate_chain_file(files.certificate_path, ec);
    if (ec) return std::unexpected(ServerError("Failed to read the TLS certificate file: " + ec.message()));
    context.use_private_key_file(files.private_key_path, asio::ssl::context::pem, ec);
    // The key's path and content stay out of the message.
    if (ec) return std::unexpected(ServerError("Failed to read the TLS private key file: " + ec.message()));
    return context;
}

// Runs the connection until it ends or `stop` fires (the server stops, or the connection is closed for room);
// `serving` is held until then.
Awaitable<void> until(platform::async::StopToken stop, Awaitable<void> connection,
                      std::shared_ptr<const void> serving) {
    co_await platform::async::until_stopped(std::move(stop), std::move(connection));
    serving.reset();
}

}  // namespace

std::expected<HttpServer, ServerError> HttpServer::bind(platform::async::Executor ex, const ListenAddress& address,
                                                        Router router, ServerLimits limits,
                                                        const std::optional<TlsFiles>& tls) {
    const std::string shown = address.host + ":" + std::to_string(address.port);
    boost::system::error_code ec;
    // Only literal addresses parse here; no name is looked up, so "localhost" fails.
    const auto ip = asio::ip::make_address(address.host, ec);
    if (ec) return std::unexpected(ServerError("Failed to bind " + shown + ": the host is not an IP address"));
    auto impl = std::make_shared<Impl>(ex, std::move(router), limits);
    if (tls) {
        // The files are loaded before the socket opens, so a bad one fails without taking the
        // port.
        auto context = tls_context(*tls);
        if (!context) return std::unexpected(std::move(context.error()));
        impl->tls.emplace(std::move(*context));
    }
    const tcp::endpoint endpoint(ip, address.port);
    impl->acceptor.open(endpoint.protocol(), ec);
    // Each step runs only while `ec` is clear, so the first failure is the one reported. The
    // address option must be set before the bind to have an effect on it.
    if (!ec) impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) impl->acceptor.bind(endpoint, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return std::unexpected(ServerError("Failed to bind " + shown + ": " + ec.message()));
    return HttpServer(std::move(impl));
}

HttpServer::HttpServer(HttpServer&&) noexcept = default;
HttpServer& HttpServer::operator=(HttpServer&&) noexcept = default;
HttpServer::~HttpServer() = default;

std::uint16_t HttpServer::port() const {
    boost::system::error_code ec;
    // With port 0 in the address this is the port the system chose; once the listener is closed it
    // is 0.
    return impl_->acceptor.local_endpoint(ec).port();
}

std::size_t HttpServer::idle_connections() const { return impl_->connections.idle_count(); }

Awaitable<void> HttpServer::closed() const {
    const std::shared_ptr<Impl> impl = impl_;
    // Until serve() runs, Impl itself holds the share, and `impl` here keeps Impl alive, so the
    // wait would not end.
    if (!impl->served) co_return;
    co_await impl->connections_closed.wait();
}

Awaitable<std::expected<void, ServerError>> HttpServer::serve() {
    std::shared_ptr<Impl> impl = impl_;
    impl->served = true;
    // Shared by every connection: `closed()` completes once this operation and they have all ended.
    const std::shared_ptr<const void> serving = std::move(impl->serving);
    // Fires when this operation ends or is dropped (after the listener has closed): every connection ends with it.
    platform::async::StopSource stopping;
    // Declared after `stopping`, so destroyed before it: no connection is accepted once the others
    // are told to stop, whether the loop returns, throws or is dropped.
    struct CloseListener {
        Impl& impl;
        ~CloseListener() {
            boost::system::error_code ignored;
            impl.acceptor.close(ignored);
        }
    } close_listener{*impl};
    for (;;) {
        auto [ec, socket] = co_await impl->acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
        // Closing the acceptor or cancelling the accept ends up here: a normal stop, not an error.
        if (ec == asio::error::operation_aborted) co_return std::expected<void, ServerError>{};
        if (ec) {
            if (!transient(ec)) co_return std::unexpected(ServerError("The listener failed: " + ec.message()));
            KN_LOG_WARN(log_target, "Failed to accept a connection: {}", ec.message());
            // A connection still waiting could make the next accept fail at once; the pause keeps
            // retries to about 20 a second.
            co_await platform::async::sleep(std::chrono::milliseconds(50));
            continue;
        }
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        const auto peer = socket.remote_endpoint(ignored).address();
        auto admission = impl->connections.admit(peer);
        // The refusal place is asked for only when admission failed, as && stops early;
        // refuse_connection gives it back.
        if (!admission && !impl->take_refusal_place()) {
            // Beyond every place: no wait at all, so that no number of connections holds more descriptors. Over
            // TLS no answer can be made without a handshake: closed.
            if (impl->tls) {
                socket.close(ignored);
            } else {
                detail::refuse_at_once(socket);
            }
            continue;
        }
        // Only one branch runs, so the socket is moved once. An admitted connection can also be
        // ended alone, through its `closed` token; the share passed there is empty because the
        // outer `until` below holds the real one.
        auto connection =
            admission ? until(std::move(admission->closed),
                              detail::serve_connection(impl, std::move(socket), admission->id, stopping.token()), {})
                      : detail::refuse_connection(impl, std::move(socket));
        platform::async::spawn(impl->ex, until(stopping.token(), std::move(connection), serving), "http connection");
    }
}

}  // namespace platform::net::http_server

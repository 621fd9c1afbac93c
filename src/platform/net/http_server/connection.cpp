// One connection of the HTTP server: its TLS handshake, its requests (detail/request_loop.h) and its closing; and
// a connection refused for room.

#include <atomic>
#include <cstddef>
#include <exception>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/ssl.hpp>

#include "platform/log/log.h"
#include "platform/net/http_server/detail/request_loop.h"
#include "platform/net/http_server/detail/server_impl.h"

namespace platform::net::http_server::detail {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using platform::async::Awaitable;

}  // namespace

// Coroutine parameters outlive its locals, so `server` keeps the table alive until `release` has
// run. The stream lives in the inner block and is gone by then, so the table entry is given back
// only after the socket is closed, on every way out: return, exception or cancellation.
Awaitable<void> serve_connection(std::shared_ptr<HttpServer::Impl> server, tcp::socket socket, std::uint64_t id,
                                 platform::async::StopToken stopping) {
    // Also when the connection is closed to make room: its coroutine is then cancelled and unwinds here.
    struct Release {
        ConnectionTable& table;
        std::uint64_t id;
        ~Release() { table.release(id); }
    } release{server->connections, id};
    try {
        if (!server->tls) {
            PlainStream stream(std::move(socket));
            co_await serve_requests(*server, id, stream, stopping);
            close(stream);
            co_return;
        }
        TlsStream stream(beast::tcp_stream(std::move(socket)), *server->tls);
        // The deadline goes on the TCP layer because the TLS layer has no timer of its own. A
        // client that connects and then stays silent ends here with a handshake error, not an
        // exception.
        beast::get_lowest_layer(stream).expires_after(server->limits.tls_handshake_timeout);
        auto [handshake_error] = co_await stream.async_handshake(asio::ssl::stream_base::server, kNoThrow);
        if (!handshake_error) {
            co_await serve_requests(*server, id, stream, stopping);
            // The shutdown also waits for the client's closing message, so it gets a fresh
            // deadline in place of whatever the request loop last set. Its result is dropped, as
            // the connection closes either way.
            beast::get_lowest_layer(stream).expires_after(server->limits.write_timeout);
            co_await stream.async_shutdown(kNoThrow);
        }
        close(stream);
    } catch (const boost::system::system_error& error) {
        // A cancelled wait throws this code, which is an ordinary end and not worth a warning.
        // This handler must come before the std::exception one, which would otherwise match it
        // too.
        if (error.code() == asio::error::operation_aborted) co_return;
        KN_LOG_WARN(log_target, "A connection ended by an error: {}", error.code().message());
    } catch (const std::exception& error) {
        KN_LOG_WARN(log_target, "A connection ended by an error: {}", error.what());
    }
}

// Such a connection has no id and no entry in the table; only the `refusing` count knows of it.
Awaitable<void> refuse_connection(std::shared_ptr<HttpServer::Impl> server, tcp::socket socket) {
    // The place the listener took for it (HttpServer::Impl::take_refusal_place) is given back at the end.
    struct Release {
        std::atomic<std::size_t>& refusing;
        ~Release() { refusing.fetch_sub(1); }
    } release{server->refusing};
    try {
        if (!server->tls) {
            PlainStream stream(std::move(socket));
            co_await refuse_request(*server, stream);
            close(stream);
            co_return;
        }
        TlsStream stream(beast::tcp_stream(std::move(socket)), *server->tls);
        beast::get_lowest_layer(stream).expires_after(server->limits.tls_handshake_timeout);
        // Even a refusal needs the full handshake first, since the client can read the answer only
        // through TLS. When it fails, nothing is answered and the socket is just closed.
        auto [handshake_error] = co_await stream.async_handshake(asio::ssl::stream_base::server, kNoThrow);
        if (!handshake_error) co_await refuse_request(*server, stream);
        close(stream);
    } catch (const std::exception&) {}
}

}  // namespace platform::net::http_server::detail

#pragma once

// Internal: what the listener and its connections share.

#include <atomic>
#include <cstddef>
#include <optional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "platform/async/executor.h"
#include "platform/async/stop.h"
#include "platform/net/http_server/detail/connection_table.h"
#include "platform/net/http_server/limits.h"
#include "platform/net/http_server/router.h"
#include "platform/net/http_server/server.h"

namespace platform::net::http_server {

struct HttpServer::Impl {
    Impl(platform::async::Executor executor, Router routes, ServerLimits connection_limits)
        : ex(executor),
          router(std::move(routes)),
          limits(connection_limits),
          acceptor(executor),
          connections(limits.max_connections, limits.max_connections_per_address) {
        auto [hold, released] = platform::async::hold_signal();
        serving = std::move(hold);
        connections_closed = std::move(released);
    }

    platform::async::Executor ex;
    const Router router;
    const ServerLimits limits;
    std::optional<boost::asio::ssl::context> tls;
    boost::asio::ip::tcp::acceptor acceptor;
    detail::ConnectionTable connections;
    std::atomic<std::size_t> refusing{0};  // connections refused for room, reading their request before the 503

    // A place for a refused connection to read its request before the 503, within `max_refused_connections`;
    // false when none is left. Taken by the listener alone, given back by the refusal (refuse_connection).
    bool take_refusal_place() {
        if (refusing.fetch_add(1) < limits.max_refused_connections) return true;
        refusing.fetch_sub(1);
        return false;
    }

    // Taken by `serve()`, which hands a share to every connection: `connections_closed` fires once it and they
    // have all ended.
    std::shared_ptr<const void> serving;
    platform::async::StopToken connections_closed;
    std::atomic<bool> served{false};
};

namespace detail {

// Serves the admitted connection `id` until it closes, breaks a limit or fails, or the server stops (`stopping`,
// which cancels it too), and releases its place in the table at the end (also when cancelled); never throws.
platform::async::Awaitable<void> serve_connection(std::shared_ptr<HttpServer::Impl> server,
                                                  boost::asio::ip::tcp::socket socket, std::uint64_t id,
                                                  platform::async::StopToken stopping);
// Answers a connection for which no room could be made with 503 once its request has arrived (over TLS after the
// handshake) and closes it (detail/request_loop.h, refuse_request); never throws. It holds a refusal place the
// listener took for it.
platform::async::Awaitable<void> refuse_connection(std::shared_ptr<HttpServer::Impl> server,
                                                   boost::asio::ip::tcp::socket socket);
// A plain connection beyond every place, the refusals that read their request included: answered 503 at once,
// without reading its request or waiting for anything (what has arrived of it is read and dropped first, so that
// the close does not reset the connection over it), and closed.
void refuse_at_once(boost::asio::ip::tcp::socket& socket);

}  // namespace detail

}  // namespace platform::net::http_server

#pragma once

// A small HTTP/1.1 server: one listener, one coroutine per connection with its limits and timeouts (limits.h),
// a routing table (router.h), plain TCP or TLS, and one tracing event per request (method, path without query,
// status, duration; never a header or a body) under the target "platform::net::http_server".
//
//     auto server = HttpServer::bind(ex, {"127.0.0.1", 0}, std::move(router), ServerLimits{});
//     if (!server) ...                         // server.error().message(): "Failed to bind 127.0.0.1:0: ..."
//     std::uint16_t port = server->port();
//     auto ended = co_await server->serve();   // runs until cancelled or the listener fails
//     co_await server->closed();               // then every connection has ended
//
// A request that breaks a limit is answered when it can be (431, 413) and its connection closed (a stalled one is
// dropped without an answer); so is one the server does not serve whatever its route: malformed, an HTTP/1.1 request
// without exactly one "Host" (400), or a body in a transfer coding other than a lone "chunked" (501). An exception
// inside one connection ends that connection only. The answer to a HEAD is the GET's head alone. At the connection cap,
// or at its peer address's bound, a new connection closes idle kept-alive connections (oldest first) to make room; when
// none is idle, its request is read to the end of its body (within the same limits; over TLS after the handshake),
// answered 503 and the connection closed, so that every client, one writing its body apart from its head too, reads the
// answer. Beyond `max_refused_connections` such refusals, a new connection is answered 503 at once, without its request
// being read (a TLS one is closed: no answer without a handshake), and closed: at no number of connections does the
// server hold more than its two bounds' worth of connections, and it runs no thread of its own. Cancelling `serve()`
// closes the listener (a new connection is refused from then on) and ends every connection: one idle or reading a
// request is closed, a request being handled has its handler cancelled and is answered with the router's stop answer
// (503), an answer being written is written whole; `closed()` completes once all have ended.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/executor.h"
#include "platform/net/http_server/limits.h"
#include "platform/net/http_server/router.h"

namespace platform::net::http_server {

struct ListenAddress {
    std::string host;  // an IP literal
    std::uint16_t port = 0;
};

// A certificate chain and its private key, as PEM files, for serving HTTPS.
struct TlsFiles {
    std::string certificate_path;
    std::string private_key_path;
};

class ServerError {
public:
    explicit ServerError(std::string message) : message_(std::move(message)) {}
    [[nodiscard]] const std::string& message() const { return message_; }
    [[nodiscard]] std::string display() const { return message_; }

private:
    std::string message_;
};

class HttpServer {
public:
    // Binds and listens on `address`; with `tls`, the connections speak TLS with that certificate.
    static std::expected<HttpServer, ServerError> bind(platform::async::Executor ex, const ListenAddress& address,
                                                       Router router, ServerLimits limits,
                                                       const std::optional<TlsFiles>& tls = std::nullopt);

    HttpServer(HttpServer&&) noexcept;
    HttpServer& operator=(HttpServer&&) noexcept;
    ~HttpServer();

    // The port bound (the one chosen by the system when 0 was asked).
    [[nodiscard]] std::uint16_t port() const;
    // The connections kept alive and waiting for their next request now: the ones a newcomer may close.
    [[nodiscard]] std::size_t idle_connections() const;

    // Accepts and serves connections until cancelled (then: nothing) or until the listener fails (its error).
    // Called once.
    platform::async::Awaitable<std::expected<void, ServerError>> serve();
    // Completes once `serve()` has ended and every connection with it (each bounded by the write timeout, its
    // TLS shutdown too, once its handler is cancelled); at once when `serve()` was never called.
    platform::async::Awaitable<void> closed() const;

    struct Impl;

private:
    explicit HttpServer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform::net::http_server

#pragma once

// HTTP/1.1 client over libcurl. One client is one connection pool (keep-alive, idle connections expire
// after 90 s), driven by a transport thread of its own; results come back on the awaiting coroutine's
// executor. Fixed settings: HTTPS only (see ClientOptions for loopback http), no proxy, no redirects, no
// content decoding, TLS 1.2+ with peer and host verification, the URL sent byte for byte, and no header
// of libcurl's own besides Host and Content-Length.
//
// A request goes out once. libcurl resends a request by itself when the reused keep-alive connection it went
// out on ends before any answer byte; only a request that may be repeated (`Request::resendable`, GET by
// default) is resent, any other fails with a Request error, its outcome unknown.
//
// Cancelling an awaiting `send` (for example by racing it against a timer with `||`) removes the transfer
// at once and closes its connection. Whether the request had started to go out by then is told by its gate
// (Request::gate, send_gate.h), opened just before its bytes leave; a gate withdrawn first keeps it unsent.

#include <boost/asio/awaitable.hpp>
#include <expected>
#include <memory>

#include "platform/net/http/client_options.h"
#include "platform/net/http/http_error.h"
#include "platform/net/http/request.h"
#include "platform/net/http/response.h"

namespace platform::net::http {

namespace detail {
class Transport;
}

class HttpClient {
public:
    explicit HttpClient(ClientOptions options = {});
    // Stops the transport thread without waiting for it (safe on pool threads); transfers still in flight
    // end with a Canceled error.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and completes when the response head has arrived (any status), or with the
    // transport error. Bad header bytes and unusable URLs are refused before anything is sent.
    boost::asio::awaitable<std::expected<Response, HttpError>> send(Request request);

    // Stops the transport thread and completes once it has closed its connections and ended, so that the client
    // holds no thread or socket any more. Transfers still in flight end with a Canceled error, and so does every
    // later send. Never blocks a pool thread for longer than the thread's exit.
    boost::asio::awaitable<void> close();

    const ClientOptions& options() const { return options_; }

private:
    ClientOptions options_;
    // What a refused certificate says of the roots trusted (platform/net/tls/trusted_roots.h).
    std::shared_ptr<const std::string> untrusted_note_;
    std::shared_ptr<detail::Transport> transport_;
};

}  // namespace platform::net::http

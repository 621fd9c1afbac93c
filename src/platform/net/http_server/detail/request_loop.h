#pragma once

// Internal: the request loop of one connection over a stream, and the writes it shares with the connection's
// opening and closing. Templates over the stream, defined in request_loop_impl.h and compiled once per stream
// and side, Beast's writes being the heaviest code of the server: the loops and their reads in requests.cpp, the
// writes in responses_plain.cpp and responses_tls.cpp.

#include <cstdint>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "platform/async/executor.h"
#include "platform/async/stop.h"
#include "platform/net/http_server/detail/server_impl.h"
#include "platform/net/http_server/message.h"

namespace platform::net::http_server::detail {

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// What the connections and their request loops log under and await with: errors as values, not exceptions.
inline constexpr std::string_view log_target = "platform::net::http_server";
inline constexpr auto kNoThrow = boost::asio::as_tuple(boost::asio::use_awaitable);

// Writes `answer` within the write timeout, its head alone (with the body's length) for a HEAD; false when the
// write failed.
template <class Stream>
platform::async::Awaitable<bool> write_response(const HttpServer::Impl& server, Stream& stream,
                                                const ServerResponse& answer, bool keep_alive, bool head);

// Shuts the connection down both ways and closes it, ignoring errors.
template <class Stream>
void close(Stream& stream);

// After refusing a request whose bytes may still be arriving: stops sending, reads and drops what comes for a
// short while, then closes. Closing at once with unread bytes would reset the connection, and the client could
// lose the answer already sent.
template <class Stream>
platform::async::Awaitable<void> linger_close(Stream& stream);

// `id` is the connection's entry in the server's table: idle between requests, so it may be closed to make room
// then; from the first byte of a request on, the request's own deadlines bound it. `stopping` is the server's
// stop, which also cancels the loop: a request being read is dropped, one being handled is answered with the
// router's stop answer, one being answered is written whole. Returns when the connection is to be closed.
template <class Stream>
platform::async::Awaitable<void> serve_requests(HttpServer::Impl& server, std::uint64_t id, Stream& stream,
                                                const platform::async::StopToken& stopping);

// What a connection for which no room could be made is answered: 503 "Service Unavailable".
ServerResponse room_refusal();

// A connection for which no room could be made: reads its request to the end of its announced body, within the
// same limits, so that a client writing its body apart from its head still reads the answer, then answers 503 (or
// the answer of the limit the request broke) and closes. A connection that sends nothing, or stalls, is closed
// unanswered when its time runs out.
template <class Stream>
platform::async::Awaitable<void> refuse_request(HttpServer::Impl& server, Stream& stream);

// Compiled once each, in the units named above.
extern template platform::async::Awaitable<bool> write_response(const HttpServer::Impl&, PlainStream&,
                                                                const ServerResponse&, bool, bool);
extern template platform::async::Awaitable<bool> write_response(const HttpServer::Impl&, TlsStream&,
                                                                const ServerResponse&, bool, bool);
extern template void close(PlainStream&);
extern template void close(TlsStream&);
extern template platform::async::Awaitable<void> linger_close(PlainStream&);
extern template platform::async::Awaitable<void> linger_close(TlsStream&);
extern template platform::async::Awaitable<void> serve_requests(HttpServer::Impl&, std::uint64_t, PlainStream&,
                                                                const platform::async::StopToken&);
extern template platform::async::Awaitable<void> serve_requests(HttpServer::Impl&, std::uint64_t, TlsStream&,
                                                                const platform::async::StopToken&);
extern template platform::async::Awaitable<void> refuse_request(HttpServer::Impl&, PlainStream&);
extern template platform::async::Awaitable<void> refuse_request(HttpServer::Impl&, TlsStream&);

}  // namespace platform::net::http_server::detail

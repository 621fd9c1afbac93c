#pragma once

// Internal: the definitions of request_loop.h, for the units that compile them once per stream.

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "platform/log/log.h"
#include "platform/net/http_server/detail/request_loop.h"

namespace platform::net::http_server::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using platform::async::Awaitable;

// How a request read ended when it produced no request to route.
enum class ReadEnd { Request, Closed, HeadTooLarge, BodyTooLarge, TimedOut, Malformed, UnsupportedCoding };

inline ReadEnd read_end_of(const beast::error_code& ec) {
    if (!ec) return ReadEnd::Request;
    if (ec == http::error::header_limit) return ReadEnd::HeadTooLarge;
    if (ec == http::error::body_limit) return ReadEnd::BodyTooLarge;
    if (ec == beast::error::timeout) return ReadEnd::TimedOut;
    if (ec.category() == http::make_error_code(http::error::bad_method).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message) {
        return ReadEnd::Malformed;
    }
    return ReadEnd::Closed;
}

// The answer to a read that broke a limit or was malformed; the connection closes after it. A read that timed
// out has no answer: the stream closed the connection when its time ran out.
inline std::optional<ServerResponse> answer_to(ReadEnd end) {
    switch (end) {
        case ReadEnd::HeadTooLarge: return ServerResponse::text(431, "Request Header Fields Too Large");
        case ReadEnd::BodyTooLarge: return ServerResponse::text(413, "Payload Too Large");
        case ReadEnd::Malformed: return ServerResponse::text(400, "Bad Request");
        case ReadEnd::UnsupportedCoding: return ServerResponse::text(501, "Not Implemented");
        default: return std::nullopt;
    }
}

template <class Stream>
beast::tcp_stream& lowest(Stream& stream) {
    return beast::get_lowest_layer(stream);
}

// The HTTP/1.1 message of `answer`: its head alone (with the body's length) for a HEAD.
inline http::response<http::string_body> response_message(const ServerResponse& answer, bool keep_alive, bool head) {
    http::response<http::string_body> message;
    message.version(11);
    message.result(answer.status);
    if (!answer.content_type.empty()) message.set(http::field::content_type, answer.content_type);
    for (const auto& [name, value] : answer.headers) message.insert(name, value);
    message.keep_alive(keep_alive);
    if (head) {
        message.content_length(answer.body.size());  // what the GET would carry; the body stays out
    } else {
        message.body() = answer.body;
        message.prepare_payload();
    }
    return message;
}

template <class Stream>
Awaitable<bool> write_response(const HttpServer::Impl& server, Stream& stream, const ServerResponse& answer,
                               bool keep_alive, bool head) {
    auto message = response_message(answer, keep_alive, head);
    lowest(stream).expires_after(server.limits.write_timeout);
    auto [ec, written] = co_await http::async_write(stream, message, kNoThrow);
    co_return !ec;
}

template <class Stream>
void close(Stream& stream) {
    beast::error_code ignored;
    lowest(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest(stream).socket().close(ignored);
}

template <class Stream>
Awaitable<void> linger_close(Stream& stream) {
    beast::error_code ignored;
    auto& socket = lowest(stream).socket();
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    lowest(stream).expires_after(std::chrono::seconds(1));
    std::array<char, 4096> scratch;
    for (std::size_t drained = 0; drained < 1024 * 1024;) {
        auto [ec, read] = co_await lowest(stream).async_read_some(asio::buffer(scratch), kNoThrow);
        if (ec) break;
        drained += read;
    }
    close(stream);
}

// Whether the request's transfer codings, all its "Transfer-Encoding" lines together, are the one the server
// implements: a lone "chunked". A body in any other coding ("gzip, chunked") would be read as what it is not.
inline bool implemented_coding(const http::request<http::string_body>& message) {
    std::size_t codings = 0;
    const auto [from, to] = message.equal_range(http::field::transfer_encoding);
    for (auto field = from; field != to; ++field) {
        const std::string_view list = field->value();
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t comma = std::min(list.find(',', at), list.size());
            const std::string_view element = list.substr(at, comma - at);
            at = comma + 1;
            const std::size_t first = element.find_first_not_of(" \t");
            if (first == std::string_view::npos) continue;  // an empty element of the list
            const std::string_view coding = element.substr(first, element.find_last_not_of(" \t") + 1 - first);
            if (++codings > 1 || !beast::iequals(coding, "chunked")) return false;
        }
    }
    return true;
}

// What a read head says of the request before its body is read: an HTTP/1.1 request names its host once, any
// request at most once (400), and its body comes in a coding the server implements (501).
inline ReadEnd head_end_of(const http::request<http::string_body>& message) {
    const std::size_t hosts = message.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && message.version() >= 11)) return ReadEnd::Malformed;
    if (!implemented_coding(message)) return ReadEnd::UnsupportedCoding;
    return ReadEnd::Request;
}

inline ServerRequest request_of(http::request<http::string_body>&& message) {
    ServerRequest request;
    request.method = std::string(message.method_string());
    const std::string_view target = message.target();
    const auto query_at = target.find('?');
    request.path = std::string(target.substr(0, query_at));
    if (query_at != std::string_view::npos) request.query = std::string(target.substr(query_at + 1));
    request.headers.reserve(std::distance(message.begin(), message.end()));
    for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
    request.body = std::move(message.body());
    return request;
}

inline void trace(std::string_view method, std::string_view path, std::uint16_t status,
                  std::chrono::steady_clock::time_point started) {
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    KN_LOG_DEBUG(log_target, "request served")
        .field_display("method", method)
        .field_display("path", path)
        .field_display("status", status)
        .field_display("duration_us", took.count());
}

// Whether the connection stays open after the request's answer: its Connection field lines, however many, are one
// comma-separated list (RFC 9110, 5.3), whose "close" ends it; without one, HTTP/1.1 keeps it and HTTP/1.0 only with
// "keep-alive".
inline bool keeps_alive(const http::request<http::string_body>& request) {
    bool close = false;
    bool keep_alive = false;
    const auto [first, last] = request.equal_range(http::field::connection);
    for (auto line = first; line != last; ++line) {
        for (const auto& option : http::token_list(line->value())) {
            close = close || beast::iequals(option, "close");
            keep_alive = keep_alive || beast::iequals(option, "keep-alive");
        }
    }
    if (close) return false;
    return request.version() >= 11 || keep_alive;
}

// Waits up to `limit` for the next byte of a kept-alive connection; false when none came.
template <class Stream>
Awaitable<bool> next_request_begins(Stream& stream, beast::flat_buffer& buffer, std::chrono::milliseconds limit) {
    if (buffer.size() > 0) co_return true;
    lowest(stream).expires_after(limit);
    auto [ec, read] = co_await stream.async_read_some(buffer.prepare(512), kNoThrow);
    if (ec) co_return false;
    buffer.commit(read);
    co_return true;
}

// Reads one request, its head and then its body, each within its limits; `started` is set once the head is read.
template <class Stream>
Awaitable<ReadEnd> read_request(const ServerLimits& limits, Stream& stream, beast::flat_buffer& buffer,
                                http::request_parser<http::string_body>& parser,
                                std::chrono::steady_clock::time_point& started) {
    parser.header_limit(static_cast<std::uint32_t>(limits.max_head_bytes));
    parser.body_limit(limits.max_body_bytes);
    lowest(stream).expires_after(limits.head_timeout);
    auto [head_error, head_read] = co_await http::async_read_header(stream, buffer, parser, kNoThrow);
    started = std::chrono::steady_clock::now();
    ReadEnd end = read_end_of(head_error);
    // The parser bounds the header fields alone; the limit is the whole head's, its request line included.
    if (end == ReadEnd::Request && head_read > limits.max_head_bytes) end = ReadEnd::HeadTooLarge;
    if (end == ReadEnd::Request) end = head_end_of(parser.get());
    if (end == ReadEnd::Request && parser.content_length() && *parser.content_length() > limits.max_body_bytes) {
        end = ReadEnd::BodyTooLarge;
    }
    if (end == ReadEnd::Request && !parser.is_done()) {
        lowest(stream).expires_after(limits.body_timeout);
        auto [body_error, body_read] = co_await http::async_read(stream, buffer, parser, kNoThrow);
        end = read_end_of(body_error);
    }
    co_return end;
}

// Whether the request read (its head at least) is a HEAD, whose answer carries no body.
inline bool is_head(const http::request_parser<http::string_body>& parser) {
    return parser.is_header_done() && parser.get().method() == http::verb::head;
}

// Filters out every cancellation: a write under it goes out whole.
inline asio::cancellation_type ignore_cancellation(asio::cancellation_type) { return asio::cancellation_type::none; }

template <class Stream>
Awaitable<void> refuse_request(HttpServer::Impl& server, Stream& stream) {
    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    auto started = std::chrono::steady_clock::now();
    const ReadEnd end = co_await read_request(server.limits, stream, buffer, parser, started);
    if (end == ReadEnd::Closed || end == ReadEnd::TimedOut) co_return;
    const ServerResponse answer = answer_to(end).value_or(room_refusal());
    const bool head = is_head(parser);
    const std::string path = parser.is_header_done() ? request_of(parser.release()).path : "";
    co_await write_response(server, stream, answer, false, head);
    trace("", path, answer.status, started);
    co_await linger_close(stream);
}

template <class Stream>
Awaitable<void> serve_requests(HttpServer::Impl& server, std::uint64_t id, Stream& stream,
                               const platform::async::StopToken& stopping) {
    const ServerLimits& limits = server.limits;
    beast::flat_buffer buffer;
    for (bool first = true;; first = false) {
        if (!first) {
            server.connections.idle(id);
            if (!co_await next_request_begins(stream, buffer, limits.idle_timeout)) co_return;
            server.connections.busy(id);
        }

        http::request_parser<http::string_body> parser;
        auto started = std::chrono::steady_clock::now();
        const ReadEnd end = co_await read_request(limits, stream, buffer, parser, started);
        if (end != ReadEnd::Request) {
            if (auto answer = answer_to(end)) {
                const bool head = is_head(parser);
                const std::string path = parser.is_header_done() ? request_of(parser.release()).path : "";
                co_await write_response(server, stream, *answer, false, head);
                trace("", path, answer->status, started);
                co_await linger_close(stream);
            }
            co_return;
        }

        const bool keep_alive = keeps_alive(parser.get());
        const bool head = is_head(parser);
        ServerRequest request = request_of(parser.release());
        beast::error_code no_endpoint;
        const auto local = lowest(stream).socket().local_endpoint(no_endpoint);
        if (!no_endpoint) {
            request.local_address = local.address().to_string();
            request.local_port = local.port();
        }
        const std::string method = request.method;
        const std::string path = request.path;
        ServerResponse answer;
        bool failed = false;
        try {
            answer = co_await server.router.handle(std::move(request));
        } catch (const std::exception&) {
            failed = true;  // a cancellation too: told apart below
        }
        // The server's stop cancels the connection (only an idle one is closed for room): a handler it cut short
        // is answered as the router says, whatever the handler made of the cancellation, and the connection ends.
        const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
        const bool stopped = state.cancelled() != asio::cancellation_type::none;
        if (stopped) {
            answer = server.router.stop_answer();
            failed = false;
        } else if (failed) {
            KN_LOG_ERROR(log_target, "A request handler failed").field_display("path", path);
            answer = ServerResponse::text(500, "Internal Server Error");
        }
        // The answer goes out whole: a stop that comes meanwhile is seen once it is written.
        co_await asio::this_coro::reset_cancellation_state(&ignore_cancellation);
        const bool written = co_await write_response(server, stream, answer, keep_alive && !failed && !stopped, head);
        co_await asio::this_coro::reset_cancellation_state();
        trace(method, path, answer.status, started);
        if (!written || !keep_alive || failed || stopped || stopping.stop_requested()) co_return;
    }
}

}  // namespace platform::net::http_server::detail

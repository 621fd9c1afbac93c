/*
 * Sorts error codes by testing single codes first and whole categories after them, so the order of
 * the tests decides the result. A code that matches nothing ends as an io error with its own
 * message.
 */
#include "platform/net/ws/detail/error_mapping.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace platform::net::ws::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace http = boost::beast::http;

WsError error_from_code(const boost::system::error_code& ec) {
    if (ec == websocket::error::closed) return WsError(WsErrorKind::closed_normally);
    // The peer went away without a close frame (TLS: without close_notify either).
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated)
        return WsError(WsErrorKind::protocol, "Connection reset without closing handshake");
    // Must precede the HTTP category test below, which would make it http_format.
    if (ec == http::error::end_of_stream) return WsError(WsErrorKind::protocol, "Handshake not finished");
    if (ec == beast::error::timeout || ec == asio::error::timed_out)
        return WsError(WsErrorKind::io, "Connection timed out");
    // The same error as for a sender cancelled while waiting its turn, which has no code to map.
    if (ec == asio::error::operation_aborted) return cancelled_error();
    // stream_truncated belongs to the stream category too, but was taken above as a protocol
    // error.
    if (ec.category() == asio::error::get_ssl_category() || ec.category() == asio::ssl::error::get_stream_category())
        return WsError(WsErrorKind::tls, ec.message());
    // Size limits from both layers; left to the category tests, message_too_big would become
    // protocol and body_limit http_format.
    if (ec == websocket::error::buffer_overflow || ec == websocket::error::message_too_big ||
        ec == http::error::buffer_overflow || ec == http::error::body_limit || ec == http::error::header_limit)
        return WsError(WsErrorKind::capacity, ec.message());
    if (ec == websocket::error::bad_frame_payload) return WsError(WsErrorKind::utf8);
    // Any code of the enum yields the category; closed is just a sample.
    if (ec.category() == websocket::make_error_code(websocket::error::closed).category())
        return WsError(WsErrorKind::protocol, ec.message());
    if (ec.category() == http::make_error_code(http::error::end_of_stream).category())
        return WsError(WsErrorKind::http_format, ec.message());
    // A refused TCP connection, for example, ends here. Callers test for failure first, as a
    // success code would also come out as io.
    return WsError(WsErrorKind::io, ec.message());
}

WsError cancelled_error() { return WsError(WsErrorKind::io, "Operation canceled"); }

}  // namespace platform::net::ws::detail

/*
 * Turns a WsError into text and classifies it, each time by a switch over its kind. display()
 * gives a readable sentence, debug() a constructor-like form with quoted text, source() the bare
 * detail, and is_disconnect() a yes or no. The kind decides which of detail, status and body is
 * consulted. A new kind has to be weighed in all four switches, since two of them have a default
 * that takes it in silently.
 */
#include "platform/net/ws/error.h"

#include <fmt/format.h>

#include "platform/text/debug.h"

namespace platform::net::ws {
namespace {

// Gives nullptr for a code that is not listed, such as 306, so the caller must test the result.
// The phrases are string literals and stay valid for the whole program.
const char* reason_phrase(std::uint16_t status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return nullptr;
    }
}

// Quoted and escaped as debug forms show text.
std::string quoted(std::string_view text) { return platform::text::debug(text); }

}  // namespace

std::string status_with_reason(std::uint16_t status) {
    const char* phrase = reason_phrase(status);
    // fmt throws on a null C string, so a missing phrase is replaced before it is passed.
    return fmt::format("{} {}", status, phrase ? phrase : "<unknown status code>");
}

// The view points into this error's own detail_, so it must not outlive the error or a change to
// it. For the listed kinds an empty detail still gives a present, empty view, not nullopt.
std::optional<std::string_view> WsError::source() const {
    switch (kind_) {
        case WsErrorKind::io:
        case WsErrorKind::tls:
        case WsErrorKind::capacity:
        case WsErrorKind::protocol:
        case WsErrorKind::url:
        case WsErrorKind::http_format: return detail_;
        default: return std::nullopt;
    }
}

// Only the kinds that wrap another failure append detail_; with the fixed texts, a detail given to
// the constructor is not shown.
std::string WsError::display() const {
    switch (kind_) {
        case WsErrorKind::closed_normally: return "Connection closed normally";
        case WsErrorKind::already_closed: return "Trying to work with closed connection";
        case WsErrorKind::io: return "IO error: " + detail_;
        case WsErrorKind::tls: return "TLS error: " + detail_;
        case WsErrorKind::capacity: return "Space limit exceeded: " + detail_;
        case WsErrorKind::protocol: return "WebSocket protocol error: " + detail_;
        case WsErrorKind::send_queue_full: return "Send queue is full";
        case WsErrorKind::utf8: return "UTF-8 encoding error";
        case WsErrorKind::url: return "URL error: " + detail_;
        // An error of this kind built with the constructor instead of the factory has no status
        // and reads "HTTP error: 0 <unknown status code>".
        case WsErrorKind::http_response: return "HTTP error: " + status_with_reason(status_.value_or(0));
        case WsErrorKind::http_format: return "HTTP format error: " + detail_;
    }
    // The switch has no default, so compilers can warn when a new kind is left out; this return
    // serves values outside the enumerators.
    return "unknown WebSocket error";
}

// Some names differ from the enumerators: closed_normally gives ConnectionClosed and
// send_queue_full gives WriteBufferFull.
std::string WsError::debug() const {
    switch (kind_) {
        case WsErrorKind::closed_normally: return "ConnectionClosed";
        case WsErrorKind::already_closed: return "AlreadyClosed";
        case WsErrorKind::io: return "Io(" + quoted(detail_) + ")";
        case WsErrorKind::tls: return "Tls(" + quoted(detail_) + ")";
        case WsErrorKind::capacity: return "Capacity(" + quoted(detail_) + ")";
        case WsErrorKind::protocol: return "Protocol(" + quoted(detail_) + ")";
        case WsErrorKind::send_queue_full: return "WriteBufferFull";
        case WsErrorKind::utf8: return "Utf8";
        case WsErrorKind::url: return "Url(" + quoted(detail_) + ")";
        case WsErrorKind::http_response:
            // The whole body goes in, however long, while display() shows only the status.
            return fmt::format("Http(status: {}, body: {})", status_.value_or(0), quoted(body_));
        case WsErrorKind::http_format: return "HttpFormat(" + quoted(detail_) + ")";
    }
    return "Unknown";
}

// The kinds that fall to the default, such as capacity, utf8 and http_response, answer false, and
// a kind added later does too until it is listed.
bool WsError::is_disconnect() const {
    switch (kind_) {
        case WsErrorKind::closed_normally:
        case WsErrorKind::already_closed:
        case WsErrorKind::io:
        case WsErrorKind::tls:
        case WsErrorKind::protocol: return true;
        default: return false;
    }
}

}  // namespace platform::net::ws

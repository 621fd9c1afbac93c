#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform::net::ws {

// The kinds of failure of the WebSocket client. Callers that reconnect sort them into disconnects
// (the connection is gone) and other errors by kind, so each failure maps to exactly one kind.
enum class WsErrorKind {
    closed_normally,  // the close handshake completed
    already_closed,   // an operation on a connection that is closed already
    io,               // socket or resolver failure, time-out, cancellation
    tls,              // TLS handshake or certificate verification failure
    capacity,         // a frame, message or handshake answer exceeded its size limit
    protocol,         // the peer broke the WebSocket protocol (including a reset without close frame)
    send_queue_full,  // reserved for senders with a bounded queue in front of the socket
    utf8,             // a text message that is not valid UTF-8
    url,              // the address is not a usable WebSocket address
    http_response,    // the opening handshake was answered without an upgrade (status and body kept)
    http_format,      // a malformed HTTP message in the handshake, or a header refused before sending
};

// An error of the WebSocket client: a kind, the detail text of the underlying failure and, for a refused
// handshake, the answer's HTTP status and body. Never carries request header values (they may be secrets).
class WsError {
public:
    WsError(WsErrorKind kind, std::string detail = {}) : kind_(kind), detail_(std::move(detail)) {}

    static WsError http_response(std::uint16_t status, std::string body) {
        WsError error(WsErrorKind::http_response);
        error.status_ = status;
        error.body_ = std::move(body);
        return error;
    }

    WsErrorKind kind() const { return kind_; }
    // The text of the underlying failure ("" for the kinds whose display text is fixed).
    const std::string& detail() const { return detail_; }
    // The HTTP status of a refused handshake (http_response only).
    std::optional<std::uint16_t> status() const { return status_; }
    // The body of a refused handshake's answer, as received (http_response only; may be empty).
    const std::string& body() const { return body_; }

    // The underlying failure in words ("Connection refused") for the kinds that wrap one (I/O, TLS, size limit,
    // protocol, URL, HTTP format); none for the others.
    std::optional<std::string_view> source() const;

    // "Connection closed normally", "IO error: Connection refused", "HTTP error: 403 Forbidden", ...
    std::string display() const;
    // `Io("Connection refused")`, `Http(403, "body")`, `ConnectionClosed`, ...
    std::string debug() const;

    // True for the kinds after which the connection cannot be used any more.
    bool is_disconnect() const;

    friend bool operator==(const WsError&, const WsError&) = default;

private:
    WsErrorKind kind_;
    std::string detail_;
    std::optional<std::uint16_t> status_;
    std::string body_;
};

inline std::ostream& operator<<(std::ostream& out, const WsError& error) { return out << error.display(); }

// "403 Forbidden"; a code without a standard reason phrase reads "599 <unknown status code>".
std::string status_with_reason(std::uint16_t status);

}  // namespace platform::net::ws

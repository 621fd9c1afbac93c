/*
 * Each factory fills only the payload its kind uses: a text, a handshake status with a text, or
 * the WebSocket error itself. Both renderers then switch on the kind to choose which payload to
 * print, so a new kind needs a case in display() and in debug().
 */
#include "bybit/ws/client/client_error.h"

#include "platform/text/debug.h"

namespace bybit::ws::client {

// Leaves status_ at 0 and ws_error_ empty; connect_rejected adds its status afterwards.
ClientError ClientError::with_reason(Kind kind, std::string reason) {
    ClientError error(kind);
    error.reason_ = std::move(reason);
    return error;
}

ClientError ClientError::send_ws_message(std::string queue_error) {
    return with_reason(Kind::SendWSMessage, std::move(queue_error));
}

// Keeps the cause whole rather than as text, so callers can still inspect it through ws_error();
// reason_ stays empty.
ClientError ClientError::connect_failed(platform::net::ws::WsError cause) {
    ClientError error(Kind::ConnectFailed);
    error.ws_error_ = std::move(cause);
    return error;
}

// The status appears only in debug(): 403 with "denied" displays as "Connection rejected: denied".
ClientError ClientError::connect_rejected(std::uint16_t status, std::string reason) {
    ClientError error = with_reason(Kind::ConnectRejected, std::move(reason));
    error.status_ = status;
    return error;
}

ClientError ClientError::connection_closed(std::string reason) {
    return with_reason(Kind::ConnectionClosed, std::move(reason));
}

ClientError ClientError::login_refused(std::string ret_msg) {
    return with_reason(Kind::LoginRefused, std::move(ret_msg));
}

ClientError ClientError::subscription_refused(std::string ret_msg) {
    return with_reason(Kind::SubscriptionRefused, std::move(ret_msg));
}

ClientError ClientError::unconfirmed(std::string limit) { return with_reason(Kind::Unconfirmed, std::move(limit)); }

std::string ClientError::display() const {
    switch (kind_) {
        case Kind::SendWSMessage: return "Failed sending websocket message: " + reason_;
        case Kind::ConnectFailed: return "Failed to connect: " + (ws_error_ ? ws_error_->display() : std::string());
        case Kind::ConnectRejected: return "Connection rejected: " + reason_;
        case Kind::ConnectionClosed: return "Connection closed: " + reason_;
        case Kind::Deserialization: return "Failed to deserialize message: " + reason_;
        case Kind::LoginRefused: return "Login refused by Bybit: " + reason_;
        case Kind::SubscriptionRefused: return "Subscription refused by Bybit: " + reason_;
        case Kind::Unconfirmed: return "No answer to the login and subscription within " + reason_;
    }
    // Reached only if kind_ holds a value outside the enumerators.
    return reason_;
}

// Cases that break have only opened the parenthesis; the shared tail adds the quoted reason and
// closes it, so login_refused("bad key") gives LoginRefused("bad key"). Cases with another shape
// must return themselves, or the tail would be appended to them.
std::string ClientError::debug() const {
    std::string out;
    switch (kind_) {
        case Kind::SendWSMessage: out = "SendWSMessage("; break;
        case Kind::ConnectFailed: return "ConnectFailed(" + (ws_error_ ? ws_error_->debug() : std::string()) + ")";
        case Kind::ConnectRejected:
            platform::text::DebugStruct(out, "ConnectRejected")
                .field("status", status_)
                .field("reason", reason_)
                .finish();
            return out;
        case Kind::ConnectionClosed:
            platform::text::DebugStruct(out, "ConnectionClosed").field("reason", reason_).finish();
            return out;
        case Kind::Deserialization: out = "Deserialization("; break;
        case Kind::LoginRefused: out = "LoginRefused("; break;
        case Kind::SubscriptionRefused: out = "SubscriptionRefused("; break;
        case Kind::Unconfirmed: out = "Unconfirmed("; break;
    }
    // The kinds that carry a text: Name("text").
    platform::text::write_debug(out, reason_);
    out.push_back(')');
    return out;
}

}  // namespace bybit::ws::client

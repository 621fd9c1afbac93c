#pragma once

// The failures of opening a connection of the private stream. The display text is a fixed prefix and the cause.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/net/ws/error.h"

namespace bybit::ws::client {

class ClientError {
public:
    enum class Kind {
        SendWSMessage,
        ConnectFailed,
        ConnectRejected,
        ConnectionClosed,
        Deserialization,
        LoginRefused,
        SubscriptionRefused,
        Unconfirmed
    };

    // The outbound queue refused the login or the subscription.
    static ClientError send_ws_message(std::string queue_error);
    // The address, the network connection, TLS or the handshake failed.
    static ClientError connect_failed(platform::net::ws::WsError cause);
    // The handshake was answered with a status other than 101; `reason` is its body ("Unknown reason" if none).
    static ClientError connect_rejected(std::uint16_t status, std::string reason);
    // The connection ended before Bybit had answered the login and the subscription.
    static ClientError connection_closed(std::string reason);
    // Bybit answered the login or the subscription with success false; `ret_msg` is its text.
    static ClientError login_refused(std::string ret_msg);
    static ClientError subscription_refused(std::string ret_msg);
    // Bybit did not answer both within the limit (its debug text, "10s").
    static ClientError unconfirmed(std::string limit);

    Kind kind() const { return kind_; }
    std::uint16_t status() const { return status_; }
    const std::string& reason() const { return reason_; }
    const std::optional<platform::net::ws::WsError>& ws_error() const { return ws_error_; }

    // "Failed sending websocket message: channel closed", "Failed to connect: IO error: ...",
    // "Connection rejected: <body>", "Login refused by Bybit: <ret_msg>", "Subscription refused by Bybit: <ret_msg>",
    // "No answer to the login and subscription within 10s".
    std::string display() const;
    // SendWSMessage("channel closed"), ConnectFailed(Io("...")), ConnectRejected { status: 403, reason: "..." }.
    std::string debug() const;

private:
    explicit ClientError(Kind kind) : kind_(kind) {}
    static ClientError with_reason(Kind kind, std::string reason);
    Kind kind_;
    std::uint16_t status_ = 0;
    std::string reason_;  // ConnectRejected: the body; SendWSMessage: the queue's error text; refusals: Bybit's text
    std::optional<platform::net::ws::WsError> ws_error_;
};

}  // namespace bybit::ws::client

#pragma once

// The error of the generic private-stream client itself: of connecting and of the subscription operations.
//
//     "Websocket error: IO error: Connection refused"
//     "Timeout after 10s when subscribing to 'position'"
//     "Topic 'position' was refused by the exchange: invalid topic"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/json/error.h"
#include "platform/net/ws/error.h"
#include "platform/net/ws/message.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/client/ws/outbound_message.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::ws {

class WsExchangeClientError {
public:
    enum class Kind : std::uint8_t {
        InitialConnection,
        Websocket,
        Serialization,
        Send,
        QueueSend,
        Close,
        Receive,
        SubscriptionTimeout,
        TopicAlreadySubscribed,
        TopicNotFound,
        EndOfStream,
        SubscriptionRefused,
    };

    // A WebSocket client error becomes `Websocket`, unchanged.
    WsExchangeClientError(platform::net::ws::WsError error)  // NOLINT
        : kind_(Kind::Websocket), payload_(std::move(error)) {}

    static WsExchangeClientError initial_connection(std::string address);
    static WsExchangeClientError serialization(platform::json::Error error);
    // A WebSocket message a channel without receivers refused ("channel closed").
    static WsExchangeClientError send(platform::net::ws::Message message);
    // An item the outbound queue refused once its writer had ended ("sending on a closed channel").
    static WsExchangeClientError queue_send(WsOutboundMessage item);
    static WsExchangeClientError close();
    static WsExchangeClientError receive();
    // `timeout` in its short form ("10s", "250ms").
    static WsExchangeClientError subscription_timeout(std::string timeout, std::string topic);
    static WsExchangeClientError topic_already_subscribed(std::string topic);
    static WsExchangeClientError topic_not_found(std::string topic);
    static WsExchangeClientError end_of_stream();
    static WsExchangeClientError subscription_refused(std::string topic, std::string text);

    Kind kind() const { return kind_; }
    // The platform error of `Websocket`, else null.
    const platform::net::ws::WsError* websocket() const { return std::get_if<platform::net::ws::WsError>(&payload_); }
    // The refused item of `QueueSend`, else null.
    const WsOutboundMessage* refused_item() const { return std::get_if<WsOutboundMessage>(&payload_); }
    // The exchange's own text of `SubscriptionRefused`, else null.
    const std::string* refusal() const {
        return kind_ == Kind::SubscriptionRefused ? &std::get<Texts>(payload_).second : nullptr;
    }

    std::string display() const;
    std::string debug() const;
    // The error this one comes from: the WebSocket client error of `Websocket` (with its own cause), the JSON
    // error of `Serialization`, the channel failure of `Send`, `QueueSend`, `Close` and `Receive`; none for the
    // others.
    std::optional<domain::GeneralError> source() const;

    friend bool operator==(const WsExchangeClientError&, const WsExchangeClientError&) = default;

private:
    struct Texts {
        std::string first;
        std::string second;
        friend bool operator==(const Texts&, const Texts&) = default;
    };
    using Payload = std::variant<std::monostate, Texts, platform::net::ws::WsError, platform::json::Error,
                                 platform::net::ws::Message, WsOutboundMessage>;

    WsExchangeClientError(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
    const Texts& texts() const { return std::get<Texts>(payload_); }

    Kind kind_;
    Payload payload_;
};

// `error` as the source of another: kept whole, shown by `display`, itself caused by `further` when given.
template <class E>
domain::GeneralError as_cause(const E& error, std::string display,
                              std::optional<domain::GeneralError> further = std::nullopt) {
    auto cause = domain::GeneralError::wrap(error, std::move(display));
    if (further) return std::move(cause).caused_by(std::move(*further));
    return cause;
}

// A WebSocket client error as a cause, caused in turn by its underlying failure when it has one.
domain::GeneralError ws_error_cause(const platform::net::ws::WsError& error);

}  // namespace zq_core::client::ws

template <>
struct platform::text::Display<zq_core::client::ws::WsExchangeClientError> {
    static void write(std::string& out, const zq_core::client::ws::WsExchangeClientError& e) { out += e.display(); }
};

template <>
struct platform::text::Debug<zq_core::client::ws::WsExchangeClientError> {
    static void write(std::string& out, const zq_core::client::ws::WsExchangeClientError& e) { out += e.debug(); }
};

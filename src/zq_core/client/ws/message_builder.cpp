/*
 * Supplies the answers a builder gives when it overrides nothing. The three confirmations look at
 * neither entry nor message, so even a refusal passes as confirmed: a builder whose exchange can
 * refuse must override them.
 */
#include "zq_core/client/ws/message_builder.h"

#include "zq_core/client/ws/outbound_message.h"
#include "zq_core/client/ws/stream_lines.h"

namespace zq_core::client::ws {

Confirmation WsMessageBuilder::confirms_subscription(const domain::SubscriptionMessage&,
                                                     const platform::net::ws::Message&) const {
    return Confirmation::confirmed();
}

Confirmation WsMessageBuilder::confirms_unsubscription(const domain::SubscriptionMessage&,
                                                       const platform::net::ws::Message&) const {
    return Confirmation::confirmed();
}

Confirmation WsMessageBuilder::confirms_login(const platform::net::ws::Message&) const {
    return Confirmation::confirmed();
}

// Returned by reference, so an override must return lines that outlive their use, not a temporary.
const StreamLines& WsMessageBuilder::log_lines() const { return exchange_client_lines; }

std::string WsMessageBuilder::shown_subscription(const platform::net::ws::Message& message) const {
    return message_display(message);
}

// The limit goes unused here; it is passed for overrides whose wording names it.
std::string WsMessageBuilder::shown_failure(const platform::net::ws::WsError& error, std::chrono::nanoseconds) const {
    return error.display();
}

}  // namespace zq_core::client::ws

#pragma once

// The message builder of Paradigm's future-spread private stream (JSON-RPC 2.0, compact, keys in byte order):
//
//     {"id":1,"jsonrpc":"2.0","method":"heartbeat"}                             the login and every keep-alive
//     {"jsonrpc":"2.0","method":"subscribe","params":{"channel":"<topic>"}}     a subscription (logged at INFO)
//
// The address is "wss://" + the environment's WebSocket host + "/v1/fs?api-key=" + the key (percent-encoded) +
// "&cancel_on_disconnect=false". The key opens the stream on its own: the address shown (`shown_address`) carries
// "***" in its place.

#include <string>
#include <string_view>

#include "ri_vevizidav/paradigm/ws/private/market.h"
#include "zq_core/client/ws/message_builder.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::paradigm::ws::private_ {

class MessageBuilderParadigm final : public zq_core::client::ws::WsMessageBuilder {
public:
    MessageBuilderParadigm(const PrivateMarket& market, std::string url) : market_(&market), url_(std::move(url)) {}

    platform::async::Awaitable<std::expected<std::string, std::string>> build_url() const override;
    platform::net::ws::Message build_auth_message() const override;
    platform::net::ws::Message build_subscribe_message(zq_core::domain::SubscriptionMessage entry) const override;
    platform::net::ws::Message build_unsubscribe_message(zq_core::domain::SubscriptionMessage entry) const override;
    platform::net::ws::Message build_ping_message() const override;

private:
    const PrivateMarket* market_;
    std::string url_;
};

// The stream's address with `api_key` (encoded), or its shown form with "***"; Demo fails with the table's text.
std::expected<std::string, zq_core::domain::GeneralError> stream_address(zq_core::domain::Environment environment,
                                                                         std::string_view api_key);
std::expected<std::string, zq_core::domain::GeneralError> shown_address(zq_core::domain::Environment environment);

}  // namespace ri_vevizidav::paradigm::ws::private_

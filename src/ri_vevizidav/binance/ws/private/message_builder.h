#pragma once

// The message builder of a Binance user-data stream. The stream is authenticated by the listen key in its
// address, so the address is the builder's one real answer: each `build_url` POSTs the market's listen-key path
// (API-key header, no body) and answers the endpoint + "/" + the key. The same POST keeps a key alive, so the
// stream client's renewal calls it too. Login, subscription and heartbeat messages are empty Ping frames.
//
// The builder holds no secret: the listen-key request is not signed. The key itself is a secret: the POST's
// answer is never logged, a failure's text never carries it, and the debug form shows the endpoint only.

#include <expected>
#include <memory>
#include <string>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/rest/connection.h"
#include "ri_vevizidav/binance/ws/private/market.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/ws/message_builder.h"

namespace ri_vevizidav::binance::ws::private_ {

class ListenKeyBuilder final : public zq_core::client::ws::WsMessageBuilder {
public:
    // `endpoint`: "wss://" + the market's private-stream host and path. The REST account id is the market's
    // default stream id (binance-linear_contract-websocket-private), whatever the client's id.
    ListenKeyBuilder(const PrivateMarket& market, std::string api_key, zq_core::domain::Environment environment,
                     std::string endpoint, zq_core::client::rest::ExchangeClientSettings rest = {});

    // endpoint + "/" + a fresh listen key. A failed POST, a body that is not JSON or one without a string
    // "listenKey" fails with a text of its own, logged once as "Error while getting listen key: <text>".
    platform::async::Awaitable<std::expected<std::string, std::string>> build_url() const override;
    platform::net::ws::Message build_auth_message() const override { return platform::net::ws::Message::ping(); }
    platform::net::ws::Message build_subscribe_message(zq_core::domain::SubscriptionMessage) const override {
        return platform::net::ws::Message::ping();
    }
    // Nothing subscribes topics on this stream; answered like a subscription.
    platform::net::ws::Message build_unsubscribe_message(zq_core::domain::SubscriptionMessage) const override {
        return platform::net::ws::Message::ping();
    }
    platform::net::ws::Message build_ping_message() const override { return platform::net::ws::Message::ping(); }
    // Binance's stream answers no message of its own: its Pong frames tell that it is alive.
    bool answers_pings_in_messages() const override { return false; }

    const std::string& endpoint() const { return endpoint_; }

private:
    const PrivateMarket* market_;
    std::string endpoint_;
    zq_core::domain::Environment environment_;
    std::shared_ptr<const RestClient> rest_;
};

}  // namespace ri_vevizidav::binance::ws::private_

// MessageBuilder { endpoint: "wss://fstream.binance.com/ws" }: the address without a key.
template <>
struct platform::text::Debug<ri_vevizidav::binance::ws::private_::ListenKeyBuilder> {
    static void write(std::string& out, const ri_vevizidav::binance::ws::private_::ListenKeyBuilder& b) {
        DebugStruct(out, "MessageBuilder").field("endpoint", b.endpoint()).finish();
    }
};

#pragma once

// The message builder of KuCoin's streams, one for every market. KuCoin opens a stream only to the holder of a
// short-lived token: every address asked for POSTs the token request (signed, as spot, whatever the market; the
// REST client is named "kucoin-spot-" + the kind's text) to the market's REST host and answers
//
//     <first instance server's endpoint>?token=<token, percent-encoded>&connectId=<32 lower-case hex digits>
//
// so every connection, the first and every reconnection, opens with a fresh token and connect id. The endpoint must
// be a wss:// address (ws:// only to a loopback host) without a query. The token is a secret: the answer of the
// request is never logged, no failure text carries it, and the debug form shows no credential.
//
// Messages, compact JSON with the keys in byte order:
//
//     {"id":"<random>","type":"ping"}                      after every connection and at every heartbeat
//     {"id":<n>,"privateChannel":true,"response":true,"topic":"/account/balance","type":"subscribe"}
//
// A (un)subscription's id is a 32-bit number derived from its type and topic, the same for every message of one
// entry and direction, so that the answers can be matched: {"type":"ack","id":"<n>"} confirms it and
// {"type":"error","id":"<n>",...} refuses it, as does an error of no id (the connection's own: {"type":"error",
// "code":401,"data":"token is expired"}); the welcome, pongs, pushes and answers to other ids are skipped. A
// connection counts only once its re-subscriptions are answered (a refusal fails that attempt, and the stream tries
// again with a fresh token).
//
// The token answer names the keep-alive of its instance server ("pingInterval", "pingTimeout", in milliseconds):
// the stream pings at that interval, and a connection that has heard nothing for the interval and the timeout
// together is stalled (asked_keep_alive, the latest answer's).

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "ri_vevizidav/kucoin/rest/market.h"
#include "zq_core/client/rest/exchange_client_settings.h"
#include "zq_core/client/ws/message_builder.h"
#include "zq_core/domain/environment.h"

namespace ri_vevizidav::kucoin {

inline constexpr std::string_view message_builder_target = "ri_vevizidav::kucoin::message_builder";

// One answer of the token request, made into what a connection dials.
struct StreamAddress {
    std::string endpoint;  // the instance server's address, without token and connect id (shown in logs)
    std::string url;       // the address dialled: endpoint, token and connect id (a secret)
    // The instance server's "pingInterval" and "pingTimeout"; none where either is not above zero.
    std::optional<zq_core::client::ws::KeepAlive> keep_alive;
};

class MessageBuilderKucoin final : public zq_core::client::ws::WsMessageBuilder {
public:
    MessageBuilderKucoin(std::string api_key, std::string api_secret, std::string api_passphrase, KucoinMarket market,
                         zq_core::domain::Environment environment, EndpointKind kind,
                         zq_core::client::rest::ExchangeClientSettings settings = {});

    // One token request and the address made of its answer. Failures: "Unable to fetch bullet from Kucoin: " + the
    // request's error, or "Unable to parse bullet response from Kucoin: " + what is wrong with the answer.
    platform::async::Awaitable<std::expected<StreamAddress, std::string>> fetch_address() const;

    platform::async::Awaitable<std::expected<std::string, std::string>> build_url() const override;
    platform::net::ws::Message build_auth_message() const override;
    platform::net::ws::Message build_subscribe_message(zq_core::domain::SubscriptionMessage entry) const override;
    platform::net::ws::Message build_unsubscribe_message(zq_core::domain::SubscriptionMessage entry) const override;
    platform::net::ws::Message build_ping_message() const override;
    zq_core::client::ws::Confirmation confirms_subscription(const zq_core::domain::SubscriptionMessage& entry,
                                                            const platform::net::ws::Message& message) const override;
    zq_core::client::ws::Confirmation confirms_unsubscription(const zq_core::domain::SubscriptionMessage& entry,
                                                              const platform::net::ws::Message& message) const override;
    bool awaits_subscription_answers() const override { return true; }
    std::optional<zq_core::client::ws::KeepAlive> asked_keep_alive() const override;

    // The id of the entry's messages of one type ("subscribe" or "unsubscribe").
    static std::uint32_t message_id(const zq_core::domain::SubscriptionMessage& entry, std::string_view type);

    const std::shared_ptr<const RestClient>& rest_client() const { return rest_client_; }
    zq_core::domain::Environment environment() const { return environment_; }
    KucoinMarket market() const { return market_; }
    EndpointKind kind() const { return kind_; }

private:
    platform::net::ws::Message subscription(const zq_core::domain::SubscriptionMessage& entry,
                                            std::string_view type) const;

    // The keep-alive of the latest token answer.
    struct AskedKeepAlive {
        mutable std::mutex mutex;
        std::optional<zq_core::client::ws::KeepAlive> value;
    };

    std::shared_ptr<const RestClient> rest_client_;
    std::shared_ptr<AskedKeepAlive> keep_alive_ = std::make_shared<AskedKeepAlive>();
    zq_core::domain::Environment environment_;
    KucoinMarket market_;
    EndpointKind kind_;
};

// The address of one token answer (the body of the token request): the first instance server's endpoint with the
// token and `connect_id` in the query, or what is wrong with the answer (the text after the parse prefix).
std::expected<StreamAddress, std::string> address_of_answer(std::string_view body, std::string_view connect_id);

}  // namespace ri_vevizidav::kucoin

// MessageBuilderKucoin { rest_client: .., environment: Mainnet, market: LinearContract, kind: WebsocketPrivate }
template <>
struct platform::text::Debug<ri_vevizidav::kucoin::MessageBuilderKucoin> {
    static void write(std::string& out, const ri_vevizidav::kucoin::MessageBuilderKucoin& b) {
        DebugStruct(out, "MessageBuilderKucoin")
            .field("rest_client", *b.rest_client())
            .field("environment", b.environment())
            .field("market", b.market())
            .field("kind", b.kind())
            .finish();
    }
};

#pragma once

// The message builder of Gate.io's private futures and options streams for the generic private-stream client, one
// for every market (its row, market.h, names the channels). There is no login: every subscription carries its own
// signature.
//
//     {"auth":{"KEY":"<key>","SIGN":"<signature>","method":"api_key"},"channel":"futures.positions",
//      "event":"subscribe","payload":["<user id>","!all"],"time":<seconds>}
//         signature: hex HMAC-SHA512 of "channel=<channel>&event=subscribe&time=<seconds>" under the secret
//         payload: on every private futures and options channel the user id first (the topic's "user_id", else the
//         placeholder "0": Gate.io reads the account from the signature), then the topic's "contract" ("!all" when
//         it has none) on the channels that take contracts; empty on a spot channel
//     {"channel":"futures.positions","event":"unsubscribe","time":<seconds>}
//     {"channel":"futures.ping","time":<milliseconds>}     the heartbeat, also the first frame of every connection;
//     {"channel":"options.ping","time":<seconds>}          on the options stream, as Gate.io documents it there
//
// JSON is compact, with the keys of every object in byte order. The clock is read once per message, so its "time"
// and its signed text agree. The secret becomes a prepared HMAC key when the builder is made and is not kept; what
// the logs show of a subscription leaves its "auth" out.
//
// Gate.io answers a request on the request's channel, with its event: {"result":{"status":"success"}} confirms it,
// an "error" refuses it with the error's message; everything else (the heartbeat's pong, pushes, answers on other
// channels) is not that entry's answer. A connection counts only once its re-subscriptions are answered (a refusal
// fails that attempt, and the stream tries again).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ri_vevizidav/gateio/ws/private/market.h"
#include "zq_core/client/ws/message_builder.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::gateio::ws::private_ {

// The current Unix time in milliseconds; seconds are its whole part.
using MillisClock = std::function<std::uint64_t()>;

class MessageBuilderGateIo final : public zq_core::client::ws::WsMessageBuilder {
public:
    MessageBuilderGateIo(const PrivateMarket& market, std::string api_key, std::string_view api_secret, std::string url,
                         MillisClock clock = {});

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
    std::string shown_subscription(const platform::net::ws::Message& message) const override;

    // The channel an entry is subscribed and unsubscribed on.
    std::string channel_of(const zq_core::domain::SubscriptionMessage& entry) const;

private:
    const PrivateMarket* market_;
    std::string api_key_;
    zq_core::utils::HmacSha512Key key_;
    std::string url_;
    MillisClock clock_;
};

// "wss://" + the endpoint table's private-stream entry of the market; Demo fails with the table's text.
std::expected<std::string, GeneralError> stream_address(const PrivateMarket& market,
                                                        zq_core::domain::Environment environment);

}  // namespace ri_vevizidav::gateio::ws::private_

#pragma once

// The message builder of OKX's v5 private stream for the generic private-stream client, one for every OKX market
// (the market changes no message and no address):
//
//     {"args":[{"apiKey":"<key>","passphrase":"<pass>","sign":"<signature>","timestamp":"<seconds>"}],"op":"login"}
//         signature: Base64 HMAC-SHA256 of seconds + "GET/users/self/verify" under the secret
//     {"args":[{"channel":"positions","instType":"SWAP"}],"op":"subscribe"}    a "channel" parameter replaces the topic
//     ping
//
// JSON is compact, with the keys of every object in byte order. The address is "wss://" + the endpoint table's entry
// for the environment (Testnet has none: every opening fails with its text). The secret becomes a prepared HMAC key
// when the builder is made and is not kept; the login never shows in a log line.
//
// OKX answers the login with {"event":"login","code":"0"} or {"event":"error","code":..,"msg":..}, and a request
// with {"event":"subscribe"|"unsubscribe","arg":{..}} echoing its argument, or an error event. A connection counts
// only once OKX has answered its login and its re-subscriptions (a refusal fails that attempt, and the stream tries
// again); an entry is confirmed by its own echo and refused by an error event ("<code> <msg>"); everything else is
// skipped.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ri_vevizidav/okx/endpoints.h"
#include "zq_core/client/ws/message_builder.h"
#include "zq_core/domain/environment.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::okx {

inline constexpr std::string_view message_builder_target = "ri_vevizidav::okx::message_builder";

// The current Unix time in whole seconds.
using SecondsClock = std::function<std::uint64_t()>;

class MessageBuilderOkx final : public zq_core::client::ws::WsMessageBuilder {
public:
    MessageBuilderOkx(zq_core::domain::Environment environment, std::string api_key, std::string_view api_secret,
                      std::string passphrase, ApiType market, EndpointKind kind, SecondsClock clock = {});

    platform::async::Awaitable<std::expected<std::string, std::string>> build_url() const override;
    platform::net::ws::Message build_auth_message() const override;
    platform::net::ws::Message build_subscribe_message(zq_core::domain::SubscriptionMessage entry) const override;
    platform::net::ws::Message build_unsubscribe_message(zq_core::domain::SubscriptionMessage entry) const override;
    platform::net::ws::Message build_ping_message() const override;

    bool awaits_login_answer() const override { return true; }
    bool awaits_subscription_answers() const override { return true; }
    zq_core::client::ws::Confirmation confirms_login(const platform::net::ws::Message& message) const override;
    zq_core::client::ws::Confirmation confirms_subscription(const zq_core::domain::SubscriptionMessage& entry,
                                                            const platform::net::ws::Message& message) const override;
    zq_core::client::ws::Confirmation confirms_unsubscription(const zq_core::domain::SubscriptionMessage& entry,
                                                              const platform::net::ws::Message& message) const override;

private:
    platform::net::ws::Message build_message(const zq_core::domain::SubscriptionMessage& entry,
                                             std::string_view op) const;

    zq_core::domain::Environment environment_;
    std::string api_key_;
    zq_core::utils::HmacSha256Key key_;
    std::string passphrase_;
    ApiType market_;
    EndpointKind kind_;
    SecondsClock clock_;
};

// "wss://" + the endpoint table's entry; Testnet fails with the table's text.
std::expected<std::string, zq_core::domain::GeneralError> stream_address(zq_core::domain::Environment environment,
                                                                         EndpointKind kind);

}  // namespace ri_vevizidav::okx

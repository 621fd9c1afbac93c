#pragma once

// The messages of Newex's private stream for the kit's private client (zq_core/client/ws/message_builder.h); the
// exchange's own: its address, its messages and how its answers read (the model's API: rewrite). JSON is compact, keys
// in byte order:
//
//     {"args":{"key":"<key>","sign":"<hex HMAC-SHA256 of timestamp + \"login\">","timestamp":"<ms>"},"op":"login"}
//     {"op":"subscribe","topic":"orders"}        {"op":"unsubscribe","topic":"positions"}        {"op":"ping"}
//
// Newex answers {"op":"login","code":0} and {"op":"subscribe","topic":"orders","code":0}, any other code with its
// "msg" (a refusal: "<code> <msg>"). The stream waits for the login's answer and for every subscription's, so a
// connection counts once both are answered (what the order stream needs); every other message is skipped. The
// secret becomes a prepared key when the builder is made.

#include <string>
#include <string_view>

#include "zq_core/client/ws/message_builder.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::newex::ws::private_ {

class MessageBuilderNewex final : public zq_core::client::ws::WsMessageBuilder {
public:
    MessageBuilderNewex(std::string api_key, std::string api_secret, std::string url);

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
    std::string api_key_;
    zq_core::utils::HmacSha256Key key_;
    std::string url_;
};

}  // namespace ri_vevizidav::newex::ws::private_

// Newex's stream messages and answers (message_builder.h).

#include "ri_vevizidav/newex/ws/private/message_builder.h"

#include "platform/json/json.h"
#include "ri_vevizidav/newex/models/stream.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::newex::ws::private_ {

namespace {

namespace json = platform::json;
using platform::net::ws::Message;
using zq_core::client::ws::Confirmation;

// Sets "op" last and overwrites any "op" among `fields`, so the argument decides it. With no
// fields and "ping" the text is {"op":"ping"}.
Message stream_request(std::string_view op, json::Value::Object fields) {
    fields.insert_or_assign("op", json::Value(std::string(op)));
    return Message::text(json::to_string(json::Value(std::move(fields))));
}

Message topic_request(std::string_view op, const zq_core::domain::SubscriptionMessage& entry) {
    return stream_request(op, {{"topic", json::Value(entry.topic)}});
}

// The answer to `op` (on `topic`, where it names one): confirmed with code 0, else refused; any other message skipped.
Confirmation answer_to(const Message& message, std::string_view op, const std::optional<std::string>& topic) {
    auto answer = json::from_str<models::FrameHead>(message.payload);
    // A push has no "op", so it fails the comparison and is skipped. The topic must match exactly:
    // while "orders" is awaited, an answer for "positions" is skipped, and for a login, where no
    // topic is expected, an answer that names one is skipped as well.
    if (!answer || answer->op != op || answer->topic != topic) return Confirmation::skipped();
    // FrameHead's code defaults to 0, so an answer that leaves it out counts as confirmed. Code 7
    // with the message "denied" gives the refusal text "7 denied".
    if (answer->code != 0) return Confirmation::refused(std::to_string(answer->code) + " " + answer->msg);
    return Confirmation::confirmed();
}

}  // namespace

MessageBuilderNewex::MessageBuilderNewex(std::string api_key, std::string api_secret, std::string url)
    : api_key_(std::move(api_key)), key_(zq_core::utils::signing_key(api_secret)), url_(std::move(url)) {}

// Gives the address fixed at construction on every call; nothing in it depends on the time or the
// key, since the login travels in a message of its own.
platform::async::Awaitable<std::expected<std::string, std::string>> MessageBuilderNewex::build_url() const {
    co_return url_;
}

// The clock is read once and the same text is both signed and sent; two readings could differ and
// the signature would no longer match. For a timestamp of 1000 the signed text is "1000login".
// Each call makes a new timestamp, so the message should be built when it is about to be sent.
Message MessageBuilderNewex::build_auth_message() const {
    const std::string timestamp = std::to_string(zq_core::utils::now_millis());
    json::Value::Object args{{"key", json::Value(api_key_)},
                             {"sign", json::Value(key_.sign_hex(timestamp + "login"))},
                             {"timestamp", json::Value(timestamp)}};
    return stream_request("login", {{"args", json::Value(std::move(args))}});
}

Message MessageBuilderNewex::build_subscribe_message(zq_core::domain::SubscriptionMessage entry) const {
    return topic_request("subscribe", entry);
}

Message MessageBuilderNewex::build_unsubscribe_message(zq_core::domain::SubscriptionMessage entry) const {
    return topic_request("unsubscribe", entry);
}

Message MessageBuilderNewex::build_ping_message() const { return stream_request("ping", {}); }

// Passes no topic, because a login's answer belongs to the connection and not to a subscription.
Confirmation MessageBuilderNewex::confirms_login(const Message& message) const {
    return answer_to(message, "login", std::nullopt);
}

// Compares with the entry's own topic, so that with several subscriptions pending each answer
// settles just the one it names.
Confirmation MessageBuilderNewex::confirms_subscription(const zq_core::domain::SubscriptionMessage& entry,
                                                        const Message& message) const {
    return answer_to(message, "subscribe", entry.topic);
}

Confirmation MessageBuilderNewex::confirms_unsubscription(const zq_core::domain::SubscriptionMessage& entry,
                                                          const Message& message) const {
    return answer_to(message, "unsubscribe", entry.topic);
}

}  // namespace ri_vevizidav::newex::ws::private_

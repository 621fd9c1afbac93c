/*
 * Writes the requests of OKX's private stream and judges the replies to them. Subscribe and
 * unsubscribe requests share one path, and the argument object built for a request is built again
 * to recognise its echo. Replies pass through one parser that lets only JSON objects with an event
 * name through, and each is then judged confirmed, refused or skipped. The builder keeps no record
 * of what it sent, so the caller passes the entry in question along with the message.
 */
#include "ri_vevizidav/okx/ws/private/message_builder.h"

#include <chrono>
#include <map>

#include "platform/json/json.h"
#include "platform/log/log.h"

namespace ri_vevizidav::okx {

namespace json = platform::json;
using platform::net::ws::Message;
using platform::net::ws::MessageKind;
using zq_core::client::ws::Confirmation;
using zq_core::domain::SubscriptionMessage;

namespace {

std::uint64_t now_seconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// The argument object of an entry: "channel" = the topic, then every parameter ("channel" among them replaces it).
json::Value::Object argument(const SubscriptionMessage& entry) {
    json::Value::Object arg{{"channel", json::Value(entry.topic)}};
    for (const auto& [key, value] : entry.params) arg.insert_or_assign(key, json::Value(value));
    return arg;
}

// A missing member and one that is not a string both give "", so callers need no separate check; a
// code sent as the number 0 therefore does not equal "0".
std::string text_member(const json::Value& object, std::string_view key) {
    const json::Value* member = object.find(key);
    const std::string* text = member != nullptr ? member->if_string() : nullptr;
    return text != nullptr ? *text : std::string();
}

// An event of OKX's: its name, or "" for anything else.
std::optional<json::Value> event_of(const Message& message, std::string& event) {
    if (message.kind != MessageKind::text) return std::nullopt;
    auto value = json::from_str<json::Value>(message.payload);
    // A plain-text "pong" stops here, as does a push without an "event" member at the check below,
    // and the callers skip both.
    if (!value || !value->is_object()) return std::nullopt;
    event = text_member(*value, "event");
    if (event.empty()) return std::nullopt;
    return std::move(*value);
}

// An event with code "7" and msg "bad sign" gives the text "7 bad sign"; a missing part leaves its
// side of the space empty.
Confirmation refusal(const json::Value& event) {
    return Confirmation::refused(text_member(event, "code") + " " + text_member(event, "msg"));
}

// An error event is judged before the argument is looked at, so it refuses the entry being asked
// about whether or not it echoes one.
Confirmation answer_of(const SubscriptionMessage& entry, const Message& message, std::string_view op) {
    std::string event;
    auto value = event_of(message, event);
    if (!value) return Confirmation::skipped();
    if (event == "error") return refusal(*value);
    if (event != op) return Confirmation::skipped();
    const json::Value* arg = value->find("arg");
    // The echo must equal the request's argument as a whole. For "positions" with "instType"
    // "SWAP", an echo carrying "OPTION", or one with an additional key, is skipped and the wait
    // goes on.
    if (arg == nullptr || !arg->is_object() || *arg != json::Value(argument(entry))) return Confirmation::skipped();
    return Confirmation::confirmed();
}

}  // namespace

std::expected<std::string, zq_core::domain::GeneralError> stream_address(zq_core::domain::Environment environment,
                                                                         EndpointKind kind) {
    // The market changes no address.
    auto url = get_url(ApiType::LinearContract, environment, kind);
    if (!url) return std::unexpected(std::move(url.error()));
    return "wss://" + std::string(*url);
}

// An empty clock falls back to the system clock, since calling an empty std::function would throw;
// a caller can pass its own clock to get a fixed timestamp.
MessageBuilderOkx::MessageBuilderOkx(zq_core::domain::Environment environment, std::string api_key,
                                     std::string_view api_secret, std::string passphrase, ApiType market,
                                     EndpointKind kind, SecondsClock clock)
    : environment_(environment),
      api_key_(std::move(api_key)),
      key_(api_secret),
      passphrase_(std::move(passphrase)),
      market_(market),
      kind_(kind),
      clock_(clock ? std::move(clock) : SecondsClock(&now_seconds)) {}

platform::async::Awaitable<std::expected<std::string, std::string>> MessageBuilderOkx::build_url() const {
    auto address = stream_address(environment_, kind_);
    // The interface carries errors as text, so the table's error is flattened to a string here.
    if (!address) co_return std::unexpected(address.error().to_string());
    co_return std::move(*address);
}

Message MessageBuilderOkx::build_auth_message() const {
    // The clock is read once because the signed text and the sent "timestamp" must agree. At
    // 1700000000 the signature covers "1700000000GET/users/self/verify" and the message carries
    // "1700000000"; a second reading could fall in the next second and spoil the signature.
    const auto timestamp = std::to_string(clock_());
    json::Value::Object arg{{"apiKey", json::Value(api_key_)},
                            {"passphrase", json::Value(passphrase_)},
                            {"sign", json::Value(key_.sign_base64(timestamp + "GET/users/self/verify"))},
                            {"timestamp", json::Value(timestamp)}};
    json::Value::Object body{{"args", json::Value(json::Value::Array{json::Value(std::move(arg))})},
                             {"op", json::Value("login")}};
    return Message::text(json::to_string(json::Value(std::move(body))));
}

Message MessageBuilderOkx::build_subscribe_message(SubscriptionMessage entry) const {
    return build_message(entry, "subscribe");
}

Message MessageBuilderOkx::build_unsubscribe_message(SubscriptionMessage entry) const {
    return build_message(entry, "unsubscribe");
}

Message MessageBuilderOkx::build_ping_message() const { return Message::text("ping"); }

Message MessageBuilderOkx::build_message(const SubscriptionMessage& entry, std::string_view op) const {
    json::Value::Object body{{"args", json::Value(json::Value::Array{json::Value(argument(entry))})},
                             {"op", json::Value(std::string(op))}};
    auto message = Message::text(json::to_string(json::Value(std::move(body))));
    // The login is built apart from this path, which keeps the key, passphrase and signature out
    // of this log line.
    KN_LOG_INFO(message_builder_target, "[build_message] Websocket subscription message {}", message.payload);
    return message;
}

Confirmation MessageBuilderOkx::confirms_login(const Message& message) const {
    std::string event;
    auto value = event_of(message, event);
    if (!value) return Confirmation::skipped();
    if (event == "error") return refusal(*value);
    if (event != "login") return Confirmation::skipped();
    // A login event alone is not enough: with a code other than "0" it counts as a refusal, with
    // the same text as an error event.
    return text_member(*value, "code") == "0" ? Confirmation::confirmed() : refusal(*value);
}

Confirmation MessageBuilderOkx::confirms_subscription(const SubscriptionMessage& entry, const Message& message) const {
    return answer_of(entry, message, "subscribe");
}

Confirmation MessageBuilderOkx::confirms_unsubscription(const SubscriptionMessage& entry,
                                                        const Message& message) const {
    return answer_of(entry, message, "unsubscribe");
}

}  // namespace ri_vevizidav::okx

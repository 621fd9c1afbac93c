#include "ri_vevizidav/gateio/ws/private/message_builder.h"

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::gateio::ws::private_ {

namespace json = platform::json;
using platform::net::ws::Message;
using zq_core::client::ws::Confirmation;
using zq_core::domain::SubscriptionMessage;

namespace {

std::string param_of(const SubscriptionMessage& entry, std::string_view key, std::string_view absent = {}) {
    const auto found = entry.params.find(std::string(key));
    return found != entry.params.end() ? found->second : std::string(absent);
}

// The futures and options private channels whose payload begins with the user id, and whether the contracts follow
// it. The user id is no more than a placeholder to Gate.io (the subscription's signature names the account), so a
// topic that carries none sends `user_id_placeholder`; a topic without "contract" takes every contract ("!all").
struct UserTopic {
    std::string_view topic;
    bool contracts;
};
constexpr UserTopic user_topics[] = {
    {"orders", true},           {"usertrades", true},      {"positions", true},          {"liquidates", true},
    {"auto_deleverages", true}, {"position_closes", true}, {"reduce_risk_limits", true}, {"autoorders", true},
    {"user_settlements", true}, {"balances", false},
};
constexpr std::string_view user_id_placeholder = "0";

const UserTopic* user_topic(std::string_view topic) {
    for (const UserTopic& entry : user_topics) {
        if (entry.topic == topic) return &entry;
    }
    return nullptr;
}

const std::string* text_member(const json::Value& object, std::string_view key) {
    const json::Value* member = object.find(key);
    return member != nullptr ? member->if_string() : nullptr;
}

// The reason of an "error" member: its "message", else the error as JSON.
std::string error_text(const json::Value& error) {
    if (const auto* text = error.if_string()) return *text;
    if (const auto* message = text_member(error, "message")) return *message;
    return json::to_string(error);
}

// The answer to a request for `channel` with `event`: confirmed by a success, refused by an error.
Confirmation answer_of(const Message& message, const std::string& channel, std::string_view event) {
    auto value = json::from_str<json::Value>(message.payload);
    if (!value || !value->is_object()) return Confirmation::skipped();
    const auto* answered_channel = text_member(*value, "channel");
    const auto* answered_event = text_member(*value, "event");
    if (answered_channel == nullptr || *answered_channel != channel || answered_event == nullptr ||
        *answered_event != event) {
        return Confirmation::skipped();
    }
    if (const json::Value* error = value->find("error"); error != nullptr && !error->is_null()) {
        return Confirmation::refused(error_text(*error));
    }
    const json::Value* result = value->find("result");
    const auto* status = result != nullptr ? text_member(*result, "status") : nullptr;
    if (status != nullptr && *status == "success") return Confirmation::confirmed();
    return Confirmation::skipped();
}

}  // namespace

std::expected<std::string, GeneralError> stream_address(const PrivateMarket& market,
                                                        zq_core::domain::Environment environment) {
    auto address = get_url(market.api_type, environment, EndpointKind::WebsocketPrivate);
    if (!address) return std::unexpected(std::move(address.error()));
    return "wss://" + std::string(*address);
}

MessageBuilderGateIo::MessageBuilderGateIo(const PrivateMarket& market, std::string api_key,
                                           std::string_view api_secret, std::string url, MillisClock clock)
    : market_(&market),
      api_key_(std::move(api_key)),
      key_(api_secret),
      url_(std::move(url)),
      clock_(clock ? std::move(clock) : MillisClock(&zq_core::utils::now_millis)) {}

platform::async::Awaitable<std::expected<std::string, std::string>> MessageBuilderGateIo::build_url() const {
    co_return url_;
}

Message MessageBuilderGateIo::build_auth_message() const { return build_ping_message(); }

std::string MessageBuilderGateIo::channel_of(const SubscriptionMessage& entry) const {
    if (market_->cross_balances_on_spot && entry.topic == "cross_balances") return "spot." + entry.topic;
    return std::string(market_->channel_prefix) + entry.topic;
}

Message MessageBuilderGateIo::build_subscribe_message(SubscriptionMessage entry) const {
    const std::uint64_t seconds = clock_() / 1000;
    const std::string channel = channel_of(entry);
    json::Value::Array payload;
    if (const UserTopic* topic = channel.starts_with("spot.") ? nullptr : user_topic(entry.topic)) {
        payload.emplace_back(param_of(entry, "user_id", user_id_placeholder));
        if (topic->contracts) payload.emplace_back(param_of(entry, "contract", "!all"));
    }
    const std::string signed_text = "channel=" + channel + "&event=subscribe&time=" + std::to_string(seconds);
    json::Value::Object auth{{"KEY", json::Value(api_key_)},
                             {"SIGN", json::Value(key_.sign_hex(signed_text))},
                             {"method", json::Value("api_key")}};
    json::Value::Object body{{"channel", json::Value(channel)},
                             {"event", json::Value("subscribe")},
                             {"payload", json::Value(std::move(payload))},
                             {"time", json::Value(seconds)}};
    KN_LOG_INFO(market_->message_builder_target, "[build_subscription] Websocket subscription message {}",
                json::to_string(json::Value(body)));
    body.emplace("auth", json::Value(std::move(auth)));
    return Message::text(json::to_string(json::Value(std::move(body))));
}

Message MessageBuilderGateIo::build_unsubscribe_message(SubscriptionMessage entry) const {
    json::Value::Object body{{"channel", json::Value(channel_of(entry))},
                             {"event", json::Value("unsubscribe")},
                             {"time", json::Value(clock_() / 1000)}};
    return Message::text(json::to_string(json::Value(std::move(body))));
}

Message MessageBuilderGateIo::build_ping_message() const {
    const std::uint64_t millis = clock_();
    json::Value::Object body{{"channel", json::Value(std::string(market_->channel_prefix) + "ping")},
                             {"time", json::Value(market_->ping_in_seconds ? millis / 1000 : millis)}};
    auto message = Message::text(json::to_string(json::Value(std::move(body))));
    KN_LOG_INFO(market_->message_builder_target, "Websocket heartbeat message {}", message.payload);
    return message;
}

Confirmation MessageBuilderGateIo::confirms_subscription(const SubscriptionMessage& entry,
                                                         const Message& message) const {
    return answer_of(message, channel_of(entry), "subscribe");
}

Confirmation MessageBuilderGateIo::confirms_unsubscription(const SubscriptionMessage& entry,
                                                           const Message& message) const {
    return answer_of(message, channel_of(entry), "unsubscribe");
}

std::string MessageBuilderGateIo::shown_subscription(const Message& message) const {
    auto value = json::from_str<json::Value>(message.payload);
    if (!value || value->if_object() == nullptr) return message.payload;
    value->if_object()->erase("auth");
    return json::to_string(*value);
}

}  // namespace ri_vevizidav::gateio::ws::private_

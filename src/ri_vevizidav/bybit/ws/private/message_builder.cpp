/*
 * Turns subscription entries into Bybit's request messages and reads Bybit's replies back into
 * confirmations. Outgoing requests pass through build_request, which gets the topic from
 * topic_text; incoming frames pass through answer_of, which is told the kind of reply to look for.
 * The builder's methods change none of its fields after construction, so a reconnection can ask
 * the same object for its messages again. The stream rules decide how a failed opening is worded.
 */
#include "ri_vevizidav/bybit/ws/private/message_builder.h"

#include "platform/json/read.h"
#include "platform/log/log.h"
#include "ri_vevizidav/bybit/models/operation.h"
#include "ri_vevizidav/bybit/ws/stream_messages.h"
#include "zq_core/client/ws/order_stream.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit::ws::private_ {

using platform::net::ws::Message;
using zq_core::client::ws::Confirmation;
using zq_core::domain::SubscriptionMessage;

// An empty clock, the default argument, falls back to the system's current milliseconds; a caller
// can pass its own to fix the time a login is signed with.
MessageBuilderBybit::MessageBuilderBybit(std::string api_key, std::string_view api_secret, std::string url,
                                         std::string log_target, MillisClock clock, StreamRules rules)
    : api_key_(std::move(api_key)),
      rkey_(api_secret),
      url_(std::move(url)),
      log_target_(std::move(log_target)),
      clock_(clock ? std::move(clock) : MillisClock(&zq_core::utils::now_millis)),
      rules_(rules) {}

platform::async::Awaitable<std::expected<std::string, std::string>> MessageBuilderBybit::build_url() const {
    co_return url_;
}

// Reads the clock at each call, so a login sent on a reconnection is signed for the current time.
// With an empty key the ping takes its place, and awaits_login_answer is false in that same case,
// so no login reply is waited for.
Message MessageBuilderBybit::build_auth_message() const {
    if (api_key_.empty()) return ping_message();
    return login_message(api_key_, rkey_, clock_());
}

Message MessageBuilderBybit::build_subscribe_message(SubscriptionMessage entry) const {
    return build_request(entry, "subscribe");
}

Message MessageBuilderBybit::build_unsubscribe_message(SubscriptionMessage entry) const {
    return build_request(entry, "unsubscribe");
}

Message MessageBuilderBybit::build_ping_message() const { return ping_message(); }

// Puts a single topic in the request, so a refusal concerns one entry and not a whole batch.
Message MessageBuilderBybit::build_request(const SubscriptionMessage& entry, std::string_view op) const {
    auto message = request_message(op, {topic_text(entry)});
    KN_LOG_INFO(log_target_, "[build_request] Websocket subscription message {}", message.payload);
    return message;
}

namespace {

// The reply of the operation `Reply` (Subscription or Unsubscription) confirms or refuses; anything else, a
// pong or a push included, is not an answer.
template <class Reply>
Confirmation answer_of(const Message& message) {
    // Frames that are not text, text that is no operation and replies to another operation are all
    // skipped, not refused: pushes and pongs may arrive while a reply is awaited and must not fail
    // the request.
    if (message.kind != platform::net::ws::MessageKind::text) return Confirmation::skipped();
    auto operation = platform::json::from_str<models::Operation>(message.payload);
    if (!operation) return Confirmation::skipped();
    const auto* reply = std::get_if<Reply>(&*operation);
    if (reply == nullptr) return Confirmation::skipped();
    return reply->success ? Confirmation::confirmed() : Confirmation::refused(reply->ret_msg);
}

}  // namespace

// The reply is matched by its operation alone; the entry is not compared with it.
Confirmation MessageBuilderBybit::confirms_subscription(const SubscriptionMessage&, const Message& message) const {
    return answer_of<models::Subscription>(message);
}

Confirmation MessageBuilderBybit::confirms_unsubscription(const SubscriptionMessage&, const Message& message) const {
    return answer_of<models::Unsubscription>(message);
}

Confirmation MessageBuilderBybit::confirms_login(const Message& message) const {
    auto verdict = answer_of<models::Authentication>(message);
    if (verdict.kind == Confirmation::Kind::Refused) verdict.text.append(login_refusal_hint);
    return verdict;
}

std::string MessageBuilderBybit::shown_failure(const platform::net::ws::WsError& error,
                                               std::chrono::nanoseconds limit) const {
    // listener_rules leave the name empty and get the base class's text; order_stream_rules name
    // Bybit and get the order stream's wording.
    if (rules_.failures_named.empty()) return WsMessageBuilder::shown_failure(error, limit);
    return zq_core::client::ws::order_stream_connection_failure(rules_.failures_named, error, limit);
}

// The parameter goes in before the pair. A "kline" entry for ETH/USDT without an "interval"
// becomes "kline.1", its kind is still "kline", and so it ends as "kline.1.ETHUSDT".
std::string topic_text(const SubscriptionMessage& entry) {
    std::string topic = entry.topic;
    const auto parameter = [&entry](const char* name) {
        const auto found = entry.params.find(name);
        return found != entry.params.end() ? found->second : std::string("1");
    };
    if (topic == "orderbook") {
        topic.append(".").append(parameter("depth"));
    } else if (topic == "kline" || topic == "kline_lt") {
        topic.append(".").append(parameter("interval"));
    }
    // The private topics go alone, also with a market after a dot ("order.linear").
    const std::string_view kind = std::string_view(topic).substr(0, topic.find('.'));
    // kind is a view into topic, and the append below may move topic's storage, so kind must not
    // be read after it. A topic without a dot is its own kind, as find then returns npos and
    // substr takes the whole text.
    if (kind != "position" && kind != "execution" && kind != "order" && kind != "wallet" && kind != "greeks") {
        topic.append(".").append(entry.currency_pair.to_symbol());
    }
    return topic;
}

}  // namespace ri_vevizidav::bybit::ws::private_

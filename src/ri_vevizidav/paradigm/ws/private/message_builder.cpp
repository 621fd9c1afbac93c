/*
 * Composes the private stream's address and the JSON-RPC frames sent over it. The real and the
 * masked address come from one function, so they differ only in the key part, and all frames come
 * from another that adds an id or params on request. The builder keeps a finished address and no
 * counter, so equal input gives equal frames.
 */
#include "ri_vevizidav/paradigm/ws/private/message_builder.h"

#include "platform/json/free_value.h"
#include "platform/json/write.h"
#include "platform/log/log.h"
#include "zq_core/utils/uri_query_builder.h"

namespace ri_vevizidav::paradigm::ws::private_ {

namespace json = platform::json;
using platform::net::ws::Message;

namespace {

std::expected<std::string, zq_core::domain::GeneralError> address_with(zq_core::domain::Environment environment,
                                                                       std::string_view shown_key, bool encode) {
    auto host = get_url(ApiType::FutureSpreadDashboard, environment, EndpointKind::WebsocketPrivate);
    if (!host) return std::unexpected(std::move(host.error()));
    std::string address = "wss://" + std::string(*host) + "/v1/fs?api-key=";
    if (encode) {
        // Encoding keeps the key inside its own query parameter: an "&" in it would otherwise
        // start a new one.
        zq_core::utils::append_percent_encoded(address, shown_key);
    } else {
        // The mask is appended as it is, since encoding could change its asterisks.
        address.append(shown_key);
    }
    address.append("&cancel_on_disconnect=false");
    return address;
}

// Heartbeats carry an id and channel requests do not. In JSON-RPC 2.0 a request without an id is a
// notification, to which the server owes no reply.
Message request(std::string_view method, std::optional<json::Value> params, bool with_id) {
    json::Value::Object body{{"jsonrpc", json::Value("2.0")}, {"method", json::Value(std::string(method))}};
    // The id is the same for each heartbeat, so replies cannot be matched to a particular one by
    // id.
    if (with_id) body["id"] = json::Value(json::Number::from_u64(1));
    if (params) body["params"] = std::move(*params);
    return Message::text(json::to_string(json::Value(std::move(body))));
}

Message channel_request(std::string_view method, std::string topic) {
    json::Value::Object params{{"channel", json::Value(std::move(topic))}};
    return request(method, json::Value(std::move(params)), false);
}

}  // namespace

std::expected<std::string, zq_core::domain::GeneralError> stream_address(zq_core::domain::Environment environment,
                                                                         std::string_view api_key) {
    return address_with(environment, api_key, true);
}

std::expected<std::string, zq_core::domain::GeneralError> shown_address(zq_core::domain::Environment environment) {
    return address_with(environment, "***", false);
}

// Gives a copy of the address fixed at construction, so repeated calls yield the same one and the
// error branch is not used.
platform::async::Awaitable<std::expected<std::string, std::string>> MessageBuilderParadigm::build_url() const {
    co_return url_;
}

// The key in the address already identifies the account, so the first frame needs no credentials
// and a heartbeat serves.
Message MessageBuilderParadigm::build_auth_message() const { return build_ping_message(); }

Message MessageBuilderParadigm::build_ping_message() const { return request("heartbeat", std::nullopt, true); }

Message MessageBuilderParadigm::build_subscribe_message(zq_core::domain::SubscriptionMessage entry) const {
    Message message = channel_request("subscribe", std::move(entry.topic));
    // The logged payload holds the method and topic but not the key, which appears only in the
    // address.
    KN_LOG_INFO(market_->message_builder_target, "[build_subscription] Websocket subscription message {}",
                message.payload);
    return message;
}

Message MessageBuilderParadigm::build_unsubscribe_message(zq_core::domain::SubscriptionMessage entry) const {
    return channel_request("unsubscribe", std::move(entry.topic));
}

}  // namespace ri_vevizidav::paradigm::ws::private_

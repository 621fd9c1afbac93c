#include "ri_vevizidav/newex/ws/private/order_listener.h"

#include "platform/text/duration.h"
#include "ri_vevizidav/newex/models/conversion.h"

namespace ri_vevizidav::newex::ws::private_ {

namespace {

using zq_core::client::ws::OrderStreamAnswer;

OrderStreamAnswer answer_kind(const std::string& op) {
    if (op == "login") return OrderStreamAnswer::Login;
    if (op == "subscribe") return OrderStreamAnswer::Subscription;
    if (op == "pong") return OrderStreamAnswer::Heartbeat;
    return OrderStreamAnswer::Other;
}

std::optional<zq_core::domain::UnifiedOrderUpdates> read_order_frame(
    const platform::net::ws::Message& frame, zq_core::client::ws::OrderStreamReading& reading,
    zq_core::domain::Exchange market, const Client::SymbolInfoMap& symbols,
    const zq_core::domain::OrderStreamContext& context) {
    auto head = platform::json::from_str<models::FrameHead>(frame.payload);
    if (!head) return reading.unread_frame(head.error().display(), "not a frame of Newex's");
    if (head->op) return reading.answered(answer_kind(*head->op), head->code != 0, frame.payload);
    if (head->topic != "orders") return std::nullopt;
    auto push = platform::json::from_str<models::OrderPush>(frame.payload);
    if (!push) return reading.unread_frame(push.error().display(), "an order push that does not read");
    return reading.updates(push->data, "orderId", &models::Order::order_id, [&](const models::Order& order) {
        return models::to_order_update(order, market, symbols, context.own_symbols);
    });
}

boost::asio::awaitable<std::expected<Client, WsError>> create_order_client(
    const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
    std::optional<std::string> client_id, zq_core::domain::Environment environment, zq_core::domain::SharedCache cache,
    std::optional<Client::SymbolInfoMap> held) {
    return Client::create(market, std::move(settings), std::move(api_key), std::move(api_secret), std::move(client_id),
                          environment, std::move(cache), std::move(held));
}

}  // namespace

const zq_core::client::ws::OrderStreamRows<Client> order_stream{
    &create_order_client, &private_stream_address,      &read_order_frame,
    &order_stream_error,  "newex::ws::client::private", "newex::ws::client",
};

std::string order_stream_error(const WsError& error, std::chrono::nanoseconds limit) {
    const auto* failure = error.client_error();
    if (failure == nullptr) return error.to_string();
    if (const auto* refusal = failure->refusal()) return "Subscription refused by Newex: " + *refusal;
    if (failure->kind() == zq_core::client::ws::WsExchangeClientError::Kind::SubscriptionTimeout) {
        return "No answer to the login and subscription within " + platform::text::duration_debug(limit);
    }
    return failure->display();
}

}  // namespace ri_vevizidav::newex::ws::private_

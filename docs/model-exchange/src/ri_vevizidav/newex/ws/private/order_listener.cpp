// Newex's frames read into the kit's order-stream reading, and its rows (order_listener.h).

#include "ri_vevizidav/newex/ws/private/order_listener.h"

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

}  // namespace

const zq_core::client::ws::OrderStreamRows<Client> order_stream{
    .create = &Client::create,
    .address = &private_stream_address,
    .read = &read_order_frame,
    .reconnect_target = "newex::ws::client::private",
    .stream_target = "newex::ws::client",
    .exchange_name = "Newex",
};

}  // namespace ri_vevizidav::newex::ws::private_

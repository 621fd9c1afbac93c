// Newex's frames read into the kit's order-stream reading, and its rows (order_listener.h).

#include "ri_vevizidav/newex/ws/private/order_listener.h"

#include "ri_vevizidav/newex/models/conversion.h"

namespace ri_vevizidav::newex::ws::private_ {

namespace {

using zq_core::client::ws::OrderStreamAnswer;

// Sorts an answer by its "op" alone; whether it was a refusal is decided by the caller from the
// code. An unsubscribe's answer falls under Other.
OrderStreamAnswer answer_kind(const std::string& op) {
    if (op == "login") return OrderStreamAnswer::Login;
    if (op == "subscribe") return OrderStreamAnswer::Subscription;
    if (op == "pong") return OrderStreamAnswer::Heartbeat;
    return OrderStreamAnswer::Other;
}

// Each order read with the table that lists its symbol (the market's, or its list asked again for one listed since).
boost::asio::awaitable<std::optional<zq_core::domain::UnifiedOrderUpdates>> read_order_frame(
    const platform::net::ws::Message& frame, zq_core::client::ws::OrderStreamReading& reading,
    zq_core::domain::Exchange market, const zq_core::client::rest::SymbolsListing& listing,
    const zq_core::domain::OrderStreamContext& context) {
    // The payload is parsed twice: first for the head, which tells what kind of frame it is, then
    // as a push once the topic is known.
    auto head = platform::json::from_str<models::FrameHead>(frame.payload);
    if (!head) co_return reading.unread_frame(head.error().display(), "not a frame of Newex's");
    // Must come before the topic test: a subscription's answer carries both "op" and
    // "topic":"orders", and would otherwise be read as a push of records.
    if (head->op) co_return reading.answered(answer_kind(*head->op), head->code != 0, frame.payload);
    // Frames of another topic, or of none, yield no updates and are not reported as unread.
    if (head->topic != "orders") co_return std::nullopt;
    auto push = platform::json::from_str<models::OrderPush>(frame.payload);
    if (!push) co_return reading.unread_frame(push.error().display(), "an order push that does not read");
    // The tables are awaited for the whole push beforehand, since the lambda below is a plain
    // function that cannot wait; it only picks the table for each order's symbol.
    const auto tables = co_await zq_core::client::rest::ListedTables::of(push->data, &models::Order::symbol, listing);
    co_return reading.updates(push->data, "orderId", &models::Order::order_id, [&](const models::Order& order) {
        return models::to_order_update(order, market, tables(order.symbol), context.own_symbols);
    });
}

}  // namespace

// The kit reaches this exchange's client, address and frame reader through these pointers, so
// their signatures must stay as OrderStreamRows expects.
const zq_core::client::ws::OrderStreamRows<Client> order_stream{
    .create = &Client::create,
    .address = &private_stream_address,
    .read = &read_order_frame,
    .reconnect_target = "newex::ws::client::private",
    .stream_target = "newex::ws::client",
    .exchange_name = "Newex",
};

}  // namespace ri_vevizidav::newex::ws::private_

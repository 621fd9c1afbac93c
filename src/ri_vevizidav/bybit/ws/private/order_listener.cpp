/*
 * Plugs Bybit into the generic order stream through a table of functions: one opens the client,
 * one gives the address, one reads a frame. read_frame parses the payload and sorts it into an
 * answer, a push of executions or a push of orders, then passes it to the OrderStreamReading,
 * which makes the result. Records are converted with the symbol table fetched for them just
 * before. Pushes of another kind give no updates.
 */
#include "ri_vevizidav/bybit/ws/private/order_listener.h"

#include <utility>

#include "platform/log/log.h"
#include "ri_vevizidav/bybit/models/stream_message.h"
#include "ri_vevizidav/bybit/models/stream_order_conversion.h"
#include "ri_vevizidav/bybit/ws/order_stream_lines.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

namespace net = platform::net::ws;
using zq_core::client::ws::OrderStreamAnswer;
using zq_core::client::ws::OrderStreamReading;
using zq_core::domain::UnifiedOrderUpdates;

// What an answer is to the order stream's reading.
OrderStreamAnswer answer_kind(const models::Operation& operation) {
    // An unsubscription reply has no case of its own and counts as Other.
    if (std::holds_alternative<models::Heartbeat>(operation)) return OrderStreamAnswer::Heartbeat;
    if (std::holds_alternative<models::Authentication>(operation)) return OrderStreamAnswer::Login;
    if (std::holds_alternative<models::Subscription>(operation)) return OrderStreamAnswer::Subscription;
    return OrderStreamAnswer::Other;
}

// What a frame of Bybit's order stream is; each record read with the table that lists its symbol.
boost::asio::awaitable<std::optional<UnifiedOrderUpdates>> read_frame(
    const net::Message& frame, OrderStreamReading& reading, zq_core::domain::Exchange market,
    const zq_core::client::rest::SymbolsListing& listing, const zq_core::domain::OrderStreamContext& context) {
    using zq_core::client::rest::ListedTables;
    // The frame, reading, listing and context are references used across the awaits below, so the
    // caller has to keep them alive until this coroutine ends.
    auto parsed = models::parse_stream_message(frame.payload);
    // An unreadable frame is reported to the reading with the parse error and the reason taken
    // from the raw payload, rather than thrown.
    if (!parsed) co_return reading.unread_frame(parsed.error().display(), models::rejection_reason(frame.payload));
    if (const auto* operation = std::get_if<models::Operation>(&*parsed)) {
        if (operation->refused()) {
            const bool login = std::holds_alternative<models::Authentication>(*operation);
            KN_LOG_ERROR(order_stream_target, "{} refused by Bybit: {}", login ? "Login" : "Request",
                         *operation->ret_msg());
        }
        // Refused answers are passed on as well as logged, so the reading can act on them. A
        // heartbeat's text is left empty, the other kinds carry theirs.
        const auto kind = answer_kind(*operation);
        co_return reading.answered(kind, operation->refused(),
                                   kind == OrderStreamAnswer::Heartbeat ? "" : models::operation_text(*operation));
    }
    // Whatever is not an operation has to be a push here, as std::get throws for any other
    // alternative.
    const auto& push = std::get<models::StreamPush>(*parsed);
    if (const auto* executions = std::get_if<models::ExecutionPush>(&push)) {
        // The tables are awaited before the conversion because the lambda given to fills is an
        // ordinary function and cannot await. Executions of different symbols in one push can thus
        // each be read with their own table.
        const auto tables = co_await ListedTables::of(executions->data, &models::StreamExecution::symbol, listing);
        co_return reading.fills(executions->data, "orderId", &models::StreamExecution::orderId,
                                [&](const models::StreamExecution& execution) {
                                    return models::to_fill(execution, market, tables(execution.symbol),
                                                           context.own_symbols);
                                });
    }
    // A position or wallet push, for instance, is neither executions nor orders and ends here with
    // nullopt.
    const auto* orders = std::get_if<models::OrderPush>(&push);
    if (orders == nullptr) co_return std::nullopt;
    const auto tables = co_await ListedTables::of(orders->data, &models::StreamOrder::symbol, listing);
    co_return reading.updates(
        orders->data, "orderId", &models::StreamOrder::orderId, [&](const models::StreamOrder& order) {
            return models::to_order_update(order, market, tables(order.symbol), context.own_symbols);
        });
}

// The private client with the order stream's rules.
boost::asio::awaitable<std::expected<Client, WsError>> create_order_client(
    const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
    std::optional<std::string> client_id, zq_core::domain::Environment environment, zq_core::domain::SharedCache cache,
    std::optional<models::SymbolInfoMap> held) {
    // Fixes order_stream_rules in place of the default listener_rules, so this connection sends no
    // Ping frames and its first heartbeat waits one interval. The wrapper is needed since a
    // function pointer carries no default arguments.
    return Client::create(market, std::move(settings), std::move(api_key), std::move(api_secret), std::move(client_id),
                          environment, std::move(cache), order_stream_rules, std::move(held));
}

// Asks the same function as Client::create, so the address told here matches the one connected to.
std::expected<std::string, zq_core::domain::GeneralError> order_stream_address(
    const PrivateMarket& market, zq_core::domain::Environment environment) {
    return private_stream_address(market.api_type, environment);
}

}  // namespace

// The functions above have internal linkage and are reached from elsewhere through these pointers.
// The reconnect target repeats the text held in order_stream_lines.cpp, so the two have to be
// changed together.
const zq_core::client::ws::OrderStreamRows<Client> order_stream{
    .create = &create_order_client,
    .address = &order_stream_address,
    .read = &read_frame,
    .reconnect_target = "bybit::ws::client::private",
    .stream_target = order_stream_target,
    .exchange_name = order_stream_exchange,
};

}  // namespace ri_vevizidav::bybit::ws::private_

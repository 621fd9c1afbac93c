/*
 * Translates Paradigm's order, strategy and order book records into the unified domain types. Each
 * order conversion keeps the source record in `orig` beside the unified fields, so details without
 * a unified place are not lost. Strategies are converted one by one and then collected into a
 * table keyed by strategy name, where one bad strategy does not spoil the rest. Fields Paradigm
 * does not supply are filled from the request, the local clock or fixed values.
 */
#include "ri_vevizidav/paradigm/models/conversion.h"

#include <array>
#include <chrono>
#include <limits>

#include "platform/log/log.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/precision.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::paradigm::models {

using zq_core::domain::GeneralError;

namespace {

constexpr std::string_view log_target = "ri_vevizidav::paradigm::models::conversion";

std::vector<zq_core::domain::UnifiedOrderBookLevel> unified_levels(const std::vector<Level>& levels) {
    std::vector<zq_core::domain::UnifiedOrderBookLevel> out;
    out.reserve(levels.size());
    for (const Level& level : levels) {
        zq_core::domain::UnifiedOrderBookLevel unified(level.price, level.amount_decimal);
        // A level that names no action is taken as an update.
        unified.action = level.action.value_or(zq_core::domain::LevelAction::Update);
        out.push_back(unified);
    }
    return out;
}

}  // namespace

// The exchange id comes from the answer, while the client order id and terms are those requested.
// A request without a client order id gives an empty one.
UnifiedOrder<CreateOrderResult> to_unified_order(const CreateOrderResult& result,
                                                 const zq_core::domain::OrderRequest& request, Exchange exchange) {
    UnifiedOrder<CreateOrderResult> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(result.id);
    order.client_order_id = request.client_order_id.value_or(zq_core::domain::ClientOrderId());
    zq_core::domain::set_requested_terms(order, request);
    order.exchange = exchange;
    order.is_reduce_only = request.reduce_only;
    order.orig = result;
    return order;
}

UnifiedOrder<ReplaceOrderResult> to_unified_order(const ReplaceOrderResult& result,
                                                  const zq_core::domain::ReplaceOrderRequest& request,
                                                  Exchange exchange) {
    UnifiedOrder<ReplaceOrderResult> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(result.id);
    // Read from the answer's label, not from the request; a missing label gives an empty client
    // order id.
    order.client_order_id = zq_core::domain::ClientOrderId(result.label.value_or(""));
    zq_core::domain::set_requested_terms(order, request);
    order.exchange = exchange;
    order.orig = result;
    return order;
}

// Takes the records by value so that each can be moved into its unified order without a copy.
std::vector<UnifiedOrder<OrderResult>> to_unified_orders(std::vector<OrderResult> orders, Exchange exchange) {
    std::vector<UnifiedOrder<OrderResult>> out;
    out.reserve(orders.size());
    for (OrderResult& result : orders) {
        UnifiedOrder<OrderResult> order;
        order.exchange_order_id = zq_core::domain::ExchangeOrderId(result.id);
        order.client_order_id = zq_core::domain::ClientOrderId(result.label.value_or(""));
        order.time_in_force = result.time_in_force;
        order.side = result.side;
        order.order_type = result.order_type;
        order.exchange = exchange;
        order.price = result.price;
        order.quantity = result.amount_decimal;
        // Has to follow every read of `result`, since the move leaves its strings unspecified.
        order.orig = std::move(result);
        out.push_back(std::move(order));
    }
    return out;
}

// Sets only the ids and the exchange; price, quantity and side keep their defaults, because a
// cancel result does not carry them.
UnifiedOrder<CancelOrderResult> to_unified_order(const CancelOrderResult& result, Exchange exchange) {
    UnifiedOrder<CancelOrderResult> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(result.order_id);
    order.client_order_id = zq_core::domain::ClientOrderId(result.order_link_id);
    order.exchange = exchange;
    order.orig = result;
    return order;
}

std::expected<zq_core::domain::UnifiedSymbolInfo, GeneralError> to_unified_symbol_info(const StrategiesResult& strategy,
                                                                                       Exchange exchange) {
    // Also guards the `front()` below, which is undefined on an empty list.
    if (strategy.legs.empty()) return std::unexpected(GeneralError("Strategy " + strategy.name + " has no legs"));
    auto price_precision = zq_core::utils::get_precision(strategy.min_tick_size);
    if (!price_precision) return std::unexpected(std::move(price_precision.error()));
    auto quantity_precision = zq_core::utils::get_precision(strategy.min_order_size_decimal);
    if (!quantity_precision) return std::unexpected(std::move(quantity_precision.error()));
    // The first leg alone gives the pair, so strategies with the same first leg share one
    // `symbol`; the name, not the pair, tells them apart.
    const Leg& leg = strategy.legs.front();
    zq_core::domain::UnifiedSymbolInfo info;
    info.symbol = zq_core::domain::CurrencyPair(leg.base_currency, leg.quote_currency);
    info.quantity_precision = static_cast<std::uint8_t>(*quantity_precision);
    info.price_precision = static_cast<std::uint8_t>(*price_precision);
    info.exchange = exchange;
    info.tick_size = strategy.min_tick_size;
    // The largest double means that no upper limit is applied; the same holds for `max_amount`.
    info.max_qty = std::numeric_limits<double>::max();
    // Comes from the minimum block size, whereas the quantity precision above comes from the
    // minimum order size.
    info.min_qty = strategy.min_block_size_decimal;
    info.max_amount = std::numeric_limits<double>::max();
    info.min_amount = 1.0;
    return info;
}

// A strategy that cannot be converted is logged and left out, so the table may be smaller than the
// list and a lookup by name must allow for a miss.
zq_core::client::rest::UnifiedSymbolTable to_unified_symbol_info(const std::vector<StrategiesResult>& strategies,
                                                                 Exchange exchange) {
    zq_core::client::rest::UnifiedSymbolTable table;
    for (const StrategiesResult& strategy : strategies) {
        auto info = to_unified_symbol_info(strategy, exchange);
        if (!info) {
            KN_LOG_WARN(log_target, "Strategy {} ({}) has no symbol information: {}", strategy.name, strategy.id,
                        info.error().message());
            continue;
        }
        // A repeated name replaces the earlier entry: A, B without legs, then A again leave one
        // entry, made from the last A.
        table.insert_or_assign(strategy.name, std::move(*info));
    }
    return table;
}

std::expected<zq_core::domain::UnifiedOrderBookSnapshot, GeneralError> to_unified_order_book(
    const OrderBookSnapshot& snapshot, Exchange exchange) {
    constexpr std::array<char, 1> delimiter{'/'};
    // A fixed placeholder pair, the same for every book: callers must remember which strategy they
    // asked for, as `symbol` does not tell them.
    auto pair = zq_core::domain::CurrencyPair::from_delimited_symbol("NOT/REQUIRED", delimiter);
    if (!pair) return std::unexpected(std::move(pair.error()));
    zq_core::domain::UnifiedOrderBookSnapshot book;
    book.last_update_id = snapshot.id;
    book.symbol = std::move(*pair);
    book.bids = unified_levels(snapshot.bids);
    book.asks = unified_levels(snapshot.asks);
    // The local clock at conversion, not a time from Paradigm, so it says when the book was read
    // and not when it last changed.
    book.timestamp = platform::text::UtcTime(std::chrono::nanoseconds(zq_core::utils::now_nanos()));
    book.flag = true;
    book.exchange = exchange;
    return book;
}

}  // namespace ri_vevizidav::paradigm::models

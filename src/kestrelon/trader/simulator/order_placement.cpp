#include "kestrelon/trader/simulator/order_placement.h"

#include <algorithm>
#include <utility>

#include "kestrelon/trader/log_targets.h"
#include "kestrelon/trader/order_checks.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "platform/text/uuid.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/domain/symbol_steps.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::ClientOrderId;
using zq_core::domain::ExchangeOrderId;
using zq_core::domain::OrderResponse;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::UnifiedOrderUpdate;

std::string client_order_id_debug(const std::string& id) { return platform::text::debug(ClientOrderId(id)); }

// Why an order for a symbol without a known price is refused, and from where on one is taken: before the replay
// (`on_init`), or during it (`replaying`: from its first row on), for a symbol without a warm-up candle.
std::string no_price_yet(const CurrencyPair& symbol, bool replaying) {
    const std::string name = platform::text::display(symbol);
    if (replaying) {
        return "No last price available for " + name +
               ": none of its candles has been replayed yet, and the run has "
               "no warm-up candle of it (data_count 0, or a series that begins later); orders are taken from the "
               "close of its first candle on";
    }
    return "No last price available for " + name +
           ": none of its candles has been replayed yet (on_init runs before the warm-up); orders are taken from the "
           "replay's first handler call on, or, without a warm-up candle of " +
           name + " (data_count 0), from the close of its first candle on";
}

// The prices an order to the local trader carries in its extra parameters: "market_price", what a market order
// fills at instead of the last price; "stop_price", which keeps the order waiting until it is reached; and
// "takeProfit" / "stopLoss", the exits its fills bring.
struct PriceHints {
    std::optional<double> market_price;
    std::optional<double> stop_price;
    Exits exits;
};

TraderResult<std::optional<double>> read_hint(const zq_core::domain::ExtraParams& extra, const char* key) {
    const auto found = extra.find(key);
    if (found == extra.end()) return std::nullopt;
    auto value = zq_core::utils::parse_float_text(found->second);
    if (!value) return std::unexpected(TraderError(value.error()));
    return *value;
}

TraderResult<PriceHints> read_price_hints(const OrderRequest& request) {
    if (!request.extra_params)
        return std::unexpected(TraderError("`extra_params` must be provided to place_order call"));
    PriceHints hints;
    const std::pair<const char*, std::optional<double>*> keys[] = {{"market_price", &hints.market_price},
                                                                   {"stop_price", &hints.stop_price},
                                                                   {"takeProfit", &hints.exits.take_profit},
                                                                   {"stopLoss", &hints.exits.stop_loss}};
    for (const auto& [key, target] : keys) {
        auto value = read_hint(*request.extra_params, key);
        if (!value) return std::unexpected(value.error());
        *target = *value;
    }
    return hints;
}

// The order's trigger and the exits its fills bring, cut to the symbol's tick as its own price is: every price an
// order carries is on the tick, as a live run sends it.
TraderResult<void> cut_hints_to_tick(PriceHints& hints, OrderRequest& request,
                                     const zq_core::domain::UnifiedSymbolInfo& info) {
    const std::pair<std::optional<double>*, std::string_view> prices[] = {
        {&hints.stop_price, "trigger price"},
        {&hints.exits.take_profit, "take-profit price"},
        {&hints.exits.stop_loss, "stop-loss price"}};
    for (const auto& [price, what] : prices) {
        if (!*price) continue;
        auto cut = price_on_tick(**price, what, request, info);
        if (!cut) return std::unexpected(cut.error());
        *price = *cut;
    }
    if (hints.stop_price && request.order_type.is_stop()) request.order_type.trigger_price = *hints.stop_price;
    return {};
}

// The market's price as an order placed now sees it: `market_price` cut to the symbol's tick.
TraderResult<double> market_standing(double market_price, const zq_core::domain::UnifiedSymbolInfo& info) {
    auto cut = zq_core::domain::cut_to_tick(market_price, info);
    if (!cut) return std::unexpected(cut.error());
    return *cut;
}

// The price the order stands at: its own limit price, or for a market order the market's (market_standing). The
// local trader takes limit and market orders and their stop forms only.
TraderResult<double> standing_price(const OrderRequest& request, double market_price,
                                    const zq_core::domain::UnifiedSymbolInfo& info) {
    switch (request.order_type.kind) {
        case OrderTypeKind::Limit:
        case OrderTypeKind::StopLimit: return request.price;
        case OrderTypeKind::Market:
        case OrderTypeKind::StopMarket: return market_standing(market_price, info);
        default:
            return std::unexpected(TraderError("The local trader does not take " +
                                               zq_core::domain::to_string(request.order_type) + " orders"));
    }
}

// The update that books a new order: Created, nothing filled, standing at `price`, stamped with the candle's time.
UnifiedOrderUpdate created_update(const OrderRequest& request, const ExchangeOrderId& exchange_order_id, double price,
                                  UtcTime now, zq_core::domain::Exchange exchange) {
    UnifiedOrderUpdate update = request_update(request, exchange);
    update.exchange_order_id = exchange_order_id.value;
    update.order_time = now;
    update.updated_time = now;
    update.filled_size = 0.0;
    update.remain_size = request.quantity;
    update.price = price;
    update.is_hedge_mode = request.hedge_mode;
    return update;
}

}  // namespace

TraderResult<OrderResponse> place_order(ExecutionContext& context, OrderRequest request, QuantityCut quantity_cut) {
    auto& state = context.local.state;
    const CurrencyPair symbol = request.currency_pair;
    const auto market = state.market.find(symbol);
    if (market == state.market.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::MarketData, symbol)));
    }
    // The latest close known: the warm-up's for a symbol whose first candle is still to come.
    const std::optional<double> last_price = known_price(state, context.clock, symbol);
    if (!last_price || *last_price == 0.0) {
        // The replay has begun once it moved the clock (a data row's handler may come before any candle) or a
        // candle reached the trader.
        const bool replaying = context.clock.driven() || std::ranges::any_of(state.market, [](const auto& entry) {
                                   return entry.second.candle.has_value();
                               });
        return std::unexpected(TraderError(no_price_yet(symbol, replaying)));
    }
    const auto info = state.symbol_info.find(symbol);
    const auto pool = context.local.order_pools.find(symbol);
    if (info == state.symbol_info.end() || pool == context.local.order_pools.end()) {
        return std::unexpected(TraderError("Symbol information and order pools are initalized on startup"));
    }

    const ExchangeOrderId exchange_order_id(platform::text::Uuid::new_v4().to_string());
    if (!request.client_order_id) request.client_order_id = ClientOrderId::generate(state.bot_id, state.exchange);
    const std::string id = request.client_order_id->value;
    if (pool->second.contains(id)) {
        return std::unexpected(
            TraderError("Order with " + client_order_id_debug(id) + " is already in the order pool"));
    }
    if (auto cut = cut_to_steps(request, info->second, quantity_cut); !cut) return std::unexpected(cut.error());
    if (auto held = check_spot_sell(state, request); !held) return std::unexpected(held.error());
    auto hints = read_price_hints(request);
    if (!hints) return std::unexpected(hints.error());
    if (auto cut = cut_hints_to_tick(*hints, request, info->second); !cut) return std::unexpected(cut.error());

    const OrderResponse response{state.exchange, exchange_order_id, *request.client_order_id, platform::json::Value()};
    const double market_price = hints->market_price.value_or(*last_price);
    const auto standing = standing_price(request, market_price, info->second);
    if (!standing) return std::unexpected(standing.error());
    if (state.available_balances.empty()) {
        return std::unexpected(
            TraderError("No last available_balance found, maybe `place_order` was called before `init`?"));
    }
    const bool stop = hints->stop_price.has_value();
    // A stop's direction: from where the market stood at placement to its trigger; at it, the one the order names.
    std::optional<StopKey> stop_key;
    if (stop) {
        auto placed_at = market_standing(market_price, info->second);
        if (!placed_at) return std::unexpected(placed_at.error());
        const auto kind = request.order_type.kind;
        const bool names_direction = kind == OrderTypeKind::StopMarket || kind == OrderTypeKind::StopLimit;
        stop_key =
            StopKey::placed(*placed_at, *hints->stop_price,
                            names_direction ? std::optional(request.order_type.trigger_direction) : std::nullopt);
    }
    const bool executes = !stop && request.order_type.kind == OrderTypeKind::Market;
    if (executes) {
        if (auto closed = closed_at_moment(market->second, context.now); !closed) {
            return std::unexpected(closed.error());
        }
    }
    const double balance = state.available_balances.back().value;
    UnifiedOrderUpdate update =
        created_update(request, exchange_order_id, *standing, market->second.current_time, state.exchange);

    if (!stop) {
        KN_LOG_INFO(local_trader_log_target, "[PLACE_ORDER] available_balance: {}, {}",
                    platform::text::float_display(balance), platform::text::debug_arg(request));
    }
    if (auto booked = execute_pending_orders(state, pool->second, update, context.trades); !booked) {
        return std::unexpected(booked.error());
    }
    OrderPoolState& entry = *pool->second.find(id);
    if (stop) {
        entry.stop = stop_key;
        pool->second.reindex(id);
    }
    entry.exits = hints->exits;
    entry.placed_at = context.now;
    if (context.order_updates.receiver_count() > 0) (void)context.order_updates.send(std::move(update));
    if (stop) return response;

    if (executes) {
        if (auto executed = execute_new_order(context, pool->second, id); !executed) {
            return std::unexpected(executed.error());
        }
    }
    const Trade opened{request.quantity, request.side, *standing, market->second.current_time, TradeType::Open};
    KN_LOG_INFO(local_trader_log_target, "[OPEN_TRADE] available_balance: {}, {}",
                platform::text::float_display(balance), platform::text::debug_arg(opened));
    return response;
}

TraderResult<OrderResponse> cancel_order(ExecutionContext& context,
                                         const zq_core::domain::CancelOrderRequest& request) {
    const std::string id = request.order_id.to_string();
    KN_LOG_DEBUG(local_trader_log_target, "[ORDER_POOL] {}", platform::text::debug_arg(context.local.order_pools));
    if (!request.currency_pair) return std::unexpected(TraderError("A symbol is compulsory to cancel an order"));
    const auto pool = context.local.order_pools.find(*request.currency_pair);
    if (pool == context.local.order_pools.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::OrderPool, *request.currency_pair)));
    }
    const OrderPoolState* entry = pool->second.find(id);
    if (entry == nullptr) {
        return std::unexpected(
            TraderError("Failed to find order with " + client_order_id_debug(id) + " in the order pool"));
    }
    if (entry->is_filled()) {
        return std::unexpected(TraderError("Order with " + client_order_id_debug(id) + " has already been filled"));
    }
    cancel_booked(context, pool->second, id);
    return OrderResponse{context.local.state.exchange, ExchangeOrderId("BACKTESTING"), ClientOrderId(id),
                         platform::json::Value()};
}

}  // namespace kestrelon::trader

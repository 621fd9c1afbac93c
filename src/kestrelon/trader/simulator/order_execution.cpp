#include "kestrelon/trader/simulator/order_execution.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kestrelon/trader/common.h"
#include "kestrelon/trader/log_targets.h"
#include "kestrelon/trader/simulator/order_placement.h"
#include "platform/log/log.h"
#include "platform/text/float.h"
#include "zq_core/domain/symbol_steps.h"
#include "zq_core/utils/lenient_number.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::OrderStatus;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::UnifiedOrderUpdate;

// A value of the candle row: missing, unreadable and non-finite values are errors.
TraderResult<double> candle_value(const utils::DataRow& candle, const std::string& key) {
    const auto found = candle.find(key);
    if (found == candle.end()) return std::unexpected(TraderError("failed to retrieve data from candle data"));
    const auto value = zq_core::utils::parse_float_text(found->second);
    if (!value || !std::isfinite(*value)) return std::unexpected(TraderError("Received unparseable data"));
    return *value;
}

void publish(ExecutionContext& context, UnifiedOrderUpdate update) {
    if (context.order_updates.receiver_count() > 0) (void)context.order_updates.send(std::move(update));
}

UtcTime market_time(const ExecutionContext& context, const CurrencyPair& symbol) {
    const auto market = context.local.state.market.find(symbol);
    return market == context.local.state.market.end() ? UtcTime{} : market->second.current_time;
}

// The update of the entry's order filled up to `filled` at `price`, at the market time `now`.
UnifiedOrderUpdate entry_update(const ExecutionContext& context, const OrderPoolState& entry, double filled,
                                double price, UtcTime now) {
    const OrderRequest& order = entry.associated_order_param;
    UnifiedOrderUpdate update = request_update(order, context.local.state.exchange);
    update.price = price;
    update.order_time = entry.created_at;
    update.updated_time = now;
    update.filled_size = filled;
    update.remain_size = decimal_difference(order.quantity, filled);
    update.is_hedge_mode = context.local.state.hedge_mode;
    return update;
}

// The price a resting limit order fills at on `range`, none when the range does not reach it: a buy is reached
// when the low is at or below its limit (a sell: the high at or above) and fills at its limit, or at the open when
// the whole range is better than the limit.
std::optional<double> limit_price_reached(const OrderRequest& order, const TradedRange& range) {
    const double limit = order.price;
    if (order.side == OrderSide::Buy) {
        if (!(range.low <= limit)) return std::nullopt;
        return range.high < limit ? range.open : limit;
    }
    if (!(range.high >= limit)) return std::nullopt;
    return range.low > limit ? range.open : limit;
}

// What a fill draws on: what the candle it fills on has left to fill, and the moment it happens at. The market's
// candle (none given), its later close (trader/market.h), or the part of a coarser candle its finer candles did not
// reach.
struct FillSource {
    double* volume_left = nullptr;
    UtcTime happened{};
};

FillSource later_close_source(MarketData& market) {
    return FillSource{&market.later_close->volume_left, market.later_close->closed_at};
}

TraderResult<void> fill(ExecutionContext& context, OrderPool& pool, const std::string& id, double offered, double price,
                        const TradedRange& range, UtcTime now, std::optional<FillSource> source = std::nullopt);

// `quantity`, what a candle offers an order, cut down to the symbol's quantity step (kept where it cannot be cut).
double on_quantity_step(const TraderState& state, const CurrencyPair& symbol, double quantity) {
    const auto info = state.symbol_info.find(symbol);
    if (info == state.symbol_info.end() || !std::isfinite(quantity)) return quantity;
    const auto cut = zq_core::domain::cut_to_quantity_step(quantity, info->second);
    return cut ? *cut : quantity;
}

// The exits a fill that opened `quantity` brings to an entry: a reduce-only limit order at the take-profit and a
// reduce-only stop-market order at the stop-loss, for exactly that quantity (a candle's volume may have cut it finer
// than the step), each the end of the other once it fills. They act from the next candle. An exit the trader
// refuses is logged.
void book_exits(ExecutionContext& context, OrderPool& pool, const OrderRequest& entry, const Exits& exits,
                double quantity) {
    const auto exit_request = [&](zq_core::domain::OrderType type, double price) {
        OrderRequest request;
        request.currency_pair = entry.currency_pair;
        request.side = zq_core::domain::opposite(entry.side);
        request.order_type = type;
        request.time_in_force = zq_core::domain::TimeInForce::GTC;
        request.quantity = quantity;
        request.price = price;
        request.reduce_only = true;
        request.post_only = false;
        request.hedge_mode = entry.hedge_mode;
        request.extra_params = zq_core::domain::ExtraParams{};
        return request;
    };
    const auto book_exit = [&](OrderRequest request) -> TraderResult<std::string> {
        auto placed = place_order(context, std::move(request), QuantityCut::Kept);
        if (!placed) return std::unexpected(placed.error());
        const std::string& id = placed->client_order_id.value;
        if (OrderPoolState* exit = pool.find(id)) {
            exit->is_exit = true;
            // A stop-loss acts against its position, wherever the market stands when the entry fills (a gap may have
            // taken it past the stop already): a long's falls, a short's rises.
            if (exit->stop) {
                exit->stop->direction = entry.side == OrderSide::Buy ? StopDirection::Fall : StopDirection::Rise;
            }
            pool.reindex(id);
        }
        return id;
    };
    std::optional<std::string> take_profit;
    std::optional<std::string> stop_loss;
    if (exits.take_profit) {
        auto placed = book_exit(exit_request(zq_core::domain::OrderType::limit(), *exits.take_profit));
        if (placed) {
            take_profit = *placed;
        } else {
            KN_LOG_ERROR(local_trader_log_target, "Failed to place take-profit order: {}", placed.error().message());
        }
    }
    if (exits.stop_loss) {
        const auto direction = entry.side == OrderSide::Buy ? Direction::Up : Direction::Down;
        const auto market = context.local.state.market.find(entry.currency_pair);
        auto request = exit_request(zq_core::domain::OrderType::stop_market(direction, *exits.stop_loss),
                                    market == context.local.state.market.end() ? 0.0 : market->second.last_price);
        request.extra_params->emplace("stop_price", platform::text::float_display(*exits.stop_loss));
        auto placed = book_exit(std::move(request));
        if (placed) {
            stop_loss = *placed;
        } else {
            KN_LOG_ERROR(local_trader_log_target, "Failed to place stop-loss order: {}", placed.error().message());
        }
    }
    if (take_profit && stop_loss) {
        if (OrderPoolState* exit = pool.find(*take_profit)) exit->sibling = stop_loss;
        if (OrderPoolState* exit = pool.find(*stop_loss)) exit->sibling = take_profit;
    }
}

// The position an order of `side` acts against: what it could close (see closable_quantity).
double position_against(const ExecutionContext& context, const CurrencyPair& symbol, OrderSide side) {
    const auto closable = closable_quantity(context.local.state, symbol, side, true);
    return closable ? *closable : 0.0;
}

// Ends the exits of `side` still booked, in booking order: the position they protect is gone.
void end_exits(ExecutionContext& context, OrderPool& pool, OrderSide side) {
    for (const std::string& id : pool.exits(side)) cancel_booked(context, pool, id);
}

// What a fill of `quantity` of the order under `id` brings, `against` the position its side acted against before
// the fill: its removal once filled, the end of its sibling (an exit's first fill ends the other exit of its pair),
// the end of the exits of a position the fill closed whole (however it was closed, they have nothing left to
// protect), and the exits of an entry for what the fill opened.
void settle_fill(ExecutionContext& context, OrderPool& pool, const std::string& id, double quantity, double against) {
    OrderPoolState* entry = pool.find(id);
    if (entry == nullptr) return;
    const OrderRequest order = entry->associated_order_param;
    const Exits exits = entry->exits;
    const std::optional<std::string> sibling = std::exchange(entry->sibling, std::nullopt);
    if (entry->is_filled()) {
        KN_LOG_INFO(local_trader_log_target, "[ORDER_POOL] Removed Filled order {} from order_pool.", id);
        pool.erase(id);
    }
    if (sibling) cancel_booked(context, pool, *sibling);
    const double left = position_against(context, order.currency_pair, order.side);
    if (against > 0.0 && !(left > 0.0)) end_exits(context, pool, order.side);
    const double opened = decimal_difference(quantity, decimal_difference(against, left));
    if (exits.any() && opened > 0.0) book_exits(context, pool, order, exits, opened);
}

// Fills up to `offered` (NaN: all) of what the order under `id` has left at `price`, kept inside `range`, stamped
// `now`, and never more than the symbol's candle it fills on (`source`, the market's candle when none) has left to
// fill (what it fills is taken from that); a reduce-only order, and a sell on a spot market, never fills more than
// it can close. Such a market order left with nothing it can close ends.
TraderResult<void> fill(ExecutionContext& context, OrderPool& pool, const std::string& id, double offered, double price,
                        const TradedRange& range, UtcTime now, std::optional<FillSource> source) {
    const OrderPoolState* entry = pool.find(id);
    if (entry == nullptr || entry->is_filled()) return {};
    const OrderRequest& order = entry->associated_order_param;
    const CurrencyPair symbol = order.currency_pair;
    const OrderSide side = order.side;
    auto& state = context.local.state;
    const bool reduce_only = order.reduce_only || sells_only_held(state, side);
    const bool market = order.order_type.kind == OrderTypeKind::Market;
    const double filled = filled_quantity(*entry);
    const double remaining = decimal_difference(order.quantity, filled);
    KN_LOG_DEBUG(local_trader_log_target, "[EXECUTION] remaining_qty: {}", platform::text::float_display(remaining));

    const auto candle = state.market.find(symbol);
    if (candle == state.market.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::MarketDataOfPass, symbol)));
    }
    if (!source) source = FillSource{&candle->second.volume_left, candle->second.closed_at};
    double& volume_left = *source->volume_left;
    auto closable = closable_quantity(state, symbol, side, reduce_only);
    if (!closable) return std::unexpected(closable.error());
    // What the candle offers, on the symbol's quantity step: a fill is a whole number of steps, as on the exchange.
    const double traded =
        on_quantity_step(state, symbol, std::isnan(offered) ? volume_left : std::min(offered, volume_left));
    const double quantity = std::min({remaining, *closable, traded});
    double left = remaining;
    if (quantity > 0.0) {
        KN_LOG_DEBUG(local_trader_log_target, "[EXECUTION] quantitied: {}", platform::text::float_display(quantity));
        const double total = decimal_difference(filled, -quantity);
        const double inside = std::min(std::max(price, range.low), range.high);  // a malformed candle has low > high
        UnifiedOrderUpdate update = entry_update(context, *entry, total, inside, now);
        left = update.remain_size;
        const double against = position_against(context, symbol, side);
        // When the fill happened, where that is not when its trade's stamp says to a reader of the records (the close
        // of a candle of the symbol's shortest interval from that start): at a coarser candle's later close, on a
        // coarser candle that stands in for the finer ones the history lacks, or on the part of one they did not
        // reach.
        std::optional<UtcTime> filled_at;
        if (source->happened != context.clock.shortest_close(symbol, now)) filled_at = source->happened;
        if (auto done = execute_pending_orders(state, pool, update, context.trades, filled_at); !done) return done;
        volume_left = std::max(0.0, decimal_difference(volume_left, quantity));
        publish(context, std::move(update));
        settle_fill(context, pool, id, quantity, against);
        closable = closable_quantity(state, symbol, side, reduce_only);
        if (!closable) return std::unexpected(closable.error());
    }
    if (market && reduce_only && left > 0.0 && !(*closable > 0.0)) cancel_booked(context, pool, id);
    return {};
}

// The stop order under `id`, triggered: it becomes a market order at the price it fills at (stop_fill_price; a
// stop-market order) or a limit order at its own price (a stop-limit order), booked now (at the candle's close), so
// that what it leaves is filled by later candles like any such order. The market order fills at once.
TraderResult<void> trigger(ExecutionContext& context, OrderPool& pool, const std::string& id, const TradedRange& range,
                           UtcTime now, std::optional<FillSource> source = std::nullopt) {
    OrderPoolState* entry = pool.find(id);
    if (entry == nullptr || !entry->stop) return {};
    const StopKey key = *std::exchange(entry->stop, std::nullopt);
    OrderRequest& order = entry->associated_order_param;
    KN_LOG_DEBUG(local_trader_log_target, "[STOP_ORDER_EXECUTION] Executing stop order {}",
                 platform::text::debug_arg(order));
    const auto kind = order.order_type.kind;
    const bool market = kind == OrderTypeKind::StopMarket || kind == OrderTypeKind::Market;
    if (market) {
        order.order_type = zq_core::domain::OrderType::market();
        order.price = stop_fill_price(key, range);
    } else {
        order.order_type = zq_core::domain::OrderType::limit();
    }
    entry->created_at = now;
    entry->placed_at = context.now;
    pool.reindex(id);
    publish(context, entry_update(context, *entry, filled_quantity(*entry), order.price, now));
    if (!market) return {};
    return fill(context, pool, id, range.volume, order.price, range, now, source);
}

// The entries a range reaches, as the pool holds them when a row's pass begins: its untriggered stops and its resting
// orders (OrderPool::stops_reached, resting_reached).
struct Reached {
    std::vector<std::uint64_t> stops;
    std::vector<std::uint64_t> resting;
};

Reached reached_by(const OrderPool& pool, const TradedRange& range) {
    return {pool.stops_reached(range.low, range.high), pool.resting_reached(range.low, range.high)};
}

// A walk over the entries under `sequences` (booking order) still booked when their turn comes; `visit(slot)` may
// book and remove entries (those it books are not among `sequences`).
template <class Visit>
TraderResult<void> walk(OrderPool& pool, const std::vector<std::uint64_t>& sequences, Visit visit) {
    for (const std::uint64_t at : sequences) {
        OrderPool::Slot* slot = pool.slot(at);
        if (slot == nullptr) continue;
        if (auto done = visit(*slot); !done) return done;
    }
    return {};
}

}  // namespace

namespace {

// The range of a candle row whose close is `close` (its open when it has none) and which traded `volume`, in the unit
// the symbol's orders count (MarketData::last_volume).
TraderResult<TradedRange> candle_range(const utils::DataRow& candle, double close, double volume) {
    auto low = candle_value(candle, "low");
    if (!low) return std::unexpected(low.error());
    auto high = candle_value(candle, "high");
    if (!high) return std::unexpected(high.error());
    double open = close;
    if (candle.find("open") != candle.end()) {
        auto value = candle_value(candle, "open");
        if (!value) return std::unexpected(value.error());
        open = *value;
    }
    return TradedRange{open, *low, *high, volume, true};
}

}  // namespace

TraderResult<TradedRange> traded_range(const MarketData& market) {
    if (!market.candle) {
        const double last = market.last_price;
        return TradedRange{last, last, last, market.last_volume, false};
    }
    return candle_range(*market.candle, market.last_price, market.last_volume);
}

bool stop_key_triggers(const StopKey& key, const TradedRange& range) {
    const double trigger = key.trigger_price;
    switch (key.direction) {
        case StopDirection::Rise: return range.high >= trigger;
        case StopDirection::Fall: return range.low <= trigger;
        case StopDirection::Either: return !std::isnan(range.open) && !std::isnan(trigger);
    }
    return false;
}

double stop_fill_price(const StopKey& key, const TradedRange& range) {
    const double trigger = key.trigger_price;
    switch (key.direction) {
        case StopDirection::Rise: return range.open > trigger ? range.open : trigger;
        case StopDirection::Fall: return range.open < trigger ? range.open : trigger;
        case StopDirection::Either: return range.open;
    }
    return trigger;
}

UnifiedOrderUpdate request_update(const OrderRequest& request, zq_core::domain::Exchange exchange) {
    UnifiedOrderUpdate update;
    update.symbol = request.currency_pair;
    update.order_type = request.order_type;
    update.side = request.side;
    update.time_in_force = request.time_in_force;
    update.size = request.quantity;
    update.client_order_id = request.client_order_id ? request.client_order_id->value : std::string();
    update.status = OrderStatus::Created;
    update.exchange = exchange;
    update.is_reduce_only = request.reduce_only;
    return update;
}

TraderResult<void> handle_order_execution(ExecutionContext& context, const CurrencyPair& symbol) {
    auto& state = context.local.state;
    const auto market_entry = state.market.find(symbol);
    if (market_entry == state.market.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::MarketDataOfPass, symbol)));
    }
    const auto pool_entry = context.local.order_pools.find(symbol);
    if (pool_entry == context.local.order_pools.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::OrderPool, symbol)));
    }
    OrderPool& pool = pool_entry->second;
    if (pool.empty()) return {};  // nothing booked: most candles of most runs
    KN_LOG_DEBUG(local_trader_log_target, "[ORDER_POOL] {}", platform::text::debug_arg(pool));
    const MarketData& market = market_entry->second;
    const auto range = traded_range(market);
    if (!range) return std::unexpected(range.error());
    const UtcTime now = market.current_time;
    // Placed by the candle's start: no order acts on a candle that began before it was placed.
    const auto booked_before = [&](const OrderPoolState& entry) { return entry.placed_at <= now; };

    // Each walk visits only the orders the range reaches, as the pool's index gives them when the pass begins; its
    // checks below decide as they would over every order. Without a candle the last price is the whole range.
    // What the row itself makes (the limit order a stop-limit becomes, an exit a fill books) is in neither: it acts
    // from the symbol's next row, a tick's as a candle's.
    const Reached reached = reached_by(pool, *range);
    // Stop orders first: a candle that reaches both exits of a position is taken as reaching the stop-loss first.
    auto stops = walk(pool, reached.stops, [&](OrderPool::Slot& slot) -> TraderResult<void> {
        const OrderPoolState& entry = slot.state;
        if (!entry.stop || !booked_before(entry) || !stop_key_triggers(*entry.stop, *range)) return {};
        const std::string id = slot.id;
        return trigger(context, pool, id, *range, now);
    });
    if (!stops) return stops;
    return walk(pool, reached.resting, [&](OrderPool::Slot& slot) -> TraderResult<void> {
        const OrderPoolState& entry = slot.state;
        if (entry.stop || !booked_before(entry)) return {};
        const OrderRequest& order = entry.associated_order_param;
        std::optional<double> price;
        if (order.order_type.kind == OrderTypeKind::Market) {
            price = range->open;  // what a market order left fills at on a later candle
        } else if (order.order_type.kind == OrderTypeKind::Limit) {
            price = limit_price_reached(order, *range);
        }
        if (!price) return {};
        const std::string id = slot.id;
        return fill(context, pool, id, range->volume, *price, *range, now);
    });
}

TraderResult<void> handle_unseen_part(ExecutionContext& context, const CurrencyPair& symbol, const MarketData& read,
                                      const PriceReach& seen) {
    auto& state = context.local.state;
    const auto market_entry = state.market.find(symbol);
    const auto pool_entry = context.local.order_pools.find(symbol);
    const auto trades = state.trades.find(symbol);
    if (market_entry == state.market.end() || pool_entry == context.local.order_pools.end() ||
        trades == state.trades.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::MarketDataOfPass, symbol)));
    }
    OrderPool& pool = pool_entry->second;
    if (pool.empty()) return {};
    const auto range = candle_range(*read.candle, read.last_price, read.last_volume);
    if (!range) return std::unexpected(range.error());
    if (!(range->low < seen.low) && !(range->high > seen.high)) return {};  // the finer candles reached all of it
    const UtcTime began = read.current_time;
    // What the candle traded that the symbol's fills since it began have not taken; it happened by its close, now.
    double volume_left = std::max(0.0, read.last_volume - filled_since(trades->second.trades(), began));
    const FillSource source{&volume_left, context.now};
    // Stamped with the market's time, as every fill at this moment: the symbol's trades stay in the order they
    // happened.
    const UtcTime stamp = market_entry->second.current_time;
    const auto booked_before = [&](const OrderPoolState& entry) { return entry.placed_at <= began; };
    // Where the candle went beyond what the finer candles reached, its unseen part traded at its low (or its high):
    // it reached every buy limit and falling stop down to that low, those the finer candles reached too (they could
    // fill only what their own volume held), and likewise above. An extreme the finer candles reached says nothing of
    // where the unseen part traded.
    const bool traded_lower = range->low < seen.low;
    const bool traded_higher = range->high > seen.high;
    const auto unseen_below = [&](double price) { return traded_lower && range->low <= price; };
    const auto unseen_above = [&](double price) { return traded_higher && range->high >= price; };

    const Reached reached = reached_by(pool, *range);
    auto stops = walk(pool, reached.stops, [&](OrderPool::Slot& slot) -> TraderResult<void> {
        const OrderPoolState& entry = slot.state;
        if (!entry.stop || !booked_before(entry)) return {};
        const StopKey& key = *entry.stop;
        const bool unseen = key.direction == StopDirection::Fall   ? unseen_below(key.trigger_price)
                            : key.direction == StopDirection::Rise ? unseen_above(key.trigger_price)
                                                                   : false;  // reached by every candle
        if (!unseen) return {};
        const std::string id = slot.id;
        return trigger(context, pool, id, *range, stamp, source);
    });
    if (!stops) return stops;
    return walk(pool, reached.resting, [&](OrderPool::Slot& slot) -> TraderResult<void> {
        const OrderPoolState& entry = slot.state;
        if (entry.stop || !booked_before(entry)) return {};
        const OrderRequest& order = entry.associated_order_param;
        // A market order's later part is reached by every candle: the finer ones had it.
        if (order.order_type.kind != OrderTypeKind::Limit) return {};
        const bool unseen = order.side == OrderSide::Buy ? unseen_below(order.price) : unseen_above(order.price);
        if (!unseen) return {};
        const auto price = limit_price_reached(order, *range);
        if (!price) return {};
        const std::string id = slot.id;
        return fill(context, pool, id, volume_left, *price, *range, stamp, source);
    });
}

TraderResult<std::optional<ClosedCandle>> closed_at_moment(const MarketData& market, UtcTime now) {
    if (market.later_close && market.later_close->closed_at == now) {
        auto range =
            candle_range(market.later_close->candle, market.later_close->price, market.later_close->volume_left);
        if (!range) return std::unexpected(range.error());
        return ClosedCandle{*range, true};
    }
    // A close older than the moment is a price the strategy has seen the market move away from.
    if (!market.candle || market.closed_at != now) return std::nullopt;
    auto range = traded_range(market);
    if (!range) return std::unexpected(range.error());
    return ClosedCandle{*range, false};
}

TraderResult<void> execute_new_order(ExecutionContext& context, OrderPool& pool, const std::string& id) {
    const OrderPoolState* entry = pool.find(id);
    if (entry == nullptr || entry->stop || entry->associated_order_param.order_type.kind != OrderTypeKind::Market) {
        return {};
    }
    const auto market = context.local.state.market.find(entry->associated_order_param.currency_pair);
    if (market == context.local.state.market.end()) return {};
    auto closed = closed_at_moment(market->second, context.now);
    if (!closed) return std::unexpected(closed.error());
    if (!*closed) return {};
    // Stamped with the market's time either way: the symbol's trades stay in the order they happened.
    const TradedRange& range = (*closed)->range;
    std::optional<FillSource> source;
    if ((*closed)->later_close) source = later_close_source(market->second);
    return fill(context, pool, id, range.volume, entry->associated_order_param.price, range,
                market->second.current_time, source);
}

bool cancel_booked(ExecutionContext& context, OrderPool& pool, const std::string& id) {
    const OrderPoolState* entry = pool.find(id);
    if (entry == nullptr) return false;
    UnifiedOrderUpdate update =
        entry_update(context, *entry, filled_quantity(*entry), entry->associated_order_param.price,
                     market_time(context, entry->associated_order_param.currency_pair));
    update.status = OrderStatus::Cancelled;
    remove_unfilled(context.local.state, pool, update.client_order_id);
    publish(context, std::move(update));
    return true;
}

TraderResult<void> handle_order_update(ExecutionContext& context, UnifiedOrderUpdate update) {
    if (auto verified = verify_order_update(update); !verified) return verified;
    auto& state = context.local.state;
    const auto pool = context.local.order_pools.find(update.symbol);
    const auto market = state.market.find(update.symbol);
    if (pool == context.local.order_pools.end() || market == state.market.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::OrderPool, update.symbol)));
    }
    const std::string id = update.client_order_id;
    const OrderPoolState* known = pool->second.find(id);
    const double before = known == nullptr ? 0.0 : filled_quantity(*known);
    const double against = position_against(context, update.symbol, update.side);
    if (auto done = execute_pending_orders(state, pool->second, update, context.trades); !done) return done;
    publish(context, std::move(update));
    if (known == nullptr) {
        if (OrderPoolState* booked = pool->second.find(id)) booked->placed_at = context.now;
        return execute_new_order(context, pool->second, id);
    }
    if (const OrderPoolState* entry = pool->second.find(id)) {
        const double quantity = decimal_difference(filled_quantity(*entry), before);
        if (quantity > 0.0) settle_fill(context, pool->second, id, quantity, against);
    }
    return {};
}

}  // namespace kestrelon::trader

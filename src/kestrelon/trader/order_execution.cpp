/*
 * Simulates a market for a symbol's booked orders. handle_order_update books and publishes an
 * update, then runs handle_order_execution, which lists the unfilled pool entries, turns the stop
 * orders of reached keys into market or limit orders, drops what those make obsolete, and then
 * fills the listed orders. fill_order decides the quantity, and apply_execution books it before
 * publishing it. The pool holds the current state while the pass works on copies, so an entry is
 * looked up again before it is filled. Stops come before fills because a triggered stop joins the
 * list being filled. An error ends the pass without undoing what was already booked.
 */
#include "kestrelon/trader/order_execution.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kestrelon/trader/common.h"
#include "kestrelon/trader/log_targets.h"
#include "platform/log/log.h"
#include "platform/text/float.h"
#include "zq_core/utils/lenient_number.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::OrderTypeKind;
using zq_core::domain::UnifiedOrderUpdate;

// An order of the pass: the pool entry's id, its order and what it has filled so far.
struct Pending {
    std::string id;
    Order order;
    // The fill at the time the element was listed. It serves the log; fill_order reads the current
    // figure from the pool.
    double filled = 0.0;
};

}  // namespace
}  // namespace kestrelon::trader

// A specialisation has to stand in a namespace that encloses its template, so the trader's
// namespaces are closed before it and reopened after it.
template <>
struct platform::text::Debug<kestrelon::trader::Pending> {
    static void write(std::string& out, const kestrelon::trader::Pending& p) {
        DebugTuple(out, "").field(p.id).field(p.order).field(p.filled).finish();
    }
};

namespace kestrelon::trader {

namespace {

// A value of the candle row: missing, unreadable and non-finite values are errors.
TraderResult<double> candle_value(const utils::DataRow& candle, const std::string& key) {
    const auto found = candle.find(key);
    if (found == candle.end()) return std::unexpected(TraderError("failed to retrieve data from candle data"));
    const auto value = zq_core::utils::parse_float_text(found->second);
    // The finiteness test keeps NaN and infinity out of the range comparisons, where a NaN would
    // quietly make each test false.
    if (!value || !std::isfinite(*value)) return std::unexpected(TraderError("Received unparseable data"));
    return *value;
}

// a >= b in the stop keys' total order, in which NaN is greatest.
bool total_at_least(double a, double b) {
    // The order of the two tests matters: NaN against NaN counts as equal and gives true, while a
    // number against NaN gives false.
    if (std::isnan(a)) return true;
    if (std::isnan(b)) return false;
    return a >= b;
}

// The pool's ids in booking order (then by id), so that every run of a backtest does the same.
std::vector<std::string> ids_in_booking_order(const OrderPool& pool) {
    std::vector<std::pair<UtcTime, std::string>> keyed;
    keyed.reserve(pool.size());
    for (const auto& [id, entry] : pool) keyed.emplace_back(entry.created_at, id);
    std::sort(keyed.begin(), keyed.end());
    // The ids are copied out, so callers can remove pool entries while they walk the list.
    std::vector<std::string> ids;
    ids.reserve(keyed.size());
    for (auto& [time, id] : keyed) ids.push_back(std::move(id));
    return ids;
}

// Builds the update of an order filled up to `filled`, books or records it, and publishes it.
TraderResult<void> apply_execution(ExecutionContext& context, OrderPool& pool, const Order& order, double filled,
                                   const MarketData& market) {
    const OrderRequest& params = order.params;
    UnifiedOrderUpdate update = request_update(params, context.local.state.exchange);
    update.price = params.price;
    update.order_time = order.created_at;
    update.updated_time = market.current_time;
    // Cumulative, not the size of this one fill: an order of 10 filled up to 4 reports 4 filled
    // and 6 remaining.
    update.filled_size = filled;
    update.remain_size = decimal_difference(params.quantity, filled);
    update.is_hedge_mode = context.local.state.hedge_mode;

    // Booking comes first, so an update that fails to book is not published. The send comes last
    // because it moves the update away.
    if (auto done = execute_pending_orders(context.local.state, pool, update, context.trades); !done) return done;
    if (context.order_updates.receiver_count() > 0) (void)context.order_updates.send(std::move(update));
    return {};
}

// Fills one pending order for at most the offered volume.
TraderResult<void> fill_order(ExecutionContext& context, const CurrencyPair& symbol, OrderPool& pool,
                              StopOrderTable& stops, const Pending& pending, double offered, const MarketData& market) {
    const auto entry = pool.find(pending.id);
    if (entry == pool.end() || entry->second.is_filled()) return {};  // left the pool earlier in this pass
    // Taken from the pool, since an earlier step of the pass may have changed the entry after it
    // was listed.
    const double filled = filled_quantity(entry->second);
    const OrderRequest& params = pending.order.params;
    const double remaining = decimal_difference(params.quantity, filled);
    KN_LOG_DEBUG(local_trader_log_target, "[EXECUTION] remaining_qty: {}", platform::text::float_display(remaining));

    // A NaN volume sets no limit and offers the whole remainder; std::min would pass the NaN on,
    // hence the test. With 10 ordered, 4 filled and 5 offered, 5 of the remaining 6 are taken.
    double quantity = std::isnan(offered) ? remaining : std::min(offered, remaining);
    auto closable = closable_quantity(context.local.state, symbol, params.side, params.reduce_only);
    if (!closable) return std::unexpected(closable.error());
    quantity = std::min(quantity, *closable);  // a reduce-only order never opens
    // No volume, or nothing left to close, is not an error: the order stays booked and no update
    // goes out.
    if (!(quantity > 0.0)) return {};
    KN_LOG_DEBUG(local_trader_log_target, "[EXECUTION] quantitied: {}", platform::text::float_display(quantity));

    // One-way: the first fill of a take-profit ends its stop-loss.
    const bool take_profit = entry->second.stage == OrderPoolStage::CloseCreated && params.reduce_only &&
                             params.order_type.kind == OrderTypeKind::Limit;
    if (take_profit && !context.local.state.hedge_mode) {
        // The stop goes before the fill is booked. At most one is removed for a fill, the earliest
        // booked.
        for (const auto& id : ids_in_booking_order(pool)) {
            if (pool.at(id).associated_order_param.order_type.kind == OrderTypeKind::StopMarket) {
                remove_unfilled(context.local.state, pool, &stops, id);
                break;
            }
        }
    }
    // Subtracting a negative adds: 4 filled earlier and 5 now make 9, the cumulative size that the
    // update has to carry.
    const double total = decimal_difference(filled, -quantity);
    return apply_execution(context, pool, pending.order, total, market);
}

// The stop orders of a triggered key become market orders at the trigger price or limit orders at their own
// price, booked now; each is published and appended to the pass.
TraderResult<void> execute_stop_order(ExecutionContext& context, OrderPool& pool, std::vector<Pending>& pending,
                                      const std::vector<std::pair<zq_core::domain::ClientOrderId, OrderRequest>>& stops,
                                      double trigger_price, const MarketData& market) {
    for (const auto& [id, stop] : stops) {
        const auto entry = pool.find(id.value);
        // A stop whose entry has left the pool, or is already full, is not booked again; the other
        // stops of the key still go on.
        if (entry == pool.end() || entry->second.is_filled()) continue;
        OrderRequest request = stop;
        request.client_order_id = id;
        KN_LOG_DEBUG(local_trader_log_target, "[STOP_ORDER_EXECUTION] Executing stop order {}",
                     platform::text::debug_arg(request));
        if (request.order_type.kind == OrderTypeKind::StopMarket) {
            request.order_type = zq_core::domain::OrderType::market();
            request.price = trigger_price;
        } else if (request.order_type.kind == OrderTypeKind::StopLimit) {
            request.order_type = zq_core::domain::OrderType::limit();
        }
        // The pool entry becomes the triggered order, so later passes go on filling what this one leaves.
        OrderRequest& booked = entry->second.associated_order_param;
        booked.order_type = request.order_type;
        booked.price = request.price;
        // The trigger time becomes the booking time. With candles a limit order fills only at a
        // time later than its booking, so a stop-limit triggered at 10:00 does not fill in that
        // pass and waits for a later one. The new time also places the order behind those booked
        // earlier.
        entry->second.created_at = market.current_time;

        const Order order{request, market.current_time};
        // Nothing is filled here: the update announces the converted order with whatever fill it
        // already had. The filling itself is left to the last loop of handle_order_execution.
        const double filled = filled_quantity(entry->second);
        if (auto done = apply_execution(context, pool, order, filled, market); !done) return done;
        // The list can already hold this id as the stop order it was. That older element keeps its
        // stop type and the fill loop passes over it, so the order is offered volume through the
        // new element alone.
        pending.push_back(Pending{id.value, order, filled});
    }
    return {};
}

// Removes the triggered key and the orders it makes obsolete: with a position open, the reduce-only limit
// order of the same quantity (its take-profit); without one, every reduce-only and every limit order. The
// orders that just triggered stay.
void complete_stop_orders(ExecutionContext& context, const CurrencyPair& symbol, StopOrderTable& stops,
                          const StopKey& key, OrderPool& pool, std::vector<Pending>& pending) {
    const auto found = stops.find(key);
    if (found == stops.end()) return;
    // Copied before the erase, because the ids and the quantity of the triggered orders are still
    // needed below.
    const auto triggered = found->second;
    stops.erase(found);
    KN_LOG_DEBUG(local_trader_log_target,
                 "[COMPLETE_STOP_ORDER] Completed stop orders at entry price {} and trigger price {}",
                 platform::text::float_display(key.price), platform::text::float_display(key.trigger_price));
    if (triggered.empty()) return;
    const double quantity = triggered.front().second.quantity;
    const auto is_triggered = [&](const std::string& id) {
        return std::any_of(triggered.begin(), triggered.end(),
                           [&](const auto& stop) { return stop.first.value == id; });
    };

    auto& state = context.local.state;
    double position = 0.0;
    const auto history = state.trades.find(symbol);
    if (history != state.trades.end()) {
        auto condensed = history->second.condensed(state.hedge_mode);
        // Logged rather than returned: the key is already gone, the other orders stay booked, and
        // the pass goes on to the next key.
        if (!condensed) {
            KN_LOG_ERROR(local_trader_log_target, "[COMPLETE_STOP_ORDER] Failed to condense trades: {}",
                         condensed.error().message());
            return;
        }
        if (*condensed && !(*condensed)->empty()) position = (*condensed)->front().quantity;
    }
    if (history == state.trades.end() || history->second.empty()) {
        KN_LOG_DEBUG(local_trader_log_target, "[COMPLETE_STOP_ORDER] No trade history: no position is open");
    }

    if (position != 0.0) {
        // The search ends at the first match. After a stop of quantity 2, the earliest booked
        // reduce-only limit order of 2 is removed, while one of 1 stays.
        for (const auto& id : ids_in_booking_order(pool)) {
            const OrderRequest& booked = pool.at(id).associated_order_param;
            if (is_triggered(id) || !booked.reduce_only || booked.order_type.kind != OrderTypeKind::Limit ||
                booked.quantity != quantity) {
                continue;
            }
            remove_unfilled(state, pool, &stops, id);
            // The order leaves the pass as well as the pool, so the fill loop does not offer it
            // volume.
            const auto element =
                std::find_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.id == id; });
            if (element != pending.end()) pending.erase(element);
            break;
        }
        return;
    }
    // Without a position a reduce-only order has nothing to reduce. Limit orders go even when they
    // would open a position; a market order that is not reduce-only stays.
    const auto obsolete = [](const OrderRequest& r) {
        return r.reduce_only || r.order_type.kind == OrderTypeKind::Limit;
    };
    for (const auto& id : ids_in_booking_order(pool)) {
        // Each id is looked up again with at, so remove_unfilled must take out no entry but the
        // one it is given.
        if (!is_triggered(id) && obsolete(pool.at(id).associated_order_param)) remove_unfilled(state, pool, &stops, id);
    }
    std::erase_if(pending, [&](const Pending& p) { return !is_triggered(p.id) && obsolete(p.order.params); });
}

}  // namespace

TraderResult<bool> stop_key_triggers(const StopKey& key, const MarketData& market) {
    const double trigger = key.trigger_price;
    if (market.candle) {
        auto low = candle_value(*market.candle, "low");
        if (!low) return std::unexpected(low.error());
        // The low is tested first, so a missing high is an error only for a trigger that is not
        // below the low. With a low of 95 and a high of 105, a trigger of 100 fires and one of 110
        // does not. A NaN trigger counts as not reached.
        if (std::isnan(trigger) || trigger < *low) return false;
        auto high = candle_value(*market.candle, "high");
        if (!high) return std::unexpected(high.error());
        return *high >= trigger;
    }
    const double last = market.last_price;
    if (std::isnan(last)) return false;
    // The key's price gives the direction: from 100, a trigger of 110 waits for a last price of
    // 110 or more, and a trigger of 90 for 90 or less. When trigger and price are equal both
    // directions apply, so any last price that is a number fires the key.
    if (total_at_least(trigger, key.price) && last >= trigger) return true;
    return total_at_least(key.price, trigger) && trigger >= last;
}

UnifiedOrderUpdate request_update(const OrderRequest& request, zq_core::domain::Exchange exchange) {
    UnifiedOrderUpdate update;
    update.symbol = request.currency_pair;
    update.order_type = request.order_type;
    update.side = request.side;
    update.time_in_force = request.time_in_force;
    // The ordered quantity, not what is left of it; progress goes into filled_size and
    // remain_size, which apply_execution sets.
    update.size = request.quantity;
    update.client_order_id = request.client_order_id ? request.client_order_id->value : std::string();
    update.status = zq_core::domain::OrderStatus::Created;
    update.exchange = exchange;
    update.is_reduce_only = request.reduce_only;
    return update;
}

TraderResult<void> handle_order_execution(ExecutionContext& context, const CurrencyPair& symbol) {
    auto& state = context.local.state;
    const auto market_entry = state.market.find(symbol);
    // The market data, the order pool and the stop table must each know the symbol already. A
    // missing one is an error even when no order is booked.
    if (market_entry == state.market.end()) {
        return std::unexpected(
            TraderError("[Runtime: OrderExecution] Unable to get market data due to unrecognized symbol"));
    }
    const auto pool_entry = context.local.order_pools.find(symbol);
    if (pool_entry == context.local.order_pools.end()) {
        return std::unexpected(
            TraderError("[Runtime: OrderExecution] Failed to retrieve order pool due to unrecognized symbol."));
    }
    const auto stops_entry = context.local.stop_orders.find(symbol);
    if (stops_entry == context.local.stop_orders.end()) {
        return std::unexpected(
            TraderError("[Runtime: OrderExecution] Failed to retrieve stop orders due to unrecognized symbol"));
    }
    OrderPool& pool = pool_entry->second;
    StopOrderTable& stops = stops_entry->second;
    // Nothing booked (most candles of most runs): no pass to make, unless its log lines are asked for.
    if (pool.empty() && stops.empty() && !platform::log::enabled(platform::log::Level::Debug, local_trader_log_target))
        return {};
    // Copied once, so that the stops and the fills of one pass are judged against the same data.
    const MarketData market = market_entry->second;

    std::vector<Pending> pending;
    pending.reserve(pool.size());
    for (const auto& id : ids_in_booking_order(pool)) {
        const OrderPoolState& entry = pool.at(id);
        if (entry.is_filled()) continue;
        pending.push_back(Pending{id, Order{entry.associated_order_param, entry.created_at}, filled_quantity(entry)});
    }
    KN_LOG_DEBUG(local_trader_log_target, "[STOP_ORDERS] {}", platform::text::debug_arg(context.local.stop_orders));

    // The walk goes over copied keys because complete_stop_orders erases from the table, which
    // would upset a loop running over the table itself.
    std::vector<StopKey> keys;
    keys.reserve(stops.size());
    for (const auto& [key, list] : stops) keys.push_back(key);
    for (const StopKey& key : keys) {
        const auto list = stops.find(key);
        if (list == stops.end()) continue;  // completed with an earlier key
        auto triggers = stop_key_triggers(key, market);
        if (!triggers) return std::unexpected(triggers.error());
        if (!*triggers) continue;
        const auto orders = list->second;
        // Completion follows only once the key's orders have been converted. On an error the key
        // is still in the table.
        if (auto done = execute_stop_order(context, pool, pending, orders, key.trigger_price, market); !done)
            return done;
        complete_stop_orders(context, symbol, stops, key, pool, pending);
    }
    KN_LOG_DEBUG(local_trader_log_target, "[PENDING_ORDERS] {}", platform::text::debug_arg(pending));
    KN_LOG_DEBUG(local_trader_log_target, "[ORDER_POOL] {}", platform::text::debug_arg(context.local.order_pools));

    for (const Pending& element : pending) {
        const OrderRequest& params = element.order.params;
        // Volume is offered anew to each order, not shared out: with 5 traded, two orders of 4 can
        // both be filled completely.
        double offered = 0.0;
        if (params.order_type.kind == OrderTypeKind::Market) {
            offered = market.last_volume;
        } else if (params.order_type.kind == OrderTypeKind::Limit) {
            if (market.candle) {
                auto low = candle_value(*market.candle, "low");
                if (!low) return std::unexpected(low.error());
                auto high = candle_value(*market.candle, "high");
                if (!high) return std::unexpected(high.error());
                // The price must lie within the candle, ends included, and the time comparison is
                // strict: an order booked at the candle's own time waits for a later one.
                const bool reached =
                    *low <= params.price && *high >= params.price && market.current_time > element.order.created_at;
                if (!reached) continue;
                auto volume = candle_value(*market.candle, "volume");
                if (!volume) return std::unexpected(volume.error());
                offered = *volume;
            } else {
                // Without a candle there is no range to test, so a limit order fills only when the
                // last price equals its own.
                if (params.price != market.last_price) continue;
                offered = market.last_volume;
            }
        } else {
            continue;  // untriggered stop orders wait for their key
        }
        if (auto done = fill_order(context, symbol, pool, stops, element, offered, market); !done) return done;
    }
    // Entries stay in the pool until the loop is over. If an error returns before this line, the
    // filled ones remain, and the is_filled tests keep them out of the next pass.
    remove_filled_orders(pool);
    return {};
}

TraderResult<void> handle_order_update(ExecutionContext& context, UnifiedOrderUpdate update) {
    // Comes before the booking, so an update that fails verification changes nothing.
    if (auto verified = verify_order_update(update); !verified) return verified;
    const auto pool = context.local.order_pools.find(update.symbol);
    if (pool == context.local.order_pools.end()) {
        return std::unexpected(
            TraderError("[Runtime: OrderExecution] Failed to retrieve order pool due to unrecognized symbol"));
    }
    if (auto done = execute_pending_orders(context.local.state, pool->second, update, context.trades); !done)
        return done;
    // Copied because the send below can move the update away before the pass needs its symbol.
    const CurrencyPair symbol = update.symbol;
    // Published ahead of the pass, so receivers see the order before its fills. If the pass then
    // fails, the booking and the publication stand.
    if (context.order_updates.receiver_count() > 0) (void)context.order_updates.send(std::move(update));
    if (auto done = handle_order_execution(context, symbol); !done) return done;
    remove_filled_orders(pool->second);
    KN_LOG_DEBUG(local_trader_log_target, "[ORDER_POOL] {}", platform::text::debug_arg(context.local.order_pools));
    return {};
}

}  // namespace kestrelon::trader

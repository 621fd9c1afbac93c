/*
 * Keeps the money and position side of the simulated orders: booking sets an order's value aside
 * from the available balance, each fill turns part of that reserve into a position or settles one,
 * and removal gives back what is left. An order update enters through execute_pending_orders,
 * which books an id the pool does not hold and otherwise records a fill on its entry. Positions
 * are not stored here but condensed from the symbol's trade history at each use, so a fill
 * appended there changes what the next order can close. Inside book and record_fill the checks
 * that can fail come before the first change to the balance.
 */
#include "kestrelon/trader/simulator/order_pool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "kestrelon/trader/common.h"
#include "kestrelon/trader/contract_value.h"
#include "kestrelon/trader/log_targets.h"
#include "platform/log/log.h"
#include "platform/text/float.h"
#include "zq_core/utils/decimal.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::UnifiedOrderUpdate;
using zq_core::utils::Decimal;

// The position of the symbol before a fill: in one-way mode the net record, in hedge mode long then short.
TraderResult<std::vector<Trade>> positions(const TradeHistory& history, bool hedge) {
    auto condensed = history.condensed(hedge);
    if (!condensed) return std::unexpected(condensed.error());
    // A history that condenses to nothing is no error: callers get an empty list, which closed_leg
    // reads as no position.
    if (!*condensed) return std::vector<Trade>{};
    return std::move(**condensed);
}

// The leg a closing fill of `side` reduces: one-way, the net position when it is on the other side; hedge,
// the long leg for a Sell and the short leg for a Buy, only for reduce-only orders.
std::optional<Trade> closed_leg(const std::vector<Trade>& condensed, OrderSide side, bool reduce_only, bool hedge) {
    if (condensed.empty()) return std::nullopt;
    if (hedge) {
        // In hedge mode a plain order closes nothing, whatever is held; both legs must be present
        // because they are picked by index.
        if (!reduce_only || condensed.size() < 2) return std::nullopt;
        return side == OrderSide::Sell ? condensed[0] : condensed[1];
    }
    const Trade& net = condensed.front();
    // Written as a negated comparison so that a NaN quantity counts as no position, as zero does.
    if (net.side == side || !(net.quantity > 0.0)) return std::nullopt;
    return net;
}

// Rebuilds a request from the update for the pool entry. Extra parameters are not carried over:
// place_order sets the entry's exits and stop key itself after booking.
OrderRequest booked_request(const UnifiedOrderUpdate& update) {
    OrderRequest request;
    request.extra_params = std::nullopt;
    request.currency_pair = update.symbol;
    request.order_type = update.order_type;
    request.quantity = update.size;
    request.client_order_id = zq_core::domain::ClientOrderId(update.client_order_id);
    request.price = update.price;
    request.time_in_force = update.time_in_force;
    request.side = update.side;
    request.reduce_only = update.is_reduce_only;
    request.post_only = false;
    request.hedge_mode = update.is_hedge_mode;
    return request;
}

// Adds a new entry and takes its reserve from the balance. Only the part that would open a
// position is reserved, judged by the position at booking; the trade history is left as it is.
TraderResult<void> book(TraderState& state, OrderPool& pool, const UnifiedOrderUpdate& update,
                        const TradeHistory& history, const MarketData& market) {
    auto condensed = positions(history, state.hedge_mode);
    if (!condensed) return std::unexpected(condensed.error());
    const bool hedge = state.hedge_mode;
    const ContractValue contract = contract_of(state, update.symbol);

    OrderPoolStage stage = OrderPoolStage::OpenCreated;
    double reserve = 0.0;
    if (hedge) {
        if (!update.is_reduce_only) {
            reserve = contract.value(update.size, update.price);
        } else {
            // The leg must cover the whole order: with a leg of 3, a size of 3 is booked and a
            // size of 4 is refused.
            const auto leg = closed_leg(*condensed, update.side, true, true);
            if (!leg || !(leg->quantity > 0.0) || update.size > leg->quantity) {
                return std::unexpected(TraderError(std::string(invalid_reduce_only)));
            }
            stage = OrderPoolStage::CloseCreated;
            KN_LOG_INFO(local_trader_log_target, "INSERTED STOP ORDER @: {}",
                        platform::text::float_debug(update.price));
        }
    } else if (update.is_reduce_only) {
        // The reserve stays 0 here, since the order is meant to open nothing.
        stage = OrderPoolStage::CloseCreated;
    } else if (const auto net = closed_leg(*condensed, update.side, false, false)) {
        // Against the net position: the part beyond it opens a position of its own.
        stage = OrderPoolStage::CloseCreated;
        // Example: net long 3, a sell of 5 at 100 reserves the value of 2 at 100; a sell of 2
        // gives a negative difference, which the max turns into no reserve.
        reserve = contract.value(std::max(0.0, decimal_difference(update.size, net->quantity)), update.price);
    } else {
        reserve = contract.value(update.size, update.price);
    }
    // Checked before the balance is touched, because an infinite or NaN amount added there would
    // spoil every later sum.
    if (!std::isfinite(reserve)) {
        return std::unexpected(TraderError("The order value of " + update.client_order_id + " is not a finite number"));
    }

    // This amount comes back through the releases in record_fill or, for an order that is taken
    // out, through remove_unfilled.
    add_to_balance(state, -reserve);
    pool.add(update.client_order_id,
             OrderPoolState{stage, booked_request(update), market.current_time, {}, reserve, update.price});
    return {};
}

// Applies the newly filled part of an update to the balance, the history and the entry. The
// position is read afresh, so the split between closing and opening can differ from the one
// assumed at booking.
TraderResult<void> record_fill(TraderState& state, OrderPoolState& entry, const std::string& id,
                               const UnifiedOrderUpdate& update, TradeHistory& history, const MarketData& market,
                               const TradeSender& trades, std::optional<platform::text::UtcTime> filled_at) {
    // The update's filled size is a running total: after 1, a total of 4 adds 3. A repeated or
    // smaller total adds nothing and ends the call.
    const double already = filled_quantity(entry);
    const double quantity = decimal_difference(update.filled_size, already);
    if (!(quantity > 0.0)) return {};  // nothing filled since the entry's last fill

    auto condensed = positions(history, state.hedge_mode);
    if (!condensed) return std::unexpected(condensed.error());
    const bool hedge = state.hedge_mode;
    const OrderRequest& booked = entry.associated_order_param;
    const double price = update.price;
    const ContractValue contract = contract_of(state, update.symbol);

    // The closing part settles the margin and profit of the closed quantity; the rest opens. Both are in the coin
    // the contracts settle in.
    double credit = 0.0;
    double closed = 0.0;
    if (const auto leg = closed_leg(*condensed, update.side, booked.reduce_only || update.is_reduce_only, hedge)) {
        // Example: a fill of 5 against a leg of 3 closes 3 and leaves 2 to open.
        closed = std::min(quantity, std::max(0.0, leg->quantity));
        if (closed > 0.0) {
            credit =
                contract.value(closed, leg->entry_price) + contract.pnl(leg->entry_price, price, closed, leg->side);
        }
    }
    const double opened = decimal_difference(quantity, closed);
    const bool complete = update.remain_size == 0.0;
    // What it opens was set aside at the price the order was booked at, which a triggered stop-market order's fill
    // price is not: each opening fill gives back its part at that price.
    double release = opened > 0.0 ? std::min(entry.reserved, contract.value(opened, entry.reserved_price)) : 0.0;
    // The completing fill returns the whole remaining reserve, so no remainder stays locked in a
    // finished order; on a partial fill a NaN or negative amount releases nothing.
    if (complete || !(release >= 0.0)) release = complete ? entry.reserved : 0.0;
    const double cost = opened > 0.0 ? contract.value(opened, price) : 0.0;
    if (!std::isfinite(credit) || !std::isfinite(cost)) {
        return std::unexpected(TraderError("The fill of " + id + " is not a finite amount"));
    }
    // Reserve and cost are booked separately because their prices may differ. Where a contract's
    // value is size times price, 2 reserved at 100 and filled at 101 give back 200 and take 202.
    entry.reserved -= release;
    add_to_balance(state, release);
    add_to_balance(state, credit);
    add_to_balance(state, -cost);

    // The trade is a Close when it closed some of a position (a one-way fill may close and open the rest), as the
    // money above says: the entry's booking stage was decided before other fills could move the position.
    const bool open = entry.is_open();
    const Trade trade{
        quantity, update.side, price, market.current_time, closed > 0.0 ? TradeType::Close : TradeType::Open,
        filled_at};
    // The trade goes to both lists: the history is what positions are condensed from, the entry's
    // own list is what filled_quantity sums. Without the latter the next update would count this
    // fill again.
    history.push_back(trade);
    entry.trades.push_back(trade);
    // A failed send is only logged; the fill is already in the books and stands.
    if (trades.receiver_count() > 0) {
        if (auto sent = trades.send(trade); !sent) {
            KN_LOG_ERROR(local_trader_log_target, "Failed to send trade updates: {}", sent.error().display());
        }
    }

    // The stage follows the entry, the trade's type what this fill closed, so the two need not
    // agree.
    const OrderPoolStage before = entry.stage;
    if (open) {
        entry.stage = complete ? OrderPoolStage::OpenFilled : OrderPoolStage::OpenPartiallyFilled;
    } else {
        entry.stage = complete ? OrderPoolStage::CloseFilled : OrderPoolStage::ClosePartiallyFilled;
    }
    KN_LOG_DEBUG(local_trader_log_target, "[ORDER_POOL] Updated TradeHistory -> {}",
                 platform::text::debug_arg(state.trades));
    if (complete) {
        KN_LOG_INFO(local_trader_log_target, "[ORDER_POOL] Updated {} -> {} for {}", name(before), name(entry.stage),
                    id);
    }
    state.active_orders->follow_fill(id, update.remain_size);
    return {};
}

}  // namespace

// Sums the entry's fills in decimal, so that 0.1 and 0.2 make 0.3 and the difference to the next
// running total leaves no rounding crumb that would pass for a fill.
double filled_quantity(const OrderPoolState& entry) {
    Decimal total;
    double plain = 0.0;
    bool exact = true;
    for (const Trade& trade : entry.trades) {
        plain += trade.quantity;
        // The plain sum runs on for every trade, so it is complete if a quantity does not convert
        // or the decimal sum overflows.
        if (!exact) continue;
        const auto q = Decimal::from_f64(trade.quantity);
        if (!q) {
            exact = false;
            continue;
        }
        if (auto sum = total.checked_add(*q)) {
            total = *sum;
        } else {
            exact = false;
        }
    }
    return exact ? total.to_f64() : plain;
}

TraderResult<double> closable_quantity(const TraderState& state, const CurrencyPair& symbol, OrderSide side,
                                       bool reduce_only) {
    const auto history = state.trades.find(symbol);
    if (history == state.trades.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::Trades, symbol)));
    }
    auto condensed = positions(history->second, state.hedge_mode);
    if (!condensed) return std::unexpected(condensed.error());
    const bool hedge = state.hedge_mode;
    const auto leg = closed_leg(*condensed, side, reduce_only, hedge);
    // Without reduce-only there is no limit, hence infinity; a reduce-only order with nothing to
    // close gets 0.
    if (!reduce_only) return std::numeric_limits<double>::infinity();
    return leg ? std::max(0.0, leg->quantity) : 0.0;
}

bool sells_only_held(const TraderState& state, OrderSide side) {
    return side == OrderSide::Sell && zq_core::domain::is_spot(state.exchange);
}

// Runs in place_order after the quantity is cut to its step, so the cut size is compared. Asking
// for the closable quantity as reduce-only yields the amount held rather than infinity; selling
// exactly that amount passes.
TraderResult<void> check_spot_sell(const TraderState& state, const OrderRequest& request) {
    if (request.reduce_only || !sells_only_held(state, request.side)) return {};
    auto held = closable_quantity(state, request.currency_pair, OrderSide::Sell, true);
    if (!held) return std::unexpected(held.error());
    if (!(request.quantity > *held)) return {};
    const std::string coin = request.currency_pair.base;
    return std::unexpected(TraderError(
        "Order refused: a sell of " + platform::text::float_display(request.quantity) + " " + coin + " on " +
        std::string(zq_core::domain::exchange_written(state.exchange)) + " is more than the " +
        platform::text::float_display(*held) + " " + coin + " held: a spot account sells only what it holds"));
}

// The first update under an id only books the order; later ones record fills until the entry is
// filled. An unknown symbol or a missing balance fails before anything changes.
TraderResult<void> execute_pending_orders(TraderState& state, OrderPool& pool, const UnifiedOrderUpdate& update,
                                          const TradeSender& trades, std::optional<platform::text::UtcTime> filled_at) {
    const auto market = state.market.find(update.symbol);
    if (market == state.market.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::MarketData, update.symbol)));
    }
    const auto history = state.trades.find(update.symbol);
    if (history == state.trades.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::Trades, update.symbol)));
    }
    if (state.available_balances.empty()) {
        return std::unexpected(TraderError("Available balance should exist before executing limit orders"));
    }
    OrderPoolState* entry = pool.find(update.client_order_id);
    if (entry == nullptr) return book(state, pool, update, history->second, market->second);
    if (entry->is_filled()) return {};  // final: a late update changes nothing
    return record_fill(state, *entry, update.client_order_id, update, history->second, market->second, trades,
                       filled_at);
}

bool remove_unfilled(TraderState& state, OrderPool& pool, const std::string& client_order_id) {
    const OrderPoolState* entry = pool.find(client_order_id);
    if (entry == nullptr) return false;
    // Earlier fills have already lowered the reserve, so a partly filled order gets back only its
    // unused part. It must be read before the erase below, which ends the entry.
    if (!state.available_balances.empty()) add_to_balance(state, entry->reserved);
    state.active_orders->remove(client_order_id);
    pool.erase(client_order_id);
    return true;
}

}  // namespace kestrelon::trader

#include "kestrelon/trader/common.h"

#include <algorithm>
#include <utility>

#include "kestrelon/trader/contract_value.h"
#include "kestrelon/trader/exchange/order_ledger.h"
#include "kestrelon/trader/simulator/order_pool.h"
#include "kestrelon/trader/trader_state.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "zq_core/domain/symbol_steps.h"
#include "zq_core/utils/decimal.h"

namespace kestrelon::trader {

namespace {

constexpr std::string_view common_log_target = "kestrelon::trader::common";

using zq_core::domain::OrderStatus;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::UnifiedOrderUpdate;

// The unrealised profit of the condensed position at `price`, in the coin its contracts settle in.
double unrealised(const std::optional<std::vector<Trade>>& condensed, double price, const ContractValue& contract) {
    if (!condensed) return 0.0;
    double total = 0.0;
    for (const Trade& leg : *condensed) total += contract.pnl(leg.entry_price, price, leg.quantity, leg.side);
    return total;
}

}  // namespace

TraderResult<void> update_state(TraderState& state, utils::DataRow row, const CurrencyPair& symbol) {
    const auto market = state.market.find(symbol);
    if (market == state.market.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::MarketFromState, symbol)));
    }
    const auto trades = state.trades.find(symbol);
    if (trades == state.trades.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::TradesOfStates, symbol)));
    }
    auto snapshot = MarketData::from_candle(std::move(row));
    if (!snapshot) return std::unexpected(TraderError("failed to update: " + snapshot.error().message()));
    market->second = std::move(*snapshot);
    KN_LOG_DEBUG(common_log_target, "[UPDATE] Updated market data {}", platform::text::debug_arg(state.market));

    const MarketData& data = market->second;
    // A trader that keeps a balance of its own (the local trader; an exchange trader's is the account's) has only its
    // current point read: it moves to the candle's time instead of growing the list by one entry per candle for the
    // whole run.
    if (!state.available_balances.empty()) state.available_balances.back().timestamp = data.current_time;

    if (platform::log::enabled(platform::log::Level::Debug, common_log_target)) {
        auto condensed = trades->second.condensed(state.hedge_mode);
        const double pnl = condensed ? unrealised(*condensed, data.last_price, contract_of(state, symbol)) : 0.0;
        const std::string balance =
            state.available_balances.empty()
                ? std::string()
                : " Available Balance: " + platform::text::float_display(state.available_balances.back().value);
        KN_LOG_DEBUG(common_log_target, "[UPDATE: {}] Current Time: {}, Unrealised Pnl: {}, Initial Capital: {}{}",
                     platform::text::display_arg(symbol), platform::text::display_arg(data.current_time),
                     platform::text::float_display(pnl), platform::text::debug_arg(state.initial_capital), balance);
    }
    return {};
}

TraderResult<void> verify_order_update(const UnifiedOrderUpdate& update) {
    switch (update.status) {
        case OrderStatus::Created:
        case OrderStatus::PartiallyFilled:
        case OrderStatus::PartiallyFilledCancelled:
        case OrderStatus::Filled:
        case OrderStatus::Cancelled:
        case OrderStatus::Triggered: return {};
        default: break;
    }
    const auto status = zq_core::domain::name(update.status);
    // The exchange's normal life of a take-profit or stop-loss is no fault.
    KN_LOG(is_exit_life_cycle(update.status) ? platform::log::Level::Debug : platform::log::Level::Warn,
           common_log_target,
           "[VERIFY_EXECUTION_UPDATE] Received order update with status {}, which will not be handled locally", status);
    return std::unexpected(TraderError("[VERIFY_ORDER_UPDATE] Received order update with status " +
                                       std::string(status) + ", which can't be handled locally"));
}

bool is_exit_life_cycle(OrderStatus status) {
    return status == OrderStatus::Untriggered || status == OrderStatus::Deactivated;
}

bool is_active_order_update(const UnifiedOrderUpdate& update, const TraderState& state) {
    if (update.order_type.kind != OrderTypeKind::Limit || update.is_reduce_only) return false;
    const auto tracked = [&] { return state.active_orders->contains(update.client_order_id); };
    switch (update.status) {
        case OrderStatus::Created:
        case OrderStatus::PartiallyFilled: return tracked();
        case OrderStatus::PartiallyFilledCancelled:
        case OrderStatus::Filled:
        case OrderStatus::Cancelled: return !tracked();
        default: return false;
    }
}

bool is_tp_sl_update(const UnifiedOrderUpdate& update) {
    const bool market_or_limit =
        update.order_type.kind == OrderTypeKind::Market || update.order_type.kind == OrderTypeKind::Limit;
    return market_or_limit && update.status != OrderStatus::Filled && update.is_reduce_only;
}

TraderResult<void> record_trade_from_update(TraderState& state, BookedFills& booked, UnifiedOrderUpdate update,
                                            const EventChannel<Trade>& trades, std::string_view account) {
    const bool active = is_active_order_update(update, state);
    const bool tp_sl = is_tp_sl_update(update);
    if (active && tp_sl)
        return std::unexpected(TraderError("You cannot have an active order that is also a TP/SL order."));

    const bool partial = update.status == OrderStatus::PartiallyFilled;
    const bool finished = update.status == OrderStatus::Filled || update.status == OrderStatus::Cancelled ||
                          update.status == OrderStatus::PartiallyFilledCancelled;
    if (!partial && !finished) return {};
    // The strategy's active orders follow what remains of them and leave once filled or cancelled.
    if (finished) {
        state.active_orders->remove(update.client_order_id);
    } else if (update.order_type.kind == OrderTypeKind::Limit) {
        state.active_orders->follow_fill(update.client_order_id, update.remain_size);
    }

    const BookedFill fill = booked.book(update);
    double quantity = fill.quantity;
    if (!(quantity > 0.0)) return {};  // nothing filled beyond what earlier updates booked
    if (update.base_coin_fee) {
        // A spot fill whose fee is taken from the base coin: a buy holds its quantity less the fee, a sell gives up
        // the fee besides its quantity.
        quantity = update.side == zq_core::domain::OrderSide::Buy
                       ? decimal_difference(quantity, *update.base_coin_fee)
                       : zq_core::utils::decimal_sum(quantity, *update.base_coin_fee);
        if (!(quantity > 0.0)) return {};
    }
    const auto history = state.trades.find(update.symbol);
    if (history == state.trades.end()) {
        return std::unexpected(TraderError(unrecognized_symbol(Unrecognized::TradesFromState, update.symbol)));
    }
    if (update.is_reduce_only) {
        // A reduce-only fill never opens the other side: it is booked up to what the position holds, as the local
        // trader fills it.
        auto closable = closable_quantity(state, update.symbol, update.side, true);
        if (!closable) return std::unexpected(closable.error());
        if (quantity > *closable) {
            KN_LOG_WARN(common_log_target,
                        "{}The reduce-only fill of {} of order {} is more than the {} the position holds: only that "
                        "is booked",
                        account, platform::text::float_display(quantity),
                        update.client_order_id.empty() ? update.exchange_order_id : update.client_order_id,
                        platform::text::float_display(*closable));
            quantity = *closable;
        }
        if (!(quantity > 0.0)) return {};
    }

    const bool hedge = state.hedge_mode;
    TradeType type = TradeType::Open;
    if (hedge) {
        type = update.is_reduce_only ? TradeType::Close : TradeType::Open;
    } else {
        auto condensed = history->second.condensed(hedge);
        if (!condensed) return std::unexpected(condensed.error());
        if (*condensed && !(*condensed)->empty()) {
            const Trade& net = (*condensed)->front();
            if (net.quantity != 0.0 && net.side != update.side) type = TradeType::Close;
        }
    }
    // A price derived from the order's values is a traded price, on the tick, less the value's rounding and the
    // float's noise.
    const auto info = state.symbol_info.find(update.symbol);
    const double price =
        info == state.symbol_info.end() ? fill.price : zq_core::domain::snapped_to_tick(fill.price, info->second);
    const Trade trade{quantity, update.side, price, update.updated_time, type};
    history->second.push_back(trade);
    if (auto sent = trades.send(trade); !sent) {
        KN_LOG_ERROR(common_log_target, "{}{}",
                     hedge ? "Failed to forward Trade: " : "Failed to forward trade: ", sent.error().display());
    }
    return {};
}

}  // namespace kestrelon::trader

/*
 * Turns Bybit's copy-trading orders, positions and wallet into the unified records of zq_core. The
 * three conversions are independent and share no state: each reads its input by const reference
 * and builds a fresh result. Orders and positions can fail, and the caller then gets a
 * GeneralError instead of a partial result; the balance conversion has no failing path. A position
 * also needs the symbol map, which supplies the unified symbol for Bybit's own text.
 */
#include "ri_vevizidav/bybit/models/copy_trade_conversion.h"

#include <cctype>
#include <limits>
#include <string>

#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit::models {

using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::GeneralError;
using zq_core::domain::PositionSide;

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char comes first because std::tolower is undefined for negative values
    // other than EOF, and a plain char holding a non-ASCII byte can be negative.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::expected<std::vector<zq_core::domain::UnifiedOrder<CopyTradeOrderList>>, GeneralError> to_unified_orders(
    const CopyTradeOrderList& list) {
    std::vector<zq_core::domain::UnifiedOrder<CopyTradeOrderList>> orders;
    orders.reserve(list.list.size());
    for (const auto& entry : list.list) {
        const std::string side = lower(entry.side);
        // One unknown side fails the whole list, and the orders built so far are dropped. The
        // message quotes the side as received, not in lower case.
        if (side != "buy" && side != "sell") return std::unexpected(GeneralError("Unknown order side: " + entry.side));
        zq_core::domain::UnifiedOrder<CopyTradeOrderList> order;
        order.exchange_order_id = zq_core::domain::ExchangeOrderId(entry.order_id);
        order.client_order_id = zq_core::domain::ClientOrderId(entry.order_link_id);
        order.symbol = entry.symbol;
        order.time_in_force = entry.time_in_force;
        order.side = side == "buy" ? zq_core::domain::OrderSide::Buy : zq_core::domain::OrderSide::Sell;
        order.exchange = exchanges::BybitLinear;
        order.price = entry.price;
        // With qty 10 and leaves_qty 4 the order shows 4. A leaves_qty that is present but 0 also
        // wins, giving 0 and not 10.
        order.quantity = entry.leaves_qty.value_or(entry.qty);
        order.orig = CopyTradeOrderList{{entry}};  // the answer as it told this order (a copy of the list each costs)
        orders.push_back(std::move(order));
    }
    return orders;
}

std::expected<zq_core::domain::UnifiedPosition, GeneralError> to_unified_position(const CopyTradePosition& position,
                                                                                  Exchange exchange,
                                                                                  const SymbolInfoMap& symbols) {
    zq_core::domain::UnifiedPosition out;
    // Indexes 1 and 2 are treated alike here; long or short comes from the side alone.
    const bool hedge = position.position_index == 1 || position.position_index == 2;
    // Tested before the index, so a position without a side becomes Closed whatever its index. The
    // side texts are matched exactly, unlike in to_unified_orders.
    if (position.side == "None") {
        out.position_side = PositionSide::Closed;
    } else if (position.position_index == 0 && position.side == "Buy") {
        out.position_side = PositionSide::OneWayLong;
    } else if (position.position_index == 0 && position.side == "Sell") {
        out.position_side = PositionSide::OneWayShort;
    } else if (hedge && position.side == "Buy") {
        out.position_side = PositionSide::HedgeLong;
    } else if (hedge && position.side == "Sell") {
        out.position_side = PositionSide::HedgeShort;
    } else {
        return std::unexpected(GeneralError("invalid position index: " + std::to_string(position.position_index)));
    }
    out.margin =
        position.is_isolated ? zq_core::domain::PositionMargin::Isolated : zq_core::domain::PositionMargin::Cross;
    out.leverage = position.leverage.value_or(1.0);
    // Reads out.leverage, so the default must be filled in first. Size 2 at entry price 100 gives
    // 40 with leverage 5, and 200 when no leverage is given.
    out.initial_margin = zq_core::domain::mul_div(position.size, position.entry_price, out.leverage);
    const auto found = symbols.find(position.symbol);
    if (found == symbols.end()) {
        return std::unexpected(GeneralError("cannot find symbol info for symbol: " + position.symbol));
    }
    out.symbol = found->second.symbol;
    // The time arrives unsigned but is converted as signed; a value above the int64 maximum would
    // turn negative in the cast below.
    if (position.updated_time > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(GeneralError("updatedTime out of range: " + std::to_string(position.updated_time)));
    }
    auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(position.updated_time));
    if (!time) return std::unexpected(std::move(time.error()));
    out.updated_time = *time;
    out.quantity = position.size;
    out.value = position.position_value;
    out.entry_price = position.entry_price;
    out.cumulative_realized_pnl = position.cum_realised_pnl;
    out.unrealized_pnl = 0.0;
    // An absent price becomes 0, so readers of the unified record cannot tell it from a reported
    // 0.
    out.liquidation_price = position.liquidation_price.value_or(0.0);
    out.exchange = exchange;
    return out;
}

zq_core::domain::UnifiedBalance to_unified_balance(const CopyTradeBalance& balance) {
    zq_core::domain::UnifiedBalance out;
    out.exchange = exchanges::BybitCopyTrade;
    out.coin = balance.coin;
    out.wallet_balance = balance.wallet_balance.value_or(0.0);
    out.available_balance = balance.available_balance;
    return out;
}

}  // namespace ri_vevizidav::bybit::models

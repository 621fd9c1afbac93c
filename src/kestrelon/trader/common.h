#pragma once

// Trader code shared by the local and the exchange trader: the state update every closed candle passes
// through, the checks and trade recording applied to order updates, and the decimal arithmetic of fills. Log
// target "kestrelon::trader::common".

#include <string>
#include <string_view>

#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/trader_state.h"
#include "kestrelon/utils/data_row.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/utils/decimal.h"

namespace kestrelon::trader {

class BookedFills;

// Replaces the symbol's market data by the candle's, values the open position at the new last price (logged
// at DEBUG only) and stamps the current available-balance point, where the trader keeps one, with the candle's
// time. A row that does not read as a candle fails with "failed to update: " and the reading error, and
// changes nothing; a symbol the trader does not trade fails too.
TraderResult<void> update_state(TraderState& state, utils::DataRow row, const CurrencyPair& symbol);

// Whether a trader can act on the update: Created, PartiallyFilled, PartiallyFilledCancelled, Filled,
// Cancelled and Triggered pass; every other status is refused, logged at WARN (an exit's own life cycle,
// is_exit_life_cycle, at DEBUG).
TraderResult<void> verify_order_update(const zq_core::domain::UnifiedOrderUpdate& update);

// Whether the status is a take-profit's or stop-loss's own life cycle on the exchange, which fills nothing: waiting
// for its trigger (Untriggered) or ended without one (Deactivated).
bool is_exit_life_cycle(zq_core::domain::OrderStatus status);

// A non-reduce-only Limit update for one of the strategy's active orders: Created or PartiallyFilled for an
// order still tracked, PartiallyFilledCancelled, Filled or Cancelled for one no longer tracked.
bool is_active_order_update(const zq_core::domain::UnifiedOrderUpdate& update, const TraderState& state);

// A take-profit or stop-loss update: reduce-only Market or Limit, not Filled.
bool is_tp_sl_update(const zq_core::domain::UnifiedOrderUpdate& update);

// Records the fill an exchange reported as a trade of the symbol's history and publishes it. An update reports the
// order's cumulative filled size: what it reports beyond what `booked` holds of the order is booked, at the price
// that part traded at (BookedFills), for every type of order, Filled, PartiallyFilled and cancelled ones alike (a
// fill first reported by the update that cancels the order included). The strategy's active Limit orders follow the
// remainder an update reports and are dropped once filled or cancelled; a take-profit's or stop-loss's part fills
// are booked as they come, each at its own price, as any order's. A reduce-only fill is booked up to what the
// position holds (logged at WARN when it was more, the line begun with `account`): it never opens the other side. A
// spot fill whose fee is paid in the base coin (`UnifiedOrderUpdate::base_coin_fee`) changes what is held by its
// quantity less that fee (a buy) or plus it (a sell); a fee in the quote coin changes nothing held.
TraderResult<void> record_trade_from_update(TraderState& state, BookedFills& booked,
                                            zq_core::domain::UnifiedOrderUpdate update,
                                            const EventChannel<Trade>& trades, std::string_view account = {});

using zq_core::utils::decimal_difference;

}  // namespace kestrelon::trader

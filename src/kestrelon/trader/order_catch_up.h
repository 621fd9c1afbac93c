#pragma once

// What one order did while the account's order stream was down, told as the updates its lost pushes would have
// been: from what the trader knew of it (its ledger entry), what the exchange tells of it now (its state) and its
// fills since the stream went down, each at its own price and quantity.
//
// - An order the stream never told of (none known, or the trader's own placement whose push was lost) is announced
//   first: Created at its creation (Untriggered for a conditional order that has not triggered).
// - Each fill adds its quantity to what the order has filled: one update per fill, PartiallyFilled (Filled for the
//   one that fills it), carrying what the order has filled so far and for what value, counted back from what the
//   exchange says it has filled in all. A fill the trader had counted already (the known update reports it) gives
//   nothing. So the fills are booked one by one at their own prices.
// - Then the order's state now, where it says more than the last update: its status, and what it filled where no
//   fill told it (the fills are not listed).
//
// Each update carries the exchange's time of what it tells (`updated_time`), never earlier than the one before it,
// and its price as the order stream prices it: the average fill price once something filled, else the order's
// price. Pure: no lock, no I/O.

#include <optional>
#include <vector>

#include "kestrelon/trader/order_ledger.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_update.h"

namespace kestrelon::trader {

struct OrderPicture {
    std::optional<KnownOrder> known;                          // none: the trader knew nothing of it
    std::optional<zq_core::domain::UnifiedOrderState> state;  // what the exchange tells of it now
    std::vector<zq_core::domain::UnifiedFill> fills;          // its fills since the stream went down, in any order
};

// How an order the trader knew nothing of is made an update.
struct CatchUpContext {
    zq_core::domain::CurrencyPair symbol;
    zq_core::domain::Exchange exchange = zq_core::domain::kDefaultExchange;
    bool hedge_mode = false;
    zq_core::domain::UtcTime now{};  // the time of what the exchange tells without one
};

// The updates that tell what `picture`'s order did, oldest first. Nothing for a picture without a state or fills,
// and nothing that the known update already says.
std::vector<zq_core::domain::UnifiedOrderUpdate> catch_up(const OrderPicture& picture, const CatchUpContext& context);

// The updates of several orders (each order's oldest first) as one list in the order they happened on the
// exchange: by their times, an order created earlier first where times are equal, each order's own order kept.
std::vector<zq_core::domain::UnifiedOrderUpdate> in_time_order(
    std::vector<std::vector<zq_core::domain::UnifiedOrderUpdate>> per_order);

}  // namespace kestrelon::trader

#pragma once

// What one order did that the trader was not told, told as the updates its lost pushes would have been: from what
// the trader delivered of it (its ledger entry), what the exchange tells of it now (its state) and its fills (the
// exchange's executions, each known by its id), each at its own price and quantity.
//
// - An order the stream never told of (none known, or the trader's own placement whose push was lost) is announced
//   first: Created at its creation (Untriggered for a conditional order that has not triggered). One known by its
//   fills alone (the order lists do not name it yet) is made from what its fills tell of it.
// - Each execution not delivered yet is one update, PartiallyFilled (Filled once the delivered executions add up to
//   the order's quantity, whichever of them became known last), carrying what the order has filled so far and for
//   what value: what was delivered plus that execution. An execution delivered already (by its id) gives nothing;
//   neither does one listed over REST that the trader's first read of the order counts (KnownOrder::counted_by_read),
//   nor the oldest undelivered ones that a part delivered without an execution's id (KnownOrder::unnamed) explains.
// - The order's quantity is what its records tell (the known update, the exchange's state now); an execution's own
//   figure of it only makes the update of an order no record has told of, and tells the size of a spot market buy,
//   an estimate, better. An execution that would take the order beyond its quantity is told as it is: an update that
//   cannot be the order's, which its deliverer sets aside.
// - The order's cumulative figures only say how much no execution explains yet. An answer that tells less filled
//   than the executions do is older than them and takes nothing back. Where it tells more, the lists disagree
//   (`disagrees`): unless asked to settle, nothing of the order is told, so that the caller asks again; settled, the
//   rest is one update known only from the figures (`fill_from_totals`), at the average of that part.
// - Then the order's state now, where it says more than the last update (its status) and agrees with the fills.
//
// Each update carries the exchange's time of what it tells (`updated_time`), never earlier than the one before it,
// and its price as the order stream prices it: the average fill price once something filled, else the order's
// price. An execution's update on a spot market carries the fee it paid in the base coin (`base_coin_fee`). Pure: no
// lock, no I/O.

#include <optional>
#include <vector>

#include "kestrelon/trader/exchange/order_ledger.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_update.h"

namespace kestrelon::trader {

struct OrderPicture {
    std::optional<KnownOrder> known;                          // none: the trader knew nothing of it
    std::optional<zq_core::domain::UnifiedOrderState> state;  // what the exchange tells of it now
    std::vector<zq_core::domain::UnifiedFill> fills;          // its fills listed since the stream went down, any order
    // The fills were told by the order stream: each is the trader's, none counted by the trader's first read.
    bool pushed = false;
};

// How an order the trader knew nothing of is made an update.
struct CatchUpContext {
    zq_core::domain::CurrencyPair symbol;
    zq_core::domain::Exchange exchange = zq_core::domain::kDefaultExchange;
    bool hedge_mode = false;
    zq_core::domain::UtcTime now{};  // the time of what the exchange tells without one
};

struct CaughtUp {
    std::vector<zq_core::domain::UnifiedOrderUpdate> updates;  // oldest first
    // The order's figures tell more filled than its executions explain, or no list names the order but its
    // executions: worth asking again.
    bool disagrees = false;
};

// The updates that tell what `picture`'s order did, oldest first: nothing for a picture without a state or fills,
// and nothing that the known update already says. Where the lists disagree, nothing unless `settle`.
CaughtUp catch_up(const OrderPicture& picture, const CatchUpContext& context, bool settle = true);

// The updates of several orders (each order's oldest first) as one list in the order they happened on the
// exchange: by their times, an order created earlier first where times are equal, each order's own order kept.
std::vector<zq_core::domain::UnifiedOrderUpdate> in_time_order(
    std::vector<std::vector<zq_core::domain::UnifiedOrderUpdate>> per_order);

}  // namespace kestrelon::trader

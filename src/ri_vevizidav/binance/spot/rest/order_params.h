#pragma once

// The query parameters of one placement on a spot market of Binance's request form, after the venue's checks
// (market.h: `check_order`; the failures are the messages of the checks; nothing is sent):
// - "quantity" is the checked quantity, buys and sells alike; an extra "quoteOrderQty" on a market order
//   replaces it, and on another order type is refused (the venue takes the quote amount of a market order only);
// - the extras of the market's table go out under their own names (the unified client refuses any other);
// - `LimitMaker`, and a post-only `Limit`, go out as "LIMIT_MAKER" with price and no "timeInForce"; stops as
//   "STOP_LOSS"/"STOP_LOSS_LIMIT" (a buy triggered up or a sell triggered down) or "TAKE_PROFIT"/
//   "TAKE_PROFIT_LIMIT", with "stopPrice"; the limit kinds add price and "timeInForce"; block trades are refused;
// - "newOrderRespType" "ACK" is refused: its answer lacks the fields of a placed order; without one, the market's
//   answer form is asked for the types Binance answers in ACK else (Binance's RESULT for LIMIT_MAKER and the stops;
//   MARKET and LIMIT are answered in full unasked).

#include <expected>
#include <span>
#include <string_view>

#include "ri_vevizidav/binance/signing.h"
#include "ri_vevizidav/binance/spot/rest/client.h"
#include "ri_vevizidav/binance/spot/rest/market.h"

namespace ri_vevizidav::binance::spot::rest {

// What a market's table gives the parameters of its placements.
struct PlacementRules {
    zq_core::domain::Exchange exchange;
    zq_core::domain::PlacementExtras order_extras;
    std::string_view side_effect_type;
    std::string_view answer_form;  // "newOrderRespType" where the caller names none (market.h)
};

template <class Api>
PlacementRules placement_rules(const BasicMarketTable<Api>& table) {
    return {table.row.exchange, table.order_extras, table.side_effect_type, table.answer_form};
}

Result<QueryParams> placement_params(const zq_core::domain::OrderRequest& request, CheckedOrder checked,
                                     const PlacementRules& rules);

// The open-orders filters of the caller's extras (market.h); a "limit" that is no whole number from 1 to 1000 is
// refused.
Result<void> add_open_order_filters(QueryParams& params, const ExtraParams& extra_params);

}  // namespace ri_vevizidav::binance::spot::rest

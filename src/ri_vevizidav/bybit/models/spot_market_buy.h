#pragma once

// The size in the base coin of a spot market buy, which Bybit takes and reports as an amount of the quote coin
// ("qty" 100 for 100 USDT): the traders count every size in the base coin. What such an order has bought is known
// exactly; what the rest of its amount will buy is known only once it has ended, and until then is estimated at
// `price` (the average fill price so far, else the last known price).

#include <cstdint>
#include <optional>
#include <string_view>

#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_vocabulary.h"

namespace ri_vevizidav::bybit::models {

// Whether an order is ordered in the quote coin: a market buy of the spot market, unless its record names its unit
// "baseCoin" (`market_unit`: Bybit's "marketUnit", the one the order was placed with).
bool ordered_in_quote(bool spot, std::optional<zq_core::domain::OrderSide> side, bool market_order,
                      std::string_view market_unit);

struct SpotBuyFigures {
    double amount = 0.0;                    // what it was ordered for, in the quote coin
    double filled = 0.0;                    // what it has bought, in the base coin
    std::optional<double> spent;            // what that cost, in the quote coin; none: `filled` at `price`
    double price = 0.0;                     // what the unspent amount is estimated to buy at
    bool ended = false;                     // it buys no more
    std::optional<std::uint32_t> decimals;  // the estimate is cut to the symbol's quantity precision
};

// What it has bought once it has ended (and bought something); else that and what its unspent amount buys at `price`,
// cut toward zero. None while nothing can be said: nothing bought and no price above zero.
std::optional<double> spot_buy_size(const SpotBuyFigures& figures);

// A fill of such an order tells the order's figures in the quote coin ("orderQty" its amount, "leavesQty" what is
// left of it): the order's size becomes what the fill bought and what the rest of the amount buys at the fill's
// price (the order's size while this is its first fill), and of what is left only whether anything is.
void order_in_base_coin(zq_core::domain::UnifiedFill& fill, std::optional<std::uint32_t> decimals);

}  // namespace ri_vevizidav::bybit::models

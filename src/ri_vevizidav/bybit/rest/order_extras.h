#pragma once

// The extras a Bybit placement sends, each under Bybit's own member and in the JSON type Bybit documents for it
// (zq_core/domain/placement_extras.h): one table, whose stretches the markets take (market.h), the copy-trading
// orders' among them. The README's names of an order's take-profit and stop-loss ("takeProfitPrice",
// "stopLossPrice") go out as Bybit's "takeProfit" and "stopLoss", as the strategies' do.

#include <cstdint>
#include <span>

#include "zq_core/domain/placement_extras.h"

namespace ri_vevizidav::bybit::rest {

// How an extra goes out.
enum class ExtraForm : std::uint8_t {
    Text,         // the caller's text
    SmallNumber,  // one of a few numbers: "triggerDirection" 1 or 2, "isLeverage" 0 or 1, "positionIdx" 0 to 2
    Price,        // a finite number, as its number text
    Flag,         // "true" or "false", as a boolean
    TpslMode,     // "Full" or "Partial", whatever the case it is given in (the strategies write "partial")
    Header,       // the broker code: the "Referer" header of a single order, a member of a batch entry
    Borrowing,    // spot: "auto_borrow" or "auto_repay" "true" borrows ("isLeverage" 1), "false" does not (0)
    OptionPart,   // a part of an option's name (zq_core/domain/option_name.h): it names the symbol, no member
};

using OrderExtra = zq_core::domain::PlacementExtraOf<ExtraForm>;
using OrderExtras = zq_core::domain::PlacementExtrasOf<ExtraForm>;

using zq_core::domain::CarriedBy;

// The order members of the v5 markets (linear, inverse, option, spot and spot margin) and of the copy-trading
// orders, in stretches: an option's name, the members every market takes, the v5 markets' others, the spot
// borrowing.
inline constexpr OrderExtra order_extras[] = {
    // Options: the parts of the option's name.
    {"option_delivery_date", "symbol", CarriedBy::Every, ExtraForm::OptionPart},
    {"option_price", "symbol", CarriedBy::Every, ExtraForm::OptionPart},
    {"option_type", "symbol", CarriedBy::Every, ExtraForm::OptionPart},
    // Every market, the copy-trading orders among them: the broker code, the take-profit and stop-loss and their
    // triggers, and the caller's own quantity over the request's, ...
    {"Referer", "Referer", CarriedBy::Every, ExtraForm::Header},
    {"takeProfit", "takeProfit", CarriedBy::Every, ExtraForm::Price},
    {"takeProfitPrice", "takeProfit", CarriedBy::Every, ExtraForm::Price},
    {"stopLoss", "stopLoss", CarriedBy::Every, ExtraForm::Price},
    {"stopLossPrice", "stopLoss", CarriedBy::Every, ExtraForm::Price},
    {"tpTriggerBy", "tpTriggerBy"},
    {"slTriggerBy", "slTriggerBy"},
    {"qty", "qty"},
    // ... every v5 market: the caller's own time in force over the request's and the documented members.
    {"timeInForce", "timeInForce"},
    {"tpslMode", "tpslMode", CarriedBy::Every, ExtraForm::TpslMode},
    {"tpLimitPrice", "tpLimitPrice"},
    {"slLimitPrice", "slLimitPrice"},
    {"tpOrderType", "tpOrderType"},
    {"slOrderType", "slOrderType"},
    {"triggerPrice", "triggerPrice"},
    {"triggerDirection", "triggerDirection", CarriedBy::Every, ExtraForm::SmallNumber},
    {"triggerBy", "triggerBy"},
    {"orderFilter", "orderFilter"},
    {"isLeverage", "isLeverage", CarriedBy::Every, ExtraForm::SmallNumber},
    {"marketUnit", "marketUnit"},
    {"orderIv", "orderIv"},
    {"positionIdx", "positionIdx", CarriedBy::Every, ExtraForm::SmallNumber},
    {"reduceOnly", "reduceOnly", CarriedBy::Every, ExtraForm::Flag},
    {"closeOnTrigger", "closeOnTrigger", CarriedBy::Every, ExtraForm::Flag},
    {"smpType", "smpType"},
    {"mmp", "mmp", CarriedBy::Every, ExtraForm::Flag},
    {"slippageToleranceType", "slippageToleranceType"},
    {"slippageTolerance", "slippageTolerance"},
    // Spot without margin trading: its borrowing.
    {"auto_borrow", "isLeverage", CarriedBy::Every, ExtraForm::Borrowing},
    {"auto_repay", "isLeverage", CarriedBy::Every, ExtraForm::Borrowing},
};

// The options' table: their names and every v5 market's members.
inline constexpr OrderExtras option_order_extras = OrderExtras(order_extras).first<31>();
// The linear, inverse and spot-margin markets': every v5 market's members.
inline constexpr OrderExtras v5_order_extras = OrderExtras(order_extras).subspan<3, 28>();
// Spot's: every v5 market's members and the borrowing.
inline constexpr OrderExtras spot_order_extras = OrderExtras(order_extras).subspan<3>();
// The copy-trading orders' (the contract v3 copy-trading order, which has fewer members): those every market takes.
inline constexpr OrderExtras copy_trade_order_extras = OrderExtras(order_extras).subspan<3, 8>();

}  // namespace ri_vevizidav::bybit::rest

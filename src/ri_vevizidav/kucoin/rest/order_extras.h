#pragma once

// The extras a KuCoin placement sends, each under KuCoin's member and in its form, checked before anything is sent
// (zq_core/domain/placement_extras.h). No KuCoin order takes a take-profit or stop-loss with it (its spot orders
// have no trigger at all, its futures take a stop only: "stop", "stopPrice", "stopPriceType"), so neither is an
// extra: each is refused before sending, as is any other extra the tables do not name.

#include <cstdint>
#include <span>

#include "zq_core/domain/placement_extras.h"

namespace ri_vevizidav::kucoin {

// How an extra goes out.
enum class ExtraForm : std::uint8_t {
    Text,                 // the caller's text
    SelfTradePrevention,  // "CN", "CO", "CB" or "DC"
    TradeType,            // "TRADE" or "MARGIN_TRADE", on a route that sends it (market.h)
    Flag,                 // "true" or "false", as text
    Borrowing,            // "true" or "false" as text, on a route that borrows (market.h)
    StopDirection,        // "down" or "up"
    StopPriceType,        // "TP", "IP" or "MP"
    Boolean,              // "true" or "false", as a JSON boolean
    Leverage,             // a whole number above 0, as a JSON integer
};

using OrderExtra = zq_core::domain::PlacementExtraOf<ExtraForm>;
using OrderExtras = zq_core::domain::PlacementExtrasOf<ExtraForm>;

// The spot orders' extras, in the order they are read: the spot market's "tradeType" and borrowing (a spot order that
// borrows or repays goes to the margin-order endpoint), then every spot market's.
inline constexpr OrderExtra spot_order_extras[] = {
    {"tradeType", "tradeType", zq_core::domain::CarriedBy::Every, ExtraForm::TradeType},
    {"auto_borrow", "autoBorrow", zq_core::domain::CarriedBy::Every, ExtraForm::Borrowing},
    {"auto_repay", "autoRepay", zq_core::domain::CarriedBy::Every, ExtraForm::Borrowing},
    {"remark", "remark"},
    {"stp", "stp", zq_core::domain::CarriedBy::Every, ExtraForm::SelfTradePrevention},
    {"cancelAfter", "cancelAfter"},
    {"visibleSize", "visibleSize"},
    {"iceberg", "iceberg", zq_core::domain::CarriedBy::Every, ExtraForm::Flag},
    {"hidden", "hidden", zq_core::domain::CarriedBy::Every, ExtraForm::Flag},
};
// The spot-margin market's (every order borrows already, on an endpoint without "tradeType").
inline constexpr OrderExtras margin_order_extras = OrderExtras(spot_order_extras).subspan<3>();

// The futures orders' extras, in the order they are read: the leverage (which every order needs), the remark, a
// stop's direction, price type and price, the close and hold flags, the margin mode ("ISOLATED", KuCoin's default,
// or "CROSS") and the self-trade prevention.
inline constexpr OrderExtra futures_order_extras[] = {
    {"leverage", "leverage", zq_core::domain::CarriedBy::Every, ExtraForm::Leverage},
    {"remark", "remark"},
    {"stop", "stop", zq_core::domain::CarriedBy::Every, ExtraForm::StopDirection},
    {"stopPriceType", "stopPriceType", zq_core::domain::CarriedBy::Every, ExtraForm::StopPriceType},
    {"stopPrice", "stopPrice"},
    {"closeOrder", "closeOrder", zq_core::domain::CarriedBy::Every, ExtraForm::Boolean},
    {"forceHold", "forceHold", zq_core::domain::CarriedBy::Every, ExtraForm::Boolean},
    {"marginMode", "marginMode"},
    {"stp", "stp"},
};

}  // namespace ri_vevizidav::kucoin

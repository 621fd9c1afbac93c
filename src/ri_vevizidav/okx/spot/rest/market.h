#pragma once

// What sets OKX's spot market and its spot-margin market apart; one client serves both (client.h). Both trade the
// SPOT instruments, loaded through one cache entry. A spot order is a cash order whose market buy is sized in the
// base currency ("tgtCcy" "base_ccy"); a spot-margin order is a cross-margin order that names its currency from
// the side, may borrow ("quickMgnType" "auto_borrow", which the extras "auto_borrow" and "auto_repay" replace) and
// whose market buy is sized as the quote amount.

#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

#include "ri_vevizidav/okx/rest/order_entry.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::okx::spot::rest {

// A market: its order policy (which names its Exchange value) and the log target of its events.
struct Market {
    const OrderPolicy& policy;
    std::string_view log_target;
};

// Suffix of the cache key under which the SPOT instrument list is kept (the swap list has its own).
inline constexpr std::string_view symbol_info_cache_suffix = "spot_symbol_info";

inline constexpr OrderPolicy spot_policy{.exchange = zq_core::domain::Exchange::OkxSpot,
                                         .trade_mode = "cash",
                                         .size_rule = SizeRule::BaseQuantity,
                                         .reduce_only = ReduceOnlyForm::Omitted,
                                         .client_order_id = ClientOrderIdRule::Validated,
                                         .extras = spot_order_extras,
                                         .market_buy = MarketBuySize::BaseCurrency,
                                         .position_side = false};

inline constexpr OrderPolicy spot_margin_policy{.exchange = zq_core::domain::Exchange::OkxSpotMargin,
                                                .trade_mode = "cross",
                                                .size_rule = SizeRule::BaseQuantity,
                                                .reduce_only = ReduceOnlyForm::Omitted,
                                                .client_order_id = ClientOrderIdRule::Validated,
                                                .extras = spot_margin_order_extras,
                                                .market_buy = MarketBuySize::QuoteAmount,
                                                .position_side = false,
                                                .currency_from_side = true,
                                                .quick_margin_type = "auto_borrow"};

inline constexpr Market spot_market{spot_policy, "ri_vevizidav::okx::spot::rest::client"};
inline constexpr Market spot_margin_market{spot_margin_policy, "ri_vevizidav::okx::spotmargin::rest::client"};

}  // namespace ri_vevizidav::okx::spot::rest

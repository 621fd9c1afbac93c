#pragma once

// The options margin account ("/eapi/v1/marginAccount"): one entry per asset ("asset"), each with its balance
// ("marginBalance"), equity, available margin and the initial and maintenance margins its orders and positions hold,
// numbers or their texts. Read from the exchange's camel-case keys and from the snake-case names; the account's
// greeks, flags and time are not read. Its unified form is one BinanceOption balance per asset, in order.

#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/utils/number_text_field.h"

namespace ri_vevizidav::binance::option::models {

struct MarginAsset {
    std::string asset;
    double margin_balance = 0.0;
    double equity = 0.0;
    double available = 0.0;
    double initial_margin = 0.0;
    double maint_margin = 0.0;

    friend bool operator==(const MarginAsset&, const MarginAsset&) = default;
};

struct MarginAccount {
    std::vector<MarginAsset> asset;

    friend bool operator==(const MarginAccount&, const MarginAccount&) = default;
};

using GetBalanceResult = MarginAccount;

// Per asset: its balance as the wallet balance, its equity as the margin balance, its available margin as the
// available balance, and its initial and maintenance margins.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(GetBalanceResult result);

}  // namespace ri_vevizidav::binance::option::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::option::models::MarginAsset> {
    using T = ri_vevizidav::binance::option::models::MarginAsset;
    static constexpr auto description = json::record<T>(
        "MarginAsset", KN_RECORD_FIELD(asset, "asset"), KN_NUMBER_TEXT_FIELD(margin_balance, "marginBalance"),
        KN_NUMBER_TEXT_FIELD(equity, "equity"), KN_NUMBER_TEXT_FIELD(available, "available"),
        KN_NUMBER_TEXT_FIELD(initial_margin, "initialMargin"), KN_NUMBER_TEXT_FIELD(maint_margin, "maintMargin"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::option::models::MarginAccount> {
    using T = ri_vevizidav::binance::option::models::MarginAccount;
    static constexpr auto description = json::record<T>("MarginAccount", KN_RECORD_FIELD(asset, "asset"));
};

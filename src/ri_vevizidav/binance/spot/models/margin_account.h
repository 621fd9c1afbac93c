#pragma once

// The cross-margin account ("/sapi/v1/margin/account"): its assets, each with what is free, locked, borrowed, owed
// in interest and its net asset, and their unified balances. Read only; the amounts are decimal texts. What the
// balances return is required: "userAssets", and each asset's name, "free", "locked" and "netAsset"; every other
// field reads as absent (zero) when left out.

#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::spot::models::margin {

struct UserAsset {
    std::string asset;
    double borrowed = 0.0;
    double free = 0.0;
    double interest = 0.0;
    double locked = 0.0;
    double net_asset = 0.0;
};

struct Account {
    std::vector<UserAsset> user_assets;
};

// One balance per asset, in order, tagged with `exchange`: wallet balance free + locked (what the account holds of
// it), available free, margin balance its net asset (what it holds less what it owes); no initial or maintenance
// margin (the account states none per asset).
std::vector<zq_core::domain::UnifiedBalance> to_unified_balances(Account account, zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::binance::spot::models::margin

template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::margin::UserAsset> {
    using T = ri_vevizidav::binance::spot::models::margin::UserAsset;
    using Amount = zq_core::utils::FromStr;
    static constexpr auto description = json::record<T>(
        "UserAsset", json::field(&T::asset, "asset"), json::field(&T::borrowed, "borrowed").with<Amount>().defaulted(),
        json::field(&T::free, "free").with<Amount>(), json::field(&T::interest, "interest").with<Amount>().defaulted(),
        json::field(&T::locked, "locked").with<Amount>(), json::field(&T::net_asset, "netAsset").with<Amount>());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::margin::Account> {
    using T = ri_vevizidav::binance::spot::models::margin::Account;
    static constexpr auto description = json::record<T>("MarginAccount", json::field(&T::user_assets, "userAssets"));
};

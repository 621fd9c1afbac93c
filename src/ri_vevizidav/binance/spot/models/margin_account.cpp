/*
 * Turns a margin account into unified balances, consuming the copy of the account it is given.
 */
#include "ri_vevizidav/binance/spot/models/margin_account.h"

namespace ri_vevizidav::binance::spot::models::margin {

std::vector<zq_core::domain::UnifiedBalance> to_unified_balances(Account account, zq_core::domain::Exchange exchange) {
    std::vector<zq_core::domain::UnifiedBalance> out;
    out.reserve(account.user_assets.size());
    for (auto& asset : account.user_assets) {
        zq_core::domain::UnifiedBalance balance;
        balance.exchange = exchange;
        // The account came by value, so its names may be moved from; asset.asset must not be read
        // after this.
        balance.coin = std::move(asset.asset);
        balance.wallet_balance = asset.free + asset.locked;
        balance.available_balance = asset.free;
        balance.margin_balance = asset.net_asset;
        out.push_back(std::move(balance));
    }
    return out;
}

}  // namespace ri_vevizidav::binance::spot::models::margin

/*
 * Flattens an options margin account into unified balances, moving each asset name out of the
 * by-value argument; an account without assets gives an empty list.
 */
#include "ri_vevizidav/binance/option/models/account.h"

#include "zq_core/domain/exchanges/binance.h"

namespace ri_vevizidav::binance::option::models {

std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(GetBalanceResult result) {
    std::vector<zq_core::domain::UnifiedBalance> out;
    out.reserve(result.asset.size());
    for (auto& entry : result.asset) {
        zq_core::domain::UnifiedBalance balance;
        balance.exchange = zq_core::domain::exchanges::BinanceOption;
        balance.coin = std::move(entry.asset);
        // The names cross over here: a record with marginBalance 100 and equity 120 gives wallet
        // balance 100 and margin balance 120.
        balance.wallet_balance = entry.margin_balance;
        balance.available_balance = entry.available;
        balance.margin_balance = entry.equity;
        balance.initial_margin = entry.initial_margin;
        balance.maintenance_margin = entry.maint_margin;
        out.push_back(std::move(balance));
    }
    return out;
}

}  // namespace ri_vevizidav::binance::option::models

#include "ri_vevizidav/binance/option/models/account.h"

#include "ri_vevizidav/binance/models/futures_account.h"
#include "zq_core/domain/exchanges/binance.h"

namespace ri_vevizidav::binance::option::models {

std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(GetBalanceResult result) {
    return binance::models::to_unified_balances(std::move(result.assets), zq_core::domain::exchanges::BinanceOption);
}

}  // namespace ri_vevizidav::binance::option::models

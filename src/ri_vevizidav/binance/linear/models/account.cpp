/*
 * Gives the USD-M account and funding records their unified forms by calling the conversions
 * shared by the futures markets.
 */
#include "ri_vevizidav/binance/linear/models/account.h"

#include "ri_vevizidav/binance/models/futures_account.h"
#include "zq_core/domain/exchanges/binance.h"

namespace ri_vevizidav::binance::linear::models {

// The exchange is fixed to BinanceLinear here, while the funding conversion below takes it from
// its caller.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(GetBalanceResult result) {
    return binance::models::to_unified_balances(std::move(result.assets), zq_core::domain::exchanges::BinanceLinear);
}

std::expected<zq_core::domain::UnifiedFundingRate, zq_core::domain::GeneralError> to_unified_funding_rate(
    const FundingRateData& data, zq_core::domain::Exchange exchange, const binance::models::SymbolInfoMap& symbols) {
    return binance::models::funding_rate_of(data, exchange, symbols);
}

}  // namespace ri_vevizidav::binance::linear::models

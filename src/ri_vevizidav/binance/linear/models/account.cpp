#include "ri_vevizidav/binance/linear/models/account.h"

namespace ri_vevizidav::binance::linear::models {

std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(GetBalanceResult result) {
    std::vector<zq_core::domain::UnifiedBalance> out;
    out.reserve(result.assets.size());
    for (auto& asset : result.assets) {
        zq_core::domain::UnifiedBalance balance;
        balance.exchange = zq_core::domain::Exchange::BinanceLinear;
        balance.coin = std::move(asset.asset);
        balance.wallet_balance = asset.wallet_balance;
        balance.available_balance = asset.available_balance;
        out.push_back(std::move(balance));
    }
    return out;
}

std::expected<zq_core::domain::UnifiedFundingRate, zq_core::domain::GeneralError> to_unified_funding_rate(
    const FundingRateData& data, zq_core::domain::Exchange exchange, const binance::models::SymbolInfoMap& symbols) {
    const auto found = symbols.find(data.symbol);
    if (found == symbols.end()) {
        return std::unexpected(zq_core::domain::GeneralError("cannot find symbol info for symbol: " + data.symbol));
    }
    auto next = binance::models::time_of_millis(data.next_funding_time, "nextFundingTime", data.symbol);
    if (!next) return std::unexpected(std::move(next.error()));
    zq_core::domain::UnifiedFundingRate out;
    out.symbol = found->second.symbol;
    out.mark_price = data.mark_price;
    out.index_price = data.index_price;
    out.funding_rate = data.last_funding_rate;
    out.next_funding_time = *next;
    out.exchange = exchange;
    return out;
}

}  // namespace ri_vevizidav::binance::linear::models

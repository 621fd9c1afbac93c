#pragma once

// The USD-M futures account ("/fapi/v2/account", the records of binance/models/usdm_account.h) and the premium
// index of one symbol ("/fapi/v1/premiumIndex"), with their unified forms. Read only, from the exchange's
// camel-case keys and from the snake-case names; the funding figures are numbers.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/futures_account_keys.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/binance/models/usdm_account.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::binance::linear::models {

using PositionData = binance::models::UsdmPosition;
using AssetData = binance::models::UsdmAsset;
using GetBalanceResult = binance::models::UsdmAccount;

struct FundingRateData {
    std::string symbol;
    double mark_price = 0.0;
    double index_price = 0.0;
    double estimated_settle_price = 0.0;
    double last_funding_rate = 0.0;
    double interest_rate = 0.0;
    std::uint64_t next_funding_time = 0;
    std::uint64_t time = 0;
};

// One BinanceLinear balance per asset, in order: coin, wallet and available balance; no margins.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(GetBalanceResult result);

// The funding rate with the pair of the symbol's entry ("cannot find symbol info for symbol: <s>"), both prices,
// the last funding rate and the next funding time (out of range: an error naming nextFundingTime).
std::expected<zq_core::domain::UnifiedFundingRate, zq_core::domain::GeneralError> to_unified_funding_rate(
    const FundingRateData& data, zq_core::domain::Exchange exchange, const binance::models::SymbolInfoMap& symbols);

}  // namespace ri_vevizidav::binance::linear::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::FundingRateData> {
    using T = ri_vevizidav::binance::linear::models::FundingRateData;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    static constexpr auto description =
        json::record<T>("FundingRateData", K::symbol(), K::mark_price(), K::index_price(), K::estimated_settle_price(),
                        K::last_funding_rate(), K::interest_rate(), K::next_funding_time(), K::time());
};

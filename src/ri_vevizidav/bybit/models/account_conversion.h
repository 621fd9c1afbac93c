#pragma once

// Bybit wallet balances and funding-rate tickers as unified records.

#include <expected>
#include <vector>

#include "ri_vevizidav/bybit/models/funding_rate.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "ri_vevizidav/bybit/models/wallet.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::bybit::models {

// One balance per coin of the account, in order, each in that coin's own figures: an absent wallet or withdrawable
// amount is 0; its margin balance is the coin's equity, its initial margin what its orders and positions hold
// ("totalOrderIM" + "totalPositionIM"), its maintenance margin "totalPositionMM", each none where the coin's entry
// leaves it out. The account's totals (in USD on a unified account) are no coin's.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(const GetBalanceFullData& account,
                                                                zq_core::domain::Exchange exchange);
// The balances of every account, account after account.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(const GetBalanceResult& result,
                                                                zq_core::domain::Exchange exchange);

// The ticker's funding rate, with the pair of its table entry ("cannot find symbol info for symbol: " + symbol
// when it has none).
std::expected<zq_core::domain::UnifiedFundingRate, zq_core::domain::GeneralError> to_unified_funding_rate(
    const RecentFundingRate& ticker, zq_core::domain::Exchange exchange, const SymbolInfoMap& symbols);

}  // namespace ri_vevizidav::bybit::models

#pragma once

// The conversions the futures markets share for their account and premium-index records, generic over the
// records (each market has its own, with the fields named below).

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "ri_vevizidav/binance/models/symbol_table.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::binance::models {

// One balance per asset, in order: `asset`, `wallet_balance` and `available_balance`; no margins.
template <class Asset>
std::vector<zq_core::domain::UnifiedBalance> to_unified_balances(std::vector<Asset> assets,
                                                                 zq_core::domain::Exchange exchange) {
    std::vector<zq_core::domain::UnifiedBalance> out;
    out.reserve(assets.size());
    for (auto& asset : assets) {
        zq_core::domain::UnifiedBalance balance;
        balance.exchange = exchange;
        balance.coin = std::move(asset.asset);
        balance.wallet_balance = asset.wallet_balance;
        balance.available_balance = asset.available_balance;
        out.push_back(std::move(balance));
    }
    return out;
}

// The funding rate with the pair of the symbol's entry ("cannot find symbol info for symbol: <s>"), `mark_price`,
// `index_price`, `last_funding_rate` and `next_funding_time` (out of range: an error naming nextFundingTime).
template <class Data>
std::expected<zq_core::domain::UnifiedFundingRate, zq_core::domain::GeneralError> funding_rate_of(
    const Data& data, zq_core::domain::Exchange exchange, const SymbolInfoMap& symbols) {
    const auto found = symbols.find(data.symbol);
    if (found == symbols.end()) {
        return std::unexpected(zq_core::domain::GeneralError("cannot find symbol info for symbol: " + data.symbol));
    }
    auto next = time_of_millis(data.next_funding_time, "nextFundingTime", data.symbol);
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

}  // namespace ri_vevizidav::binance::models

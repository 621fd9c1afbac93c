/*
 * Turns Bybit wallet and ticker records into the exchange-neutral ones. Balances go from result to
 * account to coin, keeping that order, and cannot fail: missing amounts become 0 or stay absent.
 * The funding-rate conversion can fail, since it needs a symbol-table entry and a representable
 * time.
 */
#include "ri_vevizidav/bybit/models/account_conversion.h"

#include <cstdint>
#include <string>

#include "zq_core/utils/decimal.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit::models {

using zq_core::domain::Exchange;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedBalance;

namespace {

// What the coin's orders and positions hold, the part it gives where it gives one only.
std::optional<double> initial_margin_of(const GetBalanceData& coin) {
    // Both parts missing means "unknown", which differs from zero. An order margin of 2.5 with no
    // position margin gives 2.5; an order margin of 0 alone gives 0, not none.
    if (!coin.total_order_im && !coin.total_position_im) return std::nullopt;
    return zq_core::utils::decimal_sum(coin.total_order_im.value_or(0.0), coin.total_position_im.value_or(0.0));
}

}  // namespace

std::vector<UnifiedBalance> to_unified_balance(const GetBalanceFullData& account, Exchange exchange) {
    std::vector<UnifiedBalance> balances;
    balances.reserve(account.coin.size());
    for (const GetBalanceData& coin : account.coin) {
        // The initializer is positional, so its order has to match UnifiedBalance. Equity and
        // maintenance margin are passed on as they are, without a default of 0.
        balances.push_back(UnifiedBalance{exchange, coin.coin, coin.wallet_balance.value_or(0.0),
                                          coin.available_to_withdraw.value_or(0.0), initial_margin_of(coin),
                                          coin.equity, coin.total_position_mm});
    }
    return balances;
}

std::vector<UnifiedBalance> to_unified_balance(const GetBalanceResult& result, Exchange exchange) {
    std::vector<UnifiedBalance> balances;
    for (const GetBalanceFullData& account : result.list) {
        auto more = to_unified_balance(account, exchange);
        // The per-account vector is discarded after this line, so its elements are moved, not
        // copied.
        balances.insert(balances.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return balances;
}

std::expected<zq_core::domain::UnifiedFundingRate, GeneralError> to_unified_funding_rate(
    const RecentFundingRate& ticker, Exchange exchange, const SymbolInfoMap& symbols) {
    const auto found = symbols.find(ticker.symbol);
    if (found == symbols.end()) {
        return std::unexpected(GeneralError("cannot find symbol info for symbol: " + ticker.symbol));
    }
    // Tested before the cast: an unsigned value above INT64_MAX would turn negative and name a
    // moment before 1970.
    if (ticker.next_funding_time > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::unexpected(GeneralError("invalid next funding time: " + std::to_string(ticker.next_funding_time)));
    }
    const auto next = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(ticker.next_funding_time));
    if (!next) return std::unexpected(next.error());
    // The pair is taken from the table entry, not from the ticker, whose symbol is just the lookup
    // key.
    return zq_core::domain::UnifiedFundingRate{
        found->second.symbol, ticker.mark_price, ticker.index_price, ticker.funding_rate, *next, exchange};
}

}  // namespace ri_vevizidav::bybit::models

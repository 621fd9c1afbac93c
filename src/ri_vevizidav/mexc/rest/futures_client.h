#pragma once

// The REST client of MEXC's perpetual futures, USDT-margined (`MexcLinear`) and coin-margined (`MexcInverse`):
// the futures client of the venues of Binance's USD-M request form (binance/rest/venue_futures_client.h) over MEXC
// (`FuturesVenue`) and a market row (rest/market.h), each market's client.h naming its row.
//
// What MEXC sets apart: its own contract list ("/api/v1/contract/detail", one cache entry for both markets) keyed
// by the contract's symbol ("BTC_USDT"), and the checks of a placement, with the contract's unified rules: the
// quantity within `min_qty` and `max_qty` (the contract's minimum and maximum volume, in coins on the linear market
// and in contracts on the inverse one) and truncated to `quantity_precision`. "The quantity is invalid: <quantity>,
// quantity must be within: <min_qty> and: <max_qty>" (the row's number form), "This currency pair is invalid:
// CurrencyPair { base: "BTC", quote: "USDT" }" for an unlisted pair. Its depth snapshot asks for "BTC_USDT".

#include <expected>
#include <optional>
#include <vector>

#include "ri_vevizidav/binance/rest/venue_futures_client.h"
#include "ri_vevizidav/mexc/models/contract.h"
#include "ri_vevizidav/mexc/models/futures_order.h"
#include "ri_vevizidav/mexc/models/futures_symbol_rules.h"
#include "ri_vevizidav/mexc/rest/market.h"
#include "ri_vevizidav/mexc/rest/market_client.h"

namespace ri_vevizidav::mexc {

struct FuturesVenue {
    using Market = FuturesMarket;
    using Contracts = models::futures::Response;
    using Contract = models::futures::SymbolInfoResult;

    static std::vector<Contract>& contracts(Contracts& list) { return list.data; }
    static std::expected<models::futures::SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
        const Contracts& list, const Market& market);
    static std::expected<double, zq_core::domain::GeneralError> placed_quantity(
        const zq_core::domain::OrderRequest& request, const zq_core::domain::UnifiedSymbolInfo* rules,
        const Market& market);
    static constexpr zq_core::client::rest::ReasonCut reason_cut(const Market& market) { return market.reason_cut; }
    static Task<zq_core::domain::UnifiedOrderBookSnapshot> order_book(
        const Connection& connection, const Market& market, std::optional<zq_core::domain::CurrencyPair> symbol,
        std::optional<zq_core::domain::ExtraParams> extra_params);
};

namespace futures {

template <const FuturesMarket& Market>
using Client = binance::futures::VenueFuturesClient<FuturesVenue, Market>;

}  // namespace futures

}  // namespace ri_vevizidav::mexc

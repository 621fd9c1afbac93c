#pragma once

// The REST client of Bitmart's futures, USDT-margined (`BitmartLinear`) and coin-margined (`BitmartInverse`): the
// futures client of the venues of Binance's USD-M request form (binance/rest/venue_futures_client.h: "/fapi/v1/order",
// "/fapi/v1/allOpenOrders", "/fapi/v1/openOrders", "/fapi/v2/positionRisk", "/fapi/v2/account", "/fapi/v1/depth",
// "X-MBX-APIKEY", the signed query) over Bitmart (`FuturesVenue`) and a market row (rest/market.h), each market's
// client.h naming its row.
//
// What Bitmart sets apart: its own contract list ("/contract/public/details", models/contract.h, kept under each
// market's cache key) keyed by the contract's symbol ("BTCUSDT"), with the market's unified rules
// (models/contract_rules.h); no checks of a placement: "symbol" BTCUSDT and the quantity asked go out, the exchange
// judges the rest; the depth snapshot of the three-field record, "symbol" BTCUSDT and the default depth 50.
//
//     auto client = co_await linear::rest::Client::create(key, secret, Environment::Mainnet, std::nullopt,
//                                                          std::nullopt, cache);

#include <expected>
#include <optional>
#include <vector>

#include "ri_vevizidav/binance/rest/venue_futures_client.h"
#include "ri_vevizidav/bitmart/models/contract.h"
#include "ri_vevizidav/bitmart/models/contract_rules.h"
#include "ri_vevizidav/bitmart/models/futures_order.h"
#include "ri_vevizidav/bitmart/rest/market.h"
#include "ri_vevizidav/bitmart/rest/market_client.h"

namespace ri_vevizidav::bitmart {

struct FuturesVenue {
    using Market = FuturesMarket;
    using Contracts = models::futures::ContractResponse;
    using Contract = models::futures::SymbolInfoResult;

    // The contracts a client keeps: those with decimal steps, as in the unified table.
    static std::vector<Contract>& contracts(Contracts& list);
    static std::expected<models::futures::SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
        const Contracts& list, const Market& market);
    // Unchecked: the quantity asked, whether the contract is listed or not.
    static std::expected<double, zq_core::domain::GeneralError> placed_quantity(
        const zq_core::domain::OrderRequest& request, const zq_core::domain::UnifiedSymbolInfo* rules,
        const Market& market);
    static constexpr zq_core::client::rest::ReasonCut reason_cut(const Market& market) { return market.row.reason_cut; }
    static Task<zq_core::domain::UnifiedOrderBookSnapshot> order_book(
        const Connection& connection, const Market& market, std::optional<zq_core::domain::CurrencyPair> symbol,
        std::optional<zq_core::domain::ExtraParams> extra_params);
};

namespace futures {

template <const FuturesMarket& Market>
using Client = binance::futures::VenueFuturesClient<FuturesVenue, Market>;

}  // namespace futures

}  // namespace ri_vevizidav::bitmart

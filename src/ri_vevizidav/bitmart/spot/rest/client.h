#pragma once

// The REST client of Bitmart's spot market: Binance's spot client (binance/spot/rest/client.h) over Bitmart's
// market, which the system serves with Binance's requests and records ("/api/v3/order", "/api/v3/openOrders",
// "/sapi/v1/capital/config/getall", "/api/v3/depth", "X-MBX-APIKEY", the signed query). It loads every symbol's
// trading rules once, when it is built (Bitmart's own "/spot/v1/symbols/details", through the shared cache), and
// offers placing and cancelling orders, cancelling all of a symbol, open orders, the wallet balance and the order
// book. Positions, amendments, funding rates and batches are not offered: they fail at once with their texts.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));
//
// What Bitmart's market sets apart from Binance's (`SpotMarket`):
// - its symbol details (models/spot_symbol.h), listed inside the answer's envelope, and their unified table keyed
//   BTC_USDT (models/spot_symbol_rules.h), where `find_symbol_info` looks;
// - no checks of a placement (`UncheckedPlacement`): "symbol" BTCUSDT and the quantity asked go out, the exchange
//   judges the rest;
// - the depth snapshot of the three-field record, "symbol" BTC_USDT and the default depth 50;
// - its order records' form (models/order.h) and reading errors in their debug form (rest/market.h).

#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ri_vevizidav/binance/spot/rest/client.h"
#include "ri_vevizidav/binance/spot/rest/market.h"
#include "ri_vevizidav/bitmart/models/order.h"
#include "ri_vevizidav/bitmart/models/spot_symbol.h"
#include "ri_vevizidav/bitmart/models/spot_symbol_rules.h"
#include "ri_vevizidav/bitmart/rest/market.h"
#include "ri_vevizidav/bitmart/rest/market_client.h"

namespace ri_vevizidav::bitmart::spot::rest {

struct SpotMarket : binance::spot::rest::UncheckedPlacement {
    static constexpr binance::spot::rest::BasicMarketTable<ApiType> table{bitmart::spot_market,
                                                                          "/api/v3/order",
                                                                          "/api/v3/openOrders",
                                                                          binance::spot::rest::spot_order_extras,
                                                                          "",
                                                                          true,
                                                                          "order"};
    // The whole symbol-details answer is what is loaded and cached; each listed symbol is a `SymbolData`.
    using SymbolInfoResult = models::spot::SymbolInfoResponse;
    using SymbolData = models::spot::SymbolInfoResult;
    using SymbolTable = std::unordered_map<std::string, SymbolData>;
    using CreateOrderResult = models::CreateOrderResult;
    using CancelOrderResult = models::CancelOrderResult;
    using GetOrderResult = models::GetOrderResult;

    static std::expected<models::spot::SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
        const SymbolInfoResult& info, zq_core::domain::Exchange exchange);
    // The listed symbols the client keeps: those with decimal steps, as in the unified table.
    static std::vector<SymbolData>& symbol_records(SymbolInfoResult& info);
    static Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        const Connection& connection, zq_core::domain::Exchange exchange, const models::spot::SymbolInfoMap& symbols,
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params);
};

using Client = binance::spot::rest::Client<SpotMarket>;
using ClientSettings = bitmart::ClientSettings;

}  // namespace ri_vevizidav::bitmart::spot::rest

extern template class ri_vevizidav::binance::spot::rest::Client<ri_vevizidav::bitmart::spot::rest::SpotMarket>;

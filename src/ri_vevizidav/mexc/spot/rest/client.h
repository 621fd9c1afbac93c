#pragma once

// The REST client of MEXC's spot market: Binance's spot client (binance/spot/rest/client.h) over MEXC's market,
// which MEXC serves with Binance's requests and records. It loads every symbol's trading rules once, when it is
// built (through the shared cache), checks orders against them, and offers placing and cancelling orders,
// cancelling all of a symbol, open orders, the wallet balance and the order book. Positions, amendments, funding
// rates and batches are not offered: they fail at once with their texts.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));
//
// What MEXC's market sets apart from Binance's (`SpotMarket`):
// - its exchange information (models/exchange_info.h) and unified table (models/symbol_rules.h);
// - the checks of a placement: the pair must be listed ("This currency pair is invalid: BTC/USDT"); the quantity
//   at least `base_size_precision` and quantity × price within the market-order amounts, for every order type,
//   else "The quantity is invalid: <quantity>, quantity must be within: <base_size_precision>"; the quantity sent
//   is truncated to `base_size_precision`'s decimals, a market buy's too (its base quantity, not an amount);
// - its depth record (models/order_book.h) and the "Unable to parse balance: ..." text;
// - its order records' form (models/order.h).

#include <optional>
#include <string>
#include <unordered_map>

#include "ri_vevizidav/binance/spot/rest/client.h"
#include "ri_vevizidav/binance/spot/rest/market.h"
#include "ri_vevizidav/mexc/models/exchange_info.h"
#include "ri_vevizidav/mexc/models/order.h"
#include "ri_vevizidav/mexc/models/symbol_rules.h"
#include "ri_vevizidav/mexc/rest/market.h"
#include "ri_vevizidav/mexc/rest/market_client.h"

namespace ri_vevizidav::mexc::spot::rest {

struct SpotMarket {
    static constexpr binance::spot::rest::BasicMarketTable<ApiType> table{
        mexc::spot_market, "/api/v3/order", "/api/v3/openOrders", binance::spot::rest::spot_order_extras, "", true,
        "balance"};
    using SymbolInfoResult = models::SymbolInfoResult;
    using SymbolData = models::SymbolData;
    using SymbolTable = std::unordered_map<std::string, SymbolData>;
    using CreateOrderResult = models::CreateOrderResult;
    using CancelOrderResult = models::CancelOrderResult;
    using GetOrderResult = models::GetOrderResult;

    static std::expected<models::SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
        const SymbolInfoResult& info, zq_core::domain::Exchange exchange);
    static Result<binance::spot::rest::CheckedOrder> check_order(const SymbolTable& symbols,
                                                                 const zq_core::domain::OrderRequest& request);
    static Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        const Connection& connection, zq_core::domain::Exchange exchange, const models::SymbolInfoMap& symbols,
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params);
};

using Client = binance::spot::rest::Client<SpotMarket>;
using ClientSettings = mexc::ClientSettings;

}  // namespace ri_vevizidav::mexc::spot::rest

extern template class ri_vevizidav::binance::spot::rest::Client<ri_vevizidav::mexc::spot::rest::SpotMarket>;

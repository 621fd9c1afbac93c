#pragma once

// What sets the spot market ("/api/v3/") and the margin market ("/sapi/v1/margin/") apart; one client serves
// both (client.h). Everything else is shared: host, default client id, cache entry and exchange information
// (Binance's spot market) and the depth snapshot. Each market reads its own account's balances: the spot wallet
// ("/sapi/v1/capital/config/getall"), the cross-margin account ("/sapi/v1/margin/account").
//
// Kept as Binance's own clients behave: margin orders carry "sideEffectType" "MARGIN_BUY" unless the caller's
// extra says otherwise; status 418 is Binance's IP ban on spot
// only (the REST layer's rule for the `Exchange` value), on margin its body goes to the error hook.
//
// The client serves every spot market of Binance's request form: a market type names its table, its order
// records and its venue (`BinanceSpotVenue` here; MEXC's spot market brings its own: its exchange information,
// checks and depth record; Bitmart's its symbol details and `UncheckedPlacement`).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/binance/rest/connection.h"
#include "ri_vevizidav/binance/rest/market.h"
#include "ri_vevizidav/binance/spot/models/exchange_info.h"
#include "ri_vevizidav/binance/spot/models/order.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/placement_extras.h"

namespace ri_vevizidav::binance::spot::rest {

// The account whose balances a market reports.
enum class BalanceAccount : std::uint8_t {
    SpotWallet,   // "/sapi/v1/capital/config/getall": each coin's free and locked amounts
    CrossMargin,  // "/sapi/v1/margin/account": each asset's free, locked and net amounts (borrowing counted)
};

template <class Api>
struct BasicMarketTable {
    BasicMarketRow<Api> row;            // rest/market.h
    std::string_view order_path;        // POST and DELETE one order
    std::string_view open_orders_path;  // GET the open orders, DELETE all of a symbol
    // The extras a placement sends, under their own names (any other is refused before sending).
    zq_core::domain::PlacementExtras order_extras;
    // A placement's fixed "sideEffectType" (empty: none).
    std::string_view side_effect_type;
    // Whether the open-orders query passes on "orderId", "startTime", "endTime", "orderLinkId" and a checked
    // "limit" from the caller's extras.
    bool open_order_extras;
    // What a balance answer that does not read is named in "Unable to parse <what>: ...".
    std::string_view balance_subject;
    BalanceAccount balance_account = BalanceAccount::SpotWallet;
    // The answer form a placement of a type other than MARKET and LIMIT asks for ("newOrderRespType") where its
    // caller names none: Binance answers those (LIMIT_MAKER, the stops) in its ACK form, which lacks a placed order's
    // fields, unless asked for RESULT. Empty: the venue's default form, asked for nothing.
    std::string_view answer_form = {};
};

using MarketTable = BasicMarketTable<ApiType>;

// What a venue's checks of a placement settle: the symbol sent and the quantity after its step.
struct CheckedOrder {
    std::string symbol;
    double quantity = 0.0;
};

// What Binance's spot exchange information gives both markets: its records, its unified table, the checks of a
// placement against a symbol's filters, and the depth snapshot.
struct BinanceSpotVenue {
    using SymbolInfoResult = models::SymbolInfoResult;
    using SymbolData = models::SymbolData;
    using SymbolTable = std::unordered_map<std::string, SymbolData>;

    static std::expected<binance::models::SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
        const SymbolInfoResult& info, zq_core::domain::Exchange exchange);

    // The pair must be a listed symbol with MARKET_LOT_SIZE, PRICE_FILTER, LOT_SIZE and NOTIONAL filters; the
    // quantity lies within LOT_SIZE (and MARKET_LOT_SIZE for market orders), quantity × price reaches the NOTIONAL
    // minimum; the quantity is truncated to the LOT_SIZE step.
    static Result<CheckedOrder> check_order(const SymbolTable& symbols, const zq_core::domain::OrderRequest& request);

    static Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        const Connection& connection, zq_core::domain::Exchange exchange, const binance::models::SymbolInfoMap& symbols,
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params);
};

// The placement policy of a venue that leaves every check to the exchange: the symbol of the pair (base and
// quote, BTCUSDT) and the quantity asked, for every order type; nothing is looked up.
struct UncheckedPlacement {
    template <class SymbolTable>
    static Result<CheckedOrder> check_order(const SymbolTable&, const zq_core::domain::OrderRequest& request) {
        return CheckedOrder{request.currency_pair.to_symbol(), request.quantity};
    }
};

// The extras of a spot placement: a market order's quote amount, the strategy's tags, a stop's trigger (over the
// order type's) and trailing delta, an iceberg's visible part and the answer form. No spot order of Binance's takes a
// take-profit or stop-loss, and a plain order no trigger (a market order with a "stopPrice" would fill at once).
inline constexpr zq_core::domain::PlacementExtra spot_order_extras[] = {
    {"quoteOrderQty", "quoteOrderQty"},
    {"strategyId", "strategyId"},
    {"strategyType", "strategyType"},
    {"stopPrice", "stopPrice", zq_core::domain::CarriedBy::Stop},
    {"trailingDelta", "trailingDelta", zq_core::domain::CarriedBy::Stop},
    {"icebergQty", "icebergQty"},
    {"newOrderRespType", "newOrderRespType"},
};
// The extras of a margin placement: as the spot ones without the strategy's tags and the trailing delta, with the
// self-trade prevention, the borrowing ("sideEffectType", over the market's own) and the repayment on cancel.
inline constexpr zq_core::domain::PlacementExtra margin_order_extras[] = {
    {"quoteOrderQty", "quoteOrderQty"},         {"selfTradePreventionMode", "selfTradePreventionMode"},
    {"sideEffectType", "sideEffectType"},       {"stopPrice", "stopPrice", zq_core::domain::CarriedBy::Stop},
    {"autoRepayAtCancel", "autoRepayAtCancel"}, {"icebergQty", "icebergQty"},
    {"newOrderRespType", "newOrderRespType"},
};

struct SpotMarket : BinanceSpotVenue {
    static constexpr MarketTable table{
        binance::spot_market,       "/api/v3/order", "/api/v3/openOrders", spot_order_extras, "", true, "order",
        BalanceAccount::SpotWallet, "RESULT"};
    using CreateOrderResult = models::CreateOrderResult;
    using CancelOrderResult = models::CancelOrderResult;
    using GetOrderResult = models::GetOrderResult;
};

struct MarginMarket : BinanceSpotVenue {
    static constexpr MarketTable table{binance::margin_market,
                                       "/sapi/v1/margin/order",
                                       "/sapi/v1/margin/openOrders",
                                       margin_order_extras,
                                       "MARGIN_BUY",
                                       false,
                                       "order",
                                       BalanceAccount::CrossMargin,
                                       "RESULT"};
    using CreateOrderResult = models::margin::CreateOrderResult;
    using CancelOrderResult = models::margin::CancelOrderResult;
    using GetOrderResult = models::margin::GetOrderResult;
};

}  // namespace ri_vevizidav::binance::spot::rest

#pragma once

// The Bitmart markets as rows of data. The system speaks Binance's request form to Bitmart, so a market is a row of
// Binance's market table (binance/rest/market.h) over Bitmart's API type, which names its host, default client id
// ("bitmart-spot") and cache key ("api-cloud.bitmart.com_spot_symbol_info"): its Exchange value, the log target of
// its client and raw answers, the address of its symbol information (Bitmart's own), and how a cancel-all answer is
// judged (`cancel_all_answered`: it must say the orders were cancelled). The spot market logs every raw answer at
// DEBUG and shows reading errors in their debug form ("Unable to parse order: Error(\"...\", line: 1, column: 2)").

#include <string_view>

#include "ri_vevizidav/binance/rest/market.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "ri_vevizidav/bitmart/endpoints.h"
#include "ri_vevizidav/bitmart/error_handler.h"
#include "ri_vevizidav/bitmart/models/contract_rules.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/bitmart.h"

namespace ri_vevizidav::bitmart {

// The limits of the REST client and a host replacing the environment's (zq_core/client/rest/
// market_client_settings.h); the factory and the tests set them.
using binance::ClientSettings;

using MarketRow = binance::BasicMarketRow<ApiType>;

inline constexpr MarketRow spot_market{ApiType::Spot,
                                       zq_core::domain::exchanges::BitmartSpot,
                                       "ri_vevizidav::bitmart::spot::rest::client",
                                       "/spot/v1/symbols/details",
                                       {},
                                       zq_core::client::rest::ReasonCut::WholeDebug,
                                       &cancel_all_answered};

// The futures markets share one client (rest/futures_client.h) and one contract list ("/contract/public/details"),
// each market keeping it under its own cache key ("api-cloud.bitmart.com_linear_contract_symbol_info"); the raw
// account answer is logged at INFO. Their rows add what sets them apart.
struct FuturesMarket {
    MarketRow row;
    // How an order is written (binance/rest/request_steps.h): the core's texts ("Buy", "Limit", "StopMarket").
    binance::FuturesOrderPolicy order_policy;
    // What bounds an order's quantity in the market's unified rules (models/contract_rules.h).
    models::futures::QuantityBounds bounds;
    // How an order-book answer that does not read shows the reader's failure (the row's form covers the rest).
    zq_core::client::rest::ReasonCut depth_reason_cut;
};

// Linear: reading errors in their display form throughout.
inline constexpr FuturesMarket linear_market{
    {ApiType::LinearContract, zq_core::domain::exchanges::BitmartLinear, "ri_vevizidav::bitmart::linear::rest::client",
     "/contract/public/details", binance::binance_loud_answers, zq_core::client::rest::ReasonCut::Whole,
     &cancel_all_answered},
    {zq_core::domain::exchanges::BitmartLinear, binance::core_stop_types, false},
    models::futures::QuantityBounds::ContractSize,
    zq_core::client::rest::ReasonCut::Whole};

// Inverse: reading errors in their debug form (Error("...", line: L, column: C)), but the order book's in their
// display form.
inline constexpr FuturesMarket inverse_market{
    {ApiType::InverseContract, zq_core::domain::exchanges::BitmartInverse,
     "ri_vevizidav::bitmart::inverse::rest::client", "/contract/public/details", binance::binance_loud_answers,
     zq_core::client::rest::ReasonCut::WholeDebug, &cancel_all_answered},
    {zq_core::domain::exchanges::BitmartInverse, binance::core_stop_types, false},
    models::futures::QuantityBounds::Volume,
    zq_core::client::rest::ReasonCut::Whole};

}  // namespace ri_vevizidav::bitmart

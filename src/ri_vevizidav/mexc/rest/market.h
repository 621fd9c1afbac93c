#pragma once

// The MEXC markets as rows of data. MEXC takes Binance's request form, so a market is a row of Binance's market
// table (binance/rest/market.h) over MEXC's API type, which names its host, default client id ("mexc-spot") and
// cache key ("api.mexc.com_symbol_info"): its Exchange value, the log target of its client and raw answers, the
// address of its exchange information. Every raw answer of the spot market is logged at DEBUG; the futures
// markets log the raw account answer at INFO.
//
// The two futures markets share one client (rest/futures_client.h) and one contract list ("/api/v1/contract/detail",
// one cache entry "contract.mexc.com_symbol_info"); their rows add what sets them apart.
//
// Each market names MEXC's documented refusal codes of its API (error_handler.h: the spot API's, the futures API's).
//
// Every market takes a cancel-all as done only when its answer says so, as Binance's do (binance/rest/market.h): the
// spot market's list of the orders cancelled, the futures markets' acknowledgement {"code":0|200,"msg":...}.

#include <string_view>

#include "ri_vevizidav/binance/rest/market.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "ri_vevizidav/mexc/endpoints.h"
#include "ri_vevizidav/mexc/error_handler.h"
#include "ri_vevizidav/mexc/models/futures_symbol_rules.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/mexc.h"

namespace ri_vevizidav::mexc {

// The limits of the REST client and a host replacing the environment's (zq_core/client/rest/
// market_client_settings.h); the factory and the tests set them.
using binance::ClientSettings;

using MarketRow = binance::BasicMarketRow<ApiType>;

inline constexpr MarketRow spot_market{ApiType::Spot,
                                       zq_core::domain::exchanges::MexcSpot,
                                       "ri_vevizidav::mexc::spot::rest::client",
                                       "/api/v3/exchangeInfo",
                                       {},
                                       zq_core::client::rest::ReasonCut::Whole,
                                       &binance::cancel_all_listed,
                                       &spot_codes};

struct FuturesMarket {
    MarketRow row;
    // How an order is written (binance/rest/request_steps.h): the texts of the market's Exchange value.
    binance::FuturesOrderPolicy order_policy;
    // How an order's quantity is bounded: by the contract size (linear) or by the contract's volumes (inverse).
    models::futures::QuantityBounds bounds;
    // How the placement checks write their numbers: display (linear: 0.0001) or debug (inverse: 1e-4, 2.0).
    binance::NumberForm check_numbers;
    // How an answer that does not read shows the reader's failure: display (linear) or debug (inverse:
    // Error("...", line: L, column: C)).
    zq_core::client::rest::ReasonCut reason_cut;
};

inline constexpr FuturesMarket linear_market{
    {ApiType::LinearContract, zq_core::domain::exchanges::MexcLinear, "ri_vevizidav::mexc::linear::rest::client",
     "/api/v1/contract/detail", binance::binance_loud_answers, zq_core::client::rest::ReasonCut::Whole,
     &binance::cancel_all_acknowledged, &futures_codes},
    {zq_core::domain::exchanges::MexcLinear, binance::core_stop_types, false},
    models::futures::QuantityBounds::ContractSize,
    binance::NumberForm::Display,
    zq_core::client::rest::ReasonCut::Whole};

inline constexpr FuturesMarket inverse_market{
    {ApiType::InverseContract, zq_core::domain::exchanges::MexcInverse, "ri_vevizidav::mexc::inverse::rest::client",
     "/api/v1/contract/detail", binance::binance_loud_answers, zq_core::client::rest::ReasonCut::Whole,
     &binance::cancel_all_acknowledged, &futures_codes},
    {zq_core::domain::exchanges::MexcInverse, binance::core_stop_types, false},
    models::futures::QuantityBounds::Volume,
    binance::NumberForm::Debug,
    zq_core::client::rest::ReasonCut::WholeDebug};

}  // namespace ri_vevizidav::mexc

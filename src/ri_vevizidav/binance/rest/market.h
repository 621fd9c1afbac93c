#pragma once

// The Binance markets as rows of data: what names each market to its construction (its API type for the host,
// the default client id and the cache key; its Exchange value; the log target of its client and raw answers; the
// address of its exchange information), and the settings a market client is built with beside the account.
// The spot and margin markets share the spot API and its exchange information (spot/rest/market.h says what else
// sets them apart).

#include <expected>
#include <span>
#include <string_view>

#include "ri_vevizidav/binance/endpoints.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/refusal_codes.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::binance {

// The limits of the REST client and a host replacing the environment's (zq_core/client/rest/
// market_client_settings.h); the factory and the tests set them.
using ClientSettings = zq_core::client::rest::MarketClientSettings;

// How a market judges a 2xx answer to cancelling all of a symbol's orders (its failure texts cut as given).
using CancelAllCheck = std::expected<void, zq_core::domain::GeneralError> (*)(
    const zq_core::client::rest::RestResponse& reply, zq_core::client::rest::ReasonCut cut);

// The check of a market that reads nothing of the answer: whatever the error hook lets pass cancelled all.
inline std::expected<void, zq_core::domain::GeneralError> answer_not_read(const zq_core::client::rest::RestResponse&,
                                                                          zq_core::client::rest::ReasonCut) {
    return {};
}

// Binance's own checks: a cancel-all answered 2xx says it was done only in Binance's answer, else it is a
// ParsingError "Unable to parse cancel all order: ..." (a proxy's page, an empty body or {} says nothing of the
// orders). The futures' and options' acknowledgement {"code","msg"}, its code a number or text, 0 or 200 (another
// code is that code's error); the spot and margin markets' list of the orders cancelled.
std::expected<void, zq_core::domain::GeneralError> cancel_all_acknowledged(
    const zq_core::client::rest::RestResponse& reply, zq_core::client::rest::ReasonCut cut);
std::expected<void, zq_core::domain::GeneralError> cancel_all_listed(const zq_core::client::rest::RestResponse& reply,
                                                                     zq_core::client::rest::ReasonCut cut);

// A market of Binance's request form; `Api` is its venue's API type (Binance's, or MEXC's for the venue that takes
// the same requests), which names its hosts, default client id and cache key.
template <class Api>
struct BasicMarketRow {
    Api api_type;
    zq_core::domain::Exchange exchange;
    std::string_view log_target;
    std::string_view exchange_info_path;  // public, no parameters
    // The operation names whose raw answer is logged at INFO (empty: every raw answer at DEBUG).
    std::span<const std::string_view> loud_answers;
    // How the market's "Unable to parse <what>: ..." texts show the reader's error (Binance's: whole).
    zq_core::client::rest::ReasonCut reason_cut = zq_core::client::rest::ReasonCut::Whole;
    // How a cancel-all answer is judged: the check's error fails the call.
    CancelAllCheck cancel_all_check = &answer_not_read;
    // The venue's refusal codes, read by the shared error hook (none: Binance's, error_handler.h).
    const zq_core::client::rest::RefusalCodes* refusal_codes = nullptr;

    // The key suffix of every market's exchange information in the shared cache.
    static constexpr std::string_view cache_suffix = "symbol_info";
};

using MarketRow = BasicMarketRow<ApiType>;

// Binance logs the raw wallet answer at INFO.
inline constexpr std::string_view binance_loud_answers[] = {"get_account_balance"};

inline constexpr MarketRow linear_market{ApiType::LinearContract,
                                         zq_core::domain::exchanges::BinanceLinear,
                                         "ri_vevizidav::binance::linear::rest::client",
                                         "/fapi/v1/exchangeInfo",
                                         binance_loud_answers,
                                         zq_core::client::rest::ReasonCut::Whole,
                                         &cancel_all_acknowledged};
inline constexpr MarketRow inverse_market{ApiType::InverseContract,
                                          zq_core::domain::exchanges::BinanceInverse,
                                          "ri_vevizidav::binance::inverse::rest::client",
                                          "/dapi/v1/exchangeInfo",
                                          binance_loud_answers,
                                          zq_core::client::rest::ReasonCut::Whole,
                                          &cancel_all_acknowledged};
inline constexpr MarketRow spot_market{ApiType::Spot,
                                       zq_core::domain::exchanges::BinanceSpot,
                                       "ri_vevizidav::binance::spot::rest::client",
                                       "/api/v3/exchangeInfo",
                                       binance_loud_answers,
                                       zq_core::client::rest::ReasonCut::Whole,
                                       &cancel_all_listed};
inline constexpr MarketRow margin_market{ApiType::Spot,
                                         zq_core::domain::exchanges::BinanceSpotMargin,
                                         "ri_vevizidav::binance::spotmargin::rest::client",
                                         "/api/v3/exchangeInfo",
                                         binance_loud_answers,
                                         zq_core::client::rest::ReasonCut::Whole,
                                         &cancel_all_listed};
inline constexpr MarketRow option_market{ApiType::Option,
                                         zq_core::domain::exchanges::BinanceOption,
                                         "ri_vevizidav::binance::option::rest::client",
                                         "/eapi/v1/exchangeInfo",
                                         binance_loud_answers,
                                         zq_core::client::rest::ReasonCut::Whole,
                                         &cancel_all_acknowledged};

}  // namespace ri_vevizidav::binance

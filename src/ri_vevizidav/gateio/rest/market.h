#pragma once

// The Gate.io futures markets as rows of data: what names each market to its construction (its API type for the
// host, the default client id and the cache key; its Exchange value; its log target), the settle currency its paths
// and bodies name, and what it offers. The futures client (futures_client.h) and the operations (operations.h) read
// the row they are given; each market's client names its own.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/gateio/endpoints.h"
#include "ri_vevizidav/gateio/error_handler.h"
#include "ri_vevizidav/gateio/headers_builder.h"
#include "ri_vevizidav/gateio/models/contract_conversion.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::gateio {

using zq_core::domain::GeneralError;

template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

// Every Gate.io client's: the hook reads the labels of the client's market.
using RestClient = zq_core::client::rest::ExchangeClient<MarketErrorHook, HeadersBuilderGateIo>;

using models::ContractUnit;

// Where a futures market's balances are asked for.
enum class BalanceSource : std::uint8_t {
    CrossMargin,    // the cross-margin account on the spot host, one balance per currency, tagged GateIoSpot
    SettleAccount,  // the market's own account ("/api/v4/futures/<settle>/accounts"), one balance in its currency
};

// Settings beside the account: transport limits, and a host that replaces the environment's futures host.
using ClientSettings = zq_core::client::rest::MarketClientSettings;

struct FuturesMarket {
    ApiType api_type;
    zq_core::domain::Exchange exchange;
    std::string_view settle;      // "usdt": the paths' "/api/v4/futures/<settle>" and the orders' "settle"
    std::string_view log_target;  // the client's log target
    // What quantities count (models/contract_conversion.h). `Quanto` also refuses a quantity below one contract's
    // multiplier before counting; `Contract` leaves a count of 0 to the size-limit check.
    ContractUnit unit;
    // The word of the size-limit refusal:
    //     "The <word> amount is invalid: <count>, <word> amount must be greater: <min>"
    std::string_view amount_word;
    // Stop orders go out as price-triggered orders ("/price_orders"); false: refused before sending.
    bool trigger_orders;
    // Several orders in one request ("/batch_orders"); false: "<Exchange> has yet to implement place_batch_order".
    bool batch_orders;
    // Orders amended ("PUT /orders/<id>"); false: "<Exchange> does not support replace_order".
    bool amendments;
    // A contract's orders cancelled at once ("DELETE /orders"); false: "<Exchange> has yet to implement
    // cancel_all_orders".
    bool cancel_all;
    // Positions listed ("/positions"); false: "<exchange> API does not support get open positions yet!".
    bool positions;
    // "settle=<settle>" in the query of a single cancellation; false: the order's path alone.
    bool settle_on_cancel;
    // "settle=<settle>" in the query of the open-order list; false: contract, status and the paging extras only.
    bool settle_on_open_orders;
    BalanceSource balance;

    // The cache key of a futures contract list ends in it (the key names the host and the market before it).
    static constexpr std::string_view cache_suffix = "symbol_info";
};

// "/api/v4/futures/<settle>" + `rest`.
inline std::string futures_path(const FuturesMarket& market, std::string_view rest) {
    std::string path = "/api/v4/futures/";
    path.append(market.settle).append(rest);
    return path;
}

inline constexpr FuturesMarket linear_market{
    .api_type = ApiType::LinearContract,
    .exchange = zq_core::domain::exchanges::GateIoLinear,
    .settle = "usdt",
    .log_target = "ri_vevizidav::gateio::linear::rest::client",
    .unit = ContractUnit::Quanto,
    .amount_word = "quote",
    .trigger_orders = true,
    .batch_orders = true,
    .amendments = true,
    .cancel_all = true,
    .positions = true,
    .settle_on_cancel = true,
    .settle_on_open_orders = false,
    .balance = BalanceSource::CrossMargin,
};

inline constexpr FuturesMarket inverse_market{
    .api_type = ApiType::InverseContract,
    .exchange = zq_core::domain::exchanges::GateIoInverse,
    .settle = "btc",
    .log_target = "ri_vevizidav::gateio::inverse::rest::client",
    .unit = ContractUnit::Contract,
    .amount_word = "CONT",
    .trigger_orders = false,
    .batch_orders = false,
    .amendments = false,
    .cancel_all = false,
    .positions = false,
    .settle_on_cancel = false,
    .settle_on_open_orders = true,
    .balance = BalanceSource::SettleAccount,
};

// The options market: what names it to its construction, and the underlyings whose contracts it loads, in order.
struct OptionMarket {
    ApiType api_type;
    zq_core::domain::Exchange exchange;
    std::string_view log_target;  // the client's log target
    std::string_view underlyings[2];

    // The cache key of the contract list ends in it (the key names the host and the market before it).
    static constexpr std::string_view cache_suffix = "symbol_info";
};

inline constexpr OptionMarket option_market{
    .api_type = ApiType::Option,
    .exchange = zq_core::domain::exchanges::GateIoOption,
    .log_target = "ri_vevizidav::gateio::option::rest::client",
    .underlyings = {"BTC_USDT", "ETH_USDT"},
};

}  // namespace ri_vevizidav::gateio

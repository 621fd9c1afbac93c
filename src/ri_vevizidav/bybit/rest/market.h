#pragma once

// What sets one Bybit v5 market's requests apart from another's: the category it names, the market's value,
// how an order body is typed and checked. The request kit (connection.h, order_body.h, instruments.h,
// operations.h) reads these rules; each market client passes its own.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/bybit/endpoints.h"
#include "ri_vevizidav/bybit/error_handler.h"
#include "ri_vevizidav/bybit/headers_builder.h"
#include "ri_vevizidav/bybit/rest/order_extras.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::bybit::rest {

using zq_core::domain::GeneralError;
template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using ExtraParams = zq_core::domain::ExtraParams;
using HeaderParams = zq_core::client::rest::HeaderParams;
using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, HeadersBuilderBybit>;

// Settings beside the account: transport limits, and a host that replaces the environment's.
using ClientSettings = zq_core::client::rest::MarketClientSettings;

// How "timeInForce" is chosen.
enum class TimeInForceRule : std::uint8_t {
    // "PostOnly" for a post-only limit order, "IOC" for a market order, else the order's own.
    ByOrderType,
    // "PostOnly" for any post-only order, else the order's own.
    PostOnlyFirst,
};

// How a value appears in the texts of refused orders.
enum class TextForm : std::uint8_t {
    Debug,  // CurrencyPair { base: "BTC", quote: "USDT" }; 100.0
    Plain,  // BTC/USD; 100
};

struct Market {
    std::string_view category;
    zq_core::domain::Exchange exchange;
    ApiType api_type;
    std::string_view log_target;
    // Stop orders go out as "Market"/"Limit" with "triggerPrice" and "triggerDirection"; false: refused.
    bool trigger_orders;
    // "positionIdx" follows the hedge mode; false: always 0.
    bool hedge_position_index;
    TimeInForceRule time_in_force;
    // "qty" is cut to the decimals of the instrument's minimum order quantity; false: sent as given.
    bool truncate_quantity;
    TextForm pair_in_errors;
    TextForm numbers_in_errors;
    // The caller's parameter text in "Unable to parse <key> value: ..." (Debug: in double quotes).
    TextForm params_in_errors;
    // The signer's receive window when the caller gives none.
    std::uint64_t recv_window;
    // Spot: every order borrows ("isLeverage" 1, the margin account); false: as the caller's "auto_repay" /
    // "auto_borrow" say.
    bool margin_trading;
    // The wallet balance also takes the classic spot account ("account_type" "SPOT").
    bool spot_account;
    // The extras a placement sends (order_extras.h); any other is refused before sending.
    OrderExtras order_extras;

    // The key suffix of every Bybit market's instrument list in the shared cache.
    static constexpr std::string_view cache_suffix = "symbol_info";
};

inline constexpr Market linear_market{
    .category = "linear",
    .exchange = zq_core::domain::exchanges::BybitLinear,
    .api_type = ApiType::LinearV5,
    .log_target = "ri_vevizidav::bybit::linear::rest::client",
    .trigger_orders = true,
    .hedge_position_index = true,
    .time_in_force = TimeInForceRule::ByOrderType,
    .truncate_quantity = true,
    .pair_in_errors = TextForm::Debug,
    .numbers_in_errors = TextForm::Debug,
    .params_in_errors = TextForm::Debug,
    .recv_window = 15000,
    .margin_trading = false,
    .spot_account = false,
    .order_extras = v5_order_extras,
};

inline constexpr Market inverse_market{
    .category = "inverse",
    .exchange = zq_core::domain::exchanges::BybitInverse,
    .api_type = ApiType::InverseV5,
    .log_target = "ri_vevizidav::bybit::inverse::rest::client",
    .trigger_orders = true,
    .hedge_position_index = false,
    .time_in_force = TimeInForceRule::PostOnlyFirst,
    .truncate_quantity = false,
    .pair_in_errors = TextForm::Plain,
    .numbers_in_errors = TextForm::Plain,
    .params_in_errors = TextForm::Plain,
    .recv_window = 15000,
    .margin_trading = false,
    .spot_account = false,
    .order_extras = v5_order_extras,
};

inline constexpr Market option_market{
    .category = "option",
    .exchange = zq_core::domain::exchanges::BybitOption,
    .api_type = ApiType::OptionV5,
    .log_target = "ri_vevizidav::bybit::option::rest::client",
    .trigger_orders = false,
    .hedge_position_index = true,
    .time_in_force = TimeInForceRule::ByOrderType,
    .truncate_quantity = true,
    .pair_in_errors = TextForm::Debug,
    .numbers_in_errors = TextForm::Plain,
    .params_in_errors = TextForm::Plain,
    .recv_window = 15000,
    .margin_trading = false,
    .spot_account = false,
    .order_extras = option_order_extras,
};

// Spot and spot margin: one market, category "spot", told apart by their value and by margin trading.
inline constexpr Market spot_market{
    .category = "spot",
    .exchange = zq_core::domain::exchanges::BybitSpot,
    .api_type = ApiType::SpotV5,
    .log_target = "ri_vevizidav::bybit::spot::rest::client",
    .trigger_orders = true,
    .hedge_position_index = false,
    .time_in_force = TimeInForceRule::PostOnlyFirst,
    .truncate_quantity = true,
    .pair_in_errors = TextForm::Debug,
    .numbers_in_errors = TextForm::Debug,
    .params_in_errors = TextForm::Plain,
    .recv_window = 5000,
    .margin_trading = false,
    .spot_account = true,
    .order_extras = spot_order_extras,
};

inline constexpr Market spot_margin_market{
    .category = "spot",
    .exchange = zq_core::domain::exchanges::BybitSpotMargin,
    .api_type = ApiType::SpotV5,
    .log_target = "ri_vevizidav::bybit::spotmargin::rest::client",
    .trigger_orders = true,
    .hedge_position_index = false,
    .time_in_force = TimeInForceRule::PostOnlyFirst,
    .truncate_quantity = true,
    .pair_in_errors = TextForm::Debug,
    .numbers_in_errors = TextForm::Debug,
    .params_in_errors = TextForm::Plain,
    .recv_window = 5000,
    .margin_trading = true,
    .spot_account = true,
    .order_extras = v5_order_extras,
};

// The copy-trading leader account on the contract v3 copy-trading endpoints (no category). Only its connection,
// texts and refusal names come from here; its orders follow copy_trade/rest/client.h.
inline constexpr Market copy_trade_market{
    .category = "",
    .exchange = zq_core::domain::exchanges::BybitCopyTrade,
    .api_type = ApiType::V3,
    .log_target = "ri_vevizidav::bybit::copy_trade::rest::client",
    .trigger_orders = false,
    .hedge_position_index = false,
    .time_in_force = TimeInForceRule::PostOnlyFirst,
    .truncate_quantity = true,
    .pair_in_errors = TextForm::Debug,
    .numbers_in_errors = TextForm::Debug,
    .params_in_errors = TextForm::Debug,
    .recv_window = 15000,
    .margin_trading = false,
    .spot_account = false,
    .order_extras = copy_trade_order_extras,
};

// "<Market> does not support <operation>": the refusal of an operation a market does not offer (one it has yet to
// offer is refused by zq_core/client/rest/unsupported_operation.h).
GeneralError not_supported(const Market& market, std::string_view operation);

}  // namespace ri_vevizidav::bybit::rest

#pragma once

// The OKX markets as rows of data: what names each market to its construction (its API type for the host and the
// default client id, its Exchange value, the "instType" and families of its instrument list, the cache key's
// suffix, its log target), its order policy (order_entry.h: how the instrument is named, how the size is counted,
// the trade mode, the reduce-only form, the extras taken, the client-order-id rule, how orders are reported), and
// the settings a market client is built with beside the account. The request kit (connection.h, instruments.h,
// operations.h, order_entry.h) reads the row it is given; each market's client names its own.

#include <span>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/okx/endpoints.h"
#include "ri_vevizidav/okx/error_handler.h"
#include "ri_vevizidav/okx/headers_builder.h"
#include "ri_vevizidav/okx/models/option_symbol.h"
#include "ri_vevizidav/okx/rest/order_entry.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/okx.h"

namespace ri_vevizidav::okx {

template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, HeadersBuilderOkx>;

// Settings beside the account: transport limits, and a host that replaces the environment's.
using ClientSettings = zq_core::client::rest::MarketClientSettings;

// The market a client serves and where its instruments come from.
struct MarketSetup {
    ApiType api_type;
    zq_core::domain::Exchange exchange;
    std::string_view inst_type;                    // "instType" of the instrument request
    std::string_view cache_suffix;                 // the cache key is host + "_" + suffix
    std::span<const std::string_view> families{};  // one instrument request per family, in order
    std::string_view log_target;                   // the client's log target
    bool logs_instrument_address = false;          // INFO "Base url: <address>" before each instrument request
};

// Where one perpetual-swap market's client differs from another's (rest/swap_client.h serves both).
struct SwapMarket {
    MarketSetup setup;  // "SWAP" instruments under swap_cache_suffix
    const OrderPolicy* policy;
    // A single order can be amended ("/api/v5/trade/amend-order"); false: replace_order is refused at once.
    bool single_amendment;
};

// Spot and spot margin: one client (spot/rest/client.h) over the SPOT instruments, loaded through one cache entry.
// A market is its order policy (which names its Exchange value), the log target of its events and the "instType"
// its orders are typed by: OKX types a spot instrument's cash orders "SPOT", and those traded on margin "MARGIN".
struct SpotMarket {
    const OrderPolicy& policy;
    std::string_view log_target;
    std::string_view order_inst_type;
};

// The cache key suffixes of the instrument lists: one swap list for every swap market of a host, one SPOT list for
// spot and spot margin; the option list's names the market, so a swap or spot list in a shared cache is never read
// as options.
inline constexpr std::string_view swap_cache_suffix = "symbol_info";
inline constexpr std::string_view spot_cache_suffix = "spot_symbol_info";
inline constexpr std::string_view option_cache_suffix = "option_symbol_info";

// The option instrument families loaded, in this order.
inline constexpr std::string_view option_families[] = {"BTC-USD", "ETH-USD"};

inline constexpr OrderPolicy linear_swap_policy{
    zq_core::domain::exchanges::OkxLinear, "cross",          SizeRule::Contracts, ReduceOnlyForm::Flag,
    ClientOrderIdRule::Unchecked,          swap_order_extras};

inline constexpr OrderPolicy inverse_swap_policy{
    .exchange = zq_core::domain::exchanges::OkxInverse,
    .trade_mode = "cross",
    .size_rule = SizeRule::Contracts,
    .reduce_only = ReduceOnlyForm::Text,
    .client_order_id = ClientOrderIdRule::Validated,
    .extras = swap_order_extras_with_ccy,
    .placement = PlacementRule::LimitOrMarket,
    .report = {.reduce_only = false, .lower_case_order_type = true},
};

inline constexpr OrderPolicy option_policy{.exchange = zq_core::domain::exchanges::OkxOption,
                                           .trade_mode = "cross",
                                           .size_rule = SizeRule::OptionContracts,
                                           .reduce_only = ReduceOnlyForm::Flag,
                                           .client_order_id = ClientOrderIdRule::Unchecked,
                                           .extras = option_order_extras,
                                           .instrument_namer = &models::option_instrument_id,
                                           .position_side = false};

// A spot order is a cash order whose market buy is sized in the base currency ("tgtCcy" "base_ccy"); a
// spot-margin order is a cross-margin order that names its currency from the side, may borrow ("quickMgnType"
// "auto_borrow", which the extras "auto_borrow" and "auto_repay" replace) and whose market buy is sized as the
// quote amount.
inline constexpr OrderPolicy spot_policy{.exchange = zq_core::domain::exchanges::OkxSpot,
                                         .trade_mode = "cash",
                                         .size_rule = SizeRule::BaseQuantity,
                                         .reduce_only = ReduceOnlyForm::Omitted,
                                         .client_order_id = ClientOrderIdRule::Validated,
                                         .extras = spot_order_extras,
                                         .market_buy = MarketBuySize::BaseCurrency,
                                         .position_side = false};

inline constexpr OrderPolicy spot_margin_policy{.exchange = zq_core::domain::exchanges::OkxSpotMargin,
                                                .trade_mode = "cross",
                                                .size_rule = SizeRule::BaseQuantity,
                                                .reduce_only = ReduceOnlyForm::Omitted,
                                                .client_order_id = ClientOrderIdRule::Validated,
                                                .extras = spot_margin_order_extras,
                                                .market_buy = MarketBuySize::QuoteAmount,
                                                .position_side = false,
                                                .currency_from_side = true,
                                                .quick_margin_type = "auto_borrow"};

inline constexpr SwapMarket linear_swap_market{
    .setup = {.api_type = ApiType::LinearContract,
              .exchange = zq_core::domain::exchanges::OkxLinear,
              .inst_type = "SWAP",
              .cache_suffix = swap_cache_suffix,
              .log_target = "ri_vevizidav::okx::linear::rest::client"},
    .policy = &linear_swap_policy,
    .single_amendment = true,
};

inline constexpr SwapMarket inverse_swap_market{
    .setup = {.api_type = ApiType::InverseContract,
              .exchange = zq_core::domain::exchanges::OkxInverse,
              .inst_type = "SWAP",
              .cache_suffix = swap_cache_suffix,
              .log_target = "ri_vevizidav::okx::inverse::rest::client"},
    .policy = &inverse_swap_policy,
    .single_amendment = false,
};

inline constexpr MarketSetup option_market{.api_type = ApiType::Option,
                                           .exchange = zq_core::domain::exchanges::OkxOption,
                                           .inst_type = "OPTION",
                                           .cache_suffix = option_cache_suffix,
                                           .families = option_families,
                                           .log_target = "ri_vevizidav::okx::option::rest::client",
                                           .logs_instrument_address = true};

inline constexpr SpotMarket spot_market{spot_policy, "ri_vevizidav::okx::spot::rest::client", "SPOT"};
inline constexpr SpotMarket spot_margin_market{spot_margin_policy, "ri_vevizidav::okx::spotmargin::rest::client",
                                               "MARGIN"};

}  // namespace ri_vevizidav::okx

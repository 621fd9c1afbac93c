#pragma once

// The KuCoin markets as rows of data: what names each market to its construction (its KuCoin market for the host
// and the default client id, its Exchange value, the cache key's suffix, its log target) and where its requests
// differ (how an order goes out, batches, which orders and account it lists). The request kit (connection.h,
// instruments.h, operations.h, order_body.h) reads the row it is given; each market's client names its own.

#include <cstddef>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/kucoin/endpoints.h"
#include "ri_vevizidav/kucoin/error_handler.h"
#include "ri_vevizidav/kucoin/headers_builder.h"
#include "ri_vevizidav/kucoin/rest/order_extras.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_id.h"

namespace ri_vevizidav::kucoin {

using zq_core::domain::GeneralError;
template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, HeadersBuilderKucoin>;

// Settings beside the account: transport limits, a host that replaces the environment's, and how many pages of
// open orders are read at most (a WARN tells when the list is cut there).
// KuCoin takes a "clientOid" with every order; one the caller did not give is a random UUID.
inline constexpr auto client_order_ids = zq_core::domain::MadeUpClientOrderId::Uuid;

struct ClientSettings : zq_core::client::rest::MarketClientSettings {
    std::size_t max_open_order_pages = 20;
};

// Where and how one order goes out.
struct OrderRoute {
    std::string_view path;
    std::string_view name;         // the operation's name in the logs
    std::string_view description;  // followed by the order's debug form
    std::string_view answer;       // "Unable to parse <answer>: ..."
    // The extra "tradeType" ("TRADE" or "MARGIN_TRADE") is sent; false: skipped.
    bool trade_type;
    // The extras "auto_borrow" and "auto_repay" go out as "autoBorrow" and "autoRepay"; false: skipped.
    bool borrow_extras;
    // "autoBorrow" "true" on every order (the margin market's rule); false: only as the extras say.
    bool always_borrow;
};

inline constexpr OrderRoute spot_order_route{.path = "/api/v1/orders",
                                             .name = "place_order",
                                             .description = "Place order for ",
                                             .answer = "order",
                                             .trade_type = true,
                                             .borrow_extras = false,
                                             .always_borrow = false};

// A spot order that asks to borrow or repay ("auto_borrow", "auto_repay") goes to KuCoin's margin-order endpoint.
inline constexpr OrderRoute spot_borrowing_route{.path = "/api/v1/margin/order",
                                                 .name = "place_margin_order",
                                                 .description = "Place margin order for ",
                                                 .answer = "order",
                                                 .trade_type = false,
                                                 .borrow_extras = true,
                                                 .always_borrow = false};

inline constexpr OrderRoute margin_order_route{.path = "/api/v1/margin/order",
                                               .name = "place_order",
                                               .description = "Place margin order for ",
                                               .answer = "margin order",
                                               .trade_type = false,
                                               .borrow_extras = false,
                                               .always_borrow = true};

struct Market {
    KucoinMarket api_type;
    zq_core::domain::Exchange exchange;
    std::string_view cache_suffix;  // the cache key is the REST host + "_" + suffix
    std::string_view log_target;
    const OrderRoute* orders;
    // The route of an order whose extras ask to borrow or repay; none: such extras are skipped.
    const OrderRoute* borrowing_orders;
    // Batches of orders ("/api/v1/orders/multi"); false: refused at once.
    bool batch_placement;
    // The orders the market lists and cancels all of: "tradeType" sent (unless a caller listing orders gives one);
    // empty: KuCoin's default (spot).
    std::string_view orders_trade_type;
    // The account type whose balances are read ("type").
    std::string_view balance_account_type;
    // The extras a placement sends (order_extras.h); any other is refused before sending.
    OrderExtras order_extras;
};

inline constexpr Market spot_market{.api_type = KucoinMarket::Spot,
                                    .exchange = zq_core::domain::exchanges::KucoinSpot,
                                    .cache_suffix = "spot_symbol_info",
                                    .log_target = "ri_vevizidav::kucoin::spot::rest::client",
                                    .orders = &spot_order_route,
                                    .borrowing_orders = &spot_borrowing_route,
                                    .batch_placement = true,
                                    .orders_trade_type = "",
                                    .balance_account_type = "trade",
                                    .order_extras = spot_order_extras};

// Every spot-margin order borrows what it lacks ("autoBorrow" "true", the core's margin rule), and the client lists
// and cancels its own orders ("MARGIN_TRADE") and lists its margin account.
inline constexpr Market spot_margin_market{.api_type = KucoinMarket::Spot,
                                           .exchange = zq_core::domain::exchanges::KucoinSpotMargin,
                                           .cache_suffix = "spot_margin_symbol_info",
                                           .log_target = "ri_vevizidav::kucoin::spotmargin::rest::client",
                                           .orders = &margin_order_route,
                                           .borrowing_orders = nullptr,
                                           .batch_placement = false,
                                           .orders_trade_type = "MARGIN_TRADE",
                                           .balance_account_type = "margin",
                                           .order_extras = margin_order_extras};

// The futures markets (one host, one contract record, one client: futures_client.h) differ in these.
struct FuturesMarket {
    KucoinMarket api_type;
    zq_core::domain::Exchange exchange;
    std::string_view cache_suffix;  // the cache key is the REST host + "_" + suffix
    std::string_view log_target;
    // An order's quantity is in coins, sent as quantity / multiplier whole lots and at least one multiplier; the
    // unified bounds and the open orders are in coins too. false: the quantity counts lots.
    bool coin_quantity;
    // "The <amount_name> amount is invalid: ..." when the lots are out of the contract's bounds.
    std::string_view amount_name;
    // The market's contracts are KuCoin's coin-margined ones ("isInverse", settled in the base currency); false: the
    // USDT- and USDC-margined ones (settled in the quote currency). The other margin's contracts, orders and
    // positions are none of the market's.
    bool inverse_contracts;
    // Open orders report KuCoin's "reduceOnly"; false: left absent.
    bool open_orders_reduce_only;
    // The level-2 order book is offered; false: "<Exchange> does not support get_order_book_snapshot".
    bool order_book;
    // "Unable to parse <funding_answer>: ..." when the funding rate's contract does not read.
    std::string_view funding_answer;
};

inline constexpr FuturesMarket linear_market{.api_type = KucoinMarket::LinearContract,
                                             .exchange = zq_core::domain::exchanges::KucoinLinear,
                                             .cache_suffix = "linear_contract_symbol_info",
                                             .log_target = "ri_vevizidav::kucoin::linear::rest::client",
                                             .coin_quantity = true,
                                             .amount_name = "quote",
                                             .inverse_contracts = false,
                                             .open_orders_reduce_only = true,
                                             .order_book = true,
                                             .funding_answer = "positions"};

inline constexpr FuturesMarket inverse_market{.api_type = KucoinMarket::InverseContract,
                                              .exchange = zq_core::domain::exchanges::KucoinInverse,
                                              .cache_suffix = "inverse_contract_symbol_info",
                                              .log_target = "ri_vevizidav::kucoin::inverse::rest::client",
                                              .coin_quantity = false,
                                              .amount_name = "CONT",
                                              .inverse_contracts = true,
                                              .open_orders_reduce_only = false,
                                              .order_book = false,
                                              .funding_answer = "funding rate"};

}  // namespace ri_vevizidav::kucoin

#pragma once

// The operations every Bybit v5 market performs alike once it has named its instrument: the market client
// turns its pair (and, for options, the option parameters) into Bybit's symbol text and hands it here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ri_vevizidav/bybit/models/batch.h"
#include "ri_vevizidav/bybit/models/order.h"
#include "ri_vevizidav/bybit/models/order_conversion.h"
#include "ri_vevizidav/bybit/models/page_cursor.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "ri_vevizidav/bybit/rest/connection.h"
#include "zq_core/client/rest/list_pages.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::bybit::rest {

template <class Entry>
using BatchOutcomes = std::vector<models::BatchOrderOutcome<Entry>>;

// The market's "category", as a body to add to and as query parameters.
platform::json::Value::Object category_body(const Connection& connection);
QueryParams category_query(const Connection& connection);

// Open-order paging ends after this many pages at the latest (a misbehaving cursor cannot loop forever).
inline constexpr std::size_t max_open_order_pages = 100;

using models::ListPage;
// How the open orders, the positions and the order activity's lists are read whole.
inline constexpr zq_core::client::rest::ListPaging open_order_paging{
    .what = "Open orders", .max_pages = max_open_order_pages, .record = "open order", .named_by = "orderId"};
inline constexpr zq_core::client::rest::ListPaging position_paging{.what = "Open positions",
                                                                   .max_pages = max_open_order_pages};

// POSTs one order body (with "category" added) and reads the answer's `Ack` ("Unable to parse order: ...").
template <class Ack>
Task<models::Response<Ack>> post_order(const Connection& connection, std::string_view path,
                                       platform::json::Value::Object body, HeaderParams headers, std::string_view name,
                                       std::string description);

// "/v5/order/cancel" of `symbol` with the order's id.
Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(const Connection& connection,
                                                                            std::string symbol,
                                                                            const zq_core::domain::OrderId& order_id);

// "/v5/order/cancel-all": "symbol" when given, and the extra "baseCoin", "settleCoin", "orderFilter". An answer that
// says not every order was cancelled ("success" "0") is an error naming what was asked and what was cancelled: "Bybit
// did not cancel all orders of BTCUSDT ("success":"0"): it cancelled only <order ids>; the others stay open" (or "it
// cancelled none of them").
Task<void> cancel_all_orders(const Connection& connection, std::optional<std::string> symbol,
                             const std::optional<ExtraParams>& extra_params);

// The orders of "/v5/order/realtime". Extra parameters sent: "baseCoin", "settleCoin", "orderId", "orderLinkId",
// "orderFilter", "cursor", "openOnly" (0 to 2) and "limit" (1 to 50, the page size; Bybit's 20 without it). Every
// page, by "nextPageCursor" until it is empty (a repeated cursor, or more than max_open_order_pages pages, fail:
// list_pages.h); with the caller's "cursor", that page alone. A record that does not read is named in a WARN and left
// out, the others kept, and handed back in the list's `unread`.
Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
    const Connection& connection, std::optional<std::string> symbol, const std::optional<ExtraParams>& extra_params);

// The order of the request's symbol that its id names, open or ended: asked of "/v5/order/realtime" by that id
// (Bybit lists an order there for a while after it ended), else of "/v5/order/history" (its older orders); none
// when neither lists it. The extra parameters are sent as get_open_orders sends them; a request without a symbol
// fails ("Symbol is required!").
Task<std::optional<zq_core::domain::UnifiedOrder<models::GetOrderResult>>> get_order(
    const Connection& connection, zq_core::domain::GetOrderRequest request);

// What the account's orders of `symbol` are now and did since `since` (zq_core::domain::UnifiedOrderActivity):
// every page of "/v5/order/realtime" (the open orders), and of "/v5/order/history" and "/v5/execution/list" from
// `since` on, asked in spans of at most seven days (the longest Bybit answers), the last one without an end (Bybit's
// clock may be ahead of this machine's). Each record is read on its own; executions that fill no order (funding,
// settlement) are left out.
Task<zq_core::domain::UnifiedOrderActivity> get_order_activity(const Connection& connection, std::string symbol,
                                                               zq_core::domain::UtcTime since);

// The order-query filters of the extra parameters ("openOnly" and "limit" checked).
Result<void> put_order_filters(const Market& market, QueryParams& params, const ExtraParams& extra);

// "/v5/position/list" ("baseCoin", "settleCoin", "limit", "cursor" of the extra parameters sent as given), each
// position converted with the table `symbols` gives for its symbol (the client's; its instrument list asked again
// once for a symbol listed since: zq_core/client/rest/market_client_base.h): every page, as get_open_orders reads
// them; with the caller's "cursor", that page alone.
Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(const Connection& connection,
                                                                       std::optional<std::string> symbol,
                                                                       const std::optional<ExtraParams>& extra_params,
                                                                       zq_core::client::rest::SymbolsListing symbols);

// "/v5/account/wallet-balance"; the extra "account_type" must be "UNIFIED" or "CONTRACT" (spot markets: or
// "SPOT", the classic spot account).
Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
    const Connection& connection, const std::optional<std::vector<std::string>>& coins,
    const std::optional<ExtraParams>& extra_params);

// "/v5/market/time": Bybit's time, asked for its answer's own, which measures the connection's clock of Bybit's.
Task<void> ask_time(const Connection& connection);

// The first ticker of "/v5/market/tickers" for the pair.
Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(const Connection& connection,
                                                           const zq_core::domain::CurrencyPair& symbol,
                                                           const models::SymbolInfoMap& symbols);

// POSTs `items` as "request" and gives one outcome per entry of the answer.
template <class Info>
Task<BatchOutcomes<typename decltype(Info::list)::value_type>> send_batch(const Connection& connection,
                                                                          std::string_view path,
                                                                          platform::json::Value::Array items,
                                                                          std::string_view name,
                                                                          std::string description);

}  // namespace ri_vevizidav::bybit::rest

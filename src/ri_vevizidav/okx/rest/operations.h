#pragma once

// The order and account operations of every OKX market client: each entry built and checked by the order-entry
// builder under the market's policy before anything is sent, then posted on the client's connection. OKX judges each
// order of an answer on its own ("sCode"): a single order fails with its verdict, and a batch reports it per entry
// beside the orders it placed. A code-0 answer without the single order's entry is a ParsingError. Each answer is
// logged at DEBUG under the market's target ("Raw response from [<operation>]: ...") before it is read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ri_vevizidav/okx/rest/connection.h"
#include "ri_vevizidav/okx/rest/order_entry.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::okx {

template <class Entry>
using BatchOutcomes = std::vector<models::BatchOrderOutcome<Entry>>;

// POST "/api/v5/trade/order". The unified order carries the request's terms and pair ("BTC/USDT"), reported by
// the policy's rules; no reduce-only flag where the policy has no reduce-only form. `Table`: the market's
// instrument table (models::InstrumentTable, models::spot::InstrumentTable).
template <class Table>
Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(const Connection& connection,
                                                                           const Table& instruments,
                                                                           const OrderPolicy& policy,
                                                                           zq_core::domain::OrderRequest request);
// POST "/api/v5/trade/amend-order".
Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
    const Connection& connection, const models::InstrumentTable& instruments, const OrderPolicy& policy,
    zq_core::domain::ReplaceOrderRequest request);
// POST "/api/v5/trade/cancel-order", the members in the body only.
Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
    const Connection& connection, const OrderPolicy& policy, zq_core::domain::CancelOrderRequest request);

// POST "/api/v5/trade/batch-orders", "/api/v5/trade/amend-batch-orders", "/api/v5/trade/cancel-batch-orders": one
// outcome per entry of the answer.
template <class Table>
Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(
    const Connection& connection, const Table& instruments, const OrderPolicy& policy,
    std::vector<zq_core::domain::OrderRequest> requests);
Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(
    const Connection& connection, const models::InstrumentTable& instruments, const OrderPolicy& policy,
    std::vector<zq_core::domain::ReplaceOrderRequest> requests);
Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(
    const Connection& connection, const OrderPolicy& policy, std::vector<zq_core::domain::CancelOrderRequest> requests);

// Not offered on OKX: a WARN under the connection's target and the failure "OKX has no [cancel_all_orders]".
Task<void> cancel_all_orders(const Connection& connection);

// What a market's pending-orders query fixes.
struct OpenOrderQuery {
    std::string_view inst_type;  // "instType": "SWAP", "OPTION", "SPOT", "MARGIN"
    // The market's own instruments, whose contract sizes turn OKX's counts into base quantities: the orders of any
    // other instrument are left out; none: every order, its quantity as OKX gives it.
    const models::InstrumentTable* contract_sizes = nullptr;
    // The client whose tables an order of an instrument listed since asks for, its instrument list asked again once
    // (zq_core/client/rest/market_client_base.h): an order of an instrument it still lacks fails naming it. Where
    // another market's orders share the answer (the swaps'), they are told apart by their names first
    // (models::names_own_swap).
    const zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult>* listings = nullptr;
    // The refusal of a "limit" outside 1 to 100; check_limit's own text when empty.
    std::string_view limit_refusal = {};
};

// Pending-order paging ends after this many pages at the latest (zq_core/client/rest/list_pages.h).
inline constexpr std::size_t max_open_order_pages = 100;

// GET "/api/v5/trade/orders-pending": "instId" of the pair (named by the policy with the extra parameters), the
// query's "instType", and open_order_query's filters; every page, each full one (100 orders) followed by the orders
// "after" its last, a repeated page or more than max_open_order_pages pages failing; with the caller's "after",
// "before" or "limit", that page alone. A record that does not read is named in a WARN under the connection's target
// ("[<client id>]: An open order record (<ordId>) of the list was not read: <why>") and left out, the others kept,
// and handed back in the list's `unread` (zq_core/client/rest/list_pages.h). Reported by the policy's rules.
Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
    const Connection& connection, const OrderPolicy& policy, OpenOrderQuery query,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params);

// "limit": 1 to 100 ("+" and leading zeros allowed, sent as written). "Unable to parse limit value: <quoted>,
// error: <reason>" for text that is not a number up to 255; outside the range `refusal`, or by default "Invalid
// limit request params input, must within 1 to <max>!".
Result<std::uint8_t> check_limit(std::string_view value, std::uint8_t max = 100, std::string_view refusal = {});

// The pending-orders query ("/api/v5/trade/orders-pending"): "instId" when given, "instType", and the caller's
// "uly", "instFamily", "ordType", "state", "after", "before" and "limit" (check_limit, with `limit_refusal`) as
// written; no other key.
Result<QueryParams> open_order_query(std::optional<std::string> inst_id, std::string_view inst_type,
                                     const std::optional<zq_core::domain::ExtraParams>& extra_params,
                                     std::string_view limit_refusal = {});

// Whether the account trades its swaps in hedge mode ("/api/v5/account/config": "posMode" "long_short_mode"), or
// in one-way mode ("net_mode"); any other mode fails "Unknown position mode: <posMode>".
Task<bool> get_hedge_mode(const Connection& connection);

// The account's balances ("/api/v5/account/balance"), one per currency; `currencies` sent as "ccy" (BTC,ETH).
Task<std::vector<zq_core::domain::UnifiedBalance>> get_balances(const Connection& connection,
                                                                std::optional<std::vector<std::string>> currencies,
                                                                zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::okx

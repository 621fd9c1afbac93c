#pragma once

// The operations of the KuCoin spot and spot-margin clients, each reading the market row of its connection: orders
// placed (singly, on the route the row and the order's extras choose, and in batches), cancelled (by either id, or
// every order of a pair), listed (every page), the balances and the order book. Each answer is logged at DEBUG
// under the market's target ("Raw response from [<operation>]: ...") before it is read; an answer that does not
// read is a ParsingError "Unable to parse <what>: ...".

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ri_vevizidav/kucoin/models/conversion.h"
#include "ri_vevizidav/kucoin/rest/connection.h"
#include "ri_vevizidav/kucoin/rest/order_body.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::kucoin {

using ExtraParams = zq_core::domain::ExtraParams;
using BatchOutcomes = std::vector<models::BatchOrderOutcome>;

// POST of one order on the row's route, or on its borrowing route when the extras hold "auto_borrow" or
// "auto_repay". The unified order carries the request's terms and pair ("BTC/USDT") and the "clientOid" sent.
Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(const Connection& connection,
                                                                           const SymbolTable& symbols,
                                                                           zq_core::domain::OrderRequest request);

// POST "/api/v1/orders/multi": {"symbol", "orderList": [...]}, every order on the first order's pair (a list mixing
// pairs is refused before sending); an empty list sends nothing. One outcome per entry of the answer.
Task<BatchOutcomes> place_batch_order(const Connection& connection, const SymbolTable& symbols,
                                      std::vector<zq_core::domain::OrderRequest> requests);

// DELETE "/api/v1/orders/<id>" or "/api/v1/order/client-order/<clientOid>" (the id one encoded path segment).
Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
    const Connection& connection, zq_core::domain::CancelOrderRequest request);
// DELETE "/api/v1/orders?symbol=BASE-QUOTE", with the row's "tradeType" where it names one (cancellation.h).
Task<void> cancel_all_orders(const Connection& connection, const zq_core::domain::CurrencyPair& symbol);

// GET "/api/v1/orders" with "status" "active", page after page ("currentPage") while KuCoin announces more, up to
// `max_pages` (a WARN when the list is cut there). Extras taken: "side", "type", "startAt", "endAt", "tradeType"
// (the row's trade type otherwise).
Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
    const Connection& connection, std::optional<zq_core::domain::CurrencyPair> symbol,
    std::optional<ExtraParams> extra_params, std::size_t max_pages);

// GET "/api/v1/accounts" of the row's account type: once, or once per named currency, in order.
Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
    const Connection& connection, std::optional<std::vector<std::string>> currencies);

// GET "/api/v3/market/orderbook/level2?symbol=BASE-QUOTE".
Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(const Connection& connection,
                                                                        zq_core::domain::CurrencyPair symbol);

}  // namespace ri_vevizidav::kucoin

#pragma once

// The operations of the Gate.io spot clients (spot and spot margin), each over one market's view (its connection,
// its row and its two pair tables). Every request names the cross-margin account. Orders are checked and their
// bodies built (spot_order_body.h) before anything is sent; each answer is logged at DEBUG under the market's
// target ("Raw response from [<operation>]: ...") and read, an answer that does not read failing with "Unable to
// parse <what>: " and the reader's error in its debug form, Error("…", line: L, column: C). Parameters of GET and
// DELETE travel in the signed query; a DELETE carries no body. Order ids in paths are percent-encoded; an empty id,
// "." or ".." is refused.

#include <optional>
#include <string>
#include <vector>

#include "ri_vevizidav/gateio/models/spot_conversion.h"
#include "ri_vevizidav/gateio/rest/operations.h"
#include "ri_vevizidav/gateio/rest/spot_order_body.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::gateio {

// What a spot operation reads of its client: its connection, row and tables, and the client, whose tables a list's
// record of a pair listed since asks for (zq_core/client/rest/market_client_base.h).
struct SpotView {
    const Connection& connection;
    const SpotMarket& market;
    const SpotPairTable& pairs;
    const zq_core::client::rest::UnifiedSymbolTable& symbols;
    const zq_core::client::rest::MarketClientBase<Connection, models::spot::SymbolInfoResult>& client;
};

// POST "/api/v4/spot/orders".
Task<zq_core::domain::UnifiedOrder<models::spot::CreateOrderResult>> place_spot_order(
    SpotView view, zq_core::domain::OrderRequest request);

// POST "/api/v4/spot/batch_orders" (the row allowing): one outcome per entry of the answer, by its "succeeded" (a
// refused entry is its label's error). Every entry is checked before anything is sent; an empty list sends nothing.
Task<BatchOutcomes<models::spot::CreateOrderResult>> place_spot_batch_order(
    SpotView view, std::vector<zq_core::domain::OrderRequest> requests);

// PATCH "/api/v4/spot/orders/<id>?account=…&currency_pair=…" with the new price in the body.
Task<zq_core::domain::UnifiedOrder<models::spot::CreateOrderResult>> replace_spot_order(
    SpotView view, zq_core::domain::ReplaceOrderRequest request);

// DELETE "/api/v4/spot/orders/<id>?account=…&currency_pair=…"; "Symbol is required!" without a pair.
Task<zq_core::domain::UnifiedOrder<models::spot::CancelOrderResult>> cancel_spot_order(
    SpotView view, zq_core::domain::CancelOrderRequest request);

// DELETE "/api/v4/spot/orders?account=…&currency_pair=…" with the extra "side" when given; the answer must be the
// list of the orders cancelled.
Task<void> cancel_all_spot_orders(SpotView view, zq_core::domain::CurrencyPair symbol,
                                  std::optional<zq_core::domain::ExtraParams> extra_params);

// POST "/api/v4/spot/cancel_batch_orders" (the row allowing): each entry's pair, id and account; one outcome per
// entry of the answer, by its "succeeded". "Symbol is required!" for an entry without a pair; an empty list sends
// nothing.
Task<BatchOutcomes<models::spot::CancelBatchOrderResult>> cancel_spot_batch_order(
    SpotView view, std::vector<zq_core::domain::CancelOrderRequest> requests);

// GET "/api/v4/spot/orders?status=open&…" with the extras "limit", "page", "from", "to" and "side": every page, each
// full one (100 orders) followed by the next "page"; with the caller's "limit" or "page", that page alone. "Symbol
// is required!" without a pair.
Task<zq_core::domain::ListedOrders<models::spot::GetOrderResult>> get_open_spot_orders(
    SpotView view, std::optional<zq_core::domain::CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params);

// GET "/api/v4/margin/cross/accounts" on the market's own host (the spot host, or the configured one): one
// balance per currency, tagged with the market's Exchange value.
Task<std::vector<zq_core::domain::UnifiedBalance>> get_spot_account_balance(SpotView view);

// GET "/api/v4/spot/order_book?currency_pair=…&limit=<deepest depth>&with_id=true".
Task<zq_core::domain::UnifiedOrderBookSnapshot> get_spot_order_book(SpotView view,
                                                                    zq_core::domain::CurrencyPair symbol);

}  // namespace ri_vevizidav::gateio

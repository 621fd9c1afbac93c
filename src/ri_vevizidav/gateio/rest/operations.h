#pragma once

// The operations of the Gate.io futures clients, each over one market's view (its connection, its row and its two
// contract tables): every order checked and its body built (order_body.h) before anything is sent, then sent on the
// connection; each answer is logged at DEBUG under the market's target ("Raw response from [<operation>]: ...")
// and read, an answer that does not read failing with "Unable to parse order: " and the reader's error in its debug
// form, Error("…", line: L, column: C). Parameters of GET and DELETE travel in the query, which is signed; a DELETE
// carries no body. Order ids and contract names in paths are percent-encoded; an empty id, "." or ".." is refused.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ri_vevizidav/gateio/error_handler.h"
#include "ri_vevizidav/gateio/models/account_conversion.h"
#include "ri_vevizidav/gateio/models/contract.h"
#include "ri_vevizidav/gateio/models/order_conversion.h"
#include "ri_vevizidav/gateio/rest/connection.h"
#include "zq_core/client/rest/list_pages.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::gateio {

// The answer's body as T, or "Unable to parse <what>: Error(\"…\", line: L, column: C)".
template <class T>
Result<T> read_answer(const RestResponse& reply, std::string_view what = "order") {
    return zq_core::client::rest::read_body<T>(reply, what, zq_core::client::rest::ReasonCut::WholeDebug);
}

// A cancel-all answer: the list of the orders cancelled (empty when there was none to cancel), each an order record
// or an entry that says by its "succeeded" whether Gate.io cancelled it. Entries with "succeeded" false (or not a
// boolean) make the call an error naming each of them, of the kind of the first one's label in `labels`: "Orders not
// cancelled (1 of 2): order 123 (ORDER_NOT_FOUND: Order not found)". Any other body is not Gate.io's answer and never
// a success: "Unable to parse <what>: …".
Result<void> read_cancelled_list(const RestResponse& reply, const LabelTable& labels, std::string_view what = "order");

// An order the exchange answered as done (`done`: "placed", "replaced", "cancelled") whose answer does not convert:
// MaybeSent naming the order's id, so that the caller looks the order up instead of sending the request again.
template <class Order>
Result<Order> answered_order(Result<Order> order, std::string_view done, const std::string& id) {
    if (order) return order;
    return std::unexpected(zq_core::domain::to_general_error(
        zq_core::domain::ExchangeError::maybe_sent("Order " + id + " was " + std::string(done) +
                                                   ", but its answer does not convert: " + order.error().message())));
}

// How the open-order lists are read whole (zq_core/client/rest/list_pages.h).
inline constexpr zq_core::client::rest::ListPaging open_orders_paging{
    .what = "Open orders", .max_pages = 100, .record = "open order", .named_by = "id"};

inline constexpr zq_core::client::rest::ListPaging positions_paging{.what = "Open positions", .max_pages = 100};

// The records of a page Gate.io answers without a "limit" (orders, positions): a page of that many is followed by the
// next.
inline constexpr std::size_t open_orders_page_size = 100;

// An open-order list on `path` (the signed query `params`) read whole, by Gate.io's "offset" (a full page of 100 is
// followed by the next), each record of type Record that reads handed to `take` (which fails the list with its
// error); the one page the caller's own paging parameters name, as `asked` tells (`list_asked(params, {<its paging
// keys>})`). A record that does not read is named in a WARN and left out (list_pages.h), counted in its page: the
// records so left out, each named by its "id".
template <class Record, class Take>
Task<std::vector<zq_core::domain::UnreadOrderRecord>> read_offset_pages(const Connection& connection, std::string path,
                                                                        QueryParams& params,
                                                                        zq_core::client::rest::ListAsked asked,
                                                                        Take take) {
    using zq_core::client::rest::PageRead;
    const auto read_page = [&](const std::optional<std::uint64_t>& offset) -> Task<PageRead<std::uint64_t>> {
        if (offset) params.insert_or_assign("offset", std::to_string(*offset));
        auto reply = co_await connection.get(path, &params, "get_open_orders", "Get all open order");
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto records = read_answer<platform::json::PartialList<Record>>(*reply);
        if (!records) co_return std::unexpected(std::move(records.error()));
        for (auto& record : *records) {
            if (auto taken = co_await take(record); !taken) co_return std::unexpected(std::move(taken.error()));
        }
        PageRead<std::uint64_t> read;
        const std::size_t listed = records->array_size();
        read.empty = listed == 0;
        read.mark = zq_core::client::rest::page_mark(*records, [](const Record& record) { return record.id; });
        if (listed >= open_orders_page_size) read.next = offset.value_or(0) + listed;
        read.unread = std::move(records->unread);
        co_return read;
    };
    auto read = co_await zq_core::client::rest::read_list<std::uint64_t>(
        read_page, zq_core::client::rest::read_on(open_orders_paging, connection), asked);
    if (!read) co_return std::unexpected(std::move(read.error()));
    co_return zq_core::domain::unread_orders(*read, open_orders_paging.named_by);
}

// What an operation reads of its client: its connection, row and tables, and the client, whose tables a list's
// record of a contract listed since asks for (zq_core/client/rest/market_client_base.h).
struct MarketView {
    const Connection& connection;
    const FuturesMarket& market;
    const models::ContractTable& contracts;
    const zq_core::client::rest::UnifiedSymbolTable& symbols;
    const zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult>& client;
};

template <class Entry>
using BatchOutcomes = std::vector<std::expected<zq_core::domain::UnifiedOrder<Entry>, zq_core::domain::ExchangeError>>;

// POST "/orders", or "/price_orders" for a stop type; a trigger order is answered with its id, and its unified
// order carries that id with the request's pair, side, type, price and quantity.
Task<models::PlacedUnifiedOrder> place_order(MarketView view, zq_core::domain::OrderRequest request);

// POST "/batch_orders": one outcome per entry of the answer, by its "succeeded" (a refused entry is its label's
// error, one that does not say MaybeSent: batch_outcome.h). Every entry is checked before anything is sent; an empty
// list sends nothing.
Task<BatchOutcomes<models::CreateOrderResult>> place_batch_order(MarketView view,
                                                                 std::vector<zq_core::domain::OrderRequest> requests);

// PUT "/orders/<id>" with size and price.
Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
    MarketView view, zq_core::domain::ReplaceOrderRequest request);

// DELETE "/orders/<id>", with "?settle=<settle>" when the row says so.
Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
    MarketView view, zq_core::domain::CancelOrderRequest request);

// DELETE "/orders?contract=…&settle=…" with the extra "side" when given; the answer must be the list of the orders
// cancelled.
Task<void> cancel_all_orders(MarketView view, zq_core::domain::CurrencyPair symbol,
                             std::optional<zq_core::domain::ExtraParams> extra_params);

// GET "/orders?contract=…&status=open" (and "settle" when the row says so) with the extras "limit", "offset",
// "last_id" and "page": every page, each full one (100 orders) followed by the next "offset"; with the caller's
// "limit", "offset", "page" or "last_id", that page alone. "Symbol is required!" without a pair.
Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
    MarketView view, std::optional<zq_core::domain::CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params);

// GET "/positions": every position Gate.io lists (empty one-way ones as Closed, empty hedge legs as their leg), page
// after page.
Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(MarketView view);

// GET "/api/v4/margin/cross/accounts" on the cross-margin host, or the market's own account
// ("/api/v4/futures/<settle>/accounts"), as the row says.
Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(MarketView view);

// Whether the account trades the market's futures in hedge mode: "in_dual_mode" of the market's own account
// ("/api/v4/futures/<settle>/accounts").
Task<bool> get_hedge_mode(MarketView view);

// GET "/contracts/<name>" ("/contracts" without a pair).
Task<models::SymbolInfoResult> get_fundingrate_info(const Connection& connection, const FuturesMarket& market,
                                                    std::optional<zq_core::domain::CurrencyPair> symbol);

// The contract's funding rate, mark and index prices and next funding time, for the requested pair.
Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(MarketView view, zq_core::domain::CurrencyPair symbol);

}  // namespace ri_vevizidav::gateio

/*
 * Carries out the spot operations as coroutines over a SpotView: a request is built from the
 * caller's input, sent over the view's connection, and its answer read into a record and, where
 * there is something to return, converted to the unified form. Input errors return before the
 * request is sent, and failures at any step come back as the unexpected value. The view is taken
 * by value but holds references, so the client behind it must outlive the task. No state is kept
 * between calls. The row decides whether batches are offered and which Exchange value tags the
 * results.
 */
#include "ri_vevizidav/gateio/rest/spot_operations.h"

#include <algorithm>
#include <utility>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "ri_vevizidav/gateio/error_handler.h"
#include "ri_vevizidav/gateio/rest/batch_outcome.h"
#include "ri_vevizidav/gateio/rest/order_body.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::gateio {

using platform::json::Value;
using zq_core::client::rest::PageRead;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

constexpr std::string_view orders_path = "/api/v4/spot/orders";

// Joins base and quote with an underscore, the form Gate.io names pairs in: base BTC and quote
// USDT give "BTC_USDT".
std::string pair_text(const CurrencyPair& pair) { return pair.to_symbol('_'); }

// "account" and "currency_pair": the query of every single-order request.
QueryParams order_query(const CurrencyPair& pair) {
    return QueryParams{{"account", std::string(spot_account)}, {"currency_pair", pair_text(pair)}};
}

// "/api/v4/spot/orders/<id>" with the id percent-encoded, or its refusal.
Result<std::string> order_path(const std::string& id) {
    auto segment = order_id_segment(id);
    if (!segment) return std::unexpected(std::move(segment.error()));
    return std::string(orders_path) + "/" + *segment;
}

// Every entry of a batch answer that reads as a list, judged on its own.
template <class Record, class Convert>
Result<BatchOutcomes<Record>> batch_outcomes(const RestResponse& reply, const SpotMarket& market, std::string_view what,
                                             Convert convert) {
    // This first reading only establishes that the answer is a list and supplies the error when it
    // is not. The entries themselves come from the document parsed next, which has to stay alive
    // for the whole loop.
    auto listed = read_answer<std::vector<Value>>(reply, what);
    if (!listed) return std::unexpected(std::move(listed.error()));
    const auto document = platform::json::parse(reply.content);  // reads: it read as a list
    BatchOutcomes<Record> outcomes;
    for (const auto entry : document->root()) {
        // A refused entry becomes an outcome of its own and does not end the loop, so the outcomes
        // stand in the order of the answer's entries.
        outcomes.push_back(batch_outcome<Record>(entry, market_labels(market.exchange), what, convert));
    }
    return outcomes;
}

}  // namespace

Task<UnifiedOrder<models::spot::CreateOrderResult>> place_spot_order(SpotView view, OrderRequest request) {
    // Built against the pair table before the request is sent, so an order that fails the checks
    // never reaches the exchange.
    auto body = spot_order_body(view.market, view.pairs, request);
    if (!body) co_return std::unexpected(std::move(body.error()));
    std::string description = "Place order for " + platform::text::debug(request);
    auto reply = co_await view.connection.post(orders_path, std::move(*body), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto record = read_answer<models::spot::CreateOrderResult>(*reply);
    if (!record) co_return std::unexpected(std::move(record.error()));
    // By now the exchange has answered with an order record, so a conversion failing here does not
    // mean the order was refused. The id and the word "placed" therefore go into answered_order
    // along with the conversion's result.
    co_return answered_order(models::spot::to_unified_order(*record, view.market.exchange, view.symbols), "placed",
                             record->id);
}

Task<BatchOutcomes<models::spot::CreateOrderResult>> place_spot_batch_order(SpotView view,
                                                                            std::vector<OrderRequest> requests) {
    // The row is asked before the list is looked at: spot margin, whose batch_orders is false,
    // refuses even an empty batch, while plain spot answers an empty batch with no outcomes and no
    // request.
    if (!view.market.batch_orders)
        co_return std::unexpected(zq_core::client::rest::not_implemented(view.market.exchange, "place_batch_order"));
    BatchOutcomes<models::spot::CreateOrderResult> outcomes;
    if (requests.empty()) co_return outcomes;
    Value::Array entries;
    for (const OrderRequest& request : requests) {
        auto entry = spot_order_body(view.market, view.pairs, request);
        // One bad order stops the whole batch: of three requests with the second refused, none is
        // sent, not even the first, because the post comes after the loop.
        if (!entry) co_return std::unexpected(std::move(entry.error()));
        entries.push_back(std::move(*entry));
    }
    std::string description = "Place batch order for " + platform::text::debug(requests);
    auto reply = co_await view.connection.post("/api/v4/spot/batch_orders", Value(std::move(entries)),
                                               "place_batch_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // Captures the view by reference, which holds because batch_outcomes uses the converter before
    // this coroutine returns.
    const auto convert = [&view](const models::spot::CreateOrderResult& record) {
        return models::spot::to_unified_order(record, view.market.exchange, view.symbols);
    };
    co_return batch_outcomes<models::spot::CreateOrderResult>(*reply, view.market, "create batch order", convert);
}

Task<UnifiedOrder<models::spot::CreateOrderResult>> replace_spot_order(SpotView view,
                                                                       zq_core::domain::ReplaceOrderRequest request) {
    auto body = spot_amend_body(request);
    if (!body) co_return std::unexpected(std::move(body.error()));
    // The id is checked after the body and still before sending. It travels in the path, account
    // and pair in the query, and the change itself in the body.
    auto path = order_path(request.order_id.to_string());
    if (!path) co_return std::unexpected(std::move(path.error()));
    // Handed to the connection by pointer, so it must be a local that lives across the co_await
    // and not a temporary.
    const QueryParams params = order_query(request.currency_pair);
    std::string description = "Replace order for " + platform::text::debug(request);
    auto reply = co_await view.connection.request(HttpMethod::Patch, *path, &params, std::move(*body), "replace_order",
                                                  std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // The answer to an amendment is read as the same record type as the answer to a placement.
    auto record = read_answer<models::spot::CreateOrderResult>(*reply);
    if (!record) co_return std::unexpected(std::move(record.error()));
    co_return answered_order(models::spot::to_unified_order(*record, view.market.exchange, view.symbols), "replaced",
                             record->id);
}

Task<UnifiedOrder<models::spot::CancelOrderResult>> cancel_spot_order(SpotView view,
                                                                      zq_core::domain::CancelOrderRequest request) {
    // The pair is optional in the request type, but order_query needs it for "currency_pair", so
    // its absence is refused before the path is built.
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    auto path = order_path(request.order_id.to_string());
    if (!path) co_return std::unexpected(std::move(path.error()));
    const QueryParams params = order_query(*request.currency_pair);
    auto reply = co_await view.connection.del(*path, &params, "cancel_order", "Cancel order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto record = read_answer<models::spot::CancelOrderResult>(*reply);
    if (!record) co_return std::unexpected(std::move(record.error()));
    co_return answered_order(models::spot::to_unified_order(*record, view.market.exchange, view.symbols), "cancelled",
                             record->id);
}

Task<void> cancel_all_spot_orders(SpotView view, CurrencyPair symbol,
                                  std::optional<zq_core::domain::ExtraParams> extra_params) {
    QueryParams params = order_query(symbol);
    if (extra_params) {
        // "side" is the one extra read here, and its value is copied unchanged. Extras of {"side":
        // "buy", "limit": "10"} add only side=buy; without "side" the query names just the account
        // and the pair.
        if (const auto side = extra_params->find("side"); side != extra_params->end()) {
            params.emplace("side", side->second);
        }
    }
    auto reply = co_await view.connection.del(orders_path, &params, "cancel_all_orders", "Cancel all order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // A successful reply is not enough: its content must also read as the list of cancelled
    // orders, or the call fails.
    co_return read_cancelled_list(*reply, market_labels(view.market.exchange));
}

Task<BatchOutcomes<models::spot::CancelBatchOrderResult>> cancel_spot_batch_order(
    SpotView view, std::vector<zq_core::domain::CancelOrderRequest> requests) {
    if (!view.market.batch_orders)
        co_return std::unexpected(zq_core::client::rest::not_implemented(view.market.exchange, "cancel_batch_order"));
    BatchOutcomes<models::spot::CancelBatchOrderResult> outcomes;
    if (requests.empty()) co_return outcomes;
    Value::Array entries;
    for (const auto& request : requests) {
        // Checked inside the loop but ahead of the post, so a single entry without a pair refuses
        // the whole batch and nothing is cancelled.
        if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
        // Each entry names its own pair and account, so one batch can span several pairs. The id
        // is a JSON value here, not a path segment, and so is written without percent-encoding.
        entries.emplace_back(Value::Object{{"currency_pair", Value(pair_text(*request.currency_pair))},
                                           {"id", Value(request.order_id.to_string())},
                                           {"account", Value(std::string(spot_account))}});
    }
    auto reply = co_await view.connection.post("/api/v4/spot/cancel_batch_orders", Value(std::move(entries)),
                                               "cancel_batch_order", "Cancel a batch of order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    const auto convert = [&view](const models::spot::CancelBatchOrderResult& record) {
        return models::spot::to_unified_order(record, view.market.exchange, view.symbols);
    };
    co_return batch_outcomes<models::spot::CancelBatchOrderResult>(*reply, view.market, "cancel batch order", convert);
}

Task<zq_core::domain::ListedOrders<models::spot::GetOrderResult>> get_open_spot_orders(
    SpotView view, std::optional<CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params) {
    if (!symbol) co_return std::unexpected(GeneralError("Symbol is required!"));
    QueryParams params = order_query(*symbol);
    // Set by the operation itself. "status" is not among the extras copied below, so a caller
    // cannot widen the list beyond open orders.
    params.emplace("status", "open");
    if (extra_params) {
        // Extras outside these five names are ignored; those found are copied as the caller wrote
        // them.
        for (const std::string_view key : {"limit", "page", "from", "to", "side"}) {
            if (const auto found = extra_params->find(std::string(key)); found != extra_params->end()) {
                params.emplace(std::string(key), found->second);
            }
        }
    }
    // Lives outside read_page, so every page read appends to the same list and the orders keep the
    // order in which the pages arrived.
    std::vector<UnifiedOrder<models::spot::GetOrderResult>> orders;
    // Gate.io answers at most 100 orders a page without a "limit": a full page is followed by the next "page".
    const auto read_page = [&](const std::optional<std::uint64_t>& page) -> Task<PageRead<std::uint64_t>> {
        // The first call may come without a page number and then leaves the query as the caller
        // shaped it. Later calls must overwrite: after page 2 the query already holds "page", and
        // an emplace would keep 2 when 3 is wanted.
        if (page) params.insert_or_assign("page", std::to_string(*page));
        auto reply = co_await view.connection.get(orders_path, &params, "get_open_orders", "Get all open order");
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto records = read_answer<platform::json::PartialList<models::spot::GetOrderResult>>(*reply);
        if (!records) co_return std::unexpected(std::move(records.error()));
        for (const auto& record : *records) {
            // The tables are asked of the client for each record, not taken from view.symbols,
            // since an open order may belong to a pair missing from the list fetched at
            // construction. `listed` is held through the conversion that reads its table.
            const auto listed = co_await view.client.instruments_listing(record.currency_pair);
            auto order = models::spot::to_unified_order(record, view.market.exchange, listed.unified_symbol_info());
            // An order that does not convert fails the page as a whole, not just that record.
            if (!order) co_return std::unexpected(std::move(order.error()));
            orders.push_back(std::move(*order));
        }
        PageRead<std::uint64_t> read;
        // Fullness is judged by array_size(), not by how many orders were appended. Both it and
        // the page mark are taken before `unread` is moved out of the records below.
        const std::size_t listed = records->array_size();
        read.empty = listed == 0;
        read.mark = zq_core::client::rest::page_mark(*records, &models::spot::GetOrderResult::id);
        // A first read without a number counts as page 1. With 100 orders answered, next becomes
        // 2, then 3 after a full page 2; a page of 37 leaves next unset, which marks the end.
        if (listed >= open_orders_page_size) read.next = page.value_or(1) + 1;
        read.unread = std::move(records->unread);
        co_return read;
    };
    // list_asked looks at the query while it still holds only what the caller gave, before any
    // page is read. read_page later writes "page" itself, and testing after that would mistake its
    // number for a caller's own choice of page.
    auto reading = zq_core::client::rest::read_list<std::uint64_t>(
        read_page, zq_core::client::rest::read_on(open_orders_paging, view.connection),
        zq_core::client::rest::list_asked(params, {"limit", "page"}));
    auto read = co_await std::move(reading);
    if (!read) co_return std::unexpected(std::move(read.error()));
    // The gathered orders are returned together with the account of what could not be read, so a
    // caller can tell a complete list from a partial one.
    co_return zq_core::domain::ListedOrders<models::spot::GetOrderResult>(
        std::move(orders), zq_core::domain::unread_orders(*read, open_orders_paging.named_by));
}

Task<std::vector<zq_core::domain::UnifiedBalance>> get_spot_account_balance(SpotView view) {
    // The spot host is the cross-margin host: the connection's own, so a configured host is honoured.
    auto reply = co_await view.connection.get("/api/v4/margin/cross/accounts", nullptr, "get_account_balance",
                                              "Get wallet balance");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto account = read_answer<models::MarginAccountBalanceResultResponse>(*reply);
    if (!account) co_return std::unexpected(std::move(account.error()));
    // The account is the same for both spot markets; the Exchange value passed here is what tells
    // their balances apart.
    co_return models::to_unified_balance(*account, view.market.exchange);
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> get_spot_order_book(SpotView view, CurrencyPair symbol) {
    auto depths = zq_core::domain::order_book_depths(view.market.exchange);
    if (!depths) co_return std::unexpected(std::move(depths.error()));
    // Takes the largest depth whatever the order of the list: 10, 50 and 20 give 50. An empty list
    // falls back to 100, which also keeps max_element from being dereferenced at the end.
    const std::uint64_t deepest = depths->empty() ? 100 : *std::max_element(depths->begin(), depths->end());
    const QueryParams params{
        {"currency_pair", pair_text(symbol)}, {"limit", std::to_string(deepest)}, {"with_id", "true"}};
    std::string description = "Order book for '" + platform::text::display(symbol) + "'";
    auto reply = co_await view.connection.get("/api/v4/spot/order_book", &params, "get_order_book_snapshot",
                                              std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto book = read_answer<models::spot::OrderBookSnapshot>(*reply, "order book");
    if (!book) co_return std::unexpected(std::move(book.error()));
    // The snapshot's pair is the caller's, handed in here and not read from the answer. `symbol`
    // is moved only now, after the query and the description have used it.
    co_return models::spot::to_unified_order_book(*book, std::move(symbol), view.market.exchange);
}

}  // namespace ri_vevizidav::gateio

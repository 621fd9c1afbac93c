/*
 * Turns calls on a futures market into Gate.io REST requests and their answers into unified
 * records. The market's row in the MarketView decides the path, the query and whether an operation
 * is offered at all. Checks, bodies and order paths come before the send, so a refusal there
 * leaves the exchange untouched; later a failed request, an unreadable answer and a failed
 * conversion all come back as the error of the result. Batch placements and mass cancellations are
 * judged entry by entry, and the order and position lists are read in pages.
 */
#include "ri_vevizidav/gateio/rest/operations.h"

#include <limits>
#include <utility>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "platform/text/display.h"
#include "ri_vevizidav/gateio/error_handler.h"
#include "ri_vevizidav/gateio/rest/batch_outcome.h"
#include "ri_vevizidav/gateio/rest/order_body.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/time.h"
#include "zq_core/utils/uri_query_builder.h"

namespace ri_vevizidav::gateio {

using platform::json::Value;
using zq_core::domain::CurrencyPair;
using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::OrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

// "/orders/<id>" with the id percent-encoded, or its refusal.
Result<std::string> order_path(const FuturesMarket& market, const std::string& id) {
    // The id becomes one segment of the path. The refusal comes back before the caller has sent
    // anything, so a bad id never reaches the exchange.
    auto segment = order_id_segment(id);
    if (!segment) return std::unexpected(std::move(segment.error()));
    return futures_path(market, "/orders/" + *segment);
}

// Only the id is taken from the answer, which is kept whole in `orig`. Symbol, terms and the
// reduce-only flag are the request's, so the result shows what was asked for and not what the
// exchange recorded.
models::PlacedUnifiedOrder trigger_order(const models::TriggerOrderResult& answer, const OrderRequest& request,
                                         zq_core::domain::Exchange exchange) {
    models::PlacedUnifiedOrder order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(std::to_string(answer.id));
    order.symbol = contract_name(request.currency_pair);
    zq_core::domain::set_requested_terms(order, request);
    order.time_in_force = zq_core::domain::TimeInForce::IOC;  // the initial order's, as sent
    order.exchange = exchange;
    order.is_reduce_only = request.reduce_only;
    order.orig = answer;
    return order;
}

// One entry of a batch answer: the placed order, the error of its label, or MaybeSent (batch_outcome.h).
std::expected<UnifiedOrder<models::CreateOrderResult>, ExchangeError> batch_entry(platform::json::ValueRef entry,
                                                                                  const MarketView& view) {
    // Quantities and names are converted with the view's own unified table. The view is captured
    // by reference, so the converter must not outlive this call.
    const auto convert = [&view](const models::CreateOrderResult& record) {
        return models::to_unified_order(record, view.market.exchange, view.symbols);
    };
    return gateio::batch_outcome<models::CreateOrderResult>(entry, market_labels(view.market.exchange),
                                                            "palce batch order", convert);
}

}  // namespace

namespace {

// A member's text, "" when it is absent or no text.
std::string_view text_of(platform::json::ValueRef entry, std::string_view key) {
    // The view points into the parsed document and is good only while that document lives. A
    // member of another type, such as a number, counts as absent.
    const platform::json::ValueRef member = entry.find(key);
    return member && member.is_string() ? member.as_string() : std::string_view();
}

// What an entry Gate.io did not say it cancelled says of itself: "order <id> (<label>: <text>)".
std::string not_cancelled_entry(platform::json::ValueRef entry) {
    // With id 7, label "X" and message "gone" the text is "order 7 (X: gone)". With the label
    // alone it is "order 7 (X)", and with neither the parentheses are left out.
    const std::string id = entry_id(entry);
    std::string shown = id.empty() ? std::string("an order without an id") : "order " + id;
    std::string why;
    if (entry.find("succeeded").is_bool()) {
        // "detail" is read only when "message" is absent, empty or no text, so one reason at most
        // is shown.
        std::string_view reason = text_of(entry, "message");
        if (reason.empty()) reason = text_of(entry, "detail");
        why = text_of(entry, "label");
        // The colon needs both sides: a reason without a label stands alone.
        if (!why.empty() && !reason.empty()) why.append(": ");
        why.append(reason);
    } else {
        // Reached when "succeeded" is there but is no boolean, for example a string. The caller
        // counts such an entry as not cancelled, so the text has to say why it is listed.
        why = "its entry does not say whether it was cancelled";
    }
    if (!why.empty()) shown.append(" (").append(why).append(")");
    return shown;
}

}  // namespace

// A reply that arrived and reads as a list can still name orders that were not cancelled, so each
// entry is looked at. If entry 2 of 3 has "succeeded" false, the result is an error that begins
// "Orders not cancelled (1 of 3): ". An empty list is a success.
Result<void> read_cancelled_list(const RestResponse& reply, const LabelTable& labels, std::string_view what) {
    auto listed = read_answer<std::vector<Value>>(reply, what);
    // This read turns an unreadable reply into an error, which is why the document below is used
    // without a check. Of the list itself only the size is used, as the total in the message.
    if (!listed) return std::unexpected(std::move(listed.error()));
    const auto document = platform::json::parse(reply.content);  // reads: it read as a list
    std::vector<std::string> left;
    std::string first_label;
    for (const auto entry : document->root()) {
        // An entry that is no object is passed over, but it still counts in the total.
        if (!entry.is_object()) continue;
        const platform::json::ValueRef succeeded = entry.find("succeeded");
        if (!succeeded || (succeeded.is_bool() && succeeded.as_bool())) continue;  // an order record, or cancelled
        // The label has to be taken before the push below: once `left` has an entry this condition
        // is false, and the label would stay empty. It is copied because the entry belongs to the
        // document.
        if (left.empty()) first_label = std::string(text_of(entry, "label"));
        left.push_back(not_cancelled_entry(entry));
    }
    if (left.empty()) return {};
    std::string message =
        "Orders not cancelled (" + std::to_string(left.size()) + " of " + std::to_string(listed->size()) + "): ";
    for (std::size_t i = 0; i < left.size(); ++i) message.append(i == 0 ? "" : ", ").append(left[i]);
    // One error stands for all the entries, so its kind follows the label of the first one not
    // cancelled; the labels of the others show only in the text.
    return std::unexpected(zq_core::domain::to_general_error(
        ExchangeError::make(label_kind(labels, first_label), std::move(message), std::nullopt)));
}

// Sends one order, stop or plain. The two kinds differ in path and in the shape of the answer, so
// `trigger` is settled once and used for both.
Task<models::PlacedUnifiedOrder> place_order(MarketView view, OrderRequest request) {
    // The body is built from the market's row and its contracts, and an order that cannot be
    // expressed that way ends here, before the request.
    auto body = order_body(view.market, view.contracts, request);
    if (!body) co_return std::unexpected(std::move(body.error()));
    const bool trigger = request.order_type.is_stop();
    if (trigger) {
        KN_LOG_DEBUG(view.market.log_target, "BODY : {}", platform::json::to_string(*body));
    }
    // The description is made from the request without consuming it: a stop order's result is
    // filled from the same request after the answer.
    std::string description = "Place order for " + platform::text::debug(request);
    auto reply = co_await view.connection.post(futures_path(view.market, trigger ? "/price_orders" : "/orders"),
                                               std::move(*body), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // A price-triggered order is answered with a record of its own type, so it must leave here
    // before the reply is read as an ordinary order.
    if (trigger) {
        KN_LOG_DEBUG(view.market.log_target, "Full response {}", platform::text::display(*reply));
        auto answer = read_answer<models::TriggerOrderResult>(*reply);
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        co_return trigger_order(*answer, request, view.market.exchange);
    }
    auto record = read_answer<models::CreateOrderResult>(*reply);
    if (!record) co_return std::unexpected(std::move(record.error()));
    // At this point the exchange has already answered with an order record, so a failed conversion
    // does not mean that no order exists. The word "placed" and the record's id go along with the
    // conversion's result for that reason.
    auto order = answered_order(models::to_unified_order(*record, view.market.exchange, view.symbols), "placed",
                                std::to_string(record->id));
    if (!order) co_return std::unexpected(std::move(order.error()));
    // The two order types differ, so the fields are carried over one by one. A field added to the
    // unified order must be added here too, or it keeps its default in the result.
    models::PlacedUnifiedOrder placed;
    placed.exchange_order_id = std::move(order->exchange_order_id);
    placed.client_order_id = std::move(order->client_order_id);
    placed.symbol = std::move(order->symbol);
    placed.time_in_force = order->time_in_force;
    placed.side = order->side;
    placed.order_type = order->order_type;
    placed.exchange = order->exchange;
    placed.price = order->price;
    placed.quantity = order->quantity;
    placed.is_reduce_only = order->is_reduce_only;
    placed.orig = std::move(order->orig);
    co_return placed;
}

Task<BatchOutcomes<models::CreateOrderResult>> place_batch_order(MarketView view, std::vector<OrderRequest> requests) {
    if (!view.market.batch_orders) {
        co_return std::unexpected(zq_core::client::rest::not_implemented(view.market.exchange, "place_batch_order"));
    }
    BatchOutcomes<models::CreateOrderResult> outcomes;
    // An empty batch succeeds with no outcomes and sends no request. The check for the market
    // comes first, so a market without batches refuses even an empty one.
    if (requests.empty()) co_return outcomes;
    Value::Array entries;
    // All bodies are built before the one request goes out. If the second of three orders is
    // refused, the whole call fails and none of the three is sent.
    for (const OrderRequest& request : requests) {
        // A stop order has its own path in place_order, while a batch has the single path
        // "/batch_orders", so one stop order refuses the batch.
        if (request.order_type.is_stop()) {
            co_return std::unexpected(zq_core::domain::refused_before_sending(
                platform::text::debug(view.market.exchange) + " does not support order type " +
                std::string(zq_core::domain::name(request.order_type.kind)) + " in a batch"));
        }
        auto entry = order_body(view.market, view.contracts, request);
        if (!entry) co_return std::unexpected(std::move(entry.error()));
        entries.push_back(std::move(*entry));
    }
    std::string description = "Place batch order for " + platform::text::debug(requests);
    auto reply = co_await view.connection.post(futures_path(view.market, "/batch_orders"), Value(std::move(entries)),
                                               "place_batch_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    KN_LOG_DEBUG(view.market.log_target, "Full response {}", platform::text::display(*reply));
    auto listed = read_answer<std::vector<Value>>(*reply, "palce batch order");
    if (!listed) co_return std::unexpected(std::move(listed.error()));
    const auto document = platform::json::parse(reply->content);  // reads: it read as a list
    // Outcomes follow the order of the answer's list, one for each entry. An entry's error becomes
    // its outcome and does not stop the loop, so a success of the whole call says nothing about
    // the single orders.
    for (const auto entry : document->root()) outcomes.push_back(batch_entry(entry, view));
    co_return outcomes;
}

Task<UnifiedOrder<models::ReplaceOrderResult>> replace_order(MarketView view,
                                                             zq_core::domain::ReplaceOrderRequest request) {
    // The row is asked first, so a market without amendments gives this refusal whatever the
    // request holds.
    if (!view.market.amendments) {
        co_return std::unexpected(
            GeneralError(platform::text::debug(view.market.exchange) + " does not support replace_order"));
    }
    auto body = amend_body(view.market, view.contracts, request);
    if (!body) co_return std::unexpected(std::move(body.error()));
    // Body and path are both ready before the request, so a bad id or a bad amendment leaves the
    // order as it was.
    auto path = order_path(view.market, request.order_id.to_string());
    if (!path) co_return std::unexpected(std::move(path.error()));
    std::string description = "Replace order for " + platform::text::debug(request);
    auto reply = co_await view.connection.request(HttpMethod::Put, *path, nullptr, std::move(*body), "replace_order",
                                                  std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto record = read_answer<models::ReplaceOrderResult>(*reply);
    if (!record) co_return std::unexpected(std::move(record.error()));
    // The amendment has been answered by now, so the id and the word "replaced" go with the
    // conversion's result, as in place_order.
    co_return answered_order(models::to_unified_order(*record, view.market.exchange, view.symbols), "replaced",
                             std::to_string(record->id));
}

Task<UnifiedOrder<models::CancelOrderResult>> cancel_order(MarketView view,
                                                           zq_core::domain::CancelOrderRequest request) {
    // No contract is looked up to cancel: the order's id is enough for the path. The contracts'
    // table is needed only for converting the answer.
    auto path = order_path(view.market, request.order_id.to_string());
    if (!path) co_return std::unexpected(std::move(path.error()));
    QueryParams params;
    // Without the setting the map stays empty and is still passed by pointer. It lives in this
    // coroutine's frame, so the pointer holds while the request is suspended.
    if (view.market.settle_on_cancel) params.emplace("settle", std::string(view.market.settle));
    auto reply = co_await view.connection.del(*path, &params, "cancel_order", "Cancel order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto record = read_answer<models::CancelOrderResult>(*reply);
    if (!record) co_return std::unexpected(std::move(record.error()));
    co_return answered_order(models::to_unified_order(*record, view.market.exchange, view.symbols), "cancelled",
                             std::to_string(record->id));
}

Task<void> cancel_all_orders(MarketView view, CurrencyPair symbol,
                             std::optional<zq_core::domain::ExtraParams> extra_params) {
    if (!view.market.cancel_all) {
        co_return std::unexpected(zq_core::client::rest::not_implemented(view.market.exchange, "cancel_all_orders"));
    }
    // The contract is always in the query, so the cancellation is limited to that one symbol.
    QueryParams params{{"contract", contract_name(symbol)}, {"settle", std::string(view.market.settle)}};
    if (extra_params) {
        // "side" is the only extra parameter read here; its value is passed on as given, and
        // others are ignored.
        if (const auto side = extra_params->find("side"); side != extra_params->end()) {
            params.emplace("side", side->second);
        }
    }
    auto reply = co_await view.connection.del(futures_path(view.market, "/orders"), &params, "cancel_all_orders",
                                              "Cancel all order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // A reply without a transport error is not yet a success: its entries decide.
    co_return read_cancelled_list(*reply, market_labels(view.market.exchange));
}

Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
    MarketView view, std::optional<CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params) {
    // The symbol is optional in the signature only: without one the call fails before any request.
    if (!symbol) co_return std::unexpected(GeneralError("Symbol is required!"));
    QueryParams params{{"contract", contract_name(*symbol)}, {"status", "open"}};
    if (view.market.settle_on_open_orders) params.emplace("settle", std::string(view.market.settle));
    if (extra_params) {
        // Only these four paging keys pass from the caller to the query. Any other extra parameter
        // is dropped, so it cannot change the contract or the status asked for.
        for (const std::string_view key : {"limit", "page", "offset", "last_id"}) {
            if (const auto found = extra_params->find(std::string(key)); found != extra_params->end()) {
                params.emplace(std::string(key), found->second);
            }
        }
    }
    std::vector<UnifiedOrder<models::GetOrderResult>> orders;
    // Converts one record and appends it to `orders`. It is a coroutine whose captures live in the
    // closure, not in its frame, so `take` must outlive every task made from it; as a local of
    // this function it lasts through the reading awaited below.
    const auto take = [&](const models::GetOrderResult& record) -> Task<void> {
        // The table is asked for by the record's contract instead of taken from the view, so a
        // contract that the view's table lacks can still be converted.
        const auto listed = co_await view.client.instruments_listing(record.contract);
        auto order = models::to_unified_order(record, view.market.exchange, listed.unified_symbol_info());
        if (!order) co_return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
        co_return Result<void>{};
    };
    // This looks at the finished query, so it has to come after the extra parameters are merged
    // in; earlier it would find none of the four keys.
    const auto asked = zq_core::client::rest::list_asked(params, {"limit", "page", "offset", "last_id"});
    auto unread = co_await read_offset_pages<models::GetOrderResult>(
        view.connection, futures_path(view.market, "/orders"), params, asked, take);
    if (!unread) co_return std::unexpected(std::move(unread.error()));
    // What the paging reader returns travels to the caller beside the orders.
    co_return zq_core::domain::ListedOrders<models::GetOrderResult>(std::move(orders), std::move(*unread));
}

Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(MarketView view) {
    if (!view.market.positions) {
        co_return std::unexpected(GeneralError(platform::text::display(view.market.exchange) +
                                               " API does not support get open positions yet!"));
    }
    // Gate.io pages the positions as it pages the orders: a full page of 100 is followed by the next "offset".
    models::PositionList records;
    // Reads one page and reports where the next begins. The records gather outside, in `records`,
    // since the page itself ends with the call.
    const auto read_page =
        [&](const std::optional<std::uint64_t>& offset) -> Task<zq_core::client::rest::PageRead<std::uint64_t>> {
        QueryParams params;
        // The first page is asked for without a query; only the following ones carry an offset.
        if (offset) params.emplace("offset", std::to_string(*offset));
        auto reply = co_await view.connection.get(futures_path(view.market, "/positions"), offset ? &params : nullptr,
                                                  "get_open_positions", "Get open positions");
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto page = read_answer<models::PositionList>(*reply);
        if (!page) co_return std::unexpected(std::move(page.error()));
        zq_core::client::rest::PageRead<std::uint64_t> read;
        read.empty = page->empty();
        // A position is its contract and its side of the account ("single", "dual_long", "dual_short").
        read.mark = zq_core::client::rest::page_mark(
            *page, [](const auto& record) { return record.contract + "/" + record.mode; });
        // The next offset is the count of records read so far. With pages of 100, a full first
        // page gives 0 + 100 = 100 and a full second one 200; a third page of 40 sets no next
        // offset, which marks the end.
        if (page->size() >= open_orders_page_size) read.next = offset.value_or(0) + page->size();
        // The records are moved out last: the mark above is built from their contract and mode,
        // which can no longer be relied on after the move.
        records.insert(records.end(), std::make_move_iterator(page->begin()), std::make_move_iterator(page->end()));
        co_return read;
    };
    auto reading = zq_core::client::rest::read_every_page<std::uint64_t>(read_page, positions_paging);
    if (auto read = co_await std::move(reading); !read) co_return std::unexpected(std::move(read.error()));
    // A contract listed since the client was built asks the list again once.
    std::vector<std::string> held;
    for (const auto& record : records) {
        // A position of size 0 does not ask for its contract, so a closed position in an unlisted
        // contract causes no new fetch of the list.
        if (record.size != 0) held.push_back(record.contract);
    }
    // One listing serves all positions, and it is held in a local because the conversions below
    // read its table.
    const auto listed = co_await view.client.instruments_listing(std::move(held));
    std::vector<zq_core::domain::UnifiedPosition> positions;
    for (const auto& record : records) {
        // The result has two layers: an error ends the whole call, while a success without a value
        // means a record to leave out.
        auto position = models::to_unified_position(record, view.market.exchange, listed.symbol_info());
        if (!position) co_return std::unexpected(std::move(position.error()));
        if (*position) positions.push_back(std::move(**position));
    }
    co_return positions;
}

Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(MarketView view) {
    std::optional<Value> no_body;
    // The choice decides both the host and the type of the answer, so it is made once and used
    // again after the reply.
    const bool own_account = view.market.balance == BalanceSource::SettleAccount;
    // The cross-margin account is on another host, so a full address is built here and given to
    // `send`, where the other operations pass a path.
    auto address = own_account ? view.connection.url(futures_path(view.market, "/accounts"))
                               : view.connection.cross_margin_url("/api/v4/margin/cross/accounts");
    std::string description = "Get wallet balance";
    auto reply = co_await view.connection.send(HttpMethod::Get, std::move(address), std::move(no_body),
                                               "get_account_balance", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // The two accounts answer with different records, so each is read as its own type. Reading
    // must follow the same choice as the address.
    if (own_account) {
        auto account = read_answer<models::BalanceResultResponse>(*reply);
        if (!account) co_return std::unexpected(std::move(account.error()));
        co_return models::to_unified_balance(*account, view.market.exchange);
    }
    auto account = read_answer<models::MarginAccountBalanceResultResponse>(*reply);
    if (!account) co_return std::unexpected(std::move(account.error()));
    co_return models::to_unified_balance(*account, view.market.exchange);
}

// The mode is a field of the futures account, so that account is asked even for a market whose
// balance comes from the cross-margin account.
Task<bool> get_hedge_mode(MarketView view) {
    std::optional<Value> no_body;
    auto reply =
        co_await view.connection.send(HttpMethod::Get, view.connection.url(futures_path(view.market, "/accounts")),
                                      std::move(no_body), "get_hedge_mode", "Get position mode");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto account = read_answer<models::BalanceResultResponse>(*reply);
    if (!account) co_return std::unexpected(std::move(account.error()));
    co_return account->in_dual_mode;
}

Task<models::SymbolInfoResult> get_fundingrate_info(const Connection& connection, const FuturesMarket& market,
                                                    std::optional<CurrencyPair> symbol) {
    std::string path = "/contracts";
    // The name is one segment of the path, so it is percent-encoded: a "/" inside it would
    // otherwise split the path.
    if (symbol) zq_core::utils::append_percent_encoded(path.append("/"), contract_name(*symbol));
    auto reply =
        co_await connection.get(futures_path(market, path), nullptr, "get_fundingrate_info", "Get Exchange Info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_answer<models::SymbolInfoResult>(*reply);
}

Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(MarketView view, CurrencyPair symbol) {
    // A copy, because the symbol itself is moved into the result at the end.
    std::optional<CurrencyPair> pair(symbol);
    auto contract = co_await get_fundingrate_info(view.connection, view.market, std::move(pair));
    if (!contract) co_return std::unexpected(std::move(contract.error()));
    // The largest number of seconds that still fits a signed 64-bit integer once multiplied by
    // 1000: 9223372036854775807 / 1000 = 9223372036854775, rounded down.
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1000);
    // Compared while still unsigned. After the cast a huge value could turn negative, and the
    // multiplication could overflow.
    if (contract->funding_next_apply > limit) {
        co_return std::unexpected(
            GeneralError("funding_next_apply out of range: " + std::to_string(contract->funding_next_apply)));
    }
    // Seconds become milliseconds: 1700000000 gives 1700000000000. The conversion to a date can
    // fail on its own, so its result is checked as well.
    auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(contract->funding_next_apply) * 1000);
    if (!time) co_return std::unexpected(std::move(time.error()));
    zq_core::domain::UnifiedFundingRate rate;
    rate.symbol = std::move(symbol);
    rate.funding_rate = contract->funding_rate;
    rate.next_funding_time = *time;
    rate.mark_price = contract->mark_price;
    rate.index_price = contract->index_price;
    rate.exchange = view.market.exchange;
    co_return rate;
}

}  // namespace ri_vevizidav::gateio

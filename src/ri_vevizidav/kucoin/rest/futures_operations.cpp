/*
 * Places, cancels and lists a market's futures orders over its REST connection. Where a pair is
 * given, it is resolved to a contract symbol from the client's table first, so an unknown pair
 * ends the call before anything is sent. Cancelling all orders and listing them each go over the
 * plain orders and then the stop orders in separate requests, so neither acts on a single moment.
 * The first error ends an operation, but does not undo requests already answered. Connection and
 * contract table are held by reference and must outlive the task.
 */
#include "ri_vevizidav/kucoin/rest/futures_operations.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/kucoin/rest/cancellation.h"
#include "ri_vevizidav/kucoin/rest/futures_order_body.h"
#include "ri_vevizidav/kucoin/rest/order_pages.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::kucoin {

namespace json = platform::json;
namespace futures = models::futures;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

// Extra parameters the listing passes on to both lists; other keys are ignored. As "symbol" and
// "status" are not among them, a caller cannot replace the values the listing sets itself.
constexpr std::string_view open_order_filters[] = {"side", "type", "startAt", "endAt"};

// The cancel answer of either id as what a cancellation reports: by exchange id the cancelled ids (at least one, none
// empty), by client id the client id KuCoin names.
Result<futures::CancelOrderResult> cancelled(const RestResponse& reply, bool by_client_id) {
    // The flag must be the one that chose the request path, because the two endpoints answer in
    // different shapes.
    if (by_client_id) {
        auto body = read_body<models::Response<futures::ClientOidCancelResult>>(reply, "cancel order");
        if (!body) return std::unexpected(std::move(body.error()));
        return futures::CancelOrderResult{{}, std::move(body->result.client_order_id)};
    }
    auto ids = cancelled_ids(reply);
    if (!ids) return std::unexpected(std::move(ids.error()));
    return futures::CancelOrderResult{std::move(*ids), std::string()};
}

// The open orders of the lists read (orders, then stop orders), and their records that did not read.
struct FuturesList {
    std::vector<futures::GetOrderResult> items;
    std::vector<zq_core::domain::UnreadOrderRecord> unread;
};

// One list, every page, added to `list`.
Task<void> read_list(const FuturesConnection& connection, std::string_view path, QueryParams params,
                     std::size_t max_pages, FuturesList& list) {
    const auto take = [&list](futures::GetOrderResult item) { list.items.push_back(std::move(item)); };
    auto unread =
        co_await read_order_pages<futures::GetOrderResultData>(connection, path, std::move(params), max_pages, take);
    // On failure `list` keeps what was added before, such as the plain orders when the stop orders
    // fail, so the caller must discard it.
    if (!unread) co_return std::unexpected(std::move(unread.error()));
    // Appended and not assigned: on the second call the records of the first list are already
    // there.
    list.unread.insert(list.unread.end(), std::make_move_iterator(unread->begin()),
                       std::make_move_iterator(unread->end()));
    co_return Result<void>{};
}

}  // namespace

Task<UnifiedOrder<futures::CreateOrderResult>> place_futures_order(const FuturesConnection& connection,
                                                                   const ContractTable& contracts,
                                                                   OrderRequest request) {
    const FuturesMarket& market = connection.market();
    std::string description = "Place order for " + platform::text::debug(request);
    // Builds the body from the request and the contract table; a refusal here returns before the
    // post.
    auto entry = futures_order_entry(contracts, request, market);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    // Only the members are moved out. The entry's client order id is still needed for the result.
    json::Value body(std::move(entry->members));
    auto reply = co_await connection.post("/api/v1/orders", std::move(body), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<futures::CreateOrderResult>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // KuCoin's answer is combined with the request, which must therefore stay intact until here.
    // The client order id is taken from the entry, the one that went with the body.
    co_return futures::to_unified_order(std::move(answer->result), request, std::move(entry->client_oid),
                                        market.exchange);
}

Task<UnifiedOrder<futures::CancelOrderResult>> cancel_futures_order(const FuturesConnection& connection,
                                                                    const ContractTable& contracts,
                                                                    CancelOrderRequest request) {
    const FuturesMarket& market = connection.market();
    const bool by_client_id = request.order_id.is_client();
    const std::string id = request.order_id.to_string();
    std::optional<QueryParams> params;
    // Only a cancellation by client id needs the pair, since its request names the contract. By
    // exchange id the pair is not looked at and no query is sent.
    if (by_client_id) {
        if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
        auto contract = contract_symbol(contracts, *request.currency_pair, market.exchange);
        if (!contract) co_return std::unexpected(std::move(contract.error()));
        params = QueryParams{{"symbol", std::move(*contract)}};
    }
    auto path = by_client_id ? order_path("/api/v1/orders/client-order/", id) : order_path("/api/v1/orders/", id);
    // The path is built from the caller's id and can be refused, so it is checked before it is
    // used.
    if (!path) co_return std::unexpected(std::move(path.error()));
    std::string description = "Cancel order";
    // The query is passed by pointer; it stays valid over the wait because `params` is a local of
    // this coroutine.
    auto reply = co_await connection.del(*path, params ? &*params : nullptr, "cancel_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto result = cancelled(*reply, by_client_id);
    if (!result) co_return std::unexpected(std::move(result.error()));
    co_return futures::to_unified_order(std::move(*result), market.exchange);
}

Task<void> cancel_all_futures_orders(const FuturesConnection& connection, const ContractTable& contracts,
                                     const CurrencyPair& symbol) {
    auto contract = contract_symbol(contracts, symbol, connection.market().exchange);
    if (!contract) co_return std::unexpected(std::move(contract.error()));
    const QueryParams params{{"symbol", std::move(*contract)}};
    // The documented cancel-all of the open orders (v3: KuCoin's v1 form is older), then that of the stop orders.
    auto orders = co_await cancel_every_order(connection, "/api/v3/orders", params);
    // If this first step fails, the stop orders are left untouched.
    if (!orders) co_return std::unexpected(std::move(orders.error()));
    // An error from here comes after the open orders' cancellation has already succeeded.
    co_return co_await cancel_every_order(connection, "/api/v1/stopOrders", params);
}

Task<zq_core::domain::ListedOrders<futures::GetOrderResult>> get_open_futures_orders(
    const FuturesConnection& connection, const ContractTable& contracts, std::shared_ptr<ContractLots> lots,
    std::optional<CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params,
    std::size_t max_pages) {
    const FuturesMarket& market = connection.market();
    QueryParams params;
    // Without a pair the query names no contract, so orders of the other margin can come back too;
    // the loop below leaves them out.
    if (symbol) {
        auto contract = contract_symbol(contracts, *symbol, market.exchange);
        if (!contract) co_return std::unexpected(std::move(contract.error()));
        params["symbol"] = std::move(*contract);
    }
    if (extra_params) {
        for (const std::string_view key : open_order_filters) {
            const auto found = extra_params->find(std::string(key));
            if (found != extra_params->end()) params[std::string(key)] = found->second;
        }
    }
    // Copied before the status is added, so the stop order request goes out without one.
    QueryParams active = params;
    active["status"] = "active";
    FuturesList listed;
    auto orders_read = co_await read_list(connection, "/api/v1/orders", std::move(active), max_pages, listed);
    if (!orders_read) co_return std::unexpected(std::move(orders_read.error()));
    auto stops_read = co_await read_list(connection, "/api/v1/stopOrders", std::move(params), max_pages, listed);
    if (!stops_read) co_return std::unexpected(std::move(stops_read.error()));

    std::vector<UnifiedOrder<futures::GetOrderResult>> orders;
    orders.reserve(listed.items.size());
    for (auto& item : listed.items) {
        // Asked for each order, because a symbol the table lacks can make it be fetched again.
        // `table` is kept in a local as long as `lot` points into it.
        const auto table = co_await lots->holding(item.symbol);
        const auto lot = table->find(item.symbol);
        // One unknown contract fails the whole listing, since no lot size can be assumed: at 0.001
        // coins a lot, 5 lots taken one to one would read as 5 coins instead of 0.005.
        if (lot == table->end()) {
            co_return std::unexpected(GeneralError("Open order " + item.id + " is on " + item.symbol +
                                                   ", a contract KuCoin's contract list does not hold: its quantity "
                                                   "is unknown"));
        }
        if (!lot->second.traded) continue;  // the other margin's order
        orders.push_back(futures::to_unified_order(std::move(item), lot->second.per_lot, market.open_orders_reduce_only,
                                                   market.exchange));
    }
    // Records that did not read do not fail the listing; they are returned beside the orders, so
    // the caller can tell that the list is incomplete.
    co_return zq_core::domain::ListedOrders<futures::GetOrderResult>(std::move(orders), std::move(listed.unread));
}

}  // namespace ri_vevizidav::kucoin

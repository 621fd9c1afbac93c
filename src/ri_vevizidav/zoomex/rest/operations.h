#pragma once

// The operations both Zoomex markets perform alike, over the market's connection and row: placing an order (the
// market builds its query and body), cancelling one, listing open orders, the wallet, the symbol list and the
// symbol lookup, and the refusals of what neither market offers (each fails at once, sending nothing).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/free_value.h"
#include "ri_vevizidav/zoomex/models/conversion.h"
#include "ri_vevizidav/zoomex/models/response.h"
#include "ri_vevizidav/zoomex/rest/connection.h"
#include "zq_core/client/rest/list_pages.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::zoomex::rest {

using models::SymbolInfoMap;

// The market's symbol list ("GET /public/v1/symbols", public), read as `Record`s.
template <class Record>
Task<std::vector<Record>> get_symbol_list(const Connection& connection) {
    QueryParams no_params;
    std::optional<platform::json::Value> no_body;
    std::string description = "Get order";
    auto reply = co_await connection.request(HttpMethod::Get, symbols_path, std::move(no_params), Signing::Public,
                                             std::move(no_body), "get_symbol_info", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_answer<models::Response<std::vector<Record>>>(*reply);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->result);
}

// One order placed: POST to the market's create path with `params` (signed) and `body`, read as `Record`.
template <class Record>
Task<zq_core::domain::UnifiedOrder<Record>> send_order(const Connection& connection, QueryParams params,
                                                       std::optional<platform::json::Value> body,
                                                       std::string description) {
    const Market& market = connection.market();
    auto reply = co_await connection.request(HttpMethod::Post, market.create_path, std::move(params), Signing::Signed,
                                             std::move(body), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_answer<models::Response<Record>>(*reply);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(std::move(answer->result), market.exchange);
}

// "Place order for " + the request's debug form.
std::string placement_description(const zq_core::domain::OrderRequest& request);

// One order cancelled ("POST <cancel path>", everything in the query): "symbol" (the pair is required: "Symbol is
// required!") and "order_id" or "order_link_id".
Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
    const Connection& connection, zq_core::domain::CancelOrderRequest request);

// The open-order query: "symbol" of the pair, and the extras "order", "page", "limit", "order_status",
// "orderLinkId" and "orderId" as given; nothing else.
QueryParams open_order_params(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                              const std::optional<ExtraParams>& extra_params);

// How the open orders are read whole: pages of 50 ("limit"), page after page ("page", from 1).
inline constexpr std::size_t open_orders_page_size = 50;
inline constexpr zq_core::client::rest::ListPaging open_orders_paging{
    .what = "Open orders", .max_pages = 100, .record = "open order", .named_by = "order_id"};

// The page after the one answered, where there is one: while "current_page" is below "last_page", or, where the
// answer leaves "last_page" out, after a full page. `asked`: the page asked for (none: the first).
std::optional<std::uint64_t> next_open_orders_page(std::optional<std::uint64_t> current_page,
                                                   std::optional<std::uint64_t> last_page,
                                                   std::optional<std::uint64_t> asked, std::size_t records);

// The listed orders that are still open ("GET <list path>", signed; models::is_open_status), in the answers' order;
// `List` is the market's GetOrderResult. The whole list, page after page, unless the caller's extras name a page or
// its size ("page", "limit"): then that one page. A record that does not read is named in a WARN and left out, the
// others kept, and handed back in the list's `unread`.
template <class List>
Task<zq_core::domain::ListedOrders<typename decltype(List::data)::value_type>> get_open_orders(
    const Connection& connection, std::optional<zq_core::domain::CurrencyPair> symbol,
    std::optional<ExtraParams> extra_params) {
    QueryParams params = open_order_params(symbol, extra_params);
    const auto asked = zq_core::client::rest::list_asked(params, {"page", "limit"});
    if (asked == zq_core::client::rest::ListAsked::Whole) {
        params.insert_or_assign("limit", std::to_string(open_orders_page_size));
    }
    std::vector<zq_core::domain::UnifiedOrder<typename decltype(List::data)::value_type>> orders;
    const auto read_page =
        [&](const std::optional<std::uint64_t>& page) -> Task<zq_core::client::rest::PageRead<std::uint64_t>> {
        QueryParams query = params;
        if (page) query.insert_or_assign("page", std::to_string(*page));
        std::optional<platform::json::Value> no_body;
        std::string description = "Get order";
        auto reply =
            co_await connection.request(HttpMethod::Get, connection.market().list_path, std::move(query),
                                        Signing::Signed, std::move(no_body), "get_open_orders", std::move(description));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto answer = read_answer<models::Response<List>>(*reply);
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        zq_core::client::rest::PageRead<std::uint64_t> read;
        const std::size_t listed = answer->result.data.array_size();
        read.empty = listed == 0;
        read.next = next_open_orders_page(answer->result.current_page, answer->result.last_page, page, listed);
        read.mark =
            zq_core::client::rest::page_mark(answer->result.data, [](const auto& entry) { return entry.order_id; });
        read.unread = std::move(answer->result.data.unread);
        for (auto& entry : answer->result.data) {
            if (!models::is_open_status(entry.order_status)) continue;
            orders.push_back(models::to_unified_order(std::move(entry), connection.market().exchange));
        }
        co_return read;
    };
    auto reading = zq_core::client::rest::read_list<std::uint64_t>(
        read_page, zq_core::client::rest::read_on(open_orders_paging, connection), asked);
    auto read = co_await std::move(reading);
    if (!read) co_return std::unexpected(std::move(read.error()));
    co_return zq_core::domain::ListedOrders<typename decltype(List::data)::value_type>(
        std::move(orders), zq_core::domain::unread_orders(*read, open_orders_paging.named_by));
}

// One balance per coin of the wallet ("GET /private/v1/asset/wallet/balance", signed, no parameters of its own).
Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(const Connection& connection);

// "<Market><ending>" with the market's debug name ("ZoomexLinear does not support replace_order").
zq_core::domain::GeneralError not_offered(const Market& market, std::string_view ending);
// "<market display text> API does not support get open positions yet!" ("zoomex_linear ...").
zq_core::domain::GeneralError positions_not_offered(const Market& market);

}  // namespace ri_vevizidav::zoomex::rest

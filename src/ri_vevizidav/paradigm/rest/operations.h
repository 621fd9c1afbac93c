#pragma once

// What Paradigm's operations share: walking a list the venue pages by cursor, and the order bodies.
//
// A paged list ("/v1/fs/strategies", "/v1/fs/orders") is asked for without query, then with "cursor" = the last
// page's `next` (encoded) until a page comes without `next`; an empty page with a `next` is followed too. A `next`
// already followed, or more pages than the market's limit, fails with the list's parse prefix and the reason, so a
// venue that repeats its cursor cannot keep the client asking.

#include <set>
#include <string>
#include <string_view>

#include "platform/json/free_value.h"
#include "ri_vevizidav/paradigm/models/strategies.h"
#include "ri_vevizidav/paradigm/rest/connection.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::paradigm {

// Every page of `path` gathered into one: the results in the venue's order, the last page's cursors. `what` names
// the list in its parse failures ("strategies": "Unable to parse strategies: ...").
template <class Page>
Task<Page> gather_pages(const Connection& connection, std::string_view path, std::string_view name,
                        std::string description, std::string_view what) {
    Page gathered;
    std::set<std::string> followed;
    std::optional<std::string> cursor;
    for (std::size_t pages = 0;; ++pages) {
        if (pages == connection.market().max_pages) {
            co_return std::unexpected(zq_core::client::rest::parse_failure_text(
                "Unable to parse " + std::string(what) + ": ",
                "more than " + std::to_string(connection.market().max_pages) + " pages"));
        }
        QueryParams params;
        if (cursor) params["cursor"] = *cursor;
        std::optional<platform::json::Value> no_body;
        std::string page_description = description;
        auto reply = co_await connection.request(HttpMethod::Get, path, cursor ? &params : nullptr, std::move(no_body),
                                                 name, std::move(page_description));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto page = read_body<Page>(*reply, what);
        if (!page) co_return std::unexpected(std::move(page.error()));
        for (auto& result : page->results) gathered.results.push_back(std::move(result));
        gathered.prev = std::move(page->prev);
        gathered.next = std::move(page->next);
        if (!gathered.next) co_return gathered;
        if (!followed.insert(*gathered.next).second) {
            co_return std::unexpected(zq_core::client::rest::parse_failure_text(
                "Unable to parse " + std::string(what) + ": ", "the cursor " + *gathered.next + " repeats"));
        }
        cursor = std::move(gathered.next);
        gathered.next.reset();
    }
}

// The placement body, keys in ascending order: "account_name" (extra, when given), "amount_decimal", "post_only",
// "price", "side" ("BUY"/"SELL"), "strategy_id" (of the extra "strategy_name", the first strategy of that name:
// "Unable to find strategy_id for strategy_name: <name>" when none), "time_in_force", "type". Amounts and prices
// as their shortest text, unrounded. A take-profit or stop-loss is refused: Paradigm takes neither.
Result<platform::json::Value> placement_body(const zq_core::domain::OrderRequest& request,
                                             const models::Strategies& strategies, zq_core::domain::Exchange exchange);

// The replacement body: "account_name" (extra, when given), "amount_decimal", "price", "type" ("Order type is
// required!" without one).
Result<platform::json::Value> replacement_body(const zq_core::domain::ReplaceOrderRequest& request,
                                               zq_core::domain::Exchange exchange);

// The order's id in a path ("Client order id is not allowed! <id>" for a client order id).
Result<std::string> exchange_order_id(const zq_core::domain::OrderId& id);

}  // namespace ri_vevizidav::paradigm

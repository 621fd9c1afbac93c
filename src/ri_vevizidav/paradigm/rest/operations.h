#pragma once

// What Paradigm's operations share: walking a list the venue pages by cursor, and the order bodies.
//
// A paged list ("/v1/fs/strategies", "/v1/fs/orders") is asked for without query, then with "cursor" = the last
// page's `next` (encoded) until a page comes without `next`; an empty page with a `next` is followed too. A `next`
// already followed, or more pages than the market's limit, fails with the list's parse prefix and the reason, so a
// venue that repeats its cursor cannot keep the client asking (zq_core/client/rest/list_pages.h).

#include <string>
#include <string_view>

#include "platform/json/free_value.h"
#include "ri_vevizidav/paradigm/models/strategies.h"
#include "ri_vevizidav/paradigm/rest/connection.h"
#include "zq_core/client/rest/list_pages.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/placement_extras.h"

namespace ri_vevizidav::paradigm {

using zq_core::client::rest::PageRead;

// A list not read whole, as a failure to read it: "Unable to parse <what>: <reason>".
inline GeneralError unread_list(std::string_view what, std::string_view reason) {
    return zq_core::client::rest::parse_failure_text("Unable to parse " + std::string(what) + ": ", reason);
}

// The member that names each result of a list (an order, a strategy).
inline constexpr std::string_view result_named_by = "id";

// Every page of `path` gathered into one (zq_core/client/rest/list_pages.h): the results in the venue's order, the
// last page's cursors. `what` names the list in its parse failures ("strategies": "Unable to parse strategies:
// ..."). A list whose results are read one by one (a PartialList: the open orders) names each that does not read in
// a WARN, as `paging.record` named by its `paging.named_by`, and keeps them in the gathered `results.unread`.
template <class Page>
Task<Page> gather_pages(const Connection& connection, std::string_view path, std::string_view name,
                        std::string description, std::string_view what) {
    Page gathered;
    const auto read_page = [&](const std::optional<std::string>& cursor) -> Task<PageRead<std::string>> {
        QueryParams params;
        if (cursor) params["cursor"] = *cursor;
        std::optional<platform::json::Value> no_body;
        std::string page_description = description;
        auto reply = co_await connection.request(HttpMethod::Get, path, cursor ? &params : nullptr, std::move(no_body),
                                                 name, std::move(page_description));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto page = read_body<Page>(*reply, what);
        if (!page) co_return std::unexpected(std::move(page.error()));
        PageRead<std::string> read{
            page->next, zq_core::client::rest::page_mark(page->results, [](const auto& result) { return result.id; }),
            page->results.empty()};
        if constexpr (requires { page->results.unread; }) {
            read.empty = page->results.array_size() == 0;
            read.unread = std::move(page->results.unread);
        }
        for (auto& result : page->results) gathered.results.push_back(std::move(result));
        gathered.prev = std::move(page->prev);
        gathered.next = std::move(page->next);
        co_return read;
    };
    zq_core::client::rest::ListPaging paging{.what = what,
                                             .max_pages = connection.market().max_pages,
                                             .failure = &unread_list,
                                             .record = what,
                                             .named_by = result_named_by};
    auto reading = zq_core::client::rest::read_every_page<std::string>(
        read_page, zq_core::client::rest::read_on(paging, connection));
    auto read = co_await std::move(reading);
    if (!read) co_return std::unexpected(std::move(read.error()));
    if constexpr (requires { gathered.results.unread; }) gathered.results.unread = std::move(*read);
    // The last page named none (or one the list had already named: then it failed above).
    gathered.next.reset();
    co_return gathered;
}

// The extras a placement sends (zq_core/domain/placement_extras.h): the account's name, and the strategy's, whose id
// goes out.
inline constexpr zq_core::domain::PlacementExtra order_extras[] = {
    {"account_name", "account_name"},
    {"strategy_name", "strategy_id"},
};

// The placement body, keys in ascending order: "account_name" (extra, when given), "amount_decimal", "label" (the
// client order id, when given), "post_only", "price", "side" ("BUY"/"SELL"), "strategy_id", "time_in_force", "type".
// The strategy is the one of the extra "strategy_name" (the first strategy of that name: "Unable to find strategy_id
// for strategy_name: <name>" when none), else the one strategy `symbols` (the client's table, by strategy name)
// lists under the order's pair; a pair no strategy or several trade is refused ("... no strategy trades ETH/USD",
// "... BTC/USD is traded by A, B"). Amounts and prices as their shortest text, unrounded. Paradigm takes no
// take-profit or stop-loss: the unified client refuses them, as every extra but those of order_extras. Every refusal
// is made before anything is sent.
Result<platform::json::Value> placement_body(const zq_core::domain::OrderRequest& request,
                                             const models::Strategies& strategies,
                                             const zq_core::client::rest::UnifiedSymbolTable& symbols,
                                             zq_core::domain::Exchange exchange);

// The replacement body: "account_name" (extra, when given), "amount_decimal", "price", "type" ("Order type is
// required!" without one).
Result<platform::json::Value> replacement_body(const zq_core::domain::ReplaceOrderRequest& request,
                                               zq_core::domain::Exchange exchange);

// The order's id in a path ("Client order id is not allowed! <id>" for a client order id).
Result<std::string> exchange_order_id(const zq_core::domain::OrderId& id);

}  // namespace ri_vevizidav::paradigm

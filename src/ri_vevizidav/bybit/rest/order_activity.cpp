// What the account's orders of one symbol are now and did since a time: the open orders, the order history and the
// fills, every page of each, every record read on its own.

#include <algorithm>
#include <chrono>

#include "ri_vevizidav/bybit/models/order_activity.h"
#include "ri_vevizidav/bybit/rest/operations.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit::rest {

namespace {

using zq_core::domain::UnifiedOrderActivity;
using zq_core::domain::UtcTime;

// Bybit answers the order history and the fills for at most seven days a query.
constexpr auto kLongestSpan = std::chrono::days(7);

struct Listing {
    std::string_view path;
    std::string_view name;
    std::string_view description;
    std::string_view page_size;
    std::string_view what;  // how a list not read whole is named
};

constexpr Listing kOpenOrders{"/v5/order/realtime", "get_order_activity", "Get open orders", "50", "Open orders"};
constexpr Listing kOrderHistory{"/v5/order/history", "get_order_activity", "Get order history", "50", "Order history"};
constexpr Listing kFills{"/v5/execution/list", "get_order_activity", "Get executions", "100", "Executions"};

std::string millis_text(UtcTime time) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// What tells a listed order or fill apart from the others (a page's mark): its id.
const std::string& record_id(const models::GetOrderData& order) { return order.order_id; }
const std::string& record_id(const models::Execution& execution) { return execution.exec_id; }

// Every page of `listing` asked with `params`, each handed to `take` (zq_core/client/rest/list_pages.h).
template <class Page, class Take>
Task<void> walk_pages(const Connection& connection, const Listing& listing, QueryParams params, const Take& take) {
    params["limit"] = std::string(listing.page_size);
    const auto read_page = [&](const std::optional<std::string>& cursor) -> Task<ListPage> {
        if (cursor) params["cursor"] = *cursor;
        // Asked to learn what the stream missed, whose reader says each refusal (the rate limit's, a time stamp's)
        // in a line of its own, with when it asks again.
        zq_core::client::rest::CallOptions options;
        options.refusals_said = true;
        auto reply = co_await connection.get(listing.path, &params, listing.name, std::string(listing.description),
                                             std::nullopt, options);
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto answer = read_body<models::Response<Page>>(*reply, "order");
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        std::string mark = zq_core::client::rest::page_mark(
            answer->result.list, [](const auto& record) -> const std::string& { return record_id(record); });
        if (auto taken = take(answer->result); !taken) co_return std::unexpected(std::move(taken.error()));
        co_return ListPage{std::move(answer->result.next_page_cursor), std::move(mark), answer->result.list.empty()};
    };
    // Its records are read one by one into the activity's own `unread` (`take`), whose WARN the trader writes.
    auto read = co_await zq_core::client::rest::read_every_page<std::string>(
        read_page, {.what = listing.what, .max_pages = max_open_order_pages});
    if (!read) co_return std::unexpected(std::move(read.error()));
    co_return Result<void>{};
}

}  // namespace

Task<UnifiedOrderActivity> get_order_activity(const Connection& connection, std::string symbol, UtcTime since) {
    UnifiedOrderActivity activity;
    // Named before they are awaited with: g++ 12 destroys a lambda temporary of a co_await expression twice.
    const auto take_open = [&activity](const models::OrderPage& page) {
        return models::add_order_states(page, activity.open, activity.unread);
    };
    const auto take_changed = [&activity](const models::OrderPage& page) {
        return models::add_order_states(page, activity.changed, activity.unread);
    };
    const auto take_fills = [&activity](const models::ExecutionPage& page) {
        models::add_fills(page, activity.fills, activity.unread);
        return Result<void>{};
    };
    QueryParams params = category_query(connection);
    params["symbol"] = std::move(symbol);
    auto listing_open = walk_pages<models::OrderPage>(connection, kOpenOrders, params, take_open);
    if (auto open = co_await std::move(listing_open); !open) co_return std::unexpected(std::move(open.error()));
    const UtcTime now = zq_core::utils::now_utc();
    for (UtcTime from = std::min(since, now);;) {
        const UtcTime to = std::min<UtcTime>(from + kLongestSpan, now);
        QueryParams span = params;
        span["startTime"] = millis_text(from);
        // The last span has no end: Bybit's clock may be ahead of this machine's, and what it did just now counts.
        if (to < now) span["endTime"] = millis_text(to);
        auto listing_changed = walk_pages<models::OrderPage>(connection, kOrderHistory, span, take_changed);
        if (auto changed = co_await std::move(listing_changed); !changed)
            co_return std::unexpected(std::move(changed.error()));
        auto listing_fills = walk_pages<models::ExecutionPage>(connection, kFills, span, take_fills);
        if (auto fills = co_await std::move(listing_fills); !fills) co_return std::unexpected(std::move(fills.error()));
        if (to >= now) break;
        from = to;
    }
    co_return activity;
}

}  // namespace ri_vevizidav::bybit::rest

#pragma once

// The open orders of every KuCoin market, page after page: GET `path` ("/api/v1/orders", the futures'
// "/api/v1/stopOrders") with the caller's query, then "currentPage" 2, 3, ... while the answer's page is below its
// "totalPage", ending on an empty page, a page asked before, a page answered before (its orders are not taken
// twice), or `max_pages` (zq_core/client/rest/page_walk.h), which logs a WARN "Open orders cut at N pages: KuCoin
// has more". Each order of each page goes to `take` as it is read; a page that does not read is "Unable to parse
// order: ...".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log/log.h"
#include "ri_vevizidav/kucoin/models/response.h"
#include "ri_vevizidav/kucoin/rest/connection.h"
#include "zq_core/client/rest/page_walk.h"

namespace ri_vevizidav::kucoin {

template <class Page, class Take>
Task<void> read_order_pages(const SignedConnection& connection, std::string_view path, QueryParams params,
                            std::size_t max_pages, std::string_view log_target, Take take) {
    zq_core::client::rest::PageWalk<std::uint64_t> walk(max_pages);
    std::optional<std::uint64_t> page = 1;
    while (page) {
        if (*page > 1) params["currentPage"] = std::to_string(*page);
        std::string description = "Get all open order";
        auto reply = co_await connection.get(path, &params, "get_open_orders", std::move(description));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto answer = read_body<models::Response<Page>>(*reply, "order");
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        Page& data = answer->result;
        if (data.items.empty() || !walk.first_answer(data.current_page)) break;
        for (auto& item : data.items) take(std::move(item));
        std::optional<std::uint64_t> next;
        if (data.current_page < data.total_page) next = data.current_page + 1;
        page = walk.next(next);
    }
    if (walk.cut()) {
        KN_LOG_WARN(log_target, "Open orders cut at {} pages: KuCoin has more", walk.pages());
    }
    co_return Result<void>{};
}

}  // namespace ri_vevizidav::kucoin

#pragma once

// The open orders of every KuCoin market, page after page (zq_core/client/rest/list_pages.h): GET `path`
// ("/api/v1/orders", the futures' "/api/v1/stopOrders") with the caller's query, then "currentPage" 2, 3, ... while
// the answer's page is below its "totalPage", ending on an empty page. A page answered twice (the orders of a page
// already read, whatever its "currentPage") or more than `max_pages` pages fail ("Open orders not read whole: ...").
// Each order of each page that reads goes to `take` as it is read; one that does not is named in a WARN and left
// out (list_pages.h), counted in its page, and handed back, named by its "id"; a page that does not read is "Unable
// to parse order: ...".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ri_vevizidav/kucoin/models/response.h"
#include "ri_vevizidav/kucoin/rest/connection.h"
#include "zq_core/client/rest/list_pages.h"
#include "zq_core/domain/listed_orders.h"

namespace ri_vevizidav::kucoin {

template <class Page, class Take>
Task<std::vector<zq_core::domain::UnreadOrderRecord>> read_order_pages(const SignedConnection& connection,
                                                                       std::string_view path, QueryParams params,
                                                                       std::size_t max_pages, Take take) {
    using zq_core::client::rest::PageRead;
    const auto read_page = [&](const std::optional<std::uint64_t>& page) -> Task<PageRead<std::uint64_t>> {
        if (page) params["currentPage"] = std::to_string(*page);
        std::string description = "Get all open order";
        auto reply = co_await connection.get(path, &params, "get_open_orders", std::move(description));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto answer = read_body<models::Response<Page>>(*reply, "order");
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        Page& data = answer->result;
        PageRead<std::uint64_t> read;
        read.empty = data.items.array_size() == 0;
        if (read.empty) co_return read;
        read.mark = zq_core::client::rest::page_mark(data.items, [](const auto& item) { return item.id; });
        read.unread = std::move(data.items.unread);
        for (auto& item : data.items) take(std::move(item));
        if (data.current_page < data.total_page) read.next = data.current_page + 1;
        co_return read;
    };
    const zq_core::client::rest::ListPaging paging{
        .what = "Open orders", .max_pages = max_pages, .record = "open order", .named_by = "id"};
    auto read = co_await zq_core::client::rest::read_every_page<std::uint64_t>(
        read_page, zq_core::client::rest::read_on(paging, connection));
    if (!read) co_return std::unexpected(std::move(read.error()));
    co_return zq_core::domain::unread_orders(*read, paging.named_by);
}

}  // namespace ri_vevizidav::kucoin

#pragma once

// One page of a KuCoin list ("currentPage", "pageSize", "totalNum", "totalPage", "items"), the same envelope for the
// spot and the futures open orders (and the futures stop orders). The counts read as numbers or digit texts. The
// page's number, the number of pages and the items are required (a page without "items" is no empty list); the
// page size and the total count, which nothing reads, are 0 when left out. An item that does not read is set aside
// in `items.unread`, the others kept.

#include <cstdint>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/partial_list.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models {

template <class Item>
struct OrderPage {
    std::uint64_t current_page = 0;
    std::uint64_t page_size = 0;
    std::uint64_t total_num = 0;
    std::uint64_t total_page = 0;
    platform::json::PartialList<Item> items;  // each read on its own: one that does not read costs only itself

    friend bool operator==(const OrderPage&, const OrderPage&) = default;
};

}  // namespace ri_vevizidav::kucoin::models

template <class Item>
struct platform::json::Describe<ri_vevizidav::kucoin::models::OrderPage<Item>> {
    using T = ri_vevizidav::kucoin::models::OrderPage<Item>;
    using Count = zq_core::utils::StringOrU64;
    static constexpr auto description = json::record<T>(
        "GetOrderResultData",
        json::field(&T::current_page, "current_page", "currentPage").alias("current_page").template with<Count>(),
        json::field(&T::page_size, "page_size", "pageSize").alias("page_size").template with<Count>().defaulted(),
        json::field(&T::total_num, "total_num", "totalNum").alias("total_num").template with<Count>().defaulted(),
        json::field(&T::total_page, "total_page", "totalPage").alias("total_page").template with<Count>(),
        json::field(&T::items, "items"));
};

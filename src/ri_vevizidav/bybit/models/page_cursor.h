#pragma once

// Paging through Bybit's lists (instruments, open orders, positions): each page's result carries
// "nextPageCursor", the cursor of the following page, empty on the last one. The cursor is read apart from the
// result records so that their cached and written forms stay as they are:
//
//     auto page = json::from_str<Response<PageCursor>>(body);   // alongside Response<GetFuturesSymbolResult>
//
// Paging stops on an empty cursor, on a cursor already seen (a server that repeats itself would otherwise
// be asked forever), and after a fixed number of pages.

#include <cstddef>
#include <optional>
#include <set>
#include <string>

#include "platform/json/json.h"

namespace ri_vevizidav::bybit::models {

struct PageCursor {
    std::optional<std::string> next_page_cursor;  // absent or null: none

    friend bool operator==(const PageCursor&, const PageCursor&) = default;
};

class PageWalk {
public:
    explicit PageWalk(std::size_t max_pages) : max_pages_(max_pages) {}

    // Called after each page with that page's cursor: the cursor to ask for next, or none when paging ends.
    std::optional<std::string> next(const std::optional<std::string>& cursor) {
        ++pages_;
        if (!cursor || cursor->empty() || pages_ >= max_pages_) return std::nullopt;
        if (!seen_.insert(*cursor).second) return std::nullopt;
        return *cursor;
    }

    std::size_t pages() const { return pages_; }

private:
    std::size_t max_pages_;
    std::size_t pages_ = 0;
    std::set<std::string> seen_;
};

}  // namespace ri_vevizidav::bybit::models

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::PageCursor> {
    using T = ri_vevizidav::bybit::models::PageCursor;
    static constexpr auto description =
        json::record<T>("PageCursor", json::field(&T::next_page_cursor, "next_page_cursor", "nextPageCursor"));
};

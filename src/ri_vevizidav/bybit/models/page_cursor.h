#pragma once

// Paging through Bybit's lists (instruments, open orders, positions): each page's result carries
// "nextPageCursor", the cursor of the following page, empty on the last one. The cursor is read apart from the
// result records so that their cached and written forms stay as they are:
//
//     auto page = json::from_str<Response<PageCursor>>(body);   // alongside Response<GetFuturesSymbolResult>
//
// The lists are read whole on the kit's reader of pages (zq_core/client/rest/list_pages.h), each page handing over
// its cursor as a `ListPage`: paging stops on an empty cursor, and a cursor already seen or a list of more pages than
// its bound fail.

#include <optional>
#include <string>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "zq_core/client/rest/page_walk.h"

namespace ri_vevizidav::bybit::models {

struct PageCursor {
    std::optional<std::string> next_page_cursor;  // absent or null: none

    friend bool operator==(const PageCursor&, const PageCursor&) = default;
};

// A page of one of Bybit's lists as the kit's reader of pages takes it: the cursor of the next.
using ListPage = zq_core::client::rest::PageRead<std::string>;

}  // namespace ri_vevizidav::bybit::models

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::PageCursor> {
    using T = ri_vevizidav::bybit::models::PageCursor;
    static constexpr auto description =
        json::record<T>("PageCursor", json::field(&T::next_page_cursor, "next_page_cursor", "nextPageCursor"));
};

// The readers of these records and of their answers' envelopes, compiled once in readers.cpp
// (platform/json/extern_reader.h).
#define KN_BYBIT_PAGE_CURSOR_READERS(declare)         \
    declare(ri_vevizidav::bybit::models::PageCursor); \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::PageCursor>)
KN_BYBIT_PAGE_CURSOR_READERS(KN_JSON_EXTERN_READER);

// Reading the next-page cursor of a Bybit list, and when paging ends.

#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/page_cursor.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "support/fixtures.h"

namespace ri_vevizidav::bybit::models {
namespace page_cursor_test {
namespace {

namespace json = platform::json;

TEST(BybitPaging, CursorOfAPage) {
    KN_LOAD_FIXTURE(prelisting, "bybit/v5/market/instruments-info.linear-prelisting.response.json");
    const auto page = json::from_str<Response<PageCursor>>(*prelisting);
    ASSERT_TRUE(page) << page.error().display();
    ASSERT_TRUE(page->result.next_page_cursor);
    EXPECT_FALSE(page->result.next_page_cursor->empty());

    KN_LOAD_FIXTURE(spot, "bybit/v5/market/instruments-info.spot.response.json");  // no cursor at all
    const auto last = json::from_str<Response<PageCursor>>(*spot);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->result.next_page_cursor, std::nullopt);
}

}  // namespace
}  // namespace page_cursor_test
}  // namespace ri_vevizidav::bybit::models

// Bybit's recorded v5 ticker answer read into the funding-rate records.

#include <gtest/gtest.h>

#include "ri_vevizidav/bybit/models/funding_rate.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models_reading.h"

namespace ri_vevizidav::bybit::models {
namespace models_funding_rate_test {
namespace {

// Reads a recorded ticker answer into the funding-rate list and checks which values become numbers
// and which stay text.
TEST(BybitRecords, FundingRateTickers) {
    LOAD_BYBIT(tickers, "market/tickers.inverse.response.json");
    const auto rates = read_ok<Response<GetFundingRateResult>>(*tickers).result;
    ASSERT_EQ(rates.list.size(), 1u);
    EXPECT_EQ(rates.list[0].symbol, "BTCUSD");
    EXPECT_EQ(rates.list[0].funding_rate, 0.0001);
    EXPECT_EQ(rates.list[0].mark_price, 114898.43);
    EXPECT_EQ(rates.list[0].next_funding_time, 1760371200000u);
    // Kept as the text that was sent, unlike next_funding_time above, which is turned into an
    // integer.
    EXPECT_EQ(rates.list[0].delivery_time, "0");
    // The category is required here, so an empty object is refused instead of giving an empty
    // list.
    EXPECT_EQ(read_error<GetFundingRateResult>("{}"), "missing field `category`");
}

}  // namespace
}  // namespace models_funding_rate_test
}  // namespace ri_vevizidav::bybit::models

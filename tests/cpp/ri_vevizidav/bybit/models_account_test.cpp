// Bybit's recorded v5 fee-rate and account answers read into the Bybit records.

#include <gtest/gtest.h>

#include <string>

#include "ri_vevizidav/bybit/models/account.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models_reading.h"

namespace ri_vevizidav::bybit::models {
namespace models_account_test {
namespace {

// Reads two recorded answers into their records and checks the fields that show how each value is
// typed, then makes sure that damaged input is refused.
TEST(BybitRecords, FeeRateAndAccountInfo) {
    LOAD_BYBIT(fee, "account/fee-rate.response.json");
    const auto fees = read_ok<Response<FeeRateResponse>>(*fee).result;
    EXPECT_EQ(fees.category, std::nullopt);
    ASSERT_EQ(fees.list.size(), 1u);
    EXPECT_EQ(fees.list[0], (FeeRateResult{"ETHUSDT", 0.0006, 0.0001}));
    // A JSON array is taken as the record's fields in order, so an empty one is refused for its
    // length, not for being an array.
    EXPECT_EQ(read_error<FeeRateResponse>("[]"), "invalid length 0, expected struct FeeRateResponse with 2 elements");

    LOAD_BYBIT(info, "account/info.response.json");
    const auto account = read_ok<AccountInfoResponse>(*info);
    EXPECT_EQ(account.result.margin_mode, "REGULAR_MARGIN");
    EXPECT_EQ(account.result.unified_margin_status, 4);
    EXPECT_EQ(account.result.time_window, 10u);
    EXPECT_EQ(account.result.updated_time, 1697078946000u);
    std::string numeric_time = *info;
    // The 15 characters replaced are the 13 digits and their two quotes. The time is held as a
    // number but must arrive as text, so the bare number has to be refused.
    numeric_time.replace(numeric_time.find(R"("1697078946000")"), 15, "1697078946000");
    EXPECT_NE(read_error<AccountInfoResponse>(numeric_time), "(read)");
}

}  // namespace
}  // namespace models_account_test
}  // namespace ri_vevizidav::bybit::models

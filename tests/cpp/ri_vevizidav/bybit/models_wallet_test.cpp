// Bybit's recorded v5 wallet-balance answer read into the Bybit records, and the reading rules of a coin's
// amounts.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models/wallet.h"
#include "ri_vevizidav/bybit/models_reading.h"

namespace ri_vevizidav::bybit::models {
namespace models_wallet_test {
namespace {

TEST(BybitRecords, WalletBalance) {
    LOAD_BYBIT(wallet, "account/wallet-balance.response.json");
    const auto balances = read_ok<Response<GetBalanceResult>>(*wallet).result;
    ASSERT_EQ(balances.list.size(), 1u);
    EXPECT_EQ(balances.list[0].account_type, "UNIFIED");
    EXPECT_EQ(balances.list[0].total_margin_balance, 3.00326056);
    ASSERT_EQ(balances.list[0].coin.size(), 1u);
    EXPECT_EQ(balances.list[0].coin[0].coin, "BTC");
    EXPECT_EQ(balances.list[0].coin[0].available_to_borrow, 3.0);
    EXPECT_EQ(balances.list[0].coin[0].bonus, "0");

    const std::string coin = R"({"coin":"USDT","equity":"1","usdValue":"x","walletBalance":12,"borrowAmount":null,)"
                             R"("availableToBorrow":"UNKNOWN","availableToWithdraw":"1,234.5","accruedInterest":"INF",)"
                             R"("totalOrderIM":"","totalPositionIM":"","totalPositionMM":"","unrealisedPnl":"",)"
                             R"("cumRealisedPnl":""})";
    EXPECT_EQ(read_ok<GetBalanceData>(coin).usd_value, std::nullopt);  // an amount that does not read reads as none
    const std::string good_coin = coin;
    const auto c = read_ok<GetBalanceData>(good_coin);
    EXPECT_EQ(c.equity, 1.0);
    EXPECT_EQ(c.total_order_im, std::nullopt);
    EXPECT_EQ(c.wallet_balance, 12.0);
    EXPECT_EQ(c.borrow_amount, std::nullopt);
    EXPECT_EQ(c.available_to_borrow, std::nullopt);
    EXPECT_EQ(c.available_to_withdraw, 1234.5);
    EXPECT_EQ(c.accrued_interest, std::numeric_limits<double>::infinity());
    EXPECT_EQ(c.bonus, std::nullopt);
    std::string no_wallet = good_coin;
    no_wallet.erase(no_wallet.find(R"("walletBalance":12,)"), 19);
    EXPECT_EQ(read_ok<GetBalanceData>(no_wallet).wallet_balance, std::nullopt);  // an amount may be left out
    // A figure the balance is built from (the coin's own wallet, equity and margins) that is there but does not read
    // sets the record aside.
    for (const auto& [good, bad] : {std::pair{R"("walletBalance":12,)", R"("walletBalance":"x",)"},
                                    std::pair{R"("walletBalance":12,)", R"("walletBalance":true,)"},
                                    std::pair{R"("equity":"1",)", R"("equity":"x",)"},
                                    std::pair{R"("totalPositionIM":"",)", R"("totalPositionIM":"x",)"}}) {
        std::string bad_coin = good_coin;
        bad_coin.replace(bad_coin.find(good), std::string_view(good).size(), bad);
        EXPECT_FALSE(read_error<GetBalanceData>(bad_coin).empty()) << bad;
    }
    std::string no_coin = good_coin;
    no_coin.erase(no_coin.find(R"("coin":"USDT",)"), 14);
    EXPECT_EQ(read_error<GetBalanceData>(no_coin), "missing field `coin`");
    std::string number_coin = good_coin;
    number_coin.replace(number_coin.find(R"("coin":"USDT")"), 13, R"("coin":5)");
    EXPECT_EQ(read_error<GetBalanceData>(number_coin), "invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace models_wallet_test
}  // namespace ri_vevizidav::bybit::models

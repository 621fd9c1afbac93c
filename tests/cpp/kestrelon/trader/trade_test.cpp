// Condensing a trade history into a position, and profit of a leg.

#include <gtest/gtest.h>

#include "kestrelon/trader/trade.h"

namespace kestrelon::trader {
namespace trader_trade_test {
namespace {

using namespace std::chrono_literals;
constexpr auto Buy = OrderSide::Buy;
constexpr auto Sell = OrderSide::Sell;

// The arguments run side, quantity, price, while Trade's own fields start with quantity, so the
// reordering happens here once. The second becomes the trade's time counted from the clock's
// epoch, which lets the tests order trades with small whole numbers.
Trade t(OrderSide side, double quantity, double price, int second, TradeType type = TradeType::Open) {
    return Trade{quantity, side, price, UtcTime{std::chrono::seconds(second)}, type};
}

struct Expect {
    OrderSide side;
    double quantity;
    double price;
};

class CondenseTest : public ::testing::Test {
protected:
    // Two layers are unwrapped: the outer result fails when the history cannot be condensed, the
    // inner one is absent when there was nothing to condense. A miss in either is recorded and
    // yields an empty vector instead of a dereference.
    static std::vector<Trade> condense(std::vector<Trade> trades, bool hedge = false) {
        auto result = condense_trades(std::move(trades), hedge);
        EXPECT_TRUE(result);
        EXPECT_TRUE(*result);
        return result && *result ? **result : std::vector<Trade>{};
    }
};

TEST_F(CondenseTest, OneWayNetsAveragesAndFlips) {
    struct Case {
        std::vector<Trade> trades;
        Expect net;
    };
    // Adding averages the price by quantity: (1 * 100 + 1 * 110) / 2 = 105. Reducing leaves the
    // entry price alone, so 2 - 0.5 = 1.5 stays at 100. Selling 3 against 1 flips the side, and
    // the 2 left over take the flipping trade's price, 90.
    const Case cases[] = {
        {{t(Buy, 1, 100, 1), t(Buy, 1, 110, 2)}, {Buy, 2, 105}},
        {{t(Buy, 2, 100, 1), t(Sell, 0.5, 120, 2)}, {Buy, 1.5, 100}},
        {{t(Buy, 1, 100, 1), t(Sell, 3, 90, 2)}, {Sell, 2, 90}},
        {{t(Buy, 1, 100, 1), t(Sell, 1, 90, 2)}, {Buy, 0, 0}},    // closed: no price left
        {{t(Buy, 0.1, 3, 1), t(Buy, 0.2, 3, 2)}, {Buy, 0.3, 3}},  // decimal, not float, sums
        {{t(Sell, 1, 90, 2), t(Buy, 1, 100, 1)}, {Buy, 0, 0}},    // condensed in time order
    };
    for (const auto& c : cases) {
        const auto result = condense(c.trades);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].side, c.net.side);
        // The comparison is exact on purpose: 0.1 + 0.2 summed as binary doubles gives
        // 0.30000000000000004, which would not equal 0.3.
        EXPECT_EQ(result[0].quantity, c.net.quantity);
        EXPECT_EQ(result[0].entry_price, c.net.price);
        // The latest trade in each case is at second 2, and the net takes its time. In the last
        // case that trade is listed first, so taking the time of the last one listed would give
        // second 1.
        EXPECT_EQ(result[0].entry_time, UtcTime{2s});
    }
    // A single trade is its own position, close type included.
    const auto single = condense({t(Sell, 1, 5, 1, TradeType::Close)});
    EXPECT_EQ(single, std::vector{t(Sell, 1, 5, 1, TradeType::Close)});
}

TEST_F(CondenseTest, HedgeKeepsLongAndShortLegs) {
    // In hedge mode the type decides the leg: the closing buy takes 1 off the short of 2 and does
    // not add to the long, which stays 1 at 100.
    auto legs = condense({t(Buy, 1, 100, 1), t(Sell, 2, 50, 2), t(Buy, 1, 45, 3, TradeType::Close)}, true);
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_EQ((std::pair{legs[0].side, legs[0].quantity}), (std::pair{Buy, 1.0}));
    EXPECT_EQ(legs[0].entry_price, 100.0);
    EXPECT_EQ((std::pair{legs[1].side, legs[1].quantity}), (std::pair{Sell, 1.0}));
    EXPECT_EQ(legs[1].entry_price, 50.0);

    // Both legs come back even when one never traded, long at index 0 and short at index 1, the
    // unused one with quantity 0.
    legs = condense({t(Sell, 1, 60, 1)}, true);
    EXPECT_EQ(legs[0].quantity, 0.0);
    EXPECT_EQ(legs[1], t(Sell, 1, 60, 1));

    auto position = position_from_trades({t(Sell, 1, 60, 1)}, true);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->short_, (PositionData{1, 60}));
    EXPECT_EQ(position->long_, PositionData{});
}

TEST_F(CondenseTest, EmptyAndUnrepresentableHistories) {
    // An empty history is a success without a value, and position_from_trades turns that into a
    // default Position. An infinite quantity is a failure of the outer result instead.
    auto empty = condense_trades({}, false);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(*empty);
    EXPECT_EQ(*position_from_trades({}, false), Position{});
    EXPECT_FALSE(condense_trades({t(Buy, 1, 1, 1), t(Buy, std::numeric_limits<double>::infinity(), 1, 2)}, false));
}

TEST(PnlTest, BuyAndSellLegs) {
    EXPECT_DOUBLE_EQ(calculate_pnl(100, 2, 110, 2, 0, Buy), 20.0);
    EXPECT_DOUBLE_EQ(calculate_pnl(100, 2, 110, 2, 0, Sell), -20.0);
    // The fee rate comes off the closing proceeds only: 220 * 0.999 - 200 = 19.78.
    EXPECT_DOUBLE_EQ(calculate_pnl(100, 2, 110, 2, 0.001, Buy), 110 * 2 * 0.999 - 200);
}

}  // namespace
}  // namespace trader_trade_test
}  // namespace kestrelon::trader

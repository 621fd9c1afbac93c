// A symbol's trade history keeps its condensed position up to date as trades are appended; it must always
// equal a full fold of the history by condense_trades.

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "kestrelon/trader/trade_history.h"
#include "platform/text/debug.h"
#include "zq_core/utils/decimal.h"

namespace kestrelon::trader {
namespace trader_trade_history_test {
namespace {

using Condensed = std::expected<std::optional<std::vector<Trade>>, GeneralError>;

UtcTime wall_clock() {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

// Compares the two results to the bit. Hedge-mode records carry the wall clock of each call, so their times
// are only checked to lie within the calls.
void expect_same(const Condensed& incremental, const Condensed& full, bool hedge, UtcTime before, UtcTime after,
                 const std::string& context) {
    SCOPED_TRACE(context);
    ASSERT_EQ(incremental.has_value(), full.has_value());
    if (!full) {
        EXPECT_EQ(incremental.error().message(), full.error().message());
        return;
    }
    ASSERT_EQ(incremental->has_value(), full->has_value());
    if (!*full) return;
    const auto& a = **incremental;
    const auto& b = **full;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a[i].quantity), std::bit_cast<std::uint64_t>(b[i].quantity));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a[i].entry_price), std::bit_cast<std::uint64_t>(b[i].entry_price));
        EXPECT_EQ(a[i].side, b[i].side);
        EXPECT_EQ(a[i].trade_type, b[i].trade_type);
        if (hedge && b.size() == 2) {
            // A leg record (or the single trade itself, which keeps its own time).
            if (a[i].entry_time != b[i].entry_time) {
                EXPECT_GE(a[i].entry_time, before);
                EXPECT_LE(a[i].entry_time, after);
            }
        } else {
            EXPECT_EQ(a[i].entry_time, b[i].entry_time);
        }
    }
}

class TradeHistoryTest : public ::testing::Test {
protected:
    static void check(const TradeHistory& history, const std::string& context) {
        for (const bool hedge : {false, true}) {
            const UtcTime before = wall_clock();
            const auto incremental = history.condensed(hedge);
            const auto full = condense_trades(history.trades(), hedge);
            const UtcTime after = wall_clock();
            expect_same(incremental, full, hedge, before, after, context + (hedge ? " (hedge)" : " (one-way)"));

            const auto position = history.position(hedge);
            const auto full_position = position_from_trades(history.trades(), hedge);
            ASSERT_EQ(position.has_value(), full_position.has_value()) << context;
            if (full_position) {
                EXPECT_EQ(*position, *full_position) << context;
            }
        }
    }
};

// Many generated histories: ordinary fills, flips, closes beyond the position, fills of equal time, fills out
// of time order, quantities and prices without a decimal form and products that overflow, and clears.
TEST_F(TradeHistoryTest, AlwaysEqualsAFullFoldOfTheHistory) {
    const double values[] = {0.0,
                             0.1,
                             0.2,
                             0.3,
                             1.0,
                             1.5,
                             2.0,
                             3.0,
                             7.25,
                             100.0,
                             100.1,
                             1e-9,
                             1e-30,
                             123.456,
                             1e6,
                             5e13,
                             1e20,
                             5e28,
                             8e28,
                             -1.0,
                             -0.0,
                             1.0 / 3.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    constexpr std::size_t ordinary = 11;  // the first values are the common ones
    std::mt19937_64 random(20240117);
    const auto pick = [&](std::size_t below) {
        return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
    };
    const auto chance = [&](int percent) { return static_cast<int>(pick(100)) < percent; };
    const auto value = [&] { return chance(95) ? values[pick(ordinary)] : values[pick(std::size(values))]; };

    for (int run = 0; run < 300; ++run) {
        TradeHistory history;
        std::int64_t second = 0;
        const int length = static_cast<int>(pick(40));
        for (int i = 0; i < length; ++i) {
            if (chance(2)) history.clear();
            if (chance(85))
                second += static_cast<std::int64_t>(pick(3));  // sometimes the same time
            else
                second -= static_cast<std::int64_t>(pick(5)) + 1;  // out of time order
            const Trade trade{value(), chance(50) ? OrderSide::Buy : OrderSide::Sell, value(),
                              UtcTime{std::chrono::seconds(second)}, chance(40) ? TradeType::Close : TradeType::Open};
            history.push_back(trade);
            check(history, "run " + std::to_string(run) + ": " + platform::text::debug(history.trades()));
        }
        // A history built from a list condenses the same as one built by appending.
        check(TradeHistory(history.trades()), "rebuilt run " + std::to_string(run));
    }
}

TEST_F(TradeHistoryTest, ReadsLikeTheListAndCondensesFromTheFirstTrade) {
    TradeHistory history{{1.0, OrderSide::Buy, 100.0, UtcTime{std::chrono::seconds(5)}, TradeType::Open}};
    history.push_back({1.0, OrderSide::Sell, 90.0, UtcTime{std::chrono::seconds(1)}, TradeType::Open});
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].entry_price, 90.0);
    EXPECT_EQ(history.front().entry_price, 100.0);
    EXPECT_EQ(history.back().entry_price, 90.0);
    EXPECT_EQ(platform::text::debug(history), platform::text::debug(history.trades()));
    // Folded in time order: the sell came first and the later buy closed it.
    const auto condensed = history.condensed(false);
    ASSERT_TRUE(condensed && *condensed);
    EXPECT_EQ((**condensed)[0].side, OrderSide::Sell);
    EXPECT_EQ((**condensed)[0].quantity, 0.0);
    EXPECT_EQ((**condensed)[0].entry_time, UtcTime{std::chrono::seconds(5)});

    history.clear();
    EXPECT_TRUE(history.empty());
    const auto none = history.condensed(false);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

// A fill onto a flat leg averages at its own price exactly as the weighted formula does, and a notional the
// decimal cannot hold still fails the fold as it did.
TEST_F(TradeHistoryTest, AFillOntoAFlatLegAveragesAsTheFormula) {
    using zq_core::utils::Decimal;
    const double values[] = {0.001, 0.1, 1.0 / 3.0, 27000.5, 123.456, 1e-30, 5e28};
    for (const double price : values) {
        for (const double quantity : values) {
            // The long leg is opened, closed to flat, then opened again by the fill under test.
            TradeHistory history{{1.0, OrderSide::Buy, 100.0, UtcTime{std::chrono::seconds(1)}, TradeType::Open}};
            history.push_back({1.0, OrderSide::Sell, 100.0, UtcTime{std::chrono::seconds(2)}, TradeType::Close});
            history.push_back({quantity, OrderSide::Buy, price, UtcTime{std::chrono::seconds(3)}, TradeType::Open});
            const std::string context = std::to_string(price) + " x " + std::to_string(quantity);

            const auto p = Decimal::from_f64(price);
            const auto q = Decimal::from_f64(quantity);
            ASSERT_TRUE(p && q) << context;
            if (q->is_zero()) continue;  // below the decimal's last place: no fill to average
            const auto notional = p->checked_mul(*q);
            const auto position = history.position(true);
            if (!notional) {
                EXPECT_FALSE(position) << context;
                continue;
            }
            const auto average = notional->checked_div(*q);
            ASSERT_TRUE(position) << context << ": " << position.error().message();
            ASSERT_TRUE(average) << context;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(position->long_.avg_price),
                      std::bit_cast<std::uint64_t>(average->to_f64()))
                << context;
            EXPECT_EQ(position->long_.quantity, q->to_f64()) << context;
        }
    }
}

// A position closed to nothing has no price left: the net position, and a hedge-mode leg alike.
TEST_F(TradeHistoryTest, APositionClosedToNothingHasNoPrice) {
    for (const bool hedge : {false, true}) {
        TradeHistory history{{0.01, OrderSide::Buy, 26000.0, UtcTime{std::chrono::seconds(1)}, TradeType::Open}};
        history.push_back({0.01, OrderSide::Sell, 26500.0, UtcTime{std::chrono::seconds(2)}, TradeType::Close});
        const auto position = history.position(hedge);
        ASSERT_TRUE(position) << position.error().message();
        EXPECT_EQ(position->long_, PositionData{}) << (hedge ? "hedge" : "one-way");
        EXPECT_EQ(position->short_, PositionData{}) << (hedge ? "hedge" : "one-way");
    }
}

// Inverse contracts average their entries harmonically, by what each cost in the coin: 1,000 at 20,000 and 1,000 at
// 25,000 average 22,222.22, in both position modes and through a reversal, and a history emptied keeps its rule.
TEST_F(TradeHistoryTest, InverseEntriesAverageHarmonically) {
    for (const bool hedge : {false, true}) {
        TradeHistory history(EntryAverage::Harmonic);
        history.push_back({1000, OrderSide::Buy, 20000, UtcTime{std::chrono::seconds(1)}, TradeType::Open});
        history.push_back({1000, OrderSide::Buy, 25000, UtcTime{std::chrono::seconds(2)}, TradeType::Open});
        const auto position = history.position(hedge);
        ASSERT_TRUE(position) << position.error().message();
        EXPECT_EQ(position->long_.quantity, 2000) << (hedge ? "hedge" : "one-way");
        EXPECT_NEAR(position->long_.avg_price, 2000.0 / (1000.0 / 20000 + 1000.0 / 25000), 1e-9);

        // Added out of time order, the history folds again by the same rule.
        history.push_back({2000, OrderSide::Buy, 30000, UtcTime{std::chrono::milliseconds(1500)}, TradeType::Open});
        const auto refolded = history.position(hedge);
        ASSERT_TRUE(refolded) << refolded.error().message();
        EXPECT_NEAR(refolded->long_.avg_price, 4000.0 / (1000.0 / 20000 + 2000.0 / 30000 + 1000.0 / 25000), 1e-9);

        history.clear();
        EXPECT_EQ(history.average(), EntryAverage::Harmonic);
    }
    TradeHistory linear;
    linear.push_back({1000, OrderSide::Buy, 20000, UtcTime{std::chrono::seconds(1)}, TradeType::Open});
    linear.push_back({1000, OrderSide::Buy, 25000, UtcTime{std::chrono::seconds(2)}, TradeType::Open});
    EXPECT_EQ(linear.position(false)->long_.avg_price, 22500);
}

// A history that keeps only its latest trades (a live trader's) folds every trade it was given as a full fold would:
// in time order within what it keeps, a trade learned later than that after the others; and holds no more than that
// span's trades (and one mark's worth) however many it is given.
TEST_F(TradeHistoryTest, AHistoryKeepingItsLatestTradesFoldsAllItWasGivenAndHoldsOnlyThose) {
    constexpr std::chrono::seconds kept{100};
    std::mt19937_64 random(20261231);
    const auto pick = [&](std::int64_t below) {
        return std::uniform_int_distribution<std::int64_t>(0, below - 1)(random);
    };
    for (int run = 0; run < 20; ++run) {
        TradeHistory history(EntryAverage::Weighted, kept);
        std::vector<Trade> as_folded;  // each trade at the time it is folded at
        std::int64_t second = 0;
        std::int64_t latest = 0;
        for (int i = 0; i < 3000; ++i) {
            second += pick(3);
            std::int64_t at = second;
            const std::int64_t late = pick(100);
            if (late < 10) at -= pick(90);              // a late push: its place among those kept
            if (late == 10) at -= 1000 + pick(100000);  // learned long after: folded as it is learned
            const Trade trade{0.001 * static_cast<double>(1 + pick(5)), pick(2) == 0 ? OrderSide::Buy : OrderSide::Sell,
                              26000.0 + static_cast<double>(pick(400)) * 0.5, UtcTime{std::chrono::seconds(at)},
                              pick(3) == 0 ? TradeType::Close : TradeType::Open};
            history.push_back(trade);
            Trade folded = trade;
            if (i > 0 && latest - at > kept.count()) folded.entry_time = UtcTime{std::chrono::seconds(latest)};
            latest = std::max(latest, at);
            as_folded.push_back(folded);
            if (i % 97 == 0 || i == 2999) {
                for (const bool hedge : {false, true}) {
                    const auto position = history.position(hedge);
                    const auto full = position_from_trades(as_folded, hedge);
                    ASSERT_EQ(position.has_value(), full.has_value()) << "run " << run << ", trade " << i;
                    if (full) {
                        EXPECT_EQ(*position, *full) << "run " << run << ", trade " << i;
                    }
                }
            }
        }
        // What it holds: the trades of the last 100 s before its latest (about 50 of them), and a mark's worth.
        EXPECT_LE(history.size(), 200u) << "run " << run;
    }
}

}  // namespace
}  // namespace trader_trade_history_test
}  // namespace kestrelon::trader

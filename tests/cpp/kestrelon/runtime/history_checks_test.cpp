// The checks of a history answer's rows: a candle on its interval's grid with prices the symbol's tick does not cut
// to 0, a start that says what it is when it does not read, and the same result whether the rows went through the
// checks as they were read or were checked whole.

#include "kestrelon/runtime/history_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kestrelon/datasource/history.h"
#include "kestrelon/runtime/replay_order.h"

namespace kestrelon::runtime {
namespace history_checks_test {
namespace {

using ::testing::EndsWith;

constexpr std::uint64_t kMinute = 60'000;
constexpr std::uint64_t kDay = 86'400'000;
constexpr std::uint64_t kMonday = 1'704'067'200'000;  // 2024-01-01T00:00:00Z, a Monday
const zq_core::domain::CurrencyPair kBtc("BTC", "USDT");

std::string topic_of(const std::string& interval) {
    return "candles-" + interval + "-BTC/USDT-bybit_linear|Normalized";
}

utils::DataRow candle(const std::string& start, const std::string& low = "99") {
    return {{"start", start}, {"open", "100"}, {"high", "101"}, {"low", low}, {"close", "100"}, {"volume", "1"}};
}

utils::DataRow candle(std::uint64_t start) { return candle(std::to_string(start)); }

// A symbol's rules with `decimals` price decimals and a tick (none: the unit of the decimals).
zq_core::domain::UnifiedSymbolInfo rules(std::uint32_t decimals, double tick = 0.0) {
    zq_core::domain::UnifiedSymbolInfo info;
    info.price_precision = static_cast<std::uint8_t>(decimals);
    info.tick_size = tick;
    return info;
}

TEST(HistoryChecks, ACandleStartsOnItsIntervalsGrid) {
    struct Case {
        std::string interval;
        std::uint64_t start;
        std::string fault;  // empty: on the grid
    };
    const std::vector<Case> cases = {
        {"1m", kMonday + 20 * kMinute, ""},
        {"1m", kMonday + 20 * kMinute + 30'000,
         R"("start" is off the 1m grid: a 1m candle starts a whole number of 1m after 1970-01-01T00:00:00Z)"},
        {"15m", kMonday + 45 * kMinute, ""},
        {"1h", kMonday + 30 * kMinute,
         R"("start" is off the 1h grid: a 1h candle starts a whole number of 1h after 1970-01-01T00:00:00Z)"},
        {"12h", kMonday + kDay / 2, ""},
        {"1d", kMonday + kDay / 2,
         R"("start" is off the 1d grid: a 1d candle starts a whole number of 1d after 1970-01-01T00:00:00Z)"},
        {"3d", kMonday - kDay, ""},  // 19722 days after the epoch
        {"3d", kMonday,
         R"("start" is off the 3d grid: a 3d candle starts a whole number of 3d after 1970-01-01T00:00:00Z)"},
        {"1w", kMonday, ""},
        {"1w", kMonday + 2 * kDay, R"("start" is off the 1w grid: a 1w candle starts on a Monday at 00:00 UTC)"},
        {"1w", 0, R"("start" is off the 1w grid: a 1w candle starts on a Monday at 00:00 UTC)"},  // a Thursday
        {"1M", kMonday + 31 * kDay, ""},                                                          // 2024-02-01
        {"1M", kMonday + 30 * kDay,  // 2024-01-31, thirty days on
         R"("start" is off the 1M grid: a 1M candle starts on the 1st of a month at 00:00 UTC)"},
        {"1M", kMonday + 31 * kDay + 1,
         R"("start" is off the 1M grid: a 1M candle starts on the 1st of a month at 00:00 UTC)"},
        {"tick", kMonday + 17, ""},  // tick rows have no grid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval + " at " + std::to_string(c.start));
        const auto checked = check_history(topic_of(c.interval), {candle(c.start)});
        if (c.fault.empty()) {
            ASSERT_TRUE(checked) << checked.error().message();
            EXPECT_EQ(checked->rows.size(), 1u);
        } else {
            ASSERT_FALSE(checked);
            EXPECT_THAT(checked.error().message(), EndsWith(": " + c.fault));
        }
    }
}

TEST(HistoryChecks, APriceTheSymbolsTickCutsTo0IsNoPrice) {
    struct Case {
        std::uint32_t decimals;
        utils::DataRow row;
        std::string fault;  // empty: a candle
        double tick = 0.0;  // none: the unit of the decimals
    };
    const std::string start = std::to_string(kMonday);
    const std::vector<Case> cases = {
        {2,
         {{"start", start},
          {"open", "5e-324"},
          {"high", "5e-324"},
          {"low", "5e-324"},
          {"close", "5e-324"},
          {"volume", "1"}},
         R"("open" is "5e-324", which is 0 at the tick of BTC/USDT (0.01))"},
        {2, candle(start, "0.004"), R"("low" is "0.004", which is 0 at the tick of BTC/USDT (0.01))"},
        {0, candle(start, "0.5"), R"("low" is "0.5", which is 0 at the tick of BTC/USDT (1))"},
        {2, candle(start, "0.01"), ""},
        {2, candle(start, "0.009999999999999998"), ""},  // float noise below the tick: the tick
        {8, candle(start, "0.00000001"), ""},
        // A tick that is no power of ten: a price below it is 0, one on it is a price.
        {1, candle(start, "0.3"), R"("low" is "0.3", which is 0 at the tick of BTC/USDT (0.5))", 0.5},
        {1, candle(start, "0.5"), "", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const auto checked = check_history(topic_of("1m"), {c.row}, {{kBtc, rules(c.decimals, c.tick)}});
        if (c.fault.empty()) {
            EXPECT_TRUE(checked) << checked.error().message();
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(
                checked.error().message(),
                "Failed to read the history of candles-1m-BTC/USDT-bybit_linear row 2024-01-01T00:00:00Z: " + c.fault);
        }
    }
    // Without the symbol's rules a price need only be above 0.
    EXPECT_TRUE(check_history(topic_of("1m"), {candle(start, "5e-324")}));
}

TEST(HistoryChecks, AStartThatDoesNotReadSaysWhatItIs) {
    const std::string tail =
        " (a start is a whole number of milliseconds since 1970-01-01T00:00:00Z, written in "
        "decimal digits)";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-5", R"("start" is "-5", below 0)"},
        {"1740961200000.5", R"("start" is "1740961200000.5", not a whole number of milliseconds)"},
        {"abc", R"("start" is "abc", not a number)"},
        {"", R"("start" is "", empty)"},
        {"+5", R"("start" is "+5", not written in decimal digits alone)"},
        {"1e3", R"("start" is "1e3", not written in decimal digits alone)"},
        {"99999999999999999999", R"("start" is "99999999999999999999", beyond the latest time a start can hold)"},
    };
    for (const auto& [value, what] : cases) {
        const auto checked = check_history("funding|BTCUSDT|Normalized",
                                           {{{"start", "1"}, {"rate", "1"}}, {{"start", value}, {"rate", "1"}}});
        ASSERT_FALSE(checked) << value;
        EXPECT_EQ(
            checked.error().message(),
            "Failed to read the history of funding|BTCUSDT row 2 of 2: Received NaN time in data: " + what + tail);
    }
}

utils::DataRow with(utils::DataRow row, std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
    for (const auto& [key, value] : fields) row[key] = value;
    return row;
}

// Rows of one start are one candle only when every later one repeats the first (a number may be written two ways):
// one that differs in any value, or whose "end" is not its start + the interval − 1 ms (a row of another interval),
// fails the run naming the row's start and the field; an exact repeat is left out and counted.
TEST(HistoryChecks, RowsOfOneStartThatDifferAreAConflictAndARepeatIsLeftOut) {
    const auto at = [](std::uint64_t minute) { return kMonday + minute * kMinute; };
    const auto one_minute = [&](std::uint64_t minute) {
        return with(candle(at(minute)), {{"end", std::to_string(at(minute) + kMinute - 1)}});
    };
    // What a merge by start of the 1m and the 5m series sends: each 5m row just before the 1m row of its start.
    const auto five_minutes = [&](std::uint64_t minute) {
        return with(candle(at(minute)), {{"end", std::to_string(at(minute) + 5 * kMinute - 1)}, {"high", "104"}});
    };
    struct Case {
        std::string name;
        std::vector<utils::DataRow> rows;
        std::string fault;  // empty: checked, with `kept` rows and `repeated` left out
        std::size_t kept = 0;
        std::size_t repeated = 0;
    };
    const std::vector<Case> cases = {
        {"5m rows mixed in",
         {five_minutes(0), one_minute(0), one_minute(1), five_minutes(5), one_minute(5)},
         "row 2024-01-01T00:00:00Z: \"end\" is \"1704067499999\", where a 1m candle of this start ends at "
         "\"1704067259999\" (its start + 1m − 1 ms)"},
        {"a higher close sent before the true one",
         {one_minute(5), with(one_minute(6), {{"close", "101"}}), one_minute(6), one_minute(7)},
         "row 2024-01-01T00:06:00Z: \"close\" is \"101\" in the first row of this start and \"100\" in a later one"},
        {"a field one row lacks",
         {one_minute(6), candle(at(6))},
         "row 2024-01-01T00:06:00Z: \"end\" is \"1704067619999\" in the first row of this start and missing in a "
         "later one"},
        {"a field only a later row has",
         {one_minute(6), with(one_minute(6), {{"turnover", "10"}})},
         "row 2024-01-01T00:06:00Z: \"turnover\" is missing in the first row of this start and \"10\" in a later one"},
        {"exact repeats, out of order",
         {one_minute(2), one_minute(0), one_minute(2), one_minute(1), one_minute(0)},
         "",
         3,
         2},
        {"a number written two ways", {one_minute(0), with(one_minute(0), {{"close", "100.00"}})}, "", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checked = check_history(topic_of("1m"), c.rows);
        if (!c.fault.empty()) {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().message(),
                      "Failed to read the history of candles-1m-BTC/USDT-bybit_linear " + c.fault);
            continue;
        }
        ASSERT_TRUE(checked) << checked.error().message();
        EXPECT_EQ(checked->rows.size(), c.kept);
        EXPECT_EQ(checked->repeated, c.repeated);
        for (std::size_t i = 1; i < checked->rows.size(); ++i) {
            EXPECT_LT(*start_of(checked->rows[i - 1]), *start_of(checked->rows[i]));
        }
    }
    // A month's candle ends a millisecond before the next month; a tick row's "end" is its own.
    const std::uint64_t february = kMonday + 31 * kDay;
    const std::uint64_t march = february + 29 * kDay;  // 2024 is a leap year
    EXPECT_TRUE(check_history(topic_of("1M"), {with(candle(february), {{"end", std::to_string(march - 1)}})}));
    const auto thirty_days =
        check_history(topic_of("1M"), {with(candle(february), {{"end", std::to_string(february + 30 * kDay - 1)}})});
    ASSERT_FALSE(thirty_days);
    EXPECT_THAT(thirty_days.error().message(), EndsWith("where a 1M candle of this start ends at \"" +
                                                        std::to_string(march - 1) + "\" (its start + 1M − 1 ms)"));
    EXPECT_TRUE(check_history(topic_of("tick"), {with(candle(kMonday + 17), {{"end", "12"}})}));
}

// A data row sent twice is left out like a candle; rows of one start that differ are each kept (a data topic may
// have several events at one moment), all in the order they came.
TEST(HistoryChecks, ADataRowSentTwiceIsLeftOutAndDifferentRowsOfOneStartStay) {
    const auto row = [](std::uint64_t minute, const char* value) {
        return utils::DataRow{{"start", std::to_string(kMonday + minute * kMinute)}, {"value", value}};
    };
    const auto checked = check_history("funding|BTCUSDT|bybit|Normalized",
                                       {row(2, "a"), row(1, "b"), row(2, "c"), row(2, "a"), row(1, "b"), row(3, "d")});
    ASSERT_TRUE(checked) << checked.error().message();
    EXPECT_EQ(checked->rows, (std::vector<utils::DataRow>{row(2, "a"), row(1, "b"), row(2, "c"), row(3, "d")}));
    EXPECT_EQ(checked->repeated, 2u);
}

// A tick topic's rows are trades: two of one millisecond are both kept, those of one millisecond in the order they
// came, whether they differ or not, the rows ordered by start; nothing is a conflict or a repeat.
TEST(HistoryChecks, TicksOfOneMillisecondAreEachKeptInTheOrderServed) {
    const auto trade = [](std::uint64_t at, const char* price, const char* volume = "1") {
        return utils::DataRow{{"start", std::to_string(kMonday + at)},
                              {"open", price},
                              {"high", price},
                              {"low", price},
                              {"close", price},
                              {"volume", volume}};
    };
    const auto checked = check_history(
        topic_of("tick"), {trade(5, "1632"), trade(3, "1631"), trade(5, "1631"), trade(5, "1632"), trade(4, "1630")});
    ASSERT_TRUE(checked) << checked.error().message();
    EXPECT_EQ(checked->rows, (std::vector<utils::DataRow>{trade(3, "1631"), trade(4, "1630"), trade(5, "1632"),
                                                          trade(5, "1631"), trade(5, "1632")}));
    EXPECT_EQ(checked->repeated, 0u);
    // The warm-up's ticks of a millisecond beside the span's are two trades or one: not compared.
    EXPECT_TRUE(compare_with_warm_up(topic_of("tick"), {trade(5, "1632")}, {trade(5, "1631")}));
}

// The stretches a candle topic's span misses: the first one named, and how many there are, at its start, between two
// candles and at its end.
TEST(HistoryChecks, TheMissingStretchesOfASpanAreCountedAndTheFirstNamed) {
    const auto rows_at = [](std::initializer_list<std::uint64_t> minutes) {
        std::vector<utils::DataRow> rows;
        for (const auto minute : minutes) rows.push_back(candle(kMonday + minute * kMinute));
        return rows;
    };
    const auto start = static_cast<std::int64_t>(kMonday);
    const auto end = static_cast<std::int64_t>(kMonday + 10 * kMinute);
    using Interval = zq_core::domain::Interval;
    EXPECT_FALSE(missing_stretches(rows_at({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), Interval::OneMinute, start, end));
    auto missing = missing_stretches(rows_at({2, 3, 6, 7}), Interval::OneMinute, start, end);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->count, 3u);  // 00:00–00:02, 00:04–00:06, 00:08–00:10
    EXPECT_EQ(missing->first, std::pair(kMonday, kMonday + 2 * kMinute));
    missing = missing_stretches(rows_at({0, 1, 2, 5, 6, 7, 8, 9}), Interval::OneMinute, start + 30'000, end);
    ASSERT_TRUE(missing);  // a start inside a candle leaves that candle in the span
    EXPECT_EQ(missing->count, 1u);
    EXPECT_EQ(missing->first, std::pair(kMonday + 3 * kMinute, kMonday + 5 * kMinute));
    // Months: January 2024 to June; the candles of February and of April to May missing.
    const std::uint64_t january = kMonday;
    const std::uint64_t february = january + 31 * kDay;
    const std::uint64_t march = february + 29 * kDay;
    const std::uint64_t april = march + 31 * kDay;
    const std::uint64_t june = april + 30 * kDay + 31 * kDay;
    missing = missing_stretches({candle(january), candle(march)}, Interval::OneMonth,
                                static_cast<std::int64_t>(january), static_cast<std::int64_t>(june));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->count, 2u);
    EXPECT_EQ(missing->first, std::pair(february, march));
}

// The rows a reader hands to the checks as it reads them come out as the same rows checked whole: the candles in
// order, one per start, without the open candle's updates, the counts of what was left out, and the same fault.
TEST(HistoryChecks, RowsCheckedAsTheyAreReadAreTheRowsCheckedWhole) {
    const std::string topic = topic_of("1m");
    const auto row = [](std::uint64_t minute, const char* confirm = "true") {
        return R"({"start":")" + std::to_string(kMonday + minute * kMinute) +
               R"(","open":"100","high":"101","low":"99","close":"100","volume":"1","confirm":")" + confirm + R"("})";
    };
    const std::vector<std::string> bodies = {
        "{\"" + topic + "\":[" + row(0) + "," + row(1) + "," + row(2) + "]}",
        // out of order, a candle twice, an update of the open candle
        "{\"" + topic + "\":[" + row(2) + "," + row(0) + "," + row(1) + "," + row(0) + "," + row(3, "false") + "]}",
        // a row that is no candle, after one whose start is off the grid
        "{\"" + topic + "\":[" + row(0) + R"(,{"start":"1704067230000","open":"1","high":"1","low":"1","close":"1",)" +
            R"("volume":"1"},{"start":"x"}]})",
        // a start that does not read: its place counts every row of the list
        "{\"" + topic + "\":[" + row(0) + R"(,{"start":"-5"},)" + row(1) + "]}",
        // two rows of one start that differ
        "{\"" + topic + "\":[" + row(1) + "," + row(0) + "," + row(1).replace(row(1).find("\"101\""), 5, "\"102\"") +
            "]}",
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        HistoryChecks checks({{kBtc, rules(2)}});
        auto read = datasource::read_history_answer(200, "u", body, &checks);
        ASSERT_TRUE(read) << read.error().message();
        const auto as_read = checks.result(topic, std::move(read->at(topic)));

        auto whole = datasource::read_history_answer(200, "u", body);
        ASSERT_TRUE(whole);
        const auto checked_whole = check_history(topic, std::move(whole->at(topic)), {{kBtc, rules(2)}});
        ASSERT_EQ(as_read.has_value(), checked_whole.has_value());
        if (!as_read) {
            EXPECT_EQ(as_read.error().message(), checked_whole.error().message());
            continue;
        }
        EXPECT_EQ(as_read->rows, checked_whole->rows);
        EXPECT_EQ(as_read->repeated, checked_whole->repeated);
        EXPECT_EQ(as_read->open, checked_whole->open);
    }
}

}  // namespace
}  // namespace history_checks_test
}  // namespace kestrelon::runtime

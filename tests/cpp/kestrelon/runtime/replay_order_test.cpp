// The replay's order of rows: each at the moment it became known, a candle at its close.

#include <gtest/gtest.h>

#include "kestrelon/runtime/replay_order.h"

#include <charconv>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kestrelon::runtime {
namespace runtime_replay_order_test {
namespace {

// Times here are signed milliseconds since the epoch, so a case can name a moment before 1970, as
// the split with a start of -kMinute does.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kDay = 1440 * kMinute;
constexpr std::int64_t kJanuary2024 = 1'704'067'200'000;  // 2024-01-01T00:00Z

// The row holds nothing but its start, as decimal text. With no "end" in it, the close these tests
// expect has to come from the start and the topic's interval.
utils::DataRow row(std::int64_t start) { return utils::DataRow{{"start", std::to_string(start)}}; }

// The topics are vectors of pairs, not a map, because their sequence is part of the case: it
// becomes the sequence of the topics in the run's params.
struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> candles;  // topic -> its rows' starts
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> data;
    std::vector<std::string> order;  // "<topic>@<start>"
};

// A row's times are read a word at a time: every text of 1 to 19 digits reads as std::from_chars reads it, and any
// other text (a byte just outside '0'–'9' anywhere in it, a blank, a sign, 20 digits) reads as none.
TEST(ReplayOrder, DecimalDigitsReadAsFromCharsReadsThem) {
    // The whole text is checked before the conversion because std::from_chars stops at the first
    // byte that is no digit and still gives the value of what came before it: "1e12" would read as
    // 1. The cap of 19 digits rules out overflow, since 9999999999999999999 is below the 64-bit
    // maximum 18446744073709551615; hence the result of from_chars needs no look.
    const auto reference = [](std::string_view text) -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    // The lengths of 8 and 9 digits sit on either side of one full eight-byte word.
    // 18446744073709551615 would fit in 64 bits but has 20 digits, so it is expected to read as
    // none.
    std::vector<std::string> texts = {"0",
                                      "7",
                                      "12345678",
                                      "123456789",
                                      "1704067200000",
                                      "00000001",
                                      "9999999999999999999",
                                      "18446744073709551615",
                                      "",
                                      "-5",
                                      "1704067200000 ",
                                      " 1704067200000",
                                      "1e12"};
    // Puts one bad byte at each of the 13 positions, so both the full word and the digits left
    // over after it are covered. '/' and ':' are the neighbours of '0' and '9' in ASCII; '\xB0' is
    // '0' with its top bit set, which a check that ignores that bit would take for a digit. The
    // '\0' stays inside the string, whose size remains 13.
    for (std::size_t at = 0; at < 13; ++at) {
        for (const char odd : {'/', ':', '\0', '\xFA', '\xB0'}) {
            std::string text = "1704067259999";
            text[at] = odd;
            texts.push_back(text);
        }
    }
    // The fixed seed gives the same texts on every run, so a failure can be repeated. Lengths run
    // from 1 to 19, and leading zeros may occur.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20'000; ++i) {
        std::string text(1 + random() % 19, '0');
        for (char& c : text) c = static_cast<char>('0' + random() % 10);
        texts.push_back(text);
    }
    for (const auto& text : texts) EXPECT_EQ(decimal_digits(text), reference(text)) << text;
}

// Each case is loaded as a history, ordered by replay_order, and flattened to "topic@start" texts.
// The expected moment of a candle is its close, that of a tick or a data row its own start.
TEST(ReplayOrder, EveryRowComesAtTheMomentItBecameKnown) {
    // The interval part of the topic is what tells the candles apart, and its case matters: "1m"
    // is a minute, "1M" below is a calendar month.
    const std::string m1 = "candles-1m-BTC/USDT-x|N", m5 = "candles-5m-BTC/USDT-x|N", d1 = "candles-1d-BTC/USDT-x|N";
    const std::string month = "candles-1M-BTC/USDT-x|N", eth = "candles-5m-ETH/USDT-x|N", data = "funding|BTC|x|N";
    const std::string tick = "candles-tick-BTC/USDT-x|N";
    // In the first case the 5m candle of 0 and the 1m candle of 240000 both close at 300000; the
    // finer one goes first although its topic is listed second. In the data case the rows come in
    // unsorted: 0 leads, the candle of 0 closes at 60000 just ahead of the data row of 60000, and
    // the candle of 60000 waits for its close at 120000, behind the row of 90000. The January
    // candle closes 31 days after its start, together with the day candle of day 30, and follows
    // it.
    const std::vector<Case> cases{
        {"a coarser candle after the finer candles of its span, whatever the topics' order",
         {{m5, {0, 5 * kMinute}}, {m1, {3 * kMinute, 4 * kMinute}}},
         {},
         {m1 + "@180000", m1 + "@240000", m5 + "@0", m5 + "@300000"}},
        {"another symbol's coarser candle after this symbol's finer ones",
         {{eth, {0}}, {m1, {3 * kMinute, 4 * kMinute}}},
         {},
         {m1 + "@180000", m1 + "@240000", eth + "@0"}},
        {"a data row at its start, after a candle closing at the same moment",
         {{m1, {0, kMinute}}},
         {{data, {kMinute, 90'000, 0}}},
         {data + "@0", m1 + "@0", data + "@60000", data + "@90000", m1 + "@60000"}},
        {"a month candle at the start of the next calendar month",
         {{month, {kJanuary2024}}, {d1, {kJanuary2024 + 29 * kDay, kJanuary2024 + 30 * kDay}}},
         {},
         {d1 + "@" + std::to_string(kJanuary2024 + 29 * kDay), d1 + "@" + std::to_string(kJanuary2024 + 30 * kDay),
          month + "@" + std::to_string(kJanuary2024)}},
        {"a tick at its own moment, after a candle closing at the same moment",
         {{tick, {30'000, kMinute, 90'000}}, {m1, {0, kMinute}}},
         {},
         {tick + "@30000", m1 + "@0", tick + "@60000", tick + "@90000", m1 + "@60000"}},
    };
    for (const auto& c : cases) {
        HistoricalData data_map;
        records::BacktestStrategyParams params;
        for (const auto& [topic, starts] : c.candles) {
            // Topics are registered in the case's sequence, which lets a coarser topic stand ahead
            // of a finer one and shows that the listing does not decide a tie.
            params.candle_topics.push_back(topic);
            for (const auto start : starts) data_map[topic].push_back(row(start));
        }
        for (const auto& [topic, starts] : c.data) {
            params.datasource_topics.push_back(topic);
            for (const auto start : starts) data_map[topic].push_back(row(start));
        }
        auto ordered = replay_order(data_map, params);
        // Must stop the test on failure: the loop below reads through the result, which holds no
        // rows when it is an error.
        ASSERT_TRUE(ordered) << c.name << ": " << ordered.error().message();
        std::vector<std::string> order;
        for (const auto& replayed : ordered->rows) {
            // A replayed row names its topic by an index into the result's topics. The name is
            // joined to the start because rows of different topics can share a start.
            order.push_back(ordered->topics[replayed.topic].name + "@" + std::string(replayed.row.at("start")));
        }
        EXPECT_EQ(order, c.order) << c.name;
    }
}

// The candles a series without gaps has in a span: those on the grid of its first candle that close after its start
// and by its end (a month candle at the next calendar month).
TEST(ReplayOrder, CandlesInASpanFollowTheGridOfTheSeries) {
    using zq_core::domain::Interval;
    // 60 days are January's 31 and the 29 of February in a leap year, so this is March 1st.
    constexpr std::int64_t kMarch2024 = kJanuary2024 + 60 * kDay;
    // The first candle only anchors the grid; it is no lower bound. With a first candle 600
    // minutes into the day, the count is still 1440.
    struct Case {
        std::string name;
        std::int64_t first;
        Interval interval;
        std::int64_t start;
        std::int64_t end;
        std::uint64_t count;
    };
    // A candle counts when start < close <= end. On the grid shifted by 17 seconds the closes in
    // ten minutes run from 0:17 to 9:17, which makes 10, the first of them belonging to a candle
    // that opened before the span. From January 15th the closes run from February 1st to January
    // 1st of the next year, so 12 again.
    const std::vector<Case> cases{
        {"a day of minutes from its first", kJanuary2024, Interval::OneMinute, kJanuary2024, kJanuary2024 + kDay, 1440},
        {"the first candle later in the span", kJanuary2024 + 600 * kMinute, Interval::OneMinute, kJanuary2024,
         kJanuary2024 + kDay, 1440},
        {"an end inside a candle leaves that candle out", kJanuary2024, Interval::OneMinute, kJanuary2024,
         kJanuary2024 + 10 * kMinute + 30'000, 10},
        {"a start inside a candle counts that candle: it closes in the span", kJanuary2024 + kMinute,
         Interval::OneMinute, kJanuary2024 + 30'000, kJanuary2024 + 10 * kMinute, 10},
        {"the same with that candle first", kJanuary2024, Interval::OneMinute, kJanuary2024 + 30'000,
         kJanuary2024 + 10 * kMinute, 10},
        {"candles on a grid of their own", kJanuary2024 + 17'000, Interval::OneMinute, kJanuary2024,
         kJanuary2024 + 10 * kMinute, 10},
        {"an hour that a start at its half falls in", kJanuary2024, Interval::OneHour, kJanuary2024 + 30 * kMinute,
         kJanuary2024 + 600 * kMinute, 10},
        {"calendar months: March's candle closes on April 1st, after a span that ends on March 31st", kMarch2024,
         Interval::OneMonth, kMarch2024, kMarch2024 + 30 * kDay, 0},
        {"a year of calendar months", kMarch2024, Interval::OneMonth, kJanuary2024, kJanuary2024 + 366 * kDay, 12},
        {"the month a start on its 15th falls in", kMarch2024, Interval::OneMonth, kJanuary2024 + 14 * kDay,
         kJanuary2024 + 366 * kDay, 12},
        {"no candle closes in a span shorter than one", kJanuary2024, Interval::OneDay, kJanuary2024,
         kJanuary2024 + kDay - 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(candles_in_span(static_cast<std::uint64_t>(c.first), c.interval, c.start, c.end), c.count) << c.name;
    }
}

// A history split at the span: candles known by its start before it (a candle its start falls in is not: it closes
// in the span), rows from its end on dropped. A candle topic's checked rows are split by bisection, a data topic's
// row by row: the same rules give the same split, at either end of the rows and with none on one side.
TEST(ReplayOrder, AHistorySplitsAtTheSpan) {
    const std::string m1 = "candles-1m-BTC/USDT-x|N", month = "candles-1M-BTC/USDT-x|N", data = "funding|BTC|x|N",
                      ticks = "candles-tick-BTC/USDT-x|N";
    constexpr std::int64_t kFebruary2024 = kJanuary2024 + 31 * kDay;
    // A row expected in neither list is one the split must drop, so the two comparisons together
    // also check what is thrown away.
    struct Case {
        std::string name;
        std::string topic;
        std::vector<std::int64_t> starts;
        std::int64_t start;
        std::int64_t end;
        std::vector<std::int64_t> before;
        std::vector<std::int64_t> span;
    };
    // A moment equal to the start falls differently by kind. With a start of 120000 the candle of
    // 60000 closes right then and goes before, while a data row of 120000 belongs to the span.
    // With a start of 60001 the candle of 0, closed at 60000, goes before, and that of 60000,
    // closing at 120000, is the span's. The candle and tick lists are ascending, as bisection
    // needs; the last data list is not, and its rows keep their given sequence, 3 before 2.
    const std::vector<Case> cases{
        {"all in the span", m1, {0, kMinute, 2 * kMinute}, 0, 3 * kMinute, {}, {0, kMinute, 2 * kMinute}},
        {"candles closed by the start lead",
         m1,
         {0, kMinute, 2 * kMinute, 3 * kMinute},
         2 * kMinute,
         4 * kMinute,
         {0, kMinute},
         {2 * kMinute, 3 * kMinute}},
        {"the candle the start falls in is the span's",
         m1,
         {0, kMinute, 2 * kMinute},
         kMinute + 1,
         3 * kMinute,
         {0},
         {kMinute, 2 * kMinute}},
        {"candles from the end on are dropped",
         m1,
         {0, kMinute, 2 * kMinute, 3 * kMinute},
         0,
         2 * kMinute,
         {},
         {0, kMinute}},
        {"both ends",
         m1,
         {0, kMinute, 2 * kMinute, 3 * kMinute, 4 * kMinute},
         2 * kMinute,
         3 * kMinute,
         {0, kMinute},
         {2 * kMinute}},
        {"a candle that closes after an end off the grid lies in the future",
         m1,
         {0, kMinute, 2 * kMinute},
         0,
         2 * kMinute + 30'000,
         {},
         {0, kMinute}},
        {"all before", m1, {0, kMinute}, 5 * kMinute, 6 * kMinute, {0, kMinute}, {}},
        {"all in the future", m1, {5 * kMinute, 6 * kMinute}, 0, 5 * kMinute, {}, {}},
        {"a start before the epoch", m1, {0, kMinute}, -kMinute, 2 * kMinute, {}, {0, kMinute}},
        {"no rows", m1, {}, 0, kMinute, {}, {}},
        {"a month closes at the next calendar month",
         month,
         {kJanuary2024, kFebruary2024},
         kFebruary2024,
         kFebruary2024 + 29 * kDay,
         {kJanuary2024},
         {kFebruary2024}},
        // One rule at the end for every row: its moment at the end is the span's last, a millisecond later its future.
        {"a candle closing at the end is the span's last", m1, {0, kMinute}, 0, kMinute, {}, {0}},
        {"a tick at the end is the span's last", ticks, {1, kMinute, kMinute + 1}, 0, kMinute, {}, {1, kMinute}},
        {"a data row at the end is the span's last", data, {0, kMinute, kMinute + 1}, 0, kMinute, {}, {0, kMinute}},
        {"data rows from the start on, in any order",
         data,
         {3 * kMinute, 0, 2 * kMinute, 5 * kMinute, kMinute},
         2 * kMinute,
         4 * kMinute,
         {0, kMinute},
         {3 * kMinute, 2 * kMinute}},
    };
    // Keeps the rows' sequence, so the comparison checks their order as well as which rows they
    // are.
    const auto starts_of = [](const std::vector<utils::DataRow>& rows) {
        std::vector<std::int64_t> starts;
        for (const auto& r : rows) starts.push_back(std::stoll(std::string(r.at("start"))));
        return starts;
    };
    for (const auto& c : cases) {
        // Rows are built anew for each case because the split takes them over by move; they are
        // not read again afterwards.
        std::vector<utils::DataRow> rows;
        for (const auto start : c.starts) rows.push_back(row(start));
        const SpanRows split = split_at_span(std::move(rows), c.start, c.end, c.topic);
        EXPECT_EQ(starts_of(split.before), c.before) << c.name;
        EXPECT_EQ(starts_of(split.span), c.span) << c.name;
    }
}

}  // namespace
}  // namespace runtime_replay_order_test
}  // namespace kestrelon::runtime

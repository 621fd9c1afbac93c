// The rules a live row is taken by: the one set of row checks judged by the present (what a row is, or why it is left
// out), each stretch of missing candles found once with what it is owed to, and a data topic's window oldest first
// with no row twice.

#include "kestrelon/runtime/live_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kestrelon/runtime/replay_order.h"
#include "platform/text/debug.h"

namespace kestrelon::runtime {
namespace live_rows_test {
namespace {

constexpr std::uint64_t kMinute = 60'000;
constexpr std::uint64_t kNow = 1'704'067'200'000 + 30'000;  // 2024-01-01T00:00:30Z
const std::string kOneMinute = "candles-1m-BTC/USDT-bybit_linear|Normalized";
const std::string kData = "funding|BTCUSDT|bybit_linear|Normalized";

utils::DataRow candle(std::uint64_t start, const std::string& close = "100", const std::string& confirm = "true") {
    return {{"start", std::to_string(start)},
            {"end", std::to_string(start + kMinute - 1)},
            {"open", "100"},
            {"high", "101"},
            {"low", "99"},
            {"close", close},
            {"volume", "1"},
            {"confirm", confirm}};
}

TEST(LiveRows, ARowIsAClosedCandleAnUpdateOfTheOpenOneADataRowOrLeftOut) {
    const std::uint64_t minute = kNow - 30'000;  // the candle open now
    auto five_minutes = candle(minute - 5 * kMinute);
    five_minutes.insert_or_assign("end", std::to_string(minute - 1));
    auto off_grid = candle(minute - kMinute);
    off_grid.insert_or_assign("start", std::to_string(minute - 30'000));
    const auto unconfirmed = [](std::uint64_t start) {
        auto row = candle(start);
        row.erase("confirm");
        return row;
    };
    struct Case {
        std::string topic;
        utils::DataRow row;
        std::string fault;  // empty: taken, as `kind`
        RowKind kind = RowKind::Closed;
        bool early = false;
    };
    const std::vector<Case> cases{
        {kOneMinute, candle(minute - kMinute), ""},
        {kOneMinute, candle(minute, "100", "false"), "", RowKind::Open},  // the open candle's update
        // Marked closed before its close, whatever "confirm" says: the open minute, the next one (a clock a few
        // seconds ahead), a "confirm" of any text but "false".
        {kOneMinute, candle(minute), "", RowKind::Open, true},
        {kOneMinute, candle(minute + kMinute), "", RowKind::Open, true},
        {kOneMinute, candle(minute, "100", "True"), "", RowKind::Open, true},
        // Without "confirm": closed once its end is past, else the open candle.
        {kOneMinute, unconfirmed(minute - kMinute), ""},
        {kOneMinute, unconfirmed(minute), "", RowKind::Open},
        {kOneMinute, candle(minute + 86'400'000),
         R"("start" is 2024-01-02T00:00:00Z, ahead of the present (2024-01-01T00:00:30Z) by more than 1m)"},
        {kOneMinute, candle(minute - kMinute, "abc"), R"("close" is "abc", not a number)"},
        {kOneMinute, candle(minute, "abc", "false"), R"("close" is "abc", not a number)"},
        {kOneMinute, off_grid,
         R"("start" is off the 1m grid: a 1m candle starts a whole number of 1m after 1970-01-01T00:00:00Z)"},
        {kOneMinute, five_minutes,
         R"("end" is "1704067199999", where a 1m candle of this start ends at "1704066959999" (its start + 1m − 1 ms))"},
        {kData, {{"start", "1704067200000"}, {"value", "x"}}, "", RowKind::Data},  // a data row needs a start only
        {kData, {{"start", "1704067290000"}, {"value", "x"}}, "", RowKind::Data},  // a minute ahead at most
        {kData,
         {{"start", "1704153600000"}, {"value", "x"}},
         R"("start" is 2024-01-02T00:00:00Z, ahead of the present (2024-01-01T00:00:30Z) by more than a minute)"},
        {kData, {{"value", "0.1"}}, "Start time not present in data."},
    };
    for (const auto& [topic, row, fault, kind, early] : cases) {
        LiveTopic live(topic, {});
        const auto checked = live.check(row, kNow);
        if (fault.empty()) {
            ASSERT_TRUE(checked) << checked.error().text;
            EXPECT_EQ(checked->kind, kind) << platform::text::debug(row);
            EXPECT_EQ(checked->early, early) << platform::text::debug(row);
        } else {
            ASSERT_FALSE(checked) << fault;
            EXPECT_EQ(checked.error().text, fault);
        }
    }
}

TEST(LiveRows, EachStretchOfMissingCandlesIsFoundOnceWithWhatItIsOwedTo) {
    LiveTopic live(kOneMinute, {});
    EXPECT_FALSE(live.missing_before(10 * kMinute, true));   // nothing delivered yet: nothing to miss
    live.joined(7 * kMinute, 9 * kMinute);                   // the warm-up's window ends with 9
    EXPECT_FALSE(live.missing_before(10 * kMinute, false));  // the next candle's update
    // An update of a later candle says those before it closed: found there, not again at its other rows.
    const auto missing = live.missing_before(13 * kMinute, false);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->from, 10 * kMinute);
    EXPECT_EQ(missing->before, 13 * kMinute);
    EXPECT_EQ(missing->count, 3u);
    EXPECT_FALSE(missing->closed);
    EXPECT_EQ(cause_text(live.cause(Told{})), "closed while the warm-up was read");
    EXPECT_FALSE(live.missing_before(13 * kMinute, false));
    EXPECT_FALSE(live.missing_before(13 * kMinute, true));
    // The history gave 10; 11 and 12 may still come (the last of them late): the closed candle after them finds them
    // again, an update does not.
    live.delivered(10 * kMinute, std::nullopt);
    live.leave_tail(11 * kMinute);
    EXPECT_FALSE(live.missing_before(13 * kMinute, false));
    const auto again = live.missing_before(13 * kMinute, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->from, 11 * kMinute);
    EXPECT_EQ(again->count, 2u);
    EXPECT_TRUE(again->closed);
    live.went_without(11 * kMinute, 13 * kMinute);
    live.delivered(13 * kMinute, Told{1, 1, 0});
    EXPECT_FALSE(live.missing_before(14 * kMinute, true));
    EXPECT_EQ(cause_text(live.cause(Told{1, 1, 0})), "the service sent none");
    const auto next = live.missing_before(16 * kMinute, true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->from, 14 * kMinute);
    EXPECT_EQ(next->count, 2u);
    EXPECT_EQ(cause_text(live.cause(Told{2, 3, 2})),
              "the stream was down meanwhile; 1 row of it was left out, said above; 2 messages of the stream could not "
              "be read, said above");
    // What a candle behind the last one delivered is: delivered already (the warm-up's window included), one of a
    // stretch the run went without (late), or older than the run's first.
    EXPECT_FALSE(live.behind(14 * kMinute));
    EXPECT_EQ(live.behind(13 * kMinute), Behind::Again);
    EXPECT_EQ(live.behind(7 * kMinute), Behind::Again);
    EXPECT_EQ(live.behind(12 * kMinute), Behind::Late);
    EXPECT_EQ(live.behind(6 * kMinute), Behind::Old);
}

TEST(LiveRows, AStretchAsksTheHistoryForItsLatestCandlesUpToTheWindowsCapacityAndSaysTheRest) {
    using zq_core::domain::Interval;
    struct Case {
        Interval interval;
        MissingCandles missing;
        std::uint64_t capacity;
        MissingCandles asked;
        std::optional<MissingCandles> beyond;
    };
    constexpr std::uint64_t jan = 1'704'067'200'000;  // 2024-01-01T00:00:00Z
    constexpr std::uint64_t day = 86'400'000;
    const std::vector<Case> cases{
        {Interval::OneMinute, {0, 5 * kMinute, 5, false}, 5, {0, 5 * kMinute, 5, false}, std::nullopt},
        {Interval::OneMinute,
         {0, 5 * kMinute, 5, false},
         2,
         {3 * kMinute, 5 * kMinute, 2, false},
         MissingCandles{0, 3 * kMinute, 3, true}},
        // Months of their own lengths: January and February are said, March asked for.
        {Interval::OneMonth,
         {jan, jan + 91 * day, 3, true},
         1,
         {jan + 60 * day, jan + 91 * day, 1, true},
         MissingCandles{jan, jan + 60 * day, 2, true}},
    };
    const auto same = [](const MissingCandles& a, const MissingCandles& b) {
        return a.from == b.from && a.before == b.before && a.count == b.count && a.closed == b.closed;
    };
    for (const auto& [interval, missing, capacity, asked, beyond] : cases) {
        const StretchAsk ask = ask_of(missing, interval, capacity);
        EXPECT_TRUE(same(ask.asked, asked)) << ask.asked.from << " " << ask.asked.before << " " << ask.asked.count;
        ASSERT_EQ(ask.beyond.has_value(), beyond.has_value());
        if (beyond) {
            EXPECT_TRUE(same(*ask.beyond, *beyond)) << ask.beyond->from << " " << ask.beyond->count;
        }
    }
}

TEST(LiveRows, ADataRowGoesToItsPlaceOnceAndNeverBeforeAFullWindow) {
    utils::RingBuffer<utils::DataRow> window(3);
    const auto row = [](std::uint64_t start, const std::string& value) {
        return utils::DataRow{{"start", std::to_string(start)}, {"value", value}};
    };
    const auto starts = [&] {
        std::string out;
        for (const auto& held : window) {
            out += std::string(held.find("start")->second) + "=" + std::string(held.find("value")->second) + " ";
        }
        return out;
    };
    EXPECT_EQ(place_data_row(window, row(2, "a"), 2), DataPlace::Appended);
    EXPECT_EQ(place_data_row(window, row(4, "1.5"), 4), DataPlace::Appended);
    EXPECT_EQ(place_data_row(window, row(4, "1.5"), 4), DataPlace::Repeat);
    EXPECT_EQ(place_data_row(window, row(4, "1.50"), 4), DataPlace::Repeat);  // one number written two ways
    EXPECT_EQ(place_data_row(window, row(3, "c"), 3), DataPlace::Inserted);
    EXPECT_EQ(starts(), "2=a 3=c 4=1.5 ");
    EXPECT_EQ(place_data_row(window, row(3, "d"), 3), DataPlace::Inserted);  // another event of that moment, after it
    EXPECT_EQ(starts(), "3=c 3=d 4=1.5 ");
    EXPECT_EQ(place_data_row(window, row(1, "e"), 1), DataPlace::TooOld);
    EXPECT_EQ(place_data_row(window, row(5, "f"), 5), DataPlace::Appended);
    EXPECT_EQ(starts(), "3=d 4=1.5 5=f ");
}

}  // namespace
}  // namespace live_rows_test
}  // namespace kestrelon::runtime

// The candle intervals: the texts read as each, their names and forms, their lengths, and where a candle of each
// starts and closes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "zq_core/domain/interval.h"

namespace zq_core::domain {
namespace interval_test {
namespace {

using platform::text::debug;

// A bare number counts minutes, so `720` is twelve hours. The letter `m` alone means a month,
// whereas `1m` and `1` mean one minute.
TEST(Interval, ReadsShortForms) {
    const std::pair<std::string_view, Interval> cases[] = {
        {"15", Interval::FifteenMinute}, {"15m", Interval::FifteenMinute}, {"m", Interval::OneMonth},
        {"1m", Interval::OneMinute},     {"1", Interval::OneMinute},       {"tick", Interval::Tick},
        {"D", Interval::OneDay},         {"1W", Interval::OneWeek},        {"720", Interval::TwelveHour},
    };
    for (const auto& [text, interval] : cases) EXPECT_EQ(interval_from_text(text).value(), interval) << text;
    // Case counts and nothing is trimmed: `1h` is read but `1H` is not. A sensible length outside
    // the fixed set, such as `2d`, is refused as well.
    for (std::string_view bad : {"15M", " 1m", "1H", "", "3w", "2d"}) {
        auto r = interval_from_text(bad);
        ASSERT_FALSE(r.has_value()) << bad;
        EXPECT_EQ(r.error().message(), "Invalid interval: " + std::string(bad));
    }
    EXPECT_EQ(debug(Interval::OneWeek), "OneWeek");
    EXPECT_EQ(platform::json::to_string(Interval::OneWeek), "\"OneWeek\"");
    // The length of a month is a nominal 30 days; candle boundaries follow the calendar instead,
    // as tested further down.
    EXPECT_EQ(interval_length(Interval::OneMonth), std::chrono::hours(24 * 30));
}

// What a refusal of an unknown interval lists is every text read as an interval, each beside the interval's short
// form, and nothing else.
TEST(Interval, TheRefusalListsEverySpellingItReads) {
    const std::string listed = interval_short_forms();
    EXPECT_EQ(listed,
              "tick, 1m (or 1), 3m (or 3), 5m (or 5), 15m (or 15), 30m (or 30), 1h (or 60), 2h (or 120), 4h (or 240), "
              "6h (or 360), 12h (or 720), 1d (or 1D, D, d), 3d (or 3D), 1w (or W, w, 1W), 1M (or M, m)");
    // The marks are replaced by spaces, not erased, so neighbouring spellings stay apart: `1m (or
    // 1),` becomes the words `1m` and `1`. The opening mark includes the word `or`, which would
    // otherwise be left over and fail as an interval.
    std::string rest = listed;
    for (const std::string_view mark : {"(or ", ")", ","}) {
        for (auto at = rest.find(mark); at != std::string::npos; at = rest.find(mark)) {
            rest.replace(at, mark.size(), " ");
        }
    }
    std::istringstream words(rest);
    // Extraction skips runs of spaces, so the gaps left by the replacements do no harm.
    for (std::string word; words >> word;) EXPECT_TRUE(interval_from_text(word)) << word;
}

TEST(Interval, ATickIsKnownAtItsStartAndEveryCandleStartsOnItsGrid) {
    // A leap day in midweek puts the month length and the start of the week to the test at once.
    constexpr std::uint64_t kFeb29 = 1'709'164'800'000;  // 2024-02-29T00:00:00Z, a Thursday
    constexpr std::uint64_t kDay = 86'400'000;
    EXPECT_EQ(interval_length(Interval::Tick), std::chrono::milliseconds(0));
    // A tick has no length, so it closes at the very instant it starts.
    EXPECT_EQ(candle_close(kFeb29 + 17, Interval::Tick), kFeb29 + 17);
    // The close is found by calendar: from 1 February, 29 days lead to 1 March, where the nominal
    // 30 days would give 2 March.
    EXPECT_EQ(candle_close(kFeb29 - 28 * kDay, Interval::OneMonth), kFeb29 + kDay);  // February 2024: 29 days
    // Each row holds an instant, an interval and the expected start. Weeks begin on Monday, three
    // days before this Thursday. An instant that is itself a boundary starts its own candle. The
    // last row falls in a week that began in December 1969, which an unsigned time cannot express,
    // so the first Monday after the epoch, 5 January 1970, is given; that start lies after the
    // instant.
    const std::tuple<std::uint64_t, Interval, std::uint64_t> cases[] = {
        {kFeb29 + 17, Interval::Tick, kFeb29 + 17},
        {kFeb29 + 61'000, Interval::OneMinute, kFeb29 + 60'000},
        {kFeb29 + 13 * 3'600'000 + 5, Interval::TwelveHour, kFeb29 + 12 * 3'600'000},
        {kFeb29 + kDay - 1, Interval::OneWeek, kFeb29 - 3 * kDay},    // Monday 02-26
        {kFeb29 + kDay - 1, Interval::OneMonth, kFeb29 - 28 * kDay},  // 02-01
        {kFeb29 + kDay, Interval::OneMonth, kFeb29 + kDay},           // 03-01 itself
        {5, Interval::OneWeek, 4 * kDay},                             // its week began in 1969
    };
    for (const auto& [at, interval, start] : cases) EXPECT_EQ(candle_start(at, interval), start) << name(interval);
}

}  // namespace
}  // namespace interval_test
}  // namespace zq_core::domain

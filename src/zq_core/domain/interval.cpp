/*
 * Turns interval texts into Interval values and back, and computes where candles start and close
 * on a UTC grid. One table, indexed by the enum's value, supplies names, accepted texts and
 * lengths. Month candles bypass the table's length and go through the calendar, since months
 * differ in length. Times are unsigned milliseconds since the Unix epoch.
 */
#include "zq_core/domain/interval.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

namespace zq_core::domain {
namespace {

// The first form is the short form shown to users; the others are only alternatives for reading.
struct IntervalRow {
    std::string_view name;
    std::array<std::string_view, 4> forms;  // unused slots are empty and never match (empty text is refused)
    std::int64_t millis;
};

// Row order must match the Interval enum, because the row's index is cast to and from the enum's
// value: a row moved or inserted alone would shift every interval after it.
constexpr std::array<IntervalRow, 15> kIntervalRows{{
    {"Tick", {"tick"}, 0},  // a tick has no length: it is known at its start
    {"OneMinute", {"1m", "1"}, 60'000},
    {"ThreeMinute", {"3m", "3"}, 180'000},
    {"FiveMinute", {"5m", "5"}, 300'000},
    {"FifteenMinute", {"15m", "15"}, 900'000},
    {"ThirtyMinute", {"30m", "30"}, 1'800'000},
    {"OneHour", {"1h", "60"}, 3'600'000},
    {"TwoHour", {"2h", "120"}, 7'200'000},
    {"FourHour", {"4h", "240"}, 14'400'000},
    {"SixHour", {"6h", "360"}, 21'600'000},
    {"TwelveHour", {"12h", "720"}, 43'200'000},
    {"OneDay", {"1d", "1D", "D", "d"}, 86'400'000},
    {"ThreeDay", {"3d", "3D"}, 259'200'000},
    {"OneWeek", {"1w", "W", "w", "1W"}, 604'800'000},
    {"OneMonth", {"1M", "M", "m"}, 2'592'000'000},
}};

const IntervalRow& row(Interval interval) {
    const auto i = static_cast<std::size_t>(interval);
    // A value outside the enum gets the Tick row instead of reading past the table.
    return kIntervalRows[i < kIntervalRows.size() ? i : 0];
}

// The calendar month (UTC) the moment `at_ms` falls in; a moment beyond what the clock's time holds counts as its
// last.
std::chrono::year_month month_of(std::uint64_t at_ms) {
    using namespace std::chrono;
    // The cap comes before the cast: a larger unsigned value would turn negative and land before
    // 1970.
    const auto since_epoch = milliseconds(static_cast<std::int64_t>(
        std::min<std::uint64_t>(at_ms, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))));
    const year_month_day day{floor<days>(sys_time<milliseconds>(since_epoch))};
    return day.year() / day.month();
}

}  // namespace

std::string_view name(Interval interval) { return row(interval).name; }

std::string_view short_form(Interval interval) { return row(interval).forms[0]; }

std::expected<Interval, GeneralError> interval_from_text(std::string_view text) {
    if (!text.empty()) {
        for (std::size_t i = 0; i < kIntervalRows.size(); ++i) {
            for (const auto form : kIntervalRows[i].forms) {
                // Matching is case-sensitive, which keeps "1m" (a minute) apart from "1M" (a
                // month). "60" matches in row 6 and gives OneHour.
                if (!form.empty() && form == text) return static_cast<Interval>(i);
            }
        }
    }
    return std::unexpected(GeneralError("Invalid interval: " + std::string(text)));
}

std::string interval_short_forms() {
    std::string text;
    for (const auto& interval : kIntervalRows) {
        if (!text.empty()) text += ", ";
        text += interval.forms[0];
        std::string others;
        // Stops at the first empty slot, so a row's forms must be filled from the front. For
        // OneMinute this collects " (or 1", closed below to "1m (or 1)"; Tick has no other form
        // and gets no bracket.
        for (std::size_t i = 1; i < interval.forms.size() && !interval.forms[i].empty(); ++i) {
            others += (others.empty() ? " (or " : ", ") + std::string(interval.forms[i]);
        }
        if (!others.empty()) text += others + ")";
    }
    return text;
}

std::chrono::milliseconds interval_length(Interval interval) { return std::chrono::milliseconds(row(interval).millis); }

std::uint64_t calendar_month_millis(std::uint64_t at_ms) {
    using namespace std::chrono;
    const year_month month = month_of(at_ms);
    // Subtracts the first day of this month from the first day of the next; adding a month to
    // December rolls into January of the next year. February 1970 gives 28 days, 2'419'200'000 ms.
    const auto length = sys_days((month + months(1)) / 1) - sys_days(month / 1);
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(length).count());
}

std::uint64_t candle_close(std::uint64_t start_ms, Interval interval) {
    constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t span = interval == Interval::OneMonth ? calendar_month_millis(start_ms)
                                                              : static_cast<std::uint64_t>(row(interval).millis);
    // Compares before adding, because the unsigned sum would wrap round to a small, early time.
    return start_ms > kNever - span ? kNever : start_ms + span;
}

std::uint64_t candle_start(std::uint64_t at_ms, Interval interval) {
    constexpr std::uint64_t kDay = 86'400'000;
    switch (interval) {
        // Tick needs its own case: its length is 0, which the default branch would use as a
        // divisor.
        case Interval::Tick: return at_ms;
        case Interval::OneWeek: {
            // 1970-01-05, the first Monday, is 4 days after the epoch.
            constexpr std::uint64_t kWeek = 7 * kDay;
            constexpr std::uint64_t kFirstMonday = 4 * kDay;
            if (at_ms < kFirstMonday) return kFirstMonday;  // its week began before the epoch
            // Shifts the grid to begin on a Monday. For day 12 (1970-01-13), 12 - 4 = 8 and 8 % 7
            // = 1, so the start is day 11, Monday 1970-01-12.
            return at_ms - (at_ms - kFirstMonday) % kWeek;
        }
        case Interval::OneMonth: {
            using namespace std::chrono;
            const sys_days first = sys_days(month_of(at_ms) / 1);
            return static_cast<std::uint64_t>(duration_cast<milliseconds>(first.time_since_epoch()).count());
        }
        default: {
            const auto length = static_cast<std::uint64_t>(row(interval).millis);
            // Rounds down to a whole number of lengths: 1'000'000 ms at five minutes leaves
            // 100'000 over and starts at 900'000.
            return at_ms - at_ms % length;
        }
    }
}

}  // namespace zq_core::domain

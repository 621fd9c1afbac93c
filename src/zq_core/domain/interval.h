#pragma once

// The candle interval of a market-data topic, read from the short texts topics use ("1m", "4h", "1d").

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/json/write.h"
#include "platform/text/debug.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::domain {

enum class Interval : std::uint8_t {
    Tick = 0,
    OneMinute,
    ThreeMinute,
    FiveMinute,
    FifteenMinute,
    ThirtyMinute,
    OneHour,
    TwoHour,
    FourHour,
    SixHour,
    TwelveHour,
    OneDay,
    ThreeDay,
    OneWeek,
    OneMonth,
};

// "OneMinute": the debug and JSON form.
std::string_view name(Interval interval);

// "1m", "4h", "1d", "1M": the first of the texts read as the interval, the one refusals list it by.
std::string_view short_form(Interval interval);

// Exact match ("15m" and "15" are FifteenMinute, "m" is OneMonth); otherwise "Invalid interval: <text>".
std::expected<Interval, GeneralError> interval_from_text(std::string_view text);

// Every interval in order by its short form, with the other texts read as it: "tick, 1m (or 1), 3m (or 3), ...,
// 1d (or 1D, D, d), ..., 1M (or M, m)": what a refusal lists.
std::string interval_short_forms();

// The length of a candle of the interval: none for a tick, which is known at its start; a month counts as 30 days
// here (what orders intervals by length), its candles being calendar months (`candle_close`).
std::chrono::milliseconds interval_length(Interval interval);

// The length of the calendar month the moment `at_ms` (milliseconds since the Unix epoch) falls in: a month candle of
// 1 January closes on 1 February.
std::uint64_t calendar_month_millis(std::uint64_t at_ms);

// When a candle of `interval` that starts at `start_ms` (milliseconds since the Unix epoch) closes: its start plus its
// interval (`interval_length`), a month candle at the start of the next calendar month, a tick at its start; the
// largest value when that lies beyond what the type holds.
std::uint64_t candle_close(std::uint64_t start_ms, Interval interval);

// The start of the candle of `interval` that the moment `at_ms` falls in, on the venues' grid: up to 3d a whole number
// of intervals since the Unix epoch, 1w a Monday, 1M the 1st of a month, each at 00:00 UTC; a tick's is `at_ms`. A
// moment whose week began before the epoch (before Monday 1970-01-05) gets that Monday, the first week a start holds.
std::uint64_t candle_start(std::uint64_t at_ms, Interval interval);

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::Interval> {
    static void write(std::string& out, zq_core::domain::Interval v) { out.append(zq_core::domain::name(v)); }
};

// Written by name ("OneMinute").
template <>
struct platform::json::Writer<zq_core::domain::Interval> {
    static void write(Output& out, zq_core::domain::Interval v) { out.string(zq_core::domain::name(v)); }
};

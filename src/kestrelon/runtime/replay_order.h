#pragma once

// The rows of a backtest in the order the replay delivers them. A row is delivered at the moment it became
// known: a candle at its close (its "start" plus its interval; a month candle at the start of the next calendar
// month), a tick and a data row at their "start". So a 5-minute candle of 00:05 reaches the strategy after the
// 1-minute candle of 00:09, never before it has closed, and a tick of 00:04:30 before the 1-minute candle of 00:04.
//
// The trader is fed every candle in the same order; its market only moves forward (a coarser candle whose finer
// candles it has had brings only its close, trader/simulator/market_clock.h).

#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/runtime/backtest_replay.h"
#include "kestrelon/runtime/market_data.h"
#include "kestrelon/utils/row_places.h"
#include "zq_core/domain/interval.h"

namespace kestrelon::runtime {

struct ReplayRows {
    std::vector<ReplayTopic> topics;
    std::vector<ReplayRow> rows;
};

// A row's "start" in milliseconds since the Unix epoch; "Start time not present in data." or "Received NaN
// time in data" when it has none or it does not read as an unsigned decimal integer.
std::expected<std::uint64_t, RuntimeError> start_of(const utils::DataRow& row);
// The same, for a reader of many rows that keeps where "start" is among their keys.
std::expected<std::uint64_t, RuntimeError> start_of(const utils::DataRow& row, utils::RowPlaces<1>& start_place);
// The places `start_of` reads by.
inline utils::RowPlaces<1> start_place() { return utils::RowPlaces<1>({"start"}); }

namespace detail {
// The number the eight digits of `word` (the text's bytes, the first in the lowest) write; `digits` is cleared when a
// byte is no digit: each byte's high half 3, and adding 6 leaves it 3. Three multiplications combine the digits.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint64_t word, bool& digits) {
    digits = digits && (((word & 0xF0F0F0F0F0F0F0F0) | (((word + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
                        0x3333333333333333);
    word -= 0x3030303030303030;
    word = word * 10 + (word >> 8);  // pairs of digits in every other byte
    return static_cast<std::uint32_t>(((word & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
                                       ((word >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >>
                                      32);
}
}  // namespace detail

// The number a text of 1 to 19 decimal digits (no sign, no blank) writes; none for any other text. A row's times are
// 13 digits, read eight at a time: the last eight in one word, those before them in another read from the text's
// start and shifted so that zeros lead. Always inlined, as its callers are: the history check reads two per row, and
// GCC would call them.
[[gnu::always_inline]] inline std::optional<std::uint64_t> decimal_digits(std::string_view text) {
    static_assert(std::endian::native == std::endian::little, "eight digits are read as a little-endian word");
    constexpr std::size_t kSafeDigits = 19;  // no such text overflows
    const std::size_t size = text.size();
    bool digits = true;
    std::uint64_t value = 0;
    if (size > 8 && size <= 16) {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::memcpy(&head, text.data(), sizeof head);
        std::memcpy(&tail, text.data() + size - 8, sizeof tail);
        const std::size_t shift = 8 * (16 - size);  // the bytes of the tail that the head word holds too
        if (shift != 0) head = (head << shift) | (0x3030303030303030 >> (64 - shift));
        value = detail::eight_digits(head, digits) * 100'000'000 + detail::eight_digits(tail, digits);
    } else if (size == 0 || size > kSafeDigits) {
        return std::nullopt;
    } else {
        for (const char c : text) {
            const auto digit = static_cast<unsigned>(c - '0');
            digits = digits && digit < 10;
            value = value * 10 + digit;
        }
    }
    if (!digits) return std::nullopt;
    return value;
}

namespace detail {
std::expected<std::uint64_t, RuntimeError> start_from_text(std::optional<std::string_view> text);
}
// The same from the text of a row's "start" (none when the row has none). The usual text, up to 19 digits, is read
// here: every row's start is read several times between its download and its replay.
[[gnu::always_inline]] inline std::expected<std::uint64_t, RuntimeError> start_from(
    std::optional<std::string_view> text) {
    if (text) {
        if (const auto value = decimal_digits(*text)) return *value;
    }
    return detail::start_from_text(text);
}

// When a candle of `interval` that starts at `start` (milliseconds since the Unix epoch) closes: its start plus its
// interval, a month candle at the start of the next calendar month.
using zq_core::domain::candle_close;

// How many candles a series whose candle starts at `first` (in the span) has that close after `start_ms` and by
// `end_ms`: the candles of `interval` on the grid of `first`, which a history without gaps holds (the one the start
// falls in included: it is replayed at its close). Ticks have no grid: 0.
std::uint64_t candles_in_span(std::uint64_t first, zq_core::domain::Interval interval, std::int64_t start_ms,
                              std::int64_t end_ms);

// The first candle of a span from `start_ms` on the grid of a series whose candle starts at `first` (in the span): the
// one the start falls in, or the first one after it.
std::uint64_t first_in_span(std::uint64_t first, zq_core::domain::Interval interval, std::int64_t start_ms);

// Every row of every topic (candle topics, then data topics, each in its configured order), ordered by the
// moment it is delivered; at equal moments candles (shorter intervals first), then ticks, then data rows, then the
// gathered order. The rows move out of `data_map` into the replay; a topic configured twice shares them. Fails when a
// row's "start" does not read (before anything is replayed) or a candle topic names no interval.
std::expected<ReplayRows, RuntimeError> replay_order(HistoricalData& data_map,
                                                     const records::BacktestStrategyParams& params);

// A topic's history split at the backtest's span [start_ms, end_ms). The service answers a data topic's history
// without a range (its latest rows), and a candle topic's as a count of candles back from the end, which reaches
// before the start where the series misses candles in the span. A candle belongs to the span unless it closed by
// its start (one the start falls in has not: it is replayed at its close); a data row from its start on. A row whose
// moment is after the end (a candle's close, a data row's start) lies in the backtest's future and is dropped (a WARN
// line says how many); one at the end is replayed, a candle or a data row alike. Rows whose "start" does not
// read stay in `span`, for the replay's order to refuse. A candle topic's rows come checked (history_checks.h: oldest
// first, one per start): its split is found by bisection, reading a few starts rather than every one.
struct SpanRows {
    std::vector<utils::DataRow> before;  // those known by the span's start, in the order given
    std::vector<utils::DataRow> span;
};
SpanRows split_at_span(std::vector<utils::DataRow> rows, std::int64_t start_ms, std::int64_t end_ms,
                       const std::string& topic);

}  // namespace kestrelon::runtime

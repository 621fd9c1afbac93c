#pragma once

// The checks a history answer passes before its rows fill a window or reach a backtest's replay. A candle row is
// read here, once, as the answer is read: it is a candle for everything (the simulator, the windows, the current
// price), or the run fails before anything is replayed, naming the topic, the row and the field. Of the candles that
// read, a topic keeps one per start, oldest first, and never an update of the open candle; what is left out is counted,
// for the line that says so. The lines that say a series covers less than was asked are here too.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kestrelon/datasource/history_rows.h"
#include "kestrelon/runtime/runtime_services.h"
#include "kestrelon/utils/data_row.h"
#include "kestrelon/utils/ring_buffer.h"
#include "platform/log/level.h"
#include "platform/text/datetime.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/interval.h"
#include "zq_core/domain/symbol_info.h"

namespace kestrelon::runtime {

// Whole milliseconds since the Unix epoch, the fraction cut towards the past: how the history's times are written.
std::int64_t epoch_millis(platform::text::UtcTime time);

// A row's start (milliseconds since the Unix epoch) in RFC 3339, as lines and errors write it.
std::string start_text(std::uint64_t millis);

// How lines and errors name a topic: without its last "|" piece ("candles-1m-BTC/USDT-bybit_linear"), as the
// strategy's handlers get it.
std::string shown_topic(const std::string& topic);
// Several topics so named, in their order, joined by ", ".
std::string shown_topics(const std::vector<std::string>& topics);

// Why a row is no row of its topic: its start, when that reads, and the fault, worded as `check_history` words it.
// `ahead`: the fault is a start ahead of the present, a row no service has yet (a live road leaves it out, said,
// where a row that is no row fails a history); `open`: the row is an update of the open candle, which a history leaves
// out whatever it holds.
struct RowFault {
    std::optional<std::uint64_t> start;
    std::string text;
    bool ahead = false;
    bool open = false;
};

// A row left out, with why.
struct LeftOutRow {
    RowFault fault;
    utils::DataRow row;
};

struct CheckedHistory {
    std::vector<utils::DataRow> rows;  // candles: oldest first, one per start (ticks: each); data rows: as they came
    std::size_t repeated = 0;          // candles left out whose start an earlier row of the answer had
    std::size_t open = 0;              // updates of the open candle ("confirm": "false") left out
    std::size_t unclosed = 0;          // candles without "confirm" left out whose close is after the present
    std::size_t early = 0;             // candles whose "confirm" says closed left out whose close is after the present
    std::size_t not_history = 0;       // warm-up candles left out that close after the backtest's start
    std::size_t ahead = 0;             // rows left out whose start lies ahead of the present (see `RowFault`)
    std::optional<LeftOutRow> first_ahead;
};

// The symbols' rules, whose tick the simulator cuts every price to (zq_core/domain/symbol_steps.h): a candle's price
// that the cut leaves at 0 is no price. A symbol without rules has its prices checked for being above 0 only.
using PriceTicks = std::unordered_map<zq_core::domain::CurrencyPair, zq_core::domain::UnifiedSymbolInfo>;

// A topic's rows as the service answered them, checked. Every row needs a "start" that reads (see `start_of`). A
// candle topic's rows besides are candles: "open", "high", "low", "close" and "volume", each a finite number, the
// prices above 0 and not cut to 0 at the symbol's tick, the open and the close within low–high, the volume not
// below 0, the start on the interval's grid (up to 3d a whole number of intervals since the Unix epoch, 1w on a
// Monday, 1M on the 1st of a month, each at 00:00 UTC; tick rows have none); but for the updates of the open candle
// ("confirm" exactly "false"), which are left out unread, as candles that repeat the start of an earlier row are.
// A tick topic's rows are trades: each is kept, those of one millisecond in the order they came.
// Fails at the first row that is no candle with "Failed to read the history of <topic> row <start>: <fault>" (the
// row's start in RFC 3339, or its place in the answer when the start is the fault), the fault naming the field and
// its value (`"close" is "abc", not a number`).
RuntimeResult<CheckedHistory> check_history(const std::string& topic, std::vector<utils::DataRow> rows,
                                            const PriceTicks& ticks = {});

// What a row is to its topic, as every road takes it.
enum class RowKind {
    Closed,  // a closed candle
    Open,    // an update of the open candle
    Data,    // a row of a data topic
};
struct RowVerdict {
    std::uint64_t start = 0;
    RowKind kind = RowKind::Closed;
    // An update of the open candle whose "confirm" says it closed (any value but "false"): its close is after the
    // present, and a candle is not closed before its close, whatever it says.
    bool early = false;
};

// How far ahead of the present a data row's start may lie (a clock a little off); a candle's may lie its interval
// ahead.
inline constexpr std::uint64_t kDataRowLeadMs = 60'000;

// The one set of checks every row the service sends goes through, whichever road it comes by (a history answer, the
// stream, a live run's warm-up, the history asked again, a data topic's history and stream): every row needs a "start"
// that reads, and a candle topic's row is a candle of the topic besides (see `check_history`), an update of the open
// candle included. Judged by a present (a live run's: the machine's clock, in milliseconds since the Unix epoch), a
// row's start may not lie ahead of it by more than its candle's interval (a data row's: `kDataRowLeadMs`), and a
// candle is an update of the open candle when its "confirm" is "false" or when it closes after the present, whatever
// its "confirm" says (`RowVerdict::early` when it says closed); without a present (a backtest's history, whose span
// and warm-up are cut by their own times) a candle is closed but for "confirm" "false".
class RowCheck {
public:
    RowCheck(const std::string& topic, const PriceTicks& ticks);
    ~RowCheck();
    RowCheck(RowCheck&&) noexcept;
    RowCheck& operator=(RowCheck&&) noexcept;

    // What the row is, or why it is none of the topic's.
    std::expected<RowVerdict, RowFault> check(const utils::DataRow& row,
                                              std::optional<std::uint64_t> present = std::nullopt);
    bool candles() const;
    // A candle topic's interval; none for a data topic, or one whose interval does not read.
    std::optional<zq_core::domain::Interval> interval() const;

    class Rules;  // the rules themselves, which the history's checks share

private:
    std::unique_ptr<Rules> rules_;
};

// The machine's clock, a live road's present (unless the run's services give another, `RuntimeServices::present`).
PresentClock machine_present();

// Whether two rows hold the same fields with the same values, a number written two ways ("1.5" and "1.50") being one
// value: a repeat, as the history's checks leave it out.
bool same_row(const utils::DataRow& a, const utils::DataRow& b);

// The same checks, of every topic of one history answer, made on each row as the reader reads it
// (datasource::HistoryRowCheck), so that the rows are read once. `result` gives a topic's rows checked; the rows of a
// source that did not hand them to the checks (a stand-in with its rows at hand) are checked there.
// Judged by `present` (a live road's), a row ahead of it is left out and counted (`CheckedHistory::ahead`), and a
// candle that closes after it is no history, whatever its "confirm" says (`unclosed`, `early`).
class HistoryChecks final : public datasource::HistoryRowCheck {
public:
    explicit HistoryChecks(PriceTicks ticks = {}, PresentClock present = {});
    ~HistoryChecks() override;
    HistoryChecks(const HistoryChecks&) = delete;
    HistoryChecks& operator=(const HistoryChecks&) = delete;

    bool begin(std::string_view topic) override;
    bool keep(const utils::DataRow& row) override;
    void forget() override;

    // The topic's rows of the answer (those `keep` kept, or all of them when none went through it), checked.
    RuntimeResult<CheckedHistory> result(const std::string& topic, std::vector<utils::DataRow> rows);

private:
    class Topic;
    Topic& topic(std::string_view name);

    PriceTicks ticks_;
    PresentClock present_;
    std::map<std::string, std::unique_ptr<Topic>, std::less<>> topics_;
    Topic* reading_ = nullptr;
};

// Leaves out of a candle topic's warm-up the candles that close after the backtest's start (counted in
// `not_history`): they are the span's, which the replay has from its own answer (one the start falls in is replayed
// at its close).
void keep_history_before(CheckedHistory& history, const std::string& topic, std::int64_t start_ms);

// Rows of one topic and start are one candle whichever of a backtest's answers holds them (not ticks, each a trade): a
// start that a candle topic's span answer (`span`, checked, oldest first) and its warm-up answer (`warm_up`, likewise)
// both hold with another value fails naming both ("Failed to read the history of <topic> row <start>: "close" is
// "100.00" in the warm-up's answer and "101.00" in the span's answer"). One they hold alike is left out of one of them
// as before: the warm-up's copy of a candle that closes after the start, the span's of one before it.
RuntimeResult<void> compare_with_warm_up(const std::string& topic, const std::vector<utils::DataRow>& span,
                                         const std::vector<utils::DataRow>& warm_up);

// Says, at `level`, what `check_history` left out of `what` ("the warm-up", "the backtest's span"), if anything; rows
// ahead of the present at WARN, naming the first: "[Runtime] Left out 1 row of the history of <topic> for the warm-up,
// ahead of the present: row <start>: <fault>; the row: {...}".
void log_left_out(const std::string& topic, const CheckedHistory& history, std::string_view what,
                  platform::log::Level level);

// Says at WARN when a topic's window starts with fewer than the `count` rows of warm-up asked for, and the stretch
// those it holds cover (a candle topic's to its last candle's close).
void warn_short_warm_up(const std::string& topic, const utils::RingBuffer<utils::DataRow>& window, std::size_t count);

// What a candle topic's rows in the span (oldest first) cover: the first and the last one's starts, and the candles
// the span [start_ms, end_ms) holds on their grid (`candles_in_span`; for ticks, which have none, the rows, the span
// being read whole); none without a row or with a start unread.
struct SpanCoverage {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t in_span = 0;
};
std::optional<SpanCoverage> span_coverage(const std::vector<utils::DataRow>& rows, zq_core::domain::Interval interval,
                                          std::int64_t start_ms, std::int64_t end_ms);

// The stretches of the span [start_ms, end_ms) that a candle topic's rows in it (oldest first, one per start, on their
// grid) miss: how many, and the first one's start and the close of its last candle. None when they miss none (or a
// start does not read).
struct MissingStretches {
    std::size_t count = 0;
    std::pair<std::uint64_t, std::uint64_t> first;  // [from, before), milliseconds since the Unix epoch
};
std::optional<MissingStretches> missing_stretches(const std::vector<utils::DataRow>& rows,
                                                  zq_core::domain::Interval interval, std::int64_t start_ms,
                                                  std::int64_t end_ms);

// Says at WARN that a candle topic's rows in the span (oldest first, at least one) are fewer than the candles the
// span holds on their grid, with the span, the stretch they cover, and how many stretches they miss and the first.
void warn_short_span(const std::string& topic, const std::vector<utils::DataRow>& rows, platform::text::UtcTime start,
                     platform::text::UtcTime end);

// Says at WARN that a topic has no row in the span [start, end): the backtest replays none of it.
void warn_empty_span(const std::string& topic, platform::text::UtcTime start, platform::text::UtcTime end);

}  // namespace kestrelon::runtime

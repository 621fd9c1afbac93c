#include "kestrelon/runtime/history_checks.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/replay_order.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "kestrelon/utils/row_places.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/excerpt.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/time.h"
#include "zq_core/domain/symbol_steps.h"

namespace kestrelon::runtime {

namespace {

using platform::text::UtcTime;
using zq_core::domain::Interval;

// A value as the texts about it quote it: its debug form, cut short when long.
std::string quoted(std::string_view value) {
    constexpr std::size_t kShown = 64;
    std::string out;
    platform::text::write_str_debug(out, platform::text::excerpt(value, kShown));
    return out;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

RuntimeError no_candle(const std::string& topic, std::string_view row, std::string_view fault) {
    return RuntimeError(fmt::format("Failed to read the history of {} row {}: {}", shown_topic(topic), row, fault));
}

// Where the rows of a topic end: a candle at its close, a tick and a data row at its start. "to before <close>" for a
// candle (a tick, or a topic whose interval does not read: "to <start>").
std::string stretch_end(const std::string& topic, std::uint64_t last_start) {
    if (is_candle_topic(topic)) {
        if (auto interval = datasource::interval_from_topic(topic); interval && *interval != Interval::Tick) {
            return "to before " + start_text(candle_close(last_start, *interval));
        }
    }
    return "to " + start_text(last_start);
}

// The fields a candle is read by, in key order (RowPlaces finds them once for each set of keys the rows come with).
constexpr std::array<std::string_view, 8> kCandleKeys{"close", "confirm", "end",   "high",
                                                      "low",   "open",    "start", "volume"};
enum CandleKey : std::size_t { kClose, kConfirm, kEnd, kHigh, kLow, kOpen, kStart, kVolume };
using CandlePlaces = utils::RowPlaces<kCandleKeys.size()>;
// A field's text, or a null view when the row has no such field.
using CandleTexts = std::array<std::string_view, kCandleKeys.size()>;
bool present(std::string_view text) { return text.data() != nullptr; }

CandleTexts candle_texts(CandlePlaces& places, const utils::DataRow& row) {
    const auto& at = places.of(row);
    const auto text = [&](std::size_t k) {
        return at[k] == CandlePlaces::kNone ? std::string_view() : row.value_at(at[k]);
    };
    static_assert(std::tuple_size_v<CandleTexts> == 8);
    return {text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7)};  // each set once, none zeroed
}

// The smallest step of a symbol's prices: the simulator cuts every price to a multiple of the symbol's tick.
struct PriceTick {
    zq_core::domain::UnifiedSymbolInfo rules;
    double step = 1.0;  // the tick (zq_core::domain::price_step)
    std::string symbol;

    // Whether the cut leaves `price` (above 0) at 0. Only a price below two steps can be cut to 0; the cut itself
    // (with its allowance for float noise) decides.
    bool cuts_to_zero(double price) const {
        if (price >= 2 * step) return false;
        const auto cut = zq_core::domain::cut_to_tick(price, rules);
        return cut && *cut == 0;
    }
    std::string step_text() const { return zq_core::domain::step_text(step); }
};

// Why a row whose fields are `texts` is no candle (e.g. `"close" is "abc", not a number`); none for a candle.
std::optional<std::string> candle_fault(const CandleTexts& texts, const std::optional<PriceTick>& tick) {
    double values[std::size(kCandleKeys)];  // those of the numbers, each set before it is read
    for (const CandleKey key : {kOpen, kHigh, kLow, kClose, kVolume}) {
        const std::string_view name = kCandleKeys[key];
        if (!present(texts[key])) return fmt::format("\"{}\" is missing", name);
        const auto value = zq_core::utils::parse_float_text(texts[key]);
        if (!value) return fmt::format("\"{}\" is {}, not a number", name, quoted(texts[key]));
        if (!std::isfinite(*value)) return fmt::format("\"{}\" is {}, not a finite number", name, quoted(texts[key]));
        values[key] = *value;
    }
    const auto text = [&](CandleKey key) { return quoted(texts[key]); };
    for (const CandleKey price : {kOpen, kHigh, kLow, kClose}) {
        if (!(values[price] > 0)) return fmt::format("\"{}\" is {}, not above 0", kCandleKeys[price], text(price));
    }
    if (tick) {
        for (const CandleKey price : {kOpen, kHigh, kLow, kClose}) {
            if (tick->cuts_to_zero(values[price])) {
                return fmt::format("\"{}\" is {}, which is 0 at the tick of {} ({})", kCandleKeys[price], text(price),
                                   tick->symbol, tick->step_text());
            }
        }
    }
    if (values[kHigh] < values[kLow]) return fmt::format("\"high\" is {}, below \"low\" ({})", text(kHigh), text(kLow));
    for (const CandleKey price : {kOpen, kClose}) {
        if (values[price] < values[kLow] || values[price] > values[kHigh]) {
            return fmt::format("\"{}\" is {}, outside \"low\"–\"high\" ({}–{})", kCandleKeys[price], text(price),
                               text(kLow), text(kHigh));
        }
    }
    if (values[kVolume] < 0) return fmt::format("\"volume\" is {}, below 0", text(kVolume));
    return std::nullopt;
}

// Why a candle of `interval` (written `written`) cannot start at `start`: the venues' grid is a whole number of
// intervals since the Unix epoch up to 3d, a Monday for 1w, the 1st of a month for 1M, each at 00:00 UTC; tick rows
// have none.
std::optional<std::string> grid_fault(std::uint64_t start, Interval interval, std::string_view written) {
    if (zq_core::domain::candle_start(start, interval) == start) return std::nullopt;
    switch (interval) {
        case Interval::OneWeek:
            return fmt::format("\"start\" is off the {} grid: a {} candle starts on a Monday at 00:00 UTC", written,
                               written);
        case Interval::OneMonth:
            return fmt::format("\"start\" is off the {} grid: a {} candle starts on the 1st of a month at 00:00 UTC",
                               written, written);
        default:
            return fmt::format(
                "\"start\" is off the {} grid: a {} candle starts a whole number of {} after 1970-01-01T00:00:00Z",
                written, written, written);
    }
}

// Why a candle of `interval` (written `written`) that starts at `start` cannot have the "end" `text`: a candle ends a
// millisecond before its close, so a row of another interval (a 5m row in a 1m answer) is no candle of the topic.
std::optional<std::string> end_fault(std::uint64_t start, std::string_view text, Interval interval,
                                     std::string_view written) {
    const std::uint64_t end = candle_close(start, interval) - 1;
    if (const auto read = start_from(text); read && *read == end) return std::nullopt;
    return fmt::format("\"end\" is {}, where a {} candle of this start ends at \"{}\" (its start + {} − 1 ms)",
                       quoted(text), written, end, written);
}

// A row's value as rows are compared by: a finite number by its value (a number written two ways, "1.5" and "1.50",
// is one value), any other text by its text. Numbers order before texts.
struct RowValue {
    std::optional<double> number;
    std::string_view text;

    explicit RowValue(std::string_view value) : text(value) {
        if (const auto read = zq_core::utils::parse_float_text(value); read && std::isfinite(*read)) number = *read;
    }
    bool operator==(const RowValue& other) const {
        return number ? other.number && *number == *other.number : !other.number && text == other.text;
    }
    bool operator<(const RowValue& other) const {
        if (number && other.number) return *number < *other.number;
        if (number || other.number) return number.has_value();
        return text < other.text;
    }
};

// How the two rows a difference is of are named: the first and a later row of one answer, or two answers.
struct RowNames {
    std::string_view first = "the first row of this start";
    std::string_view later = "a later one";
};

// Where two rows differ: the first field, in key order, that one lacks or that holds another value (see `RowValue`);
// none when they are the same row.
std::optional<std::string> first_difference(const utils::DataRow& first, const utils::DataRow& later,
                                            RowNames names = {}) {
    auto a = first.begin();
    auto b = later.begin();
    while (a != first.end() || b != later.end()) {
        if (b == later.end() || (a != first.end() && (*a).first < (*b).first)) {
            return fmt::format("\"{}\" is {} in {} and missing in {}", (*a).first, quoted((*a).second), names.first,
                               names.later);
        }
        if (a == first.end() || (*b).first < (*a).first) {
            return fmt::format("\"{}\" is missing in {} and {} in {}", (*b).first, names.first, quoted((*b).second),
                               names.later);
        }
        if ((*a).second != (*b).second && !(RowValue((*a).second) == RowValue((*b).second))) {
            return fmt::format("\"{}\" is {} in {} and {} in {}", (*a).first, quoted((*a).second), names.first,
                               quoted((*b).second), names.later);
        }
        ++a;
        ++b;
    }
    return std::nullopt;
}

// What a "start" that does not read is: `Received NaN time in data: "start" is "-5", below 0 (...)`.
std::string start_value_fault(std::string_view value) {
    std::string_view what = "not a number";
    if (value.empty()) {
        what = "empty";
    } else if (const auto number = zq_core::utils::parse_float_text(value); number && std::isfinite(*number)) {
        if (*number < 0 || value.front() == '-') {
            what = "below 0";
        } else if (*number != std::floor(*number)) {
            what = "not a whole number of milliseconds";
        } else if (value.find_first_not_of("0123456789") == std::string_view::npos) {
            what = "beyond the latest time a start can hold";
        } else {
            what = "not written in decimal digits alone";
        }
    }
    return fmt::format(
        "Received NaN time in data: \"start\" is {}, {} (a start is a whole number of milliseconds "
        "since 1970-01-01T00:00:00Z, written in decimal digits)",
        quoted(value), what);
}

// The fault of a row whose start lies ahead of the present by more than `lead` ("1m", "a minute").
std::string ahead_text(std::uint64_t start, std::uint64_t now, std::string_view lead) {
    return fmt::format("\"start\" is {}, ahead of the present ({}) by more than {}", start_text(start), start_text(now),
                       lead);
}

// Two rows of one start that differ: the start and where they differ.
struct Conflict {
    std::uint64_t start = 0;
    std::string difference;
};

}  // namespace

bool same_row(const utils::DataRow& a, const utils::DataRow& b) { return !first_difference(a, b); }

namespace {

// Which of two rows comes first in an order of rows by content in which rows of the same values are neighbours.
bool before_by_content(const utils::DataRow& a, const utils::DataRow& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first < y.first;
        return RowValue(x.second) < RowValue(y.second);
    });
}

// What the rows of one start of a topic are.
enum class RowsOfAStart {
    OneCandle,  // a candle topic's: one candle
    EachTrade,  // a tick topic's: each a trade (several may happen in one millisecond)
    EachEvent,  // a data topic's: each an event, a repeat of one the same event sent again
};

// Leaves out the rows that repeat an earlier row of the same start, counting them; `starts` are the rows'. Candles
// (`OneCandle`) are ordered by start, and two of one start that differ in any value are a conflict: which of them is
// the candle cannot be told. Ticks are ordered by start too, each kept, those of one start in the order they came.
// Data rows keep the order they came in; only a repeat of an earlier row of its start (the same values, as candles are
// compared) is left out, and rows of one start that differ are each kept (a data topic may have several events at
// one moment).
std::optional<Conflict> leave_out_repeats(std::vector<utils::DataRow>& rows, const std::vector<std::uint64_t>& starts,
                                          RowsOfAStart kind, std::size_t& repeated) {
    if (kind == RowsOfAStart::EachTrade) {
        if (std::is_sorted(starts.begin(), starts.end())) return std::nullopt;
    } else if (std::adjacent_find(starts.begin(), starts.end(), std::greater_equal<>()) == starts.end()) {
        return std::nullopt;  // the usual answer is in order already, one row per start
    }
    const bool one_per_start = kind == RowsOfAStart::OneCandle;
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return starts[a] < starts[b]; });
    std::vector<bool> left_out(rows.size(), false);
    for (auto group = order.begin(); group != order.end();) {
        const auto next = std::find_if(group, order.end(), [&](std::size_t i) { return starts[i] != starts[*group]; });
        if (one_per_start) {
            // The first row of a start is the candle only when every later one repeats it.
            for (auto i = group + 1; i != next; ++i) {
                if (auto difference = first_difference(rows[*group], rows[*i])) {
                    return Conflict{starts[*i], std::move(*difference)};
                }
                left_out[*i] = true;
            }
        } else if (kind == RowsOfAStart::EachEvent && next - group > 1) {
            // Ordered by content, the answer's order kept among equal rows: a repeat follows the row it repeats.
            std::vector<std::size_t> same(group, next);
            std::stable_sort(same.begin(), same.end(),
                             [&](std::size_t a, std::size_t b) { return before_by_content(rows[a], rows[b]); });
            for (std::size_t i = 1; i < same.size(); ++i) {
                if (same_row(rows[same[i - 1]], rows[same[i]])) left_out[same[i]] = true;
            }
        }
        group = next;
    }
    std::vector<utils::DataRow> kept;
    kept.reserve(rows.size());
    if (kind != RowsOfAStart::EachEvent) {
        for (const std::size_t i : order) {
            if (!left_out[i]) kept.push_back(std::move(rows[i]));
        }
    } else {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!left_out[i]) kept.push_back(std::move(rows[i]));
        }
    }
    repeated += rows.size() - kept.size();
    rows = std::move(kept);
    return std::nullopt;
}

}  // namespace

PresentClock machine_present() {
    return [] { return zq_core::utils::now_millis(); };
}

std::int64_t epoch_millis(UtcTime time) {
    return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

std::string start_text(std::uint64_t millis) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::chrono::sys_time<std::chrono::milliseconds> time(
        std::chrono::milliseconds(static_cast<std::int64_t>(std::min(millis, largest))));
    return platform::text::format_rfc3339(time);
}

std::string shown_topic(const std::string& topic) {
    std::string key = buffer_key(topic);
    return key.empty() ? topic : key;
}

std::string shown_topics(const std::vector<std::string>& topics) {
    std::vector<std::string> shown;
    shown.reserve(topics.size());
    for (const auto& topic : topics) shown.push_back(shown_topic(topic));
    return fmt::format("{}", fmt::join(shown, ", "));
}

// What a row of one topic must be: the rules of its interval and symbol, found once, and the places of the fields
// they read among a row's keys.
class RowCheck::Rules {
public:
    Rules(const std::string& name, const PriceTicks& ticks) {
        candles_ = is_candle_topic(name);
        if (!candles_) return;
        if (auto interval = datasource::interval_from_topic(name)) {
            interval_ = *interval;
            const auto first = name.find('-');
            written_ = name.substr(first + 1, name.find('-', first + 1) - first - 1);
            ends_ = *interval != Interval::Tick;
            if (ends_ && *interval != Interval::OneMonth) {
                end_after_ = static_cast<std::uint64_t>(zq_core::domain::interval_length(*interval).count()) - 1;
            }
        }
        if (auto symbol = datasource::currency_pair_from_topic(name)) {
            if (const auto found = ticks.find(*symbol); found != ticks.end()) {
                tick_ = PriceTick{found->second, zq_core::domain::price_step(found->second),
                                  platform::text::display(*symbol)};
            }
        }
    }

    bool candles() const { return candles_; }
    const std::optional<Interval>& interval() const { return interval_; }
    CandleTexts texts(const utils::DataRow& row) { return candle_texts(places_, row); }

    // The row's start, or what is wrong with it.
    static std::expected<std::uint64_t, std::string> start(const CandleTexts& texts) {
        const std::optional<std::string_view> written =
            present(texts[kStart]) ? std::optional<std::string_view>(texts[kStart]) : std::nullopt;
        const auto start = start_from(written);
        if (!start) return std::unexpected(written ? start_value_fault(*written) : start.error().message());
        return *start;
    }

    // Why a candle topic's row that starts at `start` is no candle of the topic; none for a candle.
    std::optional<std::string> candle_fault(const CandleTexts& texts, std::uint64_t start) const {
        auto fault = runtime::candle_fault(texts, tick_);
        if (!fault && interval_) fault = grid_fault(start, *interval_, written_);
        if (!fault && ends_ && present(texts[kEnd]) &&
            !(end_after_ && decimal_digits(texts[kEnd]) == start + end_after_)) {
            fault = end_fault(start, texts[kEnd], *interval_, written_);
        }
        return fault;
    }

    // What the row whose fields are `texts` is, or why it is none of the topic's (RowCheck::check).
    std::expected<RowVerdict, RowFault> judge(const CandleTexts& texts, std::optional<std::uint64_t> now) const {
        const auto start = Rules::start(texts);
        if (!start) return std::unexpected(RowFault{std::nullopt, start.error()});
        if (!candles_) {
            if (now && *start > *now && *start - *now > kDataRowLeadMs) {
                return std::unexpected(RowFault{*start, ahead_text(*start, *now, "a minute"), true});
            }
            return RowVerdict{*start, RowKind::Data};
        }
        // Ticks are trades, which close nothing; a topic whose interval does not read has no close to judge by.
        const bool closes = ends_;
        const bool says_open = texts[kConfirm] == "false";
        const bool unclosed = closes && now && candle_close(*start, *interval_) > *now;
        const bool open = says_open || unclosed;
        const RowKind kind = open ? RowKind::Open : RowKind::Closed;
        if (auto fault = candle_fault(texts, *start)) return std::unexpected(RowFault{*start, *fault, false, open});
        // A candle whose start lies beyond the present and a whole interval more is no candle any service has: were it
        // taken, it would be the current price, and every real candle after it would count as delivered already.
        if (closes && now && *start > *now && *start - *now > candle_close(*start, *interval_) - *start) {
            return std::unexpected(RowFault{*start, ahead_text(*start, *now, written_), true, open});
        }
        return RowVerdict{*start, kind, unclosed && !says_open && present(texts[kConfirm])};
    }

private:
    bool candles_ = false;
    std::optional<Interval> interval_;
    std::string written_;  // the interval as the topic writes it ("1m")
    bool ends_ = false;    // its candles' "end" is checked: every interval but tick
    // How long after its start a candle ends, when every candle of the interval is as long (not for months); 0: none.
    std::uint64_t end_after_ = 0;
    std::optional<PriceTick> tick_;
    CandlePlaces places_{kCandleKeys};
};

RowCheck::RowCheck(const std::string& topic, const PriceTicks& ticks) : rules_(std::make_unique<Rules>(topic, ticks)) {}
RowCheck::~RowCheck() = default;
RowCheck::RowCheck(RowCheck&&) noexcept = default;
RowCheck& RowCheck::operator=(RowCheck&&) noexcept = default;

bool RowCheck::candles() const { return rules_->candles(); }

std::optional<zq_core::domain::Interval> RowCheck::interval() const { return rules_->interval(); }

std::expected<RowVerdict, RowFault> RowCheck::check(const utils::DataRow& row, std::optional<std::uint64_t> present) {
    return rules_->judge(rules_->texts(row), present);
}

// The checks of one topic's rows, made one row at a time.
class HistoryChecks::Topic {
public:
    Topic(std::string name, const PriceTicks& ticks) : name_(std::move(name)), rules_(name_, ticks) {}

    // The answer lists the topic (again): what its rows so far said is not the answer's.
    void restart() { read_ = {}; }

    bool keep(const utils::DataRow& row, const PresentClock& present) {
        Read& read = read_;
        read.through = true;
        ++read.seen;
        if (read.fault) return false;
        const CandleTexts texts = rules_.texts(row);
        auto verdict = rules_.judge(texts, present ? std::optional(present()) : std::nullopt);
        if (!verdict) {
            RowFault& fault = verdict.error();
            if (fault.ahead) {  // said, whatever else it is
                if (read.ahead++ == 0) read.first_ahead = LeftOutRow{std::move(fault), row};
            } else if (fault.open) {  // no history, whatever it holds
                ++read.open;
            } else {
                read.fault = fault.start ? Fault{0, start_text(*fault.start), std::move(fault.text)}
                                         : Fault{read.seen, {}, std::move(fault.text)};
            }
            return false;
        }
        if (verdict->kind == RowKind::Open) {
            ++(texts[kConfirm] == "false" ? read.open : verdict->early ? read.early : read.unclosed);
            return false;
        }
        follow_order(verdict->start);
        return true;
    }

    // `rows`: those `keep` kept, or, when no row went through it, all of the topic's.
    RuntimeResult<CheckedHistory> result(std::vector<utils::DataRow> rows, const PresentClock& present) {
        if (!read_.through) {
            std::size_t kept = 0;
            for (auto& row : rows) {
                if (keep(row, present)) rows[kept++] = std::move(row);
            }
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
        }
        if (const auto& fault = read_.fault) {
            const std::string row = fault->place > 0 ? fmt::format("{} of {}", fault->place, read_.seen) : fault->row;
            return std::unexpected(no_candle(name_, row, fault->text));
        }
        CheckedHistory out;
        out.open = read_.open;
        out.unclosed = read_.unclosed;
        out.early = read_.early;
        out.ahead = read_.ahead;
        out.first_ahead = read_.first_ahead;
        if (!read_.in_order) {
            std::vector<std::uint64_t> starts;
            starts.reserve(rows.size());
            for (const auto& row : rows) starts.push_back(start_of(row).value_or(0));  // kept rows' starts read
            const auto interval = rules_.interval();
            const RowsOfAStart kind = !rules_.candles()                         ? RowsOfAStart::EachEvent
                                      : interval && *interval == Interval::Tick ? RowsOfAStart::EachTrade
                                                                                : RowsOfAStart::OneCandle;
            if (auto conflict = leave_out_repeats(rows, starts, kind, out.repeated)) {
                return std::unexpected(no_candle(name_, start_text(conflict->start), conflict->difference));
            }
        }
        out.rows = std::move(rows);
        return out;
    }

private:
    // A row of `start` is kept: whether the rows kept so far each start after the one before.
    void follow_order(std::uint64_t start) {
        if (read_.kept > 0 && start <= read_.last_start) read_.in_order = false;
        read_.last_start = start;
        ++read_.kept;
    }

    struct Fault {
        std::size_t place = 0;  // the row's place in the answer when its start is the fault, else 0
        std::string row;        // else its start
        std::string text;
    };
    // What the rows read so far said.
    struct Read {
        bool through = false;      // rows went through `keep`
        std::size_t seen = 0;      // rows of the answer
        std::size_t kept = 0;      // rows kept
        std::size_t open = 0;      // updates of the open candle left out ("confirm" "false")
        std::size_t unclosed = 0;  // candles without "confirm" left out that close after the present
        std::size_t early = 0;     // candles said closed left out that close after the present
        std::size_t ahead = 0;     // rows left out that start ahead of the present
        std::optional<LeftOutRow> first_ahead;
        bool in_order = true;  // each row kept starts after the one before
        std::uint64_t last_start = 0;
        std::optional<Fault> fault;  // the first row that is no candle
    };

    std::string name_;
    RowCheck::Rules rules_;
    Read read_;
};

HistoryChecks::HistoryChecks(PriceTicks ticks, PresentClock present)
    : ticks_(std::move(ticks)), present_(std::move(present)) {}

HistoryChecks::~HistoryChecks() = default;

HistoryChecks::Topic& HistoryChecks::topic(std::string_view name) {
    auto found = topics_.find(name);
    if (found == topics_.end()) {
        found = topics_.emplace(std::string(name), std::make_unique<Topic>(std::string(name), ticks_)).first;
    }
    return *found->second;
}

bool HistoryChecks::begin(std::string_view name) {
    reading_ = &topic(name);
    reading_->restart();
    return true;
}

bool HistoryChecks::keep(const utils::DataRow& row) { return reading_ == nullptr || reading_->keep(row, present_); }

void HistoryChecks::forget() {
    topics_.clear();
    reading_ = nullptr;
}

RuntimeResult<CheckedHistory> HistoryChecks::result(const std::string& name, std::vector<utils::DataRow> rows) {
    return topic(name).result(std::move(rows), present_);
}

RuntimeResult<CheckedHistory> check_history(const std::string& topic, std::vector<utils::DataRow> rows,
                                            const PriceTicks& ticks) {
    HistoryChecks checks(ticks);
    return checks.result(topic, std::move(rows));
}

void keep_history_before(CheckedHistory& history, const std::string& topic, std::int64_t start_ms) {
    auto& rows = history.rows;
    const auto interval = datasource::interval_from_topic(topic);
    const auto first_in_span = std::partition_point(rows.begin(), rows.end(), [&](const utils::DataRow& row) {
        const auto start = start_of(row);
        if (start_ms <= 0 || !start) return false;
        const std::uint64_t known = interval ? candle_close(*start, *interval) : *start + 1;
        return known <= static_cast<std::uint64_t>(start_ms);
    });
    history.not_history += static_cast<std::size_t>(rows.end() - first_in_span);
    rows.erase(first_in_span, rows.end());
}

RuntimeResult<void> compare_with_warm_up(const std::string& topic, const std::vector<utils::DataRow>& span,
                                         const std::vector<utils::DataRow>& warm_up) {
    if (warm_up.empty() || span.empty()) return {};
    // Two ticks of one millisecond are two trades, or one: nothing to compare them by.
    const auto interval = datasource::interval_from_topic(topic);
    if (interval && *interval == Interval::Tick) return {};
    const auto start = [](const utils::DataRow& row) { return start_of(row).value_or(0); };  // checked rows' read
    const std::uint64_t last_warm_up = start(warm_up.back());
    auto other = warm_up.begin();
    // The usual span answer starts after the warm-up's last candle: nothing to compare.
    for (auto row = span.begin(); row != span.end() && start(*row) <= last_warm_up; ++row) {
        const std::uint64_t at = start(*row);
        other = std::partition_point(other, warm_up.end(), [&](const utils::DataRow& r) { return start(r) < at; });
        if (other == warm_up.end() || start(*other) != at) continue;
        if (auto difference = first_difference(*other, *row, {"the warm-up's answer", "the span's answer"})) {
            return std::unexpected(no_candle(topic, start_text(at), *difference));
        }
    }
    return {};
}

void log_left_out(const std::string& topic, const CheckedHistory& history, std::string_view what,
                  platform::log::Level level) {
    std::vector<std::string> parts;
    if (history.repeated > 0) {
        parts.push_back(fmt::format("{} repeating an earlier {}", history.repeated,
                                    is_candle_topic(topic) ? "candle's start" : "row"));
    }
    if (history.open > 0) {
        parts.push_back(counted(history.open, "update", "updates") + " of the open candle (\"confirm\": \"false\")");
    }
    if (history.unclosed > 0) {
        parts.push_back(counted(history.unclosed, "candle", "candles") +
                        " not closed yet (no \"confirm\", and its close after the present)");
    }
    if (history.early > 0) {
        parts.push_back(counted(history.early, "candle", "candles") +
                        " marked closed before its close (\"confirm\" says so, its close after the present)");
    }
    if (history.not_history > 0) {
        parts.push_back(fmt::format("{} closing after the backtest's start", history.not_history));
    }
    if (const auto& first = history.first_ahead) {
        const std::string row = first->fault.start ? start_text(*first->fault.start) : std::string("?");
        KN_LOG_WARN(log_target, "[Runtime] Left out {} of the history of {} for {}{}row {}: {}; the row: {}",
                    counted(history.ahead, "row", "rows"), shown_topic(topic), what,
                    history.ahead == 1 ? ": " : ", each ahead of the present; the first, ", row, first->fault.text,
                    platform::text::debug_arg(first->row));
    }
    if (parts.empty()) return;
    const std::size_t left_out =
        history.repeated + history.open + history.unclosed + history.early + history.not_history;
    KN_LOG(level, log_target, "[Runtime] Left out {} of the history of {} for {}: {}", counted(left_out, "row", "rows"),
           shown_topic(topic), what, fmt::join(parts, ", "));
}

void warn_short_warm_up(const std::string& topic, const utils::RingBuffer<utils::DataRow>& window, std::size_t count) {
    if (window.size() >= count) return;
    const std::string_view kind = is_candle_topic(topic) ? "candles" : "rows";
    if (window.empty()) {
        KN_LOG_WARN(log_target,
                    "[Runtime] The warm-up of {} has none of the {} {} asked for (data_count): its window starts "
                    "empty",
                    shown_topic(topic), count, kind);
        return;
    }
    const auto first = start_of(window.front());
    const auto last = start_of(window.back());
    if (!first || !last) return;  // checked rows always have a start
    KN_LOG_WARN(log_target,
                "[Runtime] The warm-up of {} has {} of the {} {} asked for (data_count), from {} {}: its window "
                "starts with those",
                shown_topic(topic), window.size(), count, kind, start_text(*first), stretch_end(topic, *last));
}

std::optional<SpanCoverage> span_coverage(const std::vector<utils::DataRow>& rows, zq_core::domain::Interval interval,
                                          std::int64_t start_ms, std::int64_t end_ms) {
    if (rows.empty()) return std::nullopt;
    const auto first = start_of(rows.front());
    const auto last = start_of(rows.back());
    if (!first || !last) return std::nullopt;
    // Ticks have no grid to count by: the span holds those the service has, which it is read for whole.
    if (interval == Interval::Tick) return SpanCoverage{*first, *last, rows.size()};
    return SpanCoverage{*first, *last, candles_in_span(*first, interval, start_ms, end_ms)};
}

std::optional<MissingStretches> missing_stretches(const std::vector<utils::DataRow>& rows, Interval interval,
                                                  std::int64_t start_ms, std::int64_t end_ms) {
    if (rows.empty() || interval == Interval::Tick) return std::nullopt;
    const std::uint64_t to = end_ms < 0 ? 0 : static_cast<std::uint64_t>(end_ms);
    MissingStretches missing;
    const auto gap = [&](std::uint64_t first, std::uint64_t before) {
        if (missing.count++ == 0) missing.first = {first, before};
    };
    const auto first_start = start_of(rows.front());
    if (!first_start) return std::nullopt;
    std::uint64_t expected = first_in_span(*first_start, interval, start_ms);
    for (const auto& row : rows) {
        const auto at = start_of(row);
        if (!at) return std::nullopt;
        if (*at > expected) gap(expected, *at);
        expected = candle_close(*at, interval);
    }
    // The candles after the last one that close by the span's end.
    std::uint64_t after = expected;
    if (interval != Interval::OneMonth) {
        const auto length = static_cast<std::uint64_t>(zq_core::domain::interval_length(interval).count());
        if (to > after) after += (to - after) / length * length;
    } else {
        while (candle_close(after, interval) <= to) after = candle_close(after, interval);
    }
    if (after > expected) gap(expected, after);
    if (missing.count == 0) return std::nullopt;
    return missing;
}

void warn_short_span(const std::string& topic, const std::vector<utils::DataRow>& rows, UtcTime start, UtcTime end) {
    const auto interval = datasource::interval_from_topic(topic);
    if (!interval) return;
    const std::int64_t start_ms = epoch_millis(start);
    const std::int64_t end_ms = epoch_millis(end);
    const auto covered = span_coverage(rows, *interval, start_ms, end_ms);
    if (!covered || rows.size() >= covered->in_span) return;
    std::string stretches;
    if (const auto missing = missing_stretches(rows, *interval, start_ms, end_ms)) {
        const auto [first, before] = missing->first;
        stretches = missing->count == 1 ? fmt::format("; 1 stretch is missing, from {} to before {}", start_text(first),
                                                      start_text(before))
                                        : fmt::format("; {} stretches are missing, the first from {} to before {}",
                                                      missing->count, start_text(first), start_text(before));
    }
    KN_LOG_WARN(log_target,
                "[Runtime] {} has {} of the {} candles from {} to before {} (they run from {} {}{}): the backtest "
                "replays only those",
                shown_topic(topic), rows.size(), covered->in_span, platform::text::debug_arg(start),
                platform::text::debug_arg(end), start_text(covered->first), stretch_end(topic, covered->last),
                stretches);
}

void warn_empty_span(const std::string& topic, UtcTime start, UtcTime end) {
    KN_LOG_WARN(log_target, "[Runtime] {} has no {} from {} to before {}: the backtest replays none of it",
                shown_topic(topic), is_candle_topic(topic) ? "candle" : "row", platform::text::debug_arg(start),
                platform::text::debug_arg(end));
}

}  // namespace kestrelon::runtime

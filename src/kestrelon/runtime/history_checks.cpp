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
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/excerpt.h"
#include "zq_core/utils/lenient_number.h"

namespace kestrelon::runtime {

namespace {

using platform::text::UtcTime;

// A value as the texts about it quote it: its debug form, cut short when long.
std::string quoted(std::string_view value) {
    constexpr std::size_t kShown = 64;
    std::string out;
    platform::text::write_str_debug(out, platform::text::excerpt(value, kShown));
    return out;
}

// A row's start (milliseconds since the Unix epoch) in RFC 3339.
std::string start_text(std::uint64_t millis) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::chrono::sys_time<std::chrono::milliseconds> time(
        std::chrono::milliseconds(static_cast<std::int64_t>(std::min(millis, largest))));
    return platform::text::format_rfc3339(time);
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

RuntimeError no_candle(const std::string& topic, std::string_view row, std::string_view fault) {
    return RuntimeError(fmt::format("Failed to read the history of {} row {}: {}", shown_topic(topic), row, fault));
}

// Where the rows of a topic end: a candle at its close, a data row at its start. "to before <close>" for a candle
// (a topic whose interval does not read: "to <start>").
std::string stretch_end(const std::string& topic, std::uint64_t last_start) {
    if (is_candle_topic(topic)) {
        if (auto interval = datasource::interval_from_topic(topic)) {
            return "to before " + start_text(candle_close(last_start, *interval));
        }
    }
    return "to " + start_text(last_start);
}

// The fields a candle is read by, in key order: found in one walk over the row's entries, which are in key order too.
constexpr std::string_view kCandleKeys[] = {"close", "confirm", "high", "low", "open", "volume"};
enum CandleKey : std::size_t { kClose, kConfirm, kHigh, kLow, kOpen, kVolume };
using CandleTexts = std::array<std::optional<std::string_view>, std::size(kCandleKeys)>;

CandleTexts candle_texts(const utils::DataRow& row) {
    CandleTexts texts;
    std::size_t next = 0;
    for (const auto& [key, value] : row) {
        while (next < texts.size() && kCandleKeys[next] < key) ++next;
        if (next == texts.size()) break;
        if (kCandleKeys[next] == key) texts[next++] = value;
    }
    return texts;
}

// Why a row whose fields are `texts` is no candle (e.g. `"close" is "abc", not a number`); none for a candle.
std::optional<std::string> candle_fault(const CandleTexts& texts) {
    double values[std::size(kCandleKeys)] = {};
    for (const CandleKey key : {kOpen, kHigh, kLow, kClose, kVolume}) {
        const std::string_view name = kCandleKeys[key];
        if (!texts[key]) return fmt::format("\"{}\" is missing", name);
        const auto value = zq_core::utils::parse_float_text(*texts[key]);
        if (!value) return fmt::format("\"{}\" is {}, not a number", name, quoted(*texts[key]));
        if (!std::isfinite(*value)) return fmt::format("\"{}\" is {}, not a finite number", name, quoted(*texts[key]));
        values[key] = *value;
    }
    const auto text = [&](CandleKey key) { return quoted(*texts[key]); };
    for (const CandleKey price : {kOpen, kHigh, kLow, kClose}) {
        if (!(values[price] > 0)) return fmt::format("\"{}\" is {}, not above 0", kCandleKeys[price], text(price));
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

// Orders the candles by start and keeps the first of each start, counting those left out. `starts` are the rows'.
void keep_one_per_start(std::vector<utils::DataRow>& rows, const std::vector<std::uint64_t>& starts,
                        std::size_t& repeated) {
    // The usual answer is in order already, one row per start.
    if (std::adjacent_find(starts.begin(), starts.end(), std::greater_equal<>()) == starts.end()) return;
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return starts[a] < starts[b]; });
    std::vector<utils::DataRow> kept;
    kept.reserve(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i != 0 && starts[order[i]] == starts[order[i - 1]]) {
            ++repeated;
            continue;
        }
        kept.push_back(std::move(rows[order[i]]));
    }
    rows = std::move(kept);
}

}  // namespace

std::int64_t epoch_millis(UtcTime time) {
    return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

std::string shown_topic(const std::string& topic) {
    std::string key = buffer_key(topic);
    return key.empty() ? topic : key;
}

RuntimeResult<CheckedHistory> check_history(const std::string& topic, std::vector<utils::DataRow> rows) {
    CheckedHistory out;
    const bool candles = is_candle_topic(topic);
    const std::size_t total = rows.size();
    std::vector<std::uint64_t> starts;
    if (candles) starts.reserve(total);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < total; ++i) {
        utils::DataRow& row = rows[i];
        const auto start = start_of(row);
        if (!start) {
            std::string fault = start.error().message();
            if (const auto found = row.find("start"); found != row.end()) {
                fault += ": \"start\" is " + quoted(found->second);
            }
            return std::unexpected(no_candle(topic, fmt::format("{} of {}", i + 1, total), fault));
        }
        if (candles) {
            const CandleTexts texts = candle_texts(row);
            if (texts[kConfirm] == "false") {
                ++out.open;
                continue;
            }
            if (auto fault = candle_fault(texts)) return std::unexpected(no_candle(topic, start_text(*start), *fault));
            starts.push_back(*start);
        }
        if (kept != i) rows[kept] = std::move(row);
        ++kept;
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
    if (candles) keep_one_per_start(rows, starts, out.repeated);
    out.rows = std::move(rows);
    return out;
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

void log_left_out(const std::string& topic, const CheckedHistory& history, std::string_view what,
                  platform::log::Level level) {
    std::vector<std::string> parts;
    if (history.repeated > 0) parts.push_back(fmt::format("{} repeating an earlier candle's start", history.repeated));
    if (history.open > 0) {
        parts.push_back(counted(history.open, "update", "updates") + " of the open candle (\"confirm\": \"false\")");
    }
    if (history.not_history > 0) {
        parts.push_back(fmt::format("{} closing after the backtest's start", history.not_history));
    }
    if (parts.empty()) return;
    const std::size_t left_out = history.repeated + history.open + history.not_history;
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

void warn_short_span(const std::string& topic, const std::vector<utils::DataRow>& rows, UtcTime start, UtcTime end) {
    if (rows.empty()) return;
    const auto interval = datasource::interval_from_topic(topic);
    const auto first = start_of(rows.front());
    const auto last = start_of(rows.back());
    if (!interval || !first || !last) return;
    const std::uint64_t expected = candles_in_span(*first, *interval, epoch_millis(start), epoch_millis(end));
    if (rows.size() >= expected) return;
    KN_LOG_WARN(log_target,
                "[Runtime] {} has {} of the {} candles from {} to before {} (they run from {} {}): the backtest "
                "replays only those",
                shown_topic(topic), rows.size(), expected, platform::text::debug_arg(start),
                platform::text::debug_arg(end), start_text(*first), stretch_end(topic, *last));
}

void warn_empty_span(const std::string& topic, UtcTime start, UtcTime end) {
    KN_LOG_WARN(log_target, "[Runtime] {} has no {} from {} to before {}: the backtest replays none of it",
                shown_topic(topic), is_candle_topic(topic) ? "candle" : "row", platform::text::debug_arg(start),
                platform::text::debug_arg(end));
}

}  // namespace kestrelon::runtime

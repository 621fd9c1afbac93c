#include "kestrelon/runtime/replay_order.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <map>
#include <optional>

#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "kestrelon/utils/row_places.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

namespace {

using zq_core::domain::calendar_month_millis;
using zq_core::domain::Interval;

constexpr std::uint32_t kNeverRank = std::numeric_limits<std::uint32_t>::max();

ReplayTopic replay_topic(const std::string& name) {
    ReplayTopic topic;
    topic.name = name;
    topic.key = buffer_key(name);
    topic.candle = is_candle_topic(name);
    if (topic.candle) {
        const auto interval = datasource::interval_from_topic(name);
        topic.tick = interval && *interval == Interval::Tick;
        auto symbol = datasource::currency_pair_from_topic(name);
        topic.symbol = symbol ? RuntimeResult<CurrencyPair>(std::move(*symbol))
                              : std::unexpected(RuntimeError(symbol.error().message()));
    } else {
        topic.symbol = std::unexpected(RuntimeError("not a candle topic"));
    }
    return topic;
}

std::uint64_t interval_millis(Interval interval) {
    return static_cast<std::uint64_t>(zq_core::domain::interval_length(interval).count());
}

// When a row of a topic is delivered: a candle at its close, a data row at its start.
struct DeliveryRule {
    std::optional<Interval> interval;  // a candle's; none for a data row
    std::uint32_t rank = kNeverRank;   // at equal moments: lower first

    std::uint64_t moment(std::uint64_t start) const { return interval ? candle_close(start, *interval) : start; }
};

// At equal moments: candles, shorter intervals first, then ticks (a tick at a candle's close came after the trades
// that candle closed with), then data rows.
constexpr std::uint32_t kTickRank = kNeverRank - 1;

std::expected<DeliveryRule, RuntimeError> delivery_rule(const ReplayTopic& topic) {
    if (!topic.candle) return DeliveryRule{};
    auto interval = datasource::interval_from_topic(topic.name);
    if (!interval) return std::unexpected(RuntimeError(interval.error().message()));
    if (*interval == Interval::Tick) return DeliveryRule{*interval, kTickRank};
    const auto rank = static_cast<std::uint32_t>(std::min<std::uint64_t>(interval_millis(*interval), kTickRank - 1));
    return DeliveryRule{*interval, rank};
}

}  // namespace

std::uint64_t candles_in_span(std::uint64_t first, Interval interval, std::int64_t start_ms, std::int64_t end_ms) {
    const std::uint64_t from = start_ms < 0 ? 0 : static_cast<std::uint64_t>(start_ms);
    if (end_ms <= 0 || interval == Interval::Tick) return 0;
    const auto end = static_cast<std::uint64_t>(end_ms);
    if (interval != Interval::OneMonth) {
        const std::uint64_t length = interval_millis(interval);
        // Before `first`: the candles on its grid that close after the start (the one the start falls in included).
        const std::uint64_t before = first > from ? (first - from + length - 1) / length : 0;
        return before + (end > first ? (end - first) / length : 0);
    }
    std::uint64_t count = 0;
    for (std::uint64_t at = first; at > from;) {  // the months before `first` that close after the start
        at -= std::min(at, calendar_month_millis(at - 1));
        ++count;
    }
    for (std::uint64_t at = first; candle_close(at, interval) <= end; at = candle_close(at, interval)) {
        ++count;
    }
    return count;
}

std::uint64_t first_in_span(std::uint64_t first, Interval interval, std::int64_t start_ms) {
    const std::uint64_t from = start_ms < 0 ? 0 : static_cast<std::uint64_t>(start_ms);
    if (interval == Interval::Tick) return first;
    if (interval != Interval::OneMonth) {
        const std::uint64_t length = interval_millis(interval);
        return first > from ? first - std::min(first, (first - from + length - 1) / length * length) : first;
    }
    std::uint64_t at = first;
    while (at > from) at -= std::min(at, calendar_month_millis(at - 1));
    return at;
}

std::expected<std::uint64_t, RuntimeError> start_of(const utils::DataRow& row, utils::RowPlaces<1>& start_place) {
    const std::string_view text = start_place.value(row, 0);
    return start_from(text.data() == nullptr ? std::nullopt : std::optional<std::string_view>(text));
}

std::expected<std::uint64_t, RuntimeError> start_of(const utils::DataRow& row) {
    // Where "start" is among the keys is found once for each set of keys (per thread, as the rows' readers run on
    // several).
    thread_local utils::RowPlaces<1> places = start_place();
    return start_of(row, places);
}

std::expected<std::uint64_t, RuntimeError> detail::start_from_text(std::optional<std::string_view> start) {
    if (!start) return std::unexpected(RuntimeError("Start time not present in data."));
    const std::string_view text = *start;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::unexpected(RuntimeError("Received NaN time in data"));
    }
    return value;
}

std::expected<ReplayRows, RuntimeError> replay_order(HistoricalData& data_map,
                                                     const records::BacktestStrategyParams& params) {
    ReplayRows out;
    std::vector<DeliveryRule> rules;
    std::map<std::string, std::pair<std::size_t, std::size_t>> taken;  // topic -> its rows' range in out.rows
    for (const auto* topics : {&params.candle_topics, &params.datasource_topics}) {
        for (const auto& name : *topics) {
            const auto index = static_cast<std::uint32_t>(out.topics.size());
            out.topics.push_back(replay_topic(name));
            auto rule = delivery_rule(out.topics.back());
            if (!rule) return std::unexpected(std::move(rule.error()));
            rules.push_back(*rule);
            if (auto seen = taken.find(name); seen != taken.end()) {
                for (std::size_t i = seen->second.first; i < seen->second.second; ++i) {
                    out.rows.push_back(ReplayRow{index, out.rows[i].row});
                }
                continue;
            }
            const auto found = data_map.find(name);
            if (found == data_map.end()) return std::unexpected(RuntimeError("Could not retrieve topic from data_map"));
            const std::size_t first = out.rows.size();
            out.rows.reserve(first + found->second.size());
            for (auto& row : found->second) {
                out.rows.push_back(ReplayRow{index, std::move(row)});
            }
            found->second = {};
            taken.emplace(name, std::pair{first, out.rows.size()});
        }
    }

    // Every row's "start" is read, a lone row's too. The usual case (one topic, or topics whose rows already
    // follow each other) needs no sorting, and no second list of a million entries.
    struct Key {
        std::uint64_t moment;
        std::uint32_t rank;
        std::uint32_t index;
        bool operator<(const Key& other) const {
            if (moment != other.moment) return moment < other.moment;
            if (rank != other.rank) return rank < other.rank;
            return index < other.index;
        }
    };
    utils::RowPlaces<1> places = start_place();
    const auto key_of = [&](std::size_t i) -> std::expected<Key, RuntimeError> {
        auto start = start_of(out.rows[i].row, places);
        if (!start) return std::unexpected(std::move(start.error()));
        const DeliveryRule& rule = rules[out.rows[i].topic];
        return Key{rule.moment(*start), rule.rank, static_cast<std::uint32_t>(i)};
    };
    bool in_order = true;
    std::optional<Key> previous;
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        auto key = key_of(i);
        if (!key) return std::unexpected(std::move(key.error()));
        out.rows[i].moment = key->moment;
        in_order = in_order && !(previous && *key < *previous);
        previous = *key;
    }
    if (!in_order) {
        std::vector<Key> order;
        order.reserve(out.rows.size());
        for (std::size_t i = 0; i < out.rows.size(); ++i) order.push_back(*key_of(i));
        std::sort(order.begin(), order.end());
        std::vector<ReplayRow> sorted;
        sorted.reserve(out.rows.size());
        for (const Key& key : order) sorted.push_back(std::move(out.rows[key.index]));
        out.rows = std::move(sorted);
    }
    return out;
}

SpanRows split_at_span(std::vector<utils::DataRow> rows, std::int64_t start_ms, std::int64_t end_ms,
                       const std::string& topic) {
    // A bound before the epoch is before every start.
    const auto at_or_after = [](std::uint64_t start, std::int64_t bound) {
        return bound < 0 || start >= static_cast<std::uint64_t>(bound);
    };
    // A candle belongs to the span unless it closed by its start: one the start falls in is replayed at its close.
    std::optional<Interval> interval;
    if (is_candle_topic(topic)) {
        if (auto read = datasource::interval_from_topic(topic)) interval = *read;
    }
    const auto known_by_start = [&](std::uint64_t start) {
        if (!interval) return !at_or_after(start, start_ms);
        return start_ms >= 0 && candle_close(start, *interval) <= static_cast<std::uint64_t>(start_ms);
    };
    // One rule for every row at the end: a row whose moment (a candle's close, a tick's or a data row's start) is
    // after the span's end lies in the backtest's future; one at the end is the span's last. A row whose start does
    // not read is neither.
    using Start = std::expected<std::uint64_t, RuntimeError>;
    const auto in_future = [&](const Start& start) {
        if (!start) return false;
        const std::uint64_t moment = interval ? candle_close(*start, *interval) : *start;
        return end_ms < 0 || moment > static_cast<std::uint64_t>(end_ms);
    };
    const auto known_before = [&](const Start& start) { return start && known_by_start(*start); };
    SpanRows split;
    std::size_t future = 0;
    if (interval) {
        // Checked candles follow their starts: those known by the span's start lead, those from its end on trail.
        const auto future_from = std::partition_point(
            rows.begin(), rows.end(), [&](const utils::DataRow& row) { return !in_future(start_of(row)); });
        const auto span_from = std::partition_point(
            rows.begin(), future_from, [&](const utils::DataRow& row) { return known_before(start_of(row)); });
        future = static_cast<std::size_t>(rows.end() - future_from);
        split.before.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(span_from));
        rows.erase(future_from, rows.end());
        rows.erase(rows.begin(), span_from);
        split.span = std::move(rows);
    } else {
        split.span.reserve(rows.size());
        for (utils::DataRow& row : rows) {
            const Start start = start_of(row);
            if (in_future(start)) {
                ++future;
            } else if (known_before(start)) {
                split.before.push_back(std::move(row));
            } else {
                split.span.push_back(std::move(row));
            }
        }
    }
    if (future > 0) {
        KN_LOG_WARN(log_target,
                    "[Runtime] Dropped {} rows of {} that {} after the end of the backtest: they lie in its future",
                    future, platform::text::debug_arg(topic), interval ? "close" : "start");
    }
    return split;
}

}  // namespace kestrelon::runtime

#include "kestrelon/runtime/live_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/replay_order.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

namespace {

using platform::text::debug_arg;

// The interval as a candle topic writes it ("1m" of "candles-1m-BTC/USDT-bybit").
std::string written_interval(const std::string& topic) {
    const auto first = topic.find('-');
    if (first == std::string::npos) return {};
    return topic.substr(first + 1, topic.find('-', first + 1) - first - 1);
}

std::string candles_counted(std::uint64_t count) { return fmt::format("{} candle{}", count, count == 1 ? "" : "s"); }

}  // namespace

LiveTopic::LiveTopic(std::string name, const PriceTicks& ticks)
    : name_(std::move(name)), key_(buffer_key(name_)), check_(name_, ticks) {}

std::expected<std::uint64_t, RowFault> LiveTopic::check(const utils::DataRow& row, std::uint64_t now_ms) {
    auto start = check_.check(row);
    if (!start || !candles()) return start;
    const auto interval = check_.interval();
    if (!interval || *interval == zq_core::domain::Interval::Tick) return start;
    // A candle whose start lies beyond the present and a whole interval more is no candle any service has: were it
    // taken, it would be the current price, and every real candle after it would count as delivered already.
    const std::uint64_t length = candle_close(*start, *interval) - *start;
    if (*start > now_ms && *start - now_ms > length) {
        return std::unexpected(
            RowFault{*start, fmt::format("\"start\" is {}, ahead of the present ({}) by more than {}",
                                         start_text(*start), start_text(now_ms), written_interval(name_))});
    }
    return start;
}

std::optional<MissingCandles> LiveTopic::missing_before(std::optional<std::uint64_t> last, std::uint64_t start) {
    const auto interval = check_.interval();
    if (!last || !interval || *interval == zq_core::domain::Interval::Tick) return std::nullopt;
    std::uint64_t from = candle_close(*last, *interval);
    if (said_to_) from = std::max(from, *said_to_);
    if (start <= from) return std::nullopt;
    said_to_ = start;
    const auto count =
        candles_in_span(from, *interval, static_cast<std::int64_t>(from), static_cast<std::int64_t>(start));
    return MissingCandles{from, start, count};
}

LiveTopics::LiveTopics(const std::vector<std::string>& topics, const PriceTicks& ticks) {
    for (const auto& topic : topics) topics_.try_emplace(topic, topic, ticks);
}

LiveTopic* LiveTopics::find(const std::string& name, const utils::DataRow& row) {
    if (auto found = topics_.find(name); found != topics_.end()) return &found->second;
    if (strangers_.insert(name).second) {
        KN_LOG_WARN(log_target,
                    "[Runtime] The stream sent a row of {}, a topic the run did not subscribe: its rows are left out "
                    "({})",
                    name, debug_arg(row));
    } else {
        KN_LOG_DEBUG(log_target, "[Runtime] A row of {}, a topic the run did not subscribe, is left out: {}", name,
                     debug_arg(row));
    }
    return nullptr;
}

bool delivered_already(const utils::RingBuffer<utils::DataRow>& window, const std::string& topic, std::uint64_t start) {
    if (window.empty()) return false;
    const auto last = start_of(window.back());
    if (!last || start > *last) return false;
    KN_LOG_DEBUG(log_target,
                 "A candle of {} starting at {} is not delivered again: the last one delivered starts at {}", topic,
                 start, *last);
    return true;
}

void warn_row_left_out(const std::string& topic, const utils::DataRow& row, const RowFault& fault) {
    const std::string named = fault.start ? " " + start_text(*fault.start) : std::string();
    KN_LOG_WARN(log_target, "[Runtime] Left out the stream's row{} of {}: {}; the row: {}", named, shown_topic(topic),
                fault.text, debug_arg(row));
}

void warn_missing(const std::string& topic, const MissingCandles& missing, bool at_joint) {
    const std::string_view them = missing.count == 1 ? "it" : "them";
    if (at_joint) {
        KN_LOG_WARN(log_target,
                    "[Runtime] Neither the warm-up nor the stream has {} of {} from {} to before {} (closed while the "
                    "warm-up was read, and not in the history asked again): the run goes on without {}",
                    candles_counted(missing.count), shown_topic(topic), start_text(missing.from),
                    start_text(missing.before), them);
        return;
    }
    KN_LOG_WARN(log_target,
                "[Runtime] The stream did not send {} of {} from {} to before {} (it was down, or the service has "
                "none): the run goes on without {}",
                candles_counted(missing.count), shown_topic(topic), start_text(missing.from),
                start_text(missing.before), them);
}

DataPlace place_data_row(utils::RingBuffer<utils::DataRow>& window, utils::DataRow row, std::uint64_t start) {
    // After the last row of its start or before: a row whose start does not read was never let in.
    const auto start_at = [](const utils::DataRow& held) { return start_of(held).value_or(0); };
    std::size_t place = window.size();
    while (place > 0 && start_at(window[place - 1]) > start) --place;
    for (std::size_t same = place; same > 0 && start_at(window[same - 1]) == start; --same) {
        if (same_row(window[same - 1], row)) return DataPlace::Repeat;
    }
    if (place == 0 && window.is_full()) return DataPlace::TooOld;
    const bool newest = place == window.size();
    window.insert(place, std::move(row));
    return newest ? DataPlace::Appended : DataPlace::Inserted;
}

void say_data_place(const std::string& topic, const utils::DataRow& row, std::uint64_t start, DataPlace place) {
    switch (place) {
        case DataPlace::Appended: return;
        case DataPlace::Inserted:
            KN_LOG_INFO(log_target,
                        "[Runtime] The stream's row {} of {} came after newer ones: it is put in its place in the "
                        "window",
                        start_text(start), shown_topic(topic));
            return;
        case DataPlace::Repeat:
            KN_LOG_WARN(log_target,
                        "[Runtime] Left out the stream's row {} of {}: it repeats a row its window holds; the row: {}",
                        start_text(start), shown_topic(topic), debug_arg(row));
            return;
        case DataPlace::TooOld:
            KN_LOG_WARN(log_target,
                        "[Runtime] Left out the stream's row {} of {}: it is older than every row of its full window; "
                        "the row: {}",
                        start_text(start), shown_topic(topic), debug_arg(row));
            return;
    }
}

}  // namespace kestrelon::runtime

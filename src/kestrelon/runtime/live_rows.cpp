/*
 * Tracks how far each subscribed topic has been delivered, and from that tells late or repeated
 * candles, missing stretches and their likely cause. LiveTopics owns one LiveTopic per name and is
 * seeded from the warm-up windows by start_from. For a new candle, missing_before and cause
 * compare it with the state left by the previous delivery, so they have to run before delivered
 * moves that state on. Data rows go by another path: place_data_row puts them into a window sorted
 * by start. The remaining functions word the log lines for these outcomes.
 */
#include "kestrelon/runtime/live_rows.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/replay_order.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

namespace {

using platform::text::debug_arg;

std::string candles_counted(std::uint64_t count) { return fmt::format("{} candle{}", count, count == 1 ? "" : "s"); }

}  // namespace

// Several causes can hold at once and are joined in a fixed order: a stream that was down with 2
// rows left out gives "the stream was down meanwhile; 2 rows of it were left out, said above". The
// service is blamed just when no other cause is known.
std::string cause_text(const HoleCause& cause) {
    std::vector<std::string> parts;
    if (cause.at_joint) parts.emplace_back("closed while the warm-up was read");
    if (cause.stream_down) parts.emplace_back("the stream was down meanwhile");
    if (cause.left_out > 0) {
        parts.push_back(cause.left_out == 1 ? std::string("1 row of it was left out, said above")
                                            : fmt::format("{} rows of it were left out, said above", cause.left_out));
    }
    if (cause.unread > 0) {
        parts.push_back(cause.unread == 1
                            ? std::string("1 message of the stream could not be read, said above")
                            : fmt::format("{} messages of the stream could not be read, said above", cause.unread));
    }
    if (parts.empty()) return "the service sent none";
    return fmt::format("{}", fmt::join(parts, "; "));
}

// The key and the row check are built from the member, as the parameter has been moved from by
// then; name_ therefore has to be declared before them.
LiveTopic::LiveTopic(std::string name, const PriceTicks& ticks, std::size_t order)
    : name_(std::move(name)), key_(buffer_key(name_)), order_(order), check_(name_, ticks) {}

std::expected<RowVerdict, RowFault> LiveTopic::check(const utils::DataRow& row, std::uint64_t now_ms) {
    return check_.check(row, now_ms);
}

// Gives nothing for a candle newer than the last delivered one. The order of the tests matters:
// with first 10:00, last 10:09 and a stretch 10:03 to before 10:05 gone without, 09:59 is Old,
// 10:04 is Late, and 10:05 is Again because a stretch's end is exclusive.
std::optional<Behind> LiveTopic::behind(std::uint64_t start) const {
    if (!last_ || start > *last_) return std::nullopt;
    if (!first_ || start < *first_) return Behind::Old;
    for (const auto& [from, before] : without_) {
        if (start >= from && start < before) return Behind::Late;
    }
    return Behind::Again;
}

// Without `told` the position moves but the marks stay, so a later cause() still counts from the
// last delivery that brought one. `start` is stored without comparison, so an older one would move
// the position back.
void LiveTopic::delivered(std::uint64_t start, std::optional<Told> told) {
    last_ = start;
    if (!first_) first_ = start;
    if (!told) return;
    streamed_ = true;
    mark_ = *told;
}

// Leaves streamed_ untouched: a hole found before the first delivery with counters is still put
// down to the joint with the warm-up.
void LiveTopic::joined(std::uint64_t first, std::uint64_t last) {
    first_ = first;
    last_ = last;
}

// Finds the candles between the last one delivered and `start`, and remembers how far it looked so
// that a stretch is not reported twice. With one-minute candles and the last starting at 10:00, a
// first call for 10:04 gives 10:01 to before 10:04, 3 candles; a following call for 10:05 gives
// just 10:04. Topics without an interval, or with ticks, have no expected next start and never
// give a hole.
std::optional<MissingCandles> LiveTopic::missing_before(std::uint64_t start, bool closed) {
    const auto interval = check_.interval();
    if (!last_ || !interval || *interval == zq_core::domain::Interval::Tick) return std::nullopt;
    const std::uint64_t next = candle_close(*last_, *interval);
    std::uint64_t from = std::max(next, found_to_);
    // A pending tail takes the place of found_to_ here, so a part already looked at is given again
    // once it is known to be closed. The tail is cleared further down, and just when a stretch is
    // really returned.
    if (closed && tail_) from = std::max(next, *tail_);
    if (start <= from) return std::nullopt;
    found_to_ = std::max(found_to_, start);
    if (closed) tail_.reset();
    const auto count =
        candles_in_span(from, *interval, static_cast<std::int64_t>(from), static_cast<std::int64_t>(start));
    return MissingCandles{from, start, count, closed};
}

void LiveTopic::went_without(std::uint64_t from, std::uint64_t before) {
    // Enough to tell the late candles of every recent stretch from those delivered; a run of days keeps no more.
    constexpr std::size_t kStretchesKept = 256;
    // Once a stretch is forgotten, a late candle from it is judged Again instead of Late, and so
    // is logged at debug level.
    if (without_.size() == kStretchesKept) without_.pop_front();
    without_.emplace_back(from, before);
}

// What happened since the last marked delivery: with 2 rows left out at the mark and 3 now, the
// cause names 1. The differences are taken unchecked, so the counters must never fall below their
// marks.
HoleCause LiveTopic::cause(const Told& now) const {
    return HoleCause{!streamed_, now.down > mark_.down, now.left_out - mark_.left_out, now.unread - mark_.unread};
}

// Splits a stretch longer than `capacity` into its latest part, to be asked for, and the older
// rest. For 10 one-minute candles from 10:00 to before 10:10 and a capacity of 4, the start moves
// on by 6 minutes: the ask covers 10:06 to before 10:10 and the rest 10:00 to before 10:06. The
// two parts meet without a gap, and the rest is marked closed whatever the whole was.
StretchAsk ask_of(const MissingCandles& missing, zq_core::domain::Interval interval, std::uint64_t capacity) {
    if (missing.count <= capacity) return StretchAsk{missing, std::nullopt};
    // The start of the first of the latest `capacity` candles: months are counted one by one, being of their own
    // lengths (a stretch of them is short).
    std::uint64_t from = missing.from;
    if (interval == zq_core::domain::Interval::OneMonth) {
        for (std::uint64_t left = missing.count - capacity; left > 0; --left) from = candle_close(from, interval);
    } else {
        const auto length = static_cast<std::uint64_t>(zq_core::domain::interval_length(interval).count());
        from += (missing.count - capacity) * length;
    }
    return StretchAsk{MissingCandles{from, missing.before, capacity, missing.closed},
                      MissingCandles{missing.from, from, missing.count - capacity, true}};
}

LiveTopics::LiveTopics(const std::vector<std::string>& topics, const PriceTicks& ticks) {
    // The order is the number of distinct topics before this one: A, B, A, C get 0, 1 and 2, as a
    // repeated name adds nothing.
    for (const auto& topic : topics) topics_.try_emplace(topic, topic, ticks, topics_.size());
}

LiveTopic* LiveTopics::get(const std::string& name) {
    const auto found = topics_.find(name);
    return found == topics_.end() ? nullptr : &found->second;
}

// A null result means the row must be dropped. The first row of an unknown topic warns and later
// ones go to debug, so a chatty stranger does not flood the log.
LiveTopic* LiveTopics::find(const std::string& name, const utils::DataRow& row) {
    if (auto* topic = get(name)) return topic;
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

void LiveTopics::start_from(const utils::RingBuffers& windows,
                            const std::map<std::string, std::uint64_t, std::less<>>& joins) {
    for (auto& [name, topic] : topics_) {
        if (!topic.candles()) continue;
        const auto join = joins.find(name);
        if (join == joins.end()) continue;
        const auto window = windows.find(topic.key());
        const bool held = window != windows.end() && !window->second.empty();
        // With no window held, first and last are both the join, so anything earlier counts as
        // Old.
        topic.joined(held ? start_of(window->second.front()).value_or(0) : join->second,  // checked rows' starts read
                     join->second);
        const auto symbol = datasource::currency_pair_from_topic(name);
        if (held && symbol && topic.interval()) {
            (void)moves_price(*symbol, candle_close(start_of(window->second.back()).value_or(0), *topic.interval()));
        }
    }
}

// Keeps the latest moment per symbol across its topics. An equal moment still moves the price:
// after a close at 10:05, another at 10:05 passes and one at 10:04 does not.
bool LiveTopics::moves_price(const zq_core::domain::CurrencyPair& symbol, std::uint64_t moment) {
    auto [at, fresh] = priced_at_.try_emplace(symbol, moment);
    if (fresh) return true;
    if (moment < at->second) return false;
    at->second = moment;
    return true;
}

// A fault is charged to its topic when the message names one the run has; a message naming no
// topic is counted for the stream as a whole. One that names an unknown topic is logged and
// counted nowhere.
void LiveTopics::left_out(const datasource::UnreadMessage& message) {
    auto* topic = message.topic.empty() ? nullptr : get(message.topic);
    if (message.topic.empty()) {
        ++unread_;
        KN_LOG_WARN(log_target, "[Runtime] Left out a message of the stream: {}; the message: {}", message.fault,
                    message.message);
        return;
    }
    if (topic) topic->left_out();
    std::string named;
    // The qualified name is needed: inside this class, plain start_from would find the member
    // function.
    if (const auto start = runtime::start_from(std::string_view(message.start)); !message.start.empty() && start) {
        named = " " + start_text(*start);
    }
    KN_LOG_WARN(log_target, "[Runtime] Left out the stream's row{} of {}: {}; the message: {}", named,
                shown_topic(message.topic), message.fault, message.message);
}

void warn_row_left_out(const std::string& topic, const utils::DataRow& row, const RowFault& fault) {
    const std::string named = fault.start ? " " + start_text(*fault.start) : std::string();
    KN_LOG_WARN(log_target, "[Runtime] Left out the stream's row{} of {}: {}; the row: {}", named, shown_topic(topic),
                fault.text, debug_arg(row));
}

std::string not_asked_text(std::uint64_t capacity) {
    if (capacity <= 1) return "the history is asked again for the latest one only (data_count 0 or 1)";
    return fmt::format("the history is asked again for the latest {} only (data_count)", capacity);
}

void say_behind(const std::string& topic, std::uint64_t start, std::uint64_t last, Behind behind) {
    switch (behind) {
        case Behind::Again:
            KN_LOG_DEBUG(log_target,
                         "A candle of {} starting at {} is not delivered again: the last one delivered starts at {}",
                         topic, start, last);
            return;
        case Behind::Late:
            KN_LOG_WARN(log_target,
                        "[Runtime] Left out the stream's candle {} of {}: it came after later candles (the last one "
                        "delivered starts at {}), and the run went on without it, said above",
                        start_text(start), shown_topic(topic), start_text(last));
            return;
        case Behind::Old:
            KN_LOG_WARN(log_target,
                        "[Runtime] Left out the stream's candle {} of {}: it is older than the first candle the run "
                        "has, and was never delivered (the last one delivered starts at {})",
                        start_text(start), shown_topic(topic), start_text(last));
            return;
    }
}

void warn_missing(const std::string& topic, const MissingCandles& missing, const HoleCause& cause,
                  std::string_view asked) {
    const std::string_view them = missing.count == 1 ? "it" : "them";
    KN_LOG_WARN(log_target, "[Runtime] {} {} of {} from {} to before {} ({}, and {}): the run goes on without {}",
                cause.at_joint ? "Neither the warm-up nor the stream has" : "The stream did not send",
                candles_counted(missing.count), shown_topic(topic), start_text(missing.from),
                start_text(missing.before), cause_text(cause), asked, them);
}

// Keeps the window sorted by start, searching from the back because new rows mostly belong there.
// With starts 1, 3, 3, 5, a row of 3 gets place 3, and both held rows of 3 are compared with it;
// rows that share a start but differ are kept side by side. On Repeat and TooOld `row` is not
// moved from, so it can still be logged.
DataPlace place_data_row(utils::RingBuffer<utils::DataRow>& window, utils::DataRow&& row, std::uint64_t start) {
    // After the last row of its start or before: a row whose start does not read was never let in.
    const auto start_at = [](const utils::DataRow& held) { return start_of(held).value_or(0); };
    std::size_t place = window.size();
    while (place > 0 && start_at(window[place - 1]) > start) --place;
    for (std::size_t same = place; same > 0 && start_at(window[same - 1]) == start; --same) {
        if (same_row(window[same - 1], row)) return DataPlace::Repeat;
    }
    if (place == 0 && window.is_full()) return DataPlace::TooOld;
    // Has to be settled before the insert, which can change the size.
    const bool newest = place == window.size();
    window.insert(place, std::move(row));
    return newest ? DataPlace::Appended : DataPlace::Inserted;
}

// Reads `row` just for outcomes that left it intact. A repeat is expected when the history asked
// again had already given the row, so `fetched` lowers it from a warning to debug.
void say_data_place(const std::string& topic, const utils::DataRow& row, std::uint64_t start, DataPlace place,
                    bool fetched) {
    switch (place) {
        case DataPlace::Appended: return;
        case DataPlace::Inserted:
            KN_LOG_INFO(log_target,
                        "[Runtime] The stream's row {} of {} came after newer ones: it is put in its place in the "
                        "window",
                        start_text(start), shown_topic(topic));
            return;
        case DataPlace::Repeat:
            if (fetched) {
                KN_LOG_DEBUG(log_target,
                             "[Runtime] The stream's row {} of {} is not delivered again: the history asked again "
                             "gave it",
                             start_text(start), shown_topic(topic));
                return;
            }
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

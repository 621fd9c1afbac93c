/*
 * Plays a backtest's rows in order, so that trader and strategy see the market moment by moment.
 * At the first row of each part of a moment the clock moves there and the part's candles go to the
 * trader; next() then hands the rows out one at a time, each pushed into its topic's window first.
 * drive_replay is the loop around it: it delivers trader events, takes a step, sends the updates
 * that could not go out at once, delivers events again and calls the handler with the window's
 * history. Rows name their topic by its index in topics_, so that list must keep its order.
 */
#include "kestrelon/runtime/backtest_replay.h"

#include <chrono>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/replay_order.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "platform/log/log.h"
#include "platform/text/excerpt.h"
#include "zq_core/utils/lenient_number.h"

namespace kestrelon::runtime {

namespace {

// Looks each topic's window up by key once, so that next() reaches it by slot for each row. A
// topic left without a slot ends the replay with "init" when its first row comes up.
std::vector<ReplayTopic> with_windows(std::vector<ReplayTopic> topics, const RowWindows& windows) {
    for (auto& topic : topics) topic.window = windows.slot(topic.key);
    return topics;
}

// The close of each symbol's warm-up candle that closed last over its topics' buffers (of two that closed together,
// the one that started later: the finer one, as in the replay).
std::unordered_map<CurrencyPair, double> warm_up_closes(const std::vector<ReplayTopic>& topics,
                                                        const utils::RingBuffers& buffers) {
    struct Latest {
        // Pairs compare by their first member, then the second: an hourly candle from 10:00 and a
        // one-minute candle from 10:59 both close at 11:00, and the minute's later start makes its
        // price the one kept.
        std::pair<std::uint64_t, std::uint64_t> closed_started;  // when it closed, then when it started
        double price;
    };
    std::unordered_map<CurrencyPair, Latest> latest;
    for (const ReplayTopic& topic : topics) {
        if (!topic.candle || !topic.symbol) continue;
        const auto buffer = buffers.find(topic.key);
        const auto interval = datasource::interval_from_topic(topic.name);
        if (buffer == buffers.end() || !interval) continue;
        for (const utils::DataRow& row : buffer->second) {
            const auto start = start_of(row);
            const auto close = row.find("close");
            if (!start || close == row.end()) continue;
            const auto price = zq_core::utils::parse_float_text(close->second);
            // Text such as "nan" or "inf" may parse as a number, but is no price to start the
            // market from.
            if (!price || !std::isfinite(*price)) continue;
            const Latest candle{{candle_close(*start, *interval), *start}, *price};
            const auto [known, added] = latest.try_emplace(*topic.symbol, candle);
            // On a full tie the candle visited last wins, so the order of the topics decides
            // between two with the same start and close.
            if (!added && candle.closed_started >= known->second.closed_started) known->second = candle;
        }
    }
    std::unordered_map<CurrencyPair, double> closes;
    for (const auto& [symbol, candle] : latest) closes.emplace(symbol, candle.price);
    return closes;
}

// A moment of the replay (milliseconds since the epoch) on the clock; the latest time the clock holds beyond it.
platform::text::UtcTime clock_time(std::uint64_t moment) {
    using platform::text::UtcTime;
    const auto largest = std::chrono::duration_cast<std::chrono::milliseconds>(UtcTime::duration::max()).count();
    // Compared in milliseconds before the conversion, as a larger count would overflow the clock's
    // duration.
    if (moment > static_cast<std::uint64_t>(largest)) return UtcTime::max();
    return UtcTime(std::chrono::milliseconds(static_cast<std::int64_t>(moment)));
}

}  // namespace

void log_candle_update_done() { KN_LOG_DEBUG(log_target, "[Runtime] Received candle changes. Updated market state"); }

BacktestReplay::BacktestReplay(std::vector<ReplayTopic> topics, std::vector<ReplayRow> rows,
                               const utils::RingBuffers& buffers, SendStrategyRequest send,
                               platform::async::Duration handler_timeout,
                               std::optional<platform::async::BroadcastReceiver<trader::TraderEvent>> events,
                               ReplayMarket market)
    : send_(std::move(send)),
      rows_(std::move(rows)),
      windows_(buffers),
      handler_timeout_(handler_timeout),
      events_(std::move(events)),
      market_(std::move(market)) {
    // Set here and not in the initializer list, since the slots come from windows_, which must be
    // built first.
    topics_ = with_windows(std::move(topics), windows_);
    if (market_.clock) market_.clock->set_warm_up_closes(warm_up_closes(topics_, buffers));
}

void BacktestReplay::rewind() {
    next_row_ = 0;
    // With both positions at 0, next() finds no moment fed and feeds the first one again.
    moment_end_ = 0;
    windows_.restart();
    if (market_.clock) market_.clock->move_to(market_.start);
}

// Sends the trader every candle of the part that starts at next_row_ before next() hands out the
// first of them, so a handler called for one candle already meets a market that has the others of
// that moment. For candles at 1000 and 1000, a data row at 1000 and a candle at 2000, successive
// calls set moment_end_ to 2, 3 and 4. Rows must be sorted by moment, candles first, or a moment
// falls into more parts.
void BacktestReplay::feed_moment(Step& step) {
    // A moment comes in two parts: its candles (which the order puts first), then its ticks and data rows.
    const auto after_candles = [&](const ReplayRow& row) {
        const ReplayTopic& topic = topics_[row.topic];
        // Ticks wait for the second part though their topic counts as a candle topic; feeds_trader
        // still accepts them, so they update the market there.
        return !topic.candle || topic.tick;
    };
    const std::uint64_t moment = rows_[next_row_].moment;
    const bool part = after_candles(rows_[next_row_]);
    moment_end_ = next_row_ + 1;
    while (moment_end_ < rows_.size() && rows_[moment_end_].moment == moment &&
           after_candles(rows_[moment_end_]) == part) {
        ++moment_end_;
    }
    // The clock moves before any update goes out, so the trader takes the candles at their own
    // moment.
    if (market_.clock) market_.clock->move_to(clock_time(moment));
    for (std::size_t i = next_row_; i < moment_end_; ++i) {
        const ReplayRow& row = rows_[i];
        if (!feeds_trader(row)) continue;
        auto answer = send_->update_now(row.row, *topics_[row.topic].symbol);
        // No answer means the update could not be made on the spot. This row and the rest of the
        // part are left to send_update; going on with later rows here would send them ahead of
        // this one.
        if (!answer) {
            step.update_pending = true;
            step.pending_first = i;
            step.pending_end = moment_end_;
            return;
        }
        if (!*answer) log_update_failure(answer->error());
        log_candle_update_done();
    }
}

// Callers dereference the topic's symbol only after this returns true. A candle topic without a
// symbol is passed over here and fails in next() when its row is handed out.
bool BacktestReplay::feeds_trader(const ReplayRow& row) const {
    const ReplayTopic& topic = topics_[row.topic];
    return topic.candle && topic.symbol.has_value();
}

RuntimeResult<BacktestReplay::Step> BacktestReplay::next() {
    if (next_row_ >= rows_.size()) return Step{};
    Step step;
    if (next_row_ >= moment_end_) feed_moment(step);
    const ReplayRow& row = rows_[next_row_++];
    const ReplayTopic& topic = topics_[row.topic];
    // Only this row enters its window now: other rows of the same moment follow at their own
    // steps, so a handler's history ends with the row it is called for.
    if (topic.window) windows_.push(*topic.window, row.row);

    step.topic = row.topic;
    step.row = &row;
    if (topic.candle) {
        step.kind = Step::Kind::Candle;
        if (!topic.symbol) return std::unexpected(RuntimeError(topic.symbol.error().message()));
    } else {
        step.kind = Step::Kind::Data;
    }
    // A pending update is sent before the window is looked at, as a direct one was.
    if (!topic.window) {
        if (step.update_pending) return step;  // send_update ends the replay with "init" after the update
        return std::unexpected(RuntimeError("init"));
    }
    // Points at the live window, which a later call pushes into, so the caller must take its
    // history before calling next() again.
    step.window = &windows_.rows(*topic.window);
    return step;
}

namespace {

std::size_t handler_index(BacktestReplay::Step::Kind kind) { return kind == BacktestReplay::Step::Kind::Data ? 1 : 0; }

const char* data_handler_name(BacktestReplay::Step::Kind kind) {
    return kind == BacktestReplay::Step::Kind::Data ? "on_datasource_interval" : "on_candle_closed";
}

}  // namespace

void BacktestReplay::count_data_call(Step::Kind kind) {
    // Relaxed order is enough for a plain tally, as no other data is published through it.
    data_calls_[handler_index(kind)].fetch_add(1, std::memory_order_relaxed);
}

void BacktestReplay::count_failed_data_call(Step::Kind kind) {
    failed_data_calls_[handler_index(kind)].fetch_add(1, std::memory_order_relaxed);
}

void BacktestReplay::say_failed_calls() const {
    for (const Step::Kind kind : {Step::Kind::Candle, Step::Kind::Data}) {
        const std::uint64_t failed = failed_data_calls_[handler_index(kind)].load(std::memory_order_relaxed);
        if (failed == 0) continue;
        KN_LOG_WARN(log_target,
                    "[Runtime] {} of the {} calls of {} raised (each is logged at ERROR): the backtest went on "
                    "without what they would have done",
                    failed, data_calls_[handler_index(kind)].load(std::memory_order_relaxed), data_handler_name(kind));
    }
}

// Gives an event, nothing when none can be had, or an error when the channel lagged: the skipped
// events are lost, and a strategy that missed some would no longer match its trader.
RuntimeResult<std::optional<trader::TraderEvent>> BacktestReplay::next_event() {
    if (!events_) return std::nullopt;
    auto next = events_->try_recv();
    if (next) return std::optional<trader::TraderEvent>(std::move(*next));
    if (next.error().kind != platform::async::TryRecvError::Kind::Lagged) return std::nullopt;
    std::string text = "Channel for events from the trader has been closed unexpectedly: channel lagged by " +
                       std::to_string(next.error().skipped);
    KN_LOG_ERROR(log_target, "{}", text);
    return std::unexpected(RuntimeError(std::move(text)));
}

// Runs until the channel is empty, so events that a handler's own calls raise meanwhile are
// delivered too. Unlike a failed data call, a failed event handler ends the replay. Both
// references must outlive the awaited call.
Awaitable<RuntimeResult<void>> deliver_trader_events(RuntimeHandler& handler, BacktestReplay& replay) {
    for (;;) {
        auto next = replay.next_event();
        if (!next) co_return std::unexpected(std::move(next.error()));
        if (!*next) co_return RuntimeResult<void>{};
        trader::TraderEvent& event = **next;
        log_trader_event(event, LoopFlavor::Backtest);
        // Taken before the event is moved from below.
        const char* method = event_handler_name(event);
        auto call = call_handler(call_event_handler(handler, replay.send(), std::move(event)), replay.handler_timeout(),
                                 method);
        auto result = co_await std::move(call);
        if (!result) co_return std::unexpected(std::move(result.error()));
    }
}

// Finishes what feed_moment left: with pending_first 4 and pending_end 7 it sends rows 4, 5 and 6,
// each awaited before the next to keep their order. It takes the replay and the step by value, so
// its coroutine frame keeps the rows alive while it is suspended.
Awaitable<RuntimeResult<void>> BacktestReplay::send_update(std::shared_ptr<const BacktestReplay> replay, Step step) {
    for (std::size_t i = step.pending_first; i < step.pending_end; ++i) {
        const ReplayRow& row = replay->rows_[i];
        if (!replay->feeds_trader(row)) continue;
        auto updating = request_update(replay->send_, row.row, *replay->topics_[row.topic].symbol);
        auto updated = co_await std::move(updating);
        if (!updated) co_return std::unexpected(RuntimeError(updated.error().display()));
        log_candle_update_done();
    }
    const ReplayTopic& topic = replay->topics_[step.topic];
    if (!topic.window) co_return std::unexpected(RuntimeError("init"));
    co_return RuntimeResult<void>{};
}

void BacktestReplay::write_debug(std::string& out) const {
    // A backtest holds up to millions of rows: the line shows how many and the first few, within a bound.
    constexpr std::size_t kShownRows = 3;
    constexpr std::size_t kShownBytes = 1024;
    std::string shown;
    platform::text::DebugList list(shown);
    for (std::size_t i = 0; i < std::min(kShownRows, rows_.size()); ++i) {
        list.entry_with([&](std::string& text) {
            platform::text::DebugTuple(text, "").field(topics_[rows_[i].topic].name).field(rows_[i].row).finish();
        });
    }
    if (rows_.size() > kShownRows) list.entry_with([](std::string& text) { text += "..."; });
    list.finish();
    out += std::to_string(rows_.size()) + " rows: " + platform::text::excerpt(shown, kShownBytes);
}

// The frame's copy of the pointer keeps the replay alive while the events are delivered by
// reference.
Awaitable<HandlerResult> RuntimeHandler::deliver_replay_events(std::shared_ptr<BacktestReplay> replay) {
    auto delivering = deliver_trader_events(*this, *replay);
    co_return co_await std::move(delivering);
}

Awaitable<HandlerResult> RuntimeHandler::drive_replay(std::shared_ptr<BacktestReplay> replay) {
    for (;;) {
        // Delivers what the previous handler call raised. Standing before next(), it also serves
        // the last row's call before the loop ends.
        auto delivering = deliver_trader_events(*this, *replay);
        auto delivered = co_await std::move(delivering);
        if (!delivered) co_return std::unexpected(std::move(delivered.error()));
        auto step = replay->next();
        if (!step) co_return std::unexpected(std::move(step.error()));
        if (step->kind == BacktestReplay::Step::Kind::End) co_return HandlerResult{};
        if (step->update_pending) {
            auto sending = BacktestReplay::send_update(replay, *step);
            auto sent = co_await std::move(sending);
            if (!sent) co_return std::unexpected(std::move(sent.error()));
        }
        // Events raised by this moment's updates reach the strategy before its data handler runs.
        auto delivering_update = deliver_trader_events(*this, *replay);
        auto delivered_update = co_await std::move(delivering_update);
        if (!delivered_update) co_return std::unexpected(std::move(delivered_update.error()));
        const ReplayTopic& topic = replay->topic(*step);
        History history = history_of_window(topic.key, *step->window);
        Awaitable<HandlerResult> call =
            step->kind == BacktestReplay::Step::Kind::Candle
                ? on_candle_closed(replay->send(), topic.key, *topic.symbol, std::move(history))
                : on_datasource_interval(replay->send(), topic.key, std::move(history));
        replay->count_data_call(step->kind);
        auto called = call_handler(std::move(call), replay->handler_timeout(), data_handler_name(step->kind));
        // A failed data call is counted and the replay goes on; say_failed_calls reports the
        // total.
        if (!co_await std::move(called)) replay->count_failed_data_call(step->kind);
    }
}

}  // namespace kestrelon::runtime

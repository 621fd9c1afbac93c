// The live modes' market-data loop: the stream's rows, taken as a backtest takes the history's (live_rows.h), to the
// strategy's prices and its data handlers. The stream is read by a task of its own into the loop's queue, beside the
// answers of the history asked again (live_reask.h), so that one topic's ask holds only that topic's rows.

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <set>
#include <tuple>
#include <variant>

#include "kestrelon/datasource/client.h"
#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/runtime/live_reask.h"
#include "kestrelon/runtime/live_rows.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/replay_order.h"
#include "platform/async/cancellation.h"
#include "platform/async/queue.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "zq_core/utils/time.h"

namespace kestrelon::runtime {

namespace {

using platform::async::TaskHandle;
using platform::text::debug_arg;
using zq_core::domain::CurrencyPair;

// The stream's reading ended for good (it never does but by failing).
struct StreamEnded {
    std::string why;
};

// A candle held for its close (LiveTopic::held) may be due: the topic and the candle's start.
struct HeldDue {
    std::string topic;
    std::uint64_t start = 0;
};

// A topic's answer in hand has waited for the other topics as long as it waits: its candles go on.
struct WaitedOut {
    std::string topic;
};

// What the loop takes, in the order it came: the stream's events, the answers of the history asked again, and the
// closes of the candles held.
using LoopEvent = std::variant<datasource::StreamEvent, HistoryAnswer, StreamEnded, HeldDue, WaitedOut>;
using LoopSender = platform::async::QueueSender<LoopEvent>;

// The events read ahead of the loop: a few, so that a slow handler holds the stream's reading as it always has.
constexpr std::size_t kEventsHeld = 16;

// Reads the stream into the loop's queue until the loop is gone; a stream that fails (it never ends otherwise) ends
// the loop with its failure.
Awaitable<void> read_stream(std::unique_ptr<MarketDataStream> stream, LoopSender events) {
    for (;;) {
        MarketDataItem item;
        std::exception_ptr failed;
        try {
            item = co_await stream->next();
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed) {
            if (co_await platform::async::cancellation_requested()) std::rethrow_exception(failed);
            std::string why = "unknown failure";
            try {
                std::rethrow_exception(failed);
            } catch (const std::exception& error) {
                why = error.what();
            } catch (...) {}
            (void)co_await events.send(StreamEnded{std::move(why)});
            co_return;
        }
        if (!item) continue;
        if (!co_await events.send(LoopEvent{std::move(*item)})) co_return;  // the loop is gone
    }
}

// An ask's answer, into the loop's queue.
Awaitable<void> answer_into(Awaitable<HistoryAnswer> asking, LoopSender events) {
    auto answer = co_await std::move(asking);
    (void)co_await events.send(LoopEvent{std::move(answer)});
}

// Tells the loop `event` after `wait`.
Awaitable<void> after_into(platform::async::Duration wait, LoopEvent event, LoopSender events) {
    co_await platform::async::sleep(wait);
    (void)co_await events.send(std::move(event));
}

// Tells the loop once the present has reached `close` (read again at least every second, so that a clock set forward
// is followed).
Awaitable<void> due_into(PresentClock present, std::uint64_t close, HeldDue due, LoopSender events) {
    for (std::uint64_t now = present(); now < close; now = present()) {
        co_await platform::async::sleep(
            std::min<std::chrono::milliseconds>(std::chrono::milliseconds(close - now), std::chrono::seconds(1)));
    }
    (void)co_await events.send(LoopEvent{std::move(due)});
}

// The failed `Update` that ends the loop.
RuntimeError update_failure(const StrategyRequestError& error) { return RuntimeError(error.display()); }

// Where a closed candle comes in the backtest's order: by its close, at one close the shorter interval first, then by
// the topic's place in the run.
using CandleOrder = std::tuple<std::uint64_t, std::uint64_t, std::size_t>;
CandleOrder order_of(const LiveTopic& topic, std::uint64_t start) {
    const std::uint64_t close = candle_close(start, *topic.interval());  // candle topics' intervals read
    return {close, close - start, topic.order()};
}

// A topic's answer of the history asked again, being delivered: its candles of the stretch and the stream's that
// waited behind the ask, oldest first, and where what neither gave so far begins.
struct InHand {
    std::deque<std::pair<std::uint64_t, utils::DataRow>> candles;
    MissingCandles hole;
    HoleCause cause;
    bool failed = false;
    std::uint64_t next = 0;
    std::uint64_t asks_before = 0;  // the asks begun before it came (`LiveFeed::asks_begun_`), which it may wait for
    bool waiting = false;           // its wait for the other topics is timed
    bool waited_out = false;        // and over
};

// The loop's state: the topics and the asks under way.
class LiveFeed {
public:
    LiveFeed(const DataLoopContext& context, LiveTopics& topics, LoopSender events, platform::async::Executor executor)
        : context_(context),
          topics_(topics),
          events_(std::move(events)),
          executor_(std::move(executor)),
          present_(context.present ? context.present : machine_present()) {}

    // The stream is subscribed: the data topics' history is asked again for the rows published while the warm-up was
    // read (the candle topics' is asked once the stream's rows say which candles closed meanwhile).
    void joined() { ask_data_again_now(true); }

    Awaitable<RuntimeResult<void>> take(LoopEvent event) {
        if (auto* ended = std::get_if<StreamEnded>(&event)) {
            co_return std::unexpected(RuntimeError("The market-data stream ended: " + ended->why));
        }
        if (auto* answer = std::get_if<HistoryAnswer>(&event)) {
            if (answer->data) {
                auto taking = take_data_answer(std::move(*answer));
                co_return co_await std::move(taking);
            }
            auto taking = take_candle_answer(std::move(*answer));
            co_return co_await std::move(taking);
        }
        if (auto* due = std::get_if<HeldDue>(&event)) {
            LiveTopic* topic = topics_.get(due->topic);
            if (!topic || !topic->held() || topic->held()->start != due->start) co_return RuntimeResult<void>{};
            auto releasing = release_held(*topic);
            co_return co_await std::move(releasing);
        }
        if (auto* out = std::get_if<WaitedOut>(&event)) {
            if (auto hand = in_hand_.find(out->topic); hand != in_hand_.end()) hand->second.waited_out = true;
            auto delivering = deliver_in_order();
            co_return co_await std::move(delivering);
        }
        auto& streamed = std::get<datasource::StreamEvent>(event);
        if (std::holds_alternative<datasource::Resubscribed>(streamed)) {
            topics_.stream_down();
            if (data_asking_) {
                // The ask under way is from before: the rows from here on wait for the next one, which is asked once
                // it has answered (and covers every time the stream was subscribed again meanwhile).
                if (!std::exchange(data_again_, true)) {
                    for (auto& [name, topic] : topics_.all()) {
                        if (topic.asking() && !topic.candles()) topic.waiting().push_back(WaitingRow{});
                    }
                }
                co_return RuntimeResult<void>{};
            }
            ask_data_again_now(false);
            co_return RuntimeResult<void>{};
        }
        if (auto* unread = std::get_if<datasource::UnreadMessage>(&streamed)) {
            topics_.left_out(*unread);
            co_return RuntimeResult<void>{};
        }
        auto& [name, row] = std::get<datasource::StreamRow>(streamed);
        KN_LOG_DEBUG(log_target, "{}", debug_arg(row));
        // The service refuses a topic of the run (or the subscription): the run does not go on without it.
        if (name == datasource::invalid_topic) {
            const auto message = row.find(std::string(datasource::error_member));
            co_return std::unexpected(RuntimeError(fmt::format(
                "The market-data service refused the run's stream: {}; a live run does not go on without a topic it "
                "was given",
                message == row.end() ? std::string("(no message)") : std::string(message->second))));
        }
        LiveTopic* topic = topics_.find(name, row);
        if (!topic) co_return RuntimeResult<void>{};
        auto verdict = topic->check(row, present_());
        if (!verdict) {
            warn_row_left_out(name, row, verdict.error());
            topic->left_out();
            co_return RuntimeResult<void>{};
        }
        auto taking = take_row(*topic, std::move(row), *verdict, topics_.told(*topic));
        if (auto taken = co_await std::move(taking); !taken) co_return taken;
        if (in_hand_.empty()) co_return RuntimeResult<void>{};
        auto delivering = deliver_in_order();  // the row may have been what an answer in hand waited for
        co_return co_await std::move(delivering);
    }

private:
    // A row that passed the checks, which came when the stream had told `told`: behind the topic's ask under way, if
    // any; else taken by its kind.
    Awaitable<RuntimeResult<void>> take_row(LiveTopic& topic, utils::DataRow row, RowVerdict verdict, Told told) {
        if (topic.asking()) {
            topic.waiting().push_back(WaitingRow{std::move(row), verdict, told});
            co_return RuntimeResult<void>{};
        }
        if (verdict.kind == RowKind::Data) {
            auto taking = take_data_row(topic, std::move(row), verdict.start);
            co_await std::move(taking);
            co_return RuntimeResult<void>{};
        }
        auto symbol = datasource::currency_pair_from_topic(topic.name());
        if (!symbol) {
            KN_LOG_ERROR(log_target, "{}", symbol.error().message());
            co_return RuntimeResult<void>{};
        }
        if (topic.held()) {
            auto settling = settle_held(topic, verdict);
            if (auto settled = co_await std::move(settling); !settled) co_return settled;
            if (topic.asking()) {  // the candle held, due, found candles missing before it
                topic.waiting().push_back(WaitingRow{std::move(row), verdict, told});
                co_return RuntimeResult<void>{};
            }
        }
        if (const auto behind = topic.behind(verdict.start)) {
            // An update of a candle delivered already is no news; a candle said otherwise when it is a closed one.
            if (verdict.kind == RowKind::Closed || verdict.early || *behind == Behind::Again) {
                say_behind(topic.name(), verdict.start, *topic.last(), *behind);
            }
            co_return RuntimeResult<void>{};
        }
        if (verdict.early) {
            hold(topic, std::move(row), verdict.start, told);
            co_return RuntimeResult<void>{};
        }
        // A row that says candles the stream did not send have closed: the history is asked for them first, this row
        // and the topic's later rows waiting behind.
        if (auto missing = topic.missing_before(verdict.start, verdict.kind == RowKind::Closed)) {
            const HoleCause cause = topic.cause(told);
            const std::uint64_t capacity = window_capacity(topic);
            const StretchAsk stretch = ask_of(*missing, *topic.interval(), capacity);
            if (stretch.beyond) {
                warn_missing(topic.name(), *stretch.beyond, cause, not_asked_text(capacity));
                topic.went_without(stretch.beyond->from, stretch.beyond->before);
            }
            topic.set_asking(true, stretch.asked);
            asked_at_.insert_or_assign(topic.name(), ++asks_begun_);
            topic.waiting().push_back(WaitingRow{std::move(row), verdict, told});
            ask(ask_candles_again(source(), topic.name(), stretch.asked, cause, stretch.asked.count),
                "history asked again for " + topic.name());
            co_return RuntimeResult<void>{};
        }
        if (verdict.kind == RowKind::Open) {
            auto updating = update_price(topic, *symbol, std::move(row), verdict.start);
            co_return co_await std::move(updating);
        }
        auto delivering = deliver_candle(topic, *symbol, std::move(row), verdict.start, told);
        co_return co_await std::move(delivering);
    }

    // The row goes to the strategy as the symbol's market (`Update`), unless the symbol's price is of a later moment.
    Awaitable<RuntimeResult<void>> update_price(const LiveTopic& topic, const CurrencyPair& symbol, utils::DataRow row,
                                                std::uint64_t moment) {
        if (!topics_.moves_price(symbol, moment)) {
            KN_LOG_DEBUG(log_target,
                         "The candle of {} starting at {} is not the price of {}: a candle that closed later set it",
                         topic.name(), std::string(row["start"]), platform::text::display(symbol));
            co_return RuntimeResult<void>{};
        }
        auto updating = request_update(context_.send, std::move(row), symbol);
        if (auto updated = co_await std::move(updating); !updated) {
            co_return std::unexpected(update_failure(updated.error()));
        }
        co_return RuntimeResult<void>{};
    }

    // A closed candle of `topic`: into its window, to the strategy's prices, then to `on_candle_closed`; `told`: what
    // the stream had told when it came (none: the history's).
    Awaitable<RuntimeResult<void>> deliver_candle(LiveTopic& topic, const CurrencyPair& symbol, utils::DataRow row,
                                                  std::uint64_t start, std::optional<Told> told) {
        auto guard = co_await context_.topic_buffers->mutex.lock();
        auto& buffers = context_.topic_buffers->buffers;
        if (auto window = buffers.find(topic.key()); window != buffers.end()) window->second.push(row);
        topic.delivered(start, told);
        auto updating = update_price(topic, symbol, std::move(row), candle_close(start, *topic.interval()));
        if (auto updated = co_await std::move(updating); !updated) co_return updated;
        auto history = history_of(buffers, topic.key());
        if (!history) co_return RuntimeResult<void>{};  // every topic of the stream has its window
        auto call = context_.handler->on_candle_closed(context_.send, topic.key(), symbol, std::move(*history));
        auto calling = call_data_handler(std::move(call), context_.handler_timeout, "on_candle_closed");
        co_await std::move(calling);
        co_return RuntimeResult<void>{};
    }

    // A candle marked closed before its close: held until then (its own `Update` too), a later row of its start
    // taking its place.
    void hold(LiveTopic& topic, utils::DataRow row, std::uint64_t start, Told told) {
        const std::uint64_t close = candle_close(start, *topic.interval());
        auto& held = topic.held();
        if (held && held->start == start) {  // its close is awaited already
            held->row = std::move(row);
            held->told = told;
            return;
        }
        held = HeldCandle{std::move(row), start, close, told};
        const bool first = early_said_.insert(topic.name()).second;
        KN_LOG(first ? platform::log::Level::Info : platform::log::Level::Debug, log_target,
               "[Runtime] The stream's candle {} of {} is marked closed before its close ({}, after the present {}): "
               "it is held until then{}",
               start_text(start), shown_topic(topic.name()), start_text(close), start_text(present_()),
               first ? " (later ones of the topic are said at DEBUG)" : "");
        spawn_task(due_into(present_, close, HeldDue{topic.name(), start}, events_), "close of " + topic.name());
    }
    // The candle held of `topic` before a row of the topic (`verdict`) is taken: due, or a row of a later candle says
    // it closed (a service's clock a little ahead), it is delivered first; an update of its start takes it back; a
    // row of an earlier candle before its close leaves it out, said.
    Awaitable<RuntimeResult<void>> settle_held(LiveTopic& topic, const RowVerdict& verdict) {
        auto& held = topic.held();
        if (held->close <= present_() || verdict.start >= held->close) {
            auto releasing = release_held(topic);
            co_return co_await std::move(releasing);
        }
        if (verdict.start == held->start) {
            if (!verdict.early) {
                KN_LOG_DEBUG(log_target,
                             "[Runtime] The stream's candle {} of {} held for its close is taken back by an update of "
                             "it",
                             start_text(held->start), shown_topic(topic.name()));
                held.reset();
            }
        } else {
            KN_LOG_WARN(log_target,
                        "[Runtime] Left out the stream's candle {} of {}: it was marked closed before its close ({}), "
                        "and the stream sent a row of an earlier candle before then; the row: {}",
                        start_text(held->start), shown_topic(topic.name()), start_text(held->close),
                        debug_arg(held->row));
            topic.left_out();
            held.reset();
        }
        co_return RuntimeResult<void>{};
    }

    // The candle held of `topic`, its close past (or a later candle's row says it closed): taken as the closed candle
    // it said it was.
    Awaitable<RuntimeResult<void>> release_held(LiveTopic& topic) {
        HeldCandle held = std::move(*topic.held());
        topic.held().reset();
        auto taking = take_row(topic, std::move(held.row), RowVerdict{held.start, RowKind::Closed}, held.told);
        co_return co_await std::move(taking);
    }

    // A data row of `topic` that starts at `start`: into its place in the window, then to `on_datasource_interval`; a
    // repeat and a row older than a full window are left out (quietly when the history asked again gave it).
    Awaitable<void> take_data_row(LiveTopic& topic, utils::DataRow row, std::uint64_t start) {
        std::optional<History> history;
        {
            auto guard = co_await context_.topic_buffers->mutex.lock();
            auto& buffers = context_.topic_buffers->buffers;
            const auto window = buffers.find(topic.key());
            if (window == buffers.end()) co_return;  // every topic of the stream has its window
            const DataPlace place = place_data_row(window->second, std::move(row), start);
            say_data_place(topic.name(), row, start, place, topic.fetched(start));
            if (place == DataPlace::Repeat || place == DataPlace::TooOld) co_return;
            history = history_of(buffers, topic.key());
        }
        KN_LOG_DEBUG(log_target, "Calling on datasource: {}", topic.name());
        auto call = context_.handler->on_datasource_interval(context_.send, topic.key(), std::move(*history));
        auto calling = call_data_handler(std::move(call), context_.handler_timeout, "on_datasource_interval");
        co_await std::move(calling);
    }

    // The candles the history gave for a topic's stretch, with the stream's that waited behind the ask, taken in hand
    // and delivered in the backtest's order with those of the other asks.
    Awaitable<RuntimeResult<void>> take_candle_answer(HistoryAnswer answer) {
        LiveTopic* topic = topics_.get(answer.topic);
        if (!topic) co_return RuntimeResult<void>{};
        const MissingCandles& hole = answer.hole;
        InHand hand{{}, hole, answer.cause, answer.failure.has_value(), hole.from, asks_begun_};
        if (answer.failure) {
            KN_LOG_WARN(log_target,
                        "[Runtime] Gave up asking the history of {} again for the {} from {} to before {}: {}",
                        shown_topic(topic->name()),
                        hole.count == 1 ? std::string("candle") : fmt::format("{} candles", hole.count),
                        start_text(hole.from), start_text(hole.before), *answer.failure);
        }
        const auto in_stretch = [&](std::uint64_t start) {
            return start >= hole.from && start < hole.before && !topic->behind(start);
        };
        if (auto found = answer.rows.find(answer.topic); found != answer.rows.end()) {
            log_left_out(topic->name(), found->second, "the history asked again", platform::log::Level::Info);
            for (auto& row : found->second.rows) {
                const std::uint64_t start = start_of(row).value_or(0);  // checked rows' starts read
                if (in_stretch(start)) hand.candles.emplace_back(start, std::move(row));
            }
        }
        // The stream's closed candles of the stretch that came while it was asked: in their place, the history's
        // copy of one taken.
        auto& waiting = topic->waiting();
        for (auto row = waiting.begin(); row != waiting.end();) {
            const std::uint64_t start = row->verdict.start;
            if (!row->row || row->verdict.kind != RowKind::Closed || !in_stretch(start)) {
                ++row;
                continue;
            }
            const auto place = std::ranges::lower_bound(hand.candles, start, {}, [](const auto& c) { return c.first; });
            if (place == hand.candles.end() || place->first != start) hand.candles.emplace(place, start, *row->row);
            row = waiting.erase(row);
        }
        in_hand_.insert_or_assign(topic->name(), std::move(hand));
        auto delivering = deliver_in_order();
        co_return co_await std::move(delivering);
    }

    // Delivers the candles in hand in the backtest's order, as far as no other candle topic may still deliver one
    // before them (its next candle, or the first of the stretch it asks for, closing earlier, or as early and
    // shorter): an answer that came first waits for the rows and the answers that hold earlier candles, at most as
    // long as an ask waits (`history_reask_timeout`). The rows that waited behind a topic's ask come after every
    // candle in hand and the asks begun before its answer came: once they are delivered, each topic says what its
    // stretch still misses and goes on with its rows.
    Awaitable<RuntimeResult<void>> deliver_in_order() {
        for (;;) {
            std::string first;
            CandleOrder first_order{};
            for (auto& [name, hand] : in_hand_) {
                if (hand.candles.empty()) continue;
                const CandleOrder order = order_of(*topics_.get(name), hand.candles.front().first);
                if (first.empty() || order < first_order) std::tie(first, first_order) = std::tie(name, order);
            }
            if (!first.empty()) {
                InHand& hand = in_hand_.find(first)->second;
                if (const auto* earlier = earlier_than(first, hand, first_order)) {
                    if (!std::exchange(hand.waiting, true)) {
                        KN_LOG_DEBUG(log_target,
                                     "[Runtime] The candles of {} the history gave again wait for {}, which may give "
                                     "earlier ones",
                                     shown_topic(first), shown_topic(earlier->name()));
                        spawn_task(after_into(context_.history_reask_timeout, WaitedOut{first}, events_),
                                   "order of " + first);
                    }
                    co_return RuntimeResult<void>{};
                }
                LiveTopic& topic = *topics_.get(first);
                auto [start, row] = std::move(hand.candles.front());
                hand.candles.pop_front();
                say_missing(topic, hand, start);
                hand.next = candle_close(start, *topic.interval());
                auto symbol = datasource::currency_pair_from_topic(first);
                if (!symbol) continue;  // a candle topic names its symbol
                auto delivering = deliver_candle(topic, *symbol, std::move(row), start, std::nullopt);
                if (auto delivered = co_await std::move(delivering); !delivered) co_return delivered;
                continue;
            }
            const auto done = std::ranges::find_if(in_hand_, [&](const auto& h) { return !ask_before(h.second); });
            if (done == in_hand_.end()) co_return RuntimeResult<void>{};
            auto finishing = finish_hand(done->first);
            if (auto finished = co_await std::move(finishing); !finished) co_return finished;
        }
    }

    // The earliest candle `topic` may still deliver, in the backtest's order: the first of the stretch it asks for,
    // or the one after its last; none for a data topic, or one that has delivered none.
    static std::optional<CandleOrder> next_of(const LiveTopic& topic) {
        const auto interval = topic.interval();
        if (!topic.candles() || !interval || *interval == zq_core::domain::Interval::Tick) return std::nullopt;
        if (topic.asking() && topic.asked()) return order_of(topic, topic.asked()->from);
        if (!topic.last()) return std::nullopt;
        return order_of(topic, candle_close(*topic.last(), *interval));
    }

    // Another topic, not in hand, that may still deliver a candle before one of `order` of `name`'s `hand`; none once
    // the hand has waited out.
    const LiveTopic* earlier_than(const std::string& name, const InHand& hand, const CandleOrder& order) {
        if (hand.waited_out) return nullptr;
        for (auto& [other, topic] : topics_.all()) {
            if (other == name || in_hand_.contains(other)) continue;
            if (const auto next = next_of(topic); next && *next < order) return &topic;
        }
        return nullptr;
    }

    // An ask under way, begun before `hand` came.
    const LiveTopic* ask_before(const InHand& hand) {
        for (auto& [name, topic] : topics_.all()) {
            if (!topic.asking() || !topic.asked() || in_hand_.contains(name)) continue;
            const auto begun = asked_at_.find(name);
            if (begun != asked_at_.end() && begun->second <= hand.asks_before) return &topic;
        }
        return nullptr;
    }

    // Says the candles of the stretch in hand from where what was not given begins to before `before`, as gone
    // without.
    void say_missing(LiveTopic& topic, const InHand& hand, std::uint64_t before) {
        if (before <= hand.next) return;
        const auto interval = *topic.interval();
        const auto count = candles_in_span(hand.next, interval, static_cast<std::int64_t>(hand.next),
                                           static_cast<std::int64_t>(before));
        warn_missing(topic.name(), MissingCandles{hand.next, before, count}, hand.cause,
                     hand.failed ? "the history could not be asked again" : "not in the history asked again");
        topic.went_without(hand.next, before);
    }

    // A topic's stretch in hand is delivered: what it still misses is said, but for a tail that may still come by the
    // stream (its stretch found at an update, and no closed candle after it yet), which the closed candle after it
    // finds again; then the rows that waited.
    Awaitable<RuntimeResult<void>> finish_hand(std::string name) {
        InHand hand = std::move(in_hand_.find(name)->second);
        in_hand_.erase(name);
        LiveTopic& topic = *topics_.get(name);
        if (hand.next < hand.hole.before) {
            const bool after = std::ranges::any_of(topic.waiting(), [&](const WaitingRow& row) {
                return row.row && row.verdict.kind == RowKind::Closed && row.verdict.start >= hand.hole.before;
            });
            if (hand.hole.closed || after) {
                say_missing(topic, hand, hand.hole.before);
            } else {
                topic.leave_tail(hand.next);
            }
        }
        auto releasing = release_waiting(topic);
        co_return co_await std::move(releasing);
    }

    // The data rows the history asked again holds after each window's newest (the stream missed them while it was
    // down, or they came while the warm-up was read), delivered in order; then the rows that waited behind the ask.
    Awaitable<RuntimeResult<void>> take_data_answer(HistoryAnswer answer) {
        data_asking_ = false;
        const std::string_view missed =
            answer.joint ? "published while the warm-up was read" : "the stream missed while it was down";
        for (auto& [name, since] : answer.since) {
            LiveTopic* topic = topics_.get(name);
            if (!topic) continue;
            auto found = answer.rows.find(name);
            if (answer.failure || found == answer.rows.end()) {
                KN_LOG_WARN(log_target,
                            "[Runtime] Gave up asking the history of {} again for the rows {} (after {}): {}: the run "
                            "goes on without them",
                            shown_topic(name), missed, start_text(since),
                            answer.failure ? *answer.failure : std::string("it answered no row of it"));
            } else {
                topic->fetched_since(since);
                log_left_out(name, found->second, "the history asked again", platform::log::Level::Info);
                auto& rows = found->second.rows;
                std::ranges::stable_sort(rows, {}, [](const utils::DataRow& row) { return start_of(row).value_or(0); });
                if (!rows.empty() && start_of(rows.front()).value_or(0) > since) {
                    KN_LOG_WARN(log_target,
                                "[Runtime] {}, and the history asked again begins at {}: its rows from {} to before "
                                "then may be missing, and the run goes on without them",
                                answer.joint ? "The warm-up of " + shown_topic(name) + " was read before the stream"
                                             : "The stream of " + shown_topic(name) + " was down",
                                start_text(start_of(rows.front()).value_or(0)), start_text(since));
                }
                for (auto& row : rows) {
                    const std::uint64_t start = start_of(row).value_or(0);
                    if (start < since) continue;
                    topic->fetched_one(start);
                    auto taking = take_data_row(*topic, std::move(row), start);
                    co_await std::move(taking);
                }
            }
            auto releasing = release_waiting(*topic);
            if (auto released = co_await std::move(releasing); !released) co_return released;
        }
        if (std::exchange(data_again_, false)) ask_data_again_now(false);
        co_return RuntimeResult<void>{};
    }

    // The rows that waited behind a topic's ask, taken in the order they came (a later stretch they find missing holds
    // those after it again), up to where the stream was subscribed again while the ask was under way: the rows from
    // there wait for the next ask.
    Awaitable<RuntimeResult<void>> release_waiting(LiveTopic& topic) {
        topic.set_asking(false);
        std::deque<WaitingRow> waiting = std::exchange(topic.waiting(), {});
        while (!waiting.empty()) {
            WaitingRow next = std::move(waiting.front());
            waiting.pop_front();
            if (!next.row) {
                topic.set_asking(true);
                for (auto& later : waiting) topic.waiting().push_back(std::move(later));
                break;
            }
            auto taking = take_row(topic, std::move(*next.row), next.verdict, next.told);
            if (auto taken = co_await std::move(taking); !taken) co_return taken;
        }
        co_return RuntimeResult<void>{};
    }

    // At the stream's start (`joint`) and after it was subscribed again: the data topics' history is asked again
    // (once the ask under way, if any, has ended), each from the newest row its window holds.
    void ask_data_again_now(bool joint) {
        std::map<std::string, std::uint64_t, std::less<>> since;
        for (auto& [name, topic] : topics_.all()) {
            if (topic.candles()) continue;
            const auto window = context_.topic_buffers->buffers.find(topic.key());
            if (window == context_.topic_buffers->buffers.end() || window->second.empty()) continue;
            since.emplace(name, start_of(window->second.back()).value_or(0));
            topic.set_asking(true);
        }
        if (since.empty()) return;
        data_asking_ = true;
        ask(ask_data_again(source(), std::move(since), joint), "data history asked again");
    }

    // Runs an ask as a task of its own, its answer into the loop's queue.
    void ask(Awaitable<HistoryAnswer> asking, std::string name) {
        spawn_task(answer_into(std::move(asking), events_), std::move(name));
    }

    void spawn_task(Awaitable<void> task, std::string name) {
        std::erase_if(tasks_, [](const TaskHandle& handle) { return handle.is_finished(); });
        tasks_.push_back(platform::async::spawn_owned(executor_, std::move(task), std::move(name)));
    }

    ReaskSource source() const {
        return ReaskSource{context_.market_data,           context_.api_key, context_.api_secret, context_.price_ticks,
                           context_.history_reask_timeout, present_};
    }

    std::size_t window_capacity(const LiveTopic& topic) const {
        const auto window = context_.topic_buffers->buffers.find(topic.key());
        return window == context_.topic_buffers->buffers.end() ? 1 : window->second.capacity();
    }

    const DataLoopContext& context_;
    LiveTopics& topics_;
    LoopSender events_;
    platform::async::Executor executor_;
    PresentClock present_;
    std::vector<TaskHandle> tasks_;  // the asks and the closes awaited, cancelled with the loop
    std::map<std::string, InHand, std::less<>> in_hand_;
    std::uint64_t asks_begun_ = 0;                                // the candle topics' asks begun so far
    std::map<std::string, std::uint64_t, std::less<>> asked_at_;  // each topic's last ask, by `asks_begun_`
    std::set<std::string, std::less<>> early_said_;  // topics whose candle held for its close was said at INFO
    bool data_asking_ = false;
    bool data_again_ = false;  // the stream was subscribed again while the data topics' ask was under way
};

}  // namespace

Awaitable<RuntimeResult<void>> market_data_loop(DataLoopContext context, std::vector<std::string> topics) {
    KN_LOG_INFO(log_target, "[Runtime] Initializing connection to websocket.");
    LiveTopics live(topics, context.price_ticks);
    {
        auto guard = co_await context.topic_buffers->mutex.lock();
        live.start_from(context.topic_buffers->buffers, context.topic_buffers->warm_up_last);
    }
    auto connecting = context.market_data->connect_stream(context.api_key, context.api_secret, std::move(topics));
    auto connected = co_await std::move(connecting);
    if (!connected) co_return std::unexpected(RuntimeError(std::move(connected.error())));

    auto [events, received] = platform::async::bounded_queue<LoopEvent>(kEventsHeld);
    const auto executor = co_await platform::async::asio::this_coro::executor;
    const TaskHandle reading =
        platform::async::spawn_owned(executor, read_stream(std::move(*connected), events), "market-data stream");
    LiveFeed feed(context, live, std::move(events), executor);
    feed.joined();
    for (;;) {
        auto event = co_await received.recv();
        if (!event) co_return std::unexpected(RuntimeError("The market-data stream ended"));
        auto taking = feed.take(std::move(*event));
        if (auto taken = co_await std::move(taking); !taken) co_return taken;
    }
}

}  // namespace kestrelon::runtime

// The live modes' market-data loop: the stream's rows, taken as a backtest takes the history's (live_rows.h), to the
// strategy's prices and its data handlers. The stream is read by a task of its own into the loop's queue, beside the
// answers of the history asked again (live_reask.h), so that one topic's ask holds only that topic's rows.

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <exception>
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

// What the loop takes, in the order it came: the stream's events and the answers of the history asked again.
using LoopEvent = std::variant<datasource::StreamEvent, HistoryAnswer, StreamEnded>;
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

// The failed `Update` that ends the loop.
RuntimeError update_failure(const StrategyRequestError& error) { return RuntimeError(error.display()); }

// The loop's state: the topics and the asks under way.
class LiveFeed {
public:
    LiveFeed(const DataLoopContext& context, LiveTopics& topics, LoopSender events, platform::async::Executor executor)
        : context_(context), topics_(topics), events_(std::move(events)), executor_(std::move(executor)) {}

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
        auto& streamed = std::get<datasource::StreamEvent>(event);
        if (std::holds_alternative<datasource::Resubscribed>(streamed)) {
            topics_.stream_down();
            if (data_asking_) {
                // The ask under way is from before: the rows from here on wait for the next one.
                for (auto& [name, topic] : topics_.all()) {
                    if (topic.asking() && !topic.candles()) topic.waiting().push_back(WaitingRow{});
                }
                data_again_ = true;
                co_return RuntimeResult<void>{};
            }
            ask_data_again_now();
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
        auto verdict = topic->check(row, zq_core::utils::now_millis());
        if (!verdict) {
            warn_row_left_out(name, row, verdict.error());
            topic->left_out();
            co_return RuntimeResult<void>{};
        }
        auto taking = take_row(*topic, std::move(row), *verdict, topics_.told(*topic));
        co_return co_await std::move(taking);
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
        if (topic.delivered_already(verdict.start)) co_return RuntimeResult<void>{};
        if (verdict.kind == RowKind::Open) {
            auto updating = request_update(context_.send, std::move(row), *symbol);
            if (auto updated = co_await std::move(updating); !updated) {
                co_return std::unexpected(update_failure(updated.error()));
            }
            co_return RuntimeResult<void>{};
        }
        // A closed candle after a stretch the stream did not send: the history is asked for it first, this candle and
        // the topic's later rows waiting behind.
        if (auto missing = topic.missing_before(verdict.start)) {
            const HoleCause cause = topic.cause(told);
            const std::uint64_t at_most = std::min<std::uint64_t>(missing->count, window_capacity(topic));
            if (at_most > 0) {
                topic.set_asking(true);
                topic.waiting().push_back(WaitingRow{std::move(row), verdict, told});
                ask(ask_candles_again(source(), topic.name(), *missing, cause, at_most),
                    "history asked again for " + topic.name());
                co_return RuntimeResult<void>{};
            }
            warn_missing(topic.name(), *missing, cause, "the history is not asked again with data_count 0");
        }
        auto delivering = deliver_candle(topic, *symbol, std::move(row), verdict.start, told);
        co_return co_await std::move(delivering);
    }

    // A closed candle of `topic`: into its window, to the strategy's prices, then to `on_candle_closed`; `told`: what
    // the stream had told when it came (none: the history's).
    Awaitable<RuntimeResult<void>> deliver_candle(LiveTopic& topic, const CurrencyPair& symbol, utils::DataRow row,
                                                  std::uint64_t start, std::optional<Told> told) {
        auto guard = co_await context_.topic_buffers->mutex.lock();
        auto& buffers = context_.topic_buffers->buffers;
        if (auto window = buffers.find(topic.key()); window != buffers.end()) window->second.push(row);
        topic.delivered(start, told);
        auto updating = request_update(context_.send, std::move(row), symbol);
        if (auto updated = co_await std::move(updating); !updated) {
            co_return std::unexpected(update_failure(updated.error()));
        }
        auto history = history_of(buffers, topic.key());
        if (!history) co_return RuntimeResult<void>{};  // every topic of the stream has its window
        auto call = context_.handler->on_candle_closed(context_.send, topic.key(), symbol, std::move(*history));
        auto calling = call_data_handler(std::move(call), context_.handler_timeout, "on_candle_closed");
        co_await std::move(calling);
        co_return RuntimeResult<void>{};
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

    // The candles the history gave for a topic's stretch, delivered in order, what it does not hold said; then the
    // rows that waited behind the ask.
    Awaitable<RuntimeResult<void>> take_candle_answer(HistoryAnswer answer) {
        LiveTopic* topic = topics_.get(answer.topic);
        if (!topic) co_return RuntimeResult<void>{};
        const MissingCandles& hole = answer.hole;
        if (answer.failure) {
            KN_LOG_WARN(log_target,
                        "[Runtime] Gave up asking the history of {} again for the {} from {} to before {}: {}",
                        shown_topic(topic->name()),
                        hole.count == 1 ? std::string("candle") : fmt::format("{} candles", hole.count),
                        start_text(hole.from), start_text(hole.before), *answer.failure);
        }
        const std::string_view asked =
            answer.failure ? "the history could not be asked again" : "not in the history asked again";
        const auto interval = *topic->interval();  // a stretch is missing only where the interval reads
        std::uint64_t next = hole.from;
        const auto say_until = [&](std::uint64_t before) {
            if (before <= next) return;
            const auto count =
                candles_in_span(next, interval, static_cast<std::int64_t>(next), static_cast<std::int64_t>(before));
            warn_missing(topic->name(), MissingCandles{next, before, count}, answer.cause, asked);
        };
        auto symbol = datasource::currency_pair_from_topic(topic->name());
        if (auto found = answer.rows.find(answer.topic); symbol && found != answer.rows.end()) {
            log_left_out(topic->name(), found->second, "the history asked again", platform::log::Level::Info);
            for (auto& row : found->second.rows) {
                const std::uint64_t start = start_of(row).value_or(0);  // checked rows' starts read
                if (start < hole.from || start >= hole.before || topic->delivered_already(start)) continue;
                say_until(start);
                auto delivering = deliver_candle(*topic, *symbol, std::move(row), start, std::nullopt);
                if (auto delivered = co_await std::move(delivering); !delivered) co_return delivered;
                next = candle_close(start, interval);
            }
        }
        say_until(hole.before);
        auto releasing = release_waiting(*topic);
        co_return co_await std::move(releasing);
    }

    // The data rows the stream missed while it was down, as the history asked again holds them, delivered in order;
    // then the rows that waited behind the ask.
    Awaitable<RuntimeResult<void>> take_data_answer(HistoryAnswer answer) {
        data_asking_ = false;
        for (auto& [name, since] : answer.since) {
            LiveTopic* topic = topics_.get(name);
            if (!topic) continue;
            auto found = answer.rows.find(name);
            if (answer.failure || found == answer.rows.end()) {
                KN_LOG_WARN(log_target,
                            "[Runtime] Gave up asking the history of {} again for the rows the stream missed while it "
                            "was down (after {}): {}: the run goes on without them",
                            shown_topic(name), start_text(since),
                            answer.failure ? *answer.failure : std::string("it answered no row of it"));
            } else {
                log_left_out(name, found->second, "the history asked again", platform::log::Level::Info);
                auto& rows = found->second.rows;
                std::ranges::stable_sort(rows, {}, [](const utils::DataRow& row) { return start_of(row).value_or(0); });
                if (!rows.empty() && start_of(rows.front()).value_or(0) > since) {
                    KN_LOG_WARN(log_target,
                                "[Runtime] The stream of {} was down, and the history asked again begins at {}: its "
                                "rows from {} to before then may be missing, and the run goes on without them",
                                shown_topic(name), start_text(start_of(rows.front()).value_or(0)), start_text(since));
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
        if (std::exchange(data_again_, false)) ask_data_again_now();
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

    // After the stream was subscribed again: the data topics' history is asked again (once the ask under way, if any,
    // has ended), each from the newest row its window holds.
    void ask_data_again_now() {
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
        ask(ask_data_again(source(), std::move(since)), "data history asked again");
    }

    // Runs an ask as a task of its own, its answer into the loop's queue.
    void ask(Awaitable<HistoryAnswer> asking, std::string name) {
        std::erase_if(asks_, [](const TaskHandle& handle) { return handle.is_finished(); });
        asks_.push_back(
            platform::async::spawn_owned(executor_, answer_into(std::move(asking), events_), std::move(name)));
    }

    ReaskSource source() const {
        return ReaskSource{context_.market_data, context_.api_key, context_.api_secret, context_.price_ticks,
                           context_.history_reask_timeout};
    }

    std::size_t window_capacity(const LiveTopic& topic) const {
        const auto window = context_.topic_buffers->buffers.find(topic.key());
        return window == context_.topic_buffers->buffers.end() ? 0 : window->second.capacity();
    }

    const DataLoopContext& context_;
    LiveTopics& topics_;
    LoopSender events_;
    platform::async::Executor executor_;
    std::vector<TaskHandle> asks_;  // cancelled with the loop
    bool data_asking_ = false;
    bool data_again_ = false;  // the stream was subscribed again while the data topics' ask was under way
};

}  // namespace

Awaitable<RuntimeResult<void>> market_data_loop(DataLoopContext context, std::vector<std::string> topics) {
    KN_LOG_INFO(log_target, "[Runtime] Initializing connection to websocket.");
    LiveTopics live(topics, context.price_ticks);
    {
        auto guard = co_await context.topic_buffers->mutex.lock();
        live.start_from(context.topic_buffers->buffers);
    }
    auto connecting = context.market_data->connect_stream(context.api_key, context.api_secret, std::move(topics));
    auto connected = co_await std::move(connecting);
    if (!connected) co_return std::unexpected(RuntimeError(std::move(connected.error())));

    auto [events, received] = platform::async::bounded_queue<LoopEvent>(kEventsHeld);
    const auto executor = co_await platform::async::asio::this_coro::executor;
    const TaskHandle reading =
        platform::async::spawn_owned(executor, read_stream(std::move(*connected), events), "market-data stream");
    LiveFeed feed(context, live, std::move(events), executor);
    for (;;) {
        auto event = co_await received.recv();
        if (!event) co_return std::unexpected(RuntimeError("The market-data stream ended"));
        auto taking = feed.take(std::move(*event));
        if (auto taken = co_await std::move(taking); !taken) co_return taken;
    }
}

}  // namespace kestrelon::runtime

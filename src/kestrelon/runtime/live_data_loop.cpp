// The live modes' market-data loop: the stream's rows, taken as a backtest takes the history's (live_rows.h), to the
// strategy's prices and its data handlers.

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "kestrelon/datasource/client.h"
#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/runtime/live_rows.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/replay_order.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "zq_core/utils/time.h"

namespace kestrelon::runtime {

namespace {

using platform::text::debug_arg;
using zq_core::domain::CurrencyPair;

platform::text::UtcTime utc_time(std::uint64_t millis) {
    return platform::text::UtcTime(std::chrono::milliseconds(static_cast<std::int64_t>(millis)));
}

// The failed `Update` that ends the loop.
RuntimeError update_failure(const StrategyRequestError& error) { return RuntimeError(error.display()); }

// A closed candle of `topic`: into its window, to the strategy's prices, then to `on_candle_closed`.
Awaitable<RuntimeResult<void>> deliver_candle(const DataLoopContext& context, utils::RingBuffers& buffers,
                                              const LiveTopic& topic, const CurrencyPair& symbol, utils::DataRow row) {
    if (auto window = buffers.find(topic.key()); window != buffers.end()) window->second.push(row);
    auto updating = request_update(context.send, std::move(row), symbol);
    if (auto updated = co_await std::move(updating); !updated) {
        co_return std::unexpected(update_failure(updated.error()));
    }
    auto history = history_of(buffers, topic.key());
    if (!history) co_return RuntimeResult<void>{};  // every topic of the stream has its window
    auto call = context.handler->on_candle_closed(context.send, topic.key(), symbol, std::move(*history));
    co_await call_data_handler(std::move(call), context.handler_timeout, "on_candle_closed");
    co_return RuntimeResult<void>{};
}

// The candles of `missing` the history holds, oldest first: asked again for as many as the window holds at most, the
// latest of them. None when the history cannot be asked (said at WARN).
Awaitable<std::vector<utils::DataRow>> ask_history(const DataLoopContext& context, const LiveTopic& topic,
                                                   const MissingCandles& missing, std::size_t at_most) {
    std::vector<std::string> topics{topic.name()};
    std::optional<platform::text::UtcTime> up_to = utc_time(missing.before);
    const auto checks = std::make_shared<HistoryChecks>(context.price_ticks);
    auto fetching = context.market_data->fetch_historical_candles(std::move(topics),
                                                                  std::min<std::uint64_t>(missing.count, at_most),
                                                                  up_to, context.api_key, context.api_secret, checks);
    auto fetched = co_await std::move(fetching);
    if (!fetched) {
        KN_LOG_WARN(log_target,
                    "[Runtime] The history of {} could not be asked for the candles the stream began after: {}",
                    shown_topic(topic.name()), fetched.error().message());
        co_return std::vector<utils::DataRow>{};
    }
    auto found = fetched->find(topic.name());
    if (found == fetched->end()) co_return std::vector<utils::DataRow>{};
    auto checked = checks->result(topic.name(), std::move(found->second));
    if (!checked) {
        KN_LOG_WARN(log_target, "[Runtime] The history asked for the candles the stream began after is not taken: {}",
                    checked.error().message());
        co_return std::vector<utils::DataRow>{};
    }
    std::vector<utils::DataRow> rows;
    for (auto& row : checked->rows) {
        const std::uint64_t start = start_of(row).value_or(0);  // checked rows' starts read
        if (start >= missing.from && start < missing.before) rows.push_back(std::move(row));
    }
    co_return rows;
}

// Between the warm-up and the stream's first candle of `topic`: the candles that closed while the warm-up was read,
// asked of the history and delivered in order; what it does not hold is said.
Awaitable<RuntimeResult<void>> join_warm_up(const DataLoopContext& context, utils::RingBuffers& buffers,
                                            const LiveTopic& topic, const CurrencyPair& symbol,
                                            const MissingCandles& missing) {
    const auto window = buffers.find(topic.key());
    const std::size_t capacity = window == buffers.end() ? 1 : window->second.capacity();
    auto asking = ask_history(context, topic, missing, capacity);
    auto found = co_await std::move(asking);
    const auto interval = *topic.interval();  // a stretch is missing only where the interval reads
    std::uint64_t next = missing.from;
    const auto say_until = [&](std::uint64_t before) {
        if (before <= next) return;
        const auto count =
            candles_in_span(next, interval, static_cast<std::int64_t>(next), static_cast<std::int64_t>(before));
        warn_missing(topic.name(), MissingCandles{next, before, count}, true);
    };
    for (auto& row : found) {
        const std::uint64_t start = start_of(row).value_or(0);
        say_until(start);
        auto delivering = deliver_candle(context, buffers, topic, symbol, std::move(row));
        if (auto delivered = co_await std::move(delivering); !delivered) co_return delivered;
        next = candle_close(start, interval);
    }
    say_until(missing.before);
    co_return RuntimeResult<void>{};
}

// A candle row of `topic` that starts at `start`: an update of the open candle to the strategy's prices, a closed
// one delivered; each once, after the candles it finds missing (asked of the history at the joint with the warm-up,
// said).
Awaitable<RuntimeResult<void>> take_candle(const DataLoopContext& context, LiveTopic& topic, utils::DataRow row,
                                           std::uint64_t start, bool closed) {
    auto symbol = datasource::currency_pair_from_topic(topic.name());
    if (!symbol) {
        KN_LOG_ERROR(log_target, "{}", symbol.error().message());
        co_return RuntimeResult<void>{};
    }
    auto guard = co_await context.topic_buffers->mutex.lock();
    auto& buffers = context.topic_buffers->buffers;
    const auto window = buffers.find(topic.key());
    if (window == buffers.end()) co_return RuntimeResult<void>{};  // every topic of the stream has its window
    if (delivered_already(window->second, topic.name(), start)) co_return RuntimeResult<void>{};
    const auto last =
        window->second.empty() ? std::nullopt : std::optional(start_of(window->second.back()).value_or(0));
    if (auto missing = topic.missing_before(last, start)) {
        if (topic.joined()) {
            warn_missing(topic.name(), *missing, false);
        } else {
            auto joining = join_warm_up(context, buffers, topic, *symbol, *missing);
            if (auto joined = co_await std::move(joining); !joined) co_return joined;
        }
    }
    topic.join();
    if (!closed) {
        auto updating = request_update(context.send, std::move(row), *symbol);
        if (auto updated = co_await std::move(updating); !updated) {
            co_return std::unexpected(update_failure(updated.error()));
        }
        co_return RuntimeResult<void>{};
    }
    co_return co_await deliver_candle(context, buffers, topic, *symbol, std::move(row));
}

// A data row of `topic` that starts at `start`: into its place in the window, then to `on_datasource_interval`; a
// repeat and a row older than a full window are left out.
Awaitable<void> take_data_row(const DataLoopContext& context, const LiveTopic& topic, utils::DataRow row,
                              std::uint64_t start) {
    std::optional<History> history;
    {
        auto guard = co_await context.topic_buffers->mutex.lock();
        auto& buffers = context.topic_buffers->buffers;
        const auto window = buffers.find(topic.key());
        if (window == buffers.end()) co_return;  // every topic of the stream has its window
        const utils::DataRow kept = row;
        const DataPlace place = place_data_row(window->second, std::move(row), start);
        say_data_place(topic.name(), kept, start, place);
        if (place == DataPlace::Repeat || place == DataPlace::TooOld) co_return;
        history = history_of(buffers, topic.key());
    }
    KN_LOG_DEBUG(log_target, "Calling on datasource: {}", topic.name());
    auto call = context.handler->on_datasource_interval(context.send, topic.key(), std::move(*history));
    co_await call_data_handler(std::move(call), context.handler_timeout, "on_datasource_interval");
}

}  // namespace

Awaitable<RuntimeResult<void>> market_data_loop(DataLoopContext context, std::vector<std::string> topics) {
    KN_LOG_INFO(log_target, "[Runtime] Initializing connection to websocket.");
    LiveTopics live(topics, context.price_ticks);
    auto connecting = context.market_data->connect_stream(context.api_key, context.api_secret, std::move(topics));
    auto connected = co_await std::move(connecting);
    if (!connected) co_return std::unexpected(RuntimeError(std::move(connected.error())));
    std::unique_ptr<MarketDataStream> stream = std::move(*connected);

    for (;;) {
        auto item = co_await stream->next();
        if (!item) continue;
        auto& [name, row] = *item;
        KN_LOG_DEBUG(log_target, "{}", debug_arg(row));
        // The service refuses a topic of the run (or the subscription): the run does not go on without it.
        if (name == datasource::invalid_topic) {
            const auto message = row.find(std::string(datasource::error_member));
            co_return std::unexpected(RuntimeError(fmt::format(
                "The market-data service refused the run's stream: {}; a live run does not go on without a topic it "
                "was given",
                message == row.end() ? std::string("(no message)") : message->second)));
        }
        LiveTopic* topic = live.find(name, row);
        if (!topic) continue;
        const auto start = topic->check(row, zq_core::utils::now_millis());
        if (!start) {
            warn_row_left_out(name, row, start.error());
            continue;
        }
        const auto confirm = row.find("confirm");
        if (topic->candles() && confirm != row.end()) {
            const bool closed = confirm->second != "false";
            auto taking = take_candle(context, *topic, std::move(row), *start, closed);
            if (auto taken = co_await std::move(taking); !taken) co_return taken;
            continue;
        }
        auto taking = take_data_row(context, *topic, std::move(row), *start);
        co_await std::move(taking);
    }
}

}  // namespace kestrelon::runtime

// The loops that carry market data to the strategy: the live stream and the backtest replay.

#include <algorithm>
#include <set>
#include <charconv>
#include <chrono>
#include <cstdint>

#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/backtest_replay.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/row_window.h"
#include "platform/async/race.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

namespace {

using platform::text::debug_arg;
using zq_core::domain::Interval;

void log_missing_buffer(const std::string& key) {
    KN_LOG_ERROR(log_target, "[Runtime] Fatal failure unable to find topic in ringbuffer map {}", key);
}

void push_row(utils::RingBuffers& buffers, const std::string& key, utils::DataRow row) {
    if (auto found = buffers.find(key); found != buffers.end()) found->second.push(std::move(row));
}

// Milliseconds one candle of the interval spans (a tick counts as a minute, a month as 30 days).
std::int64_t interval_millis(Interval interval) {
    constexpr std::int64_t minute = 60'000;
    switch (interval) {
        case Interval::Tick:
        case Interval::OneMinute: return minute;
        case Interval::ThreeMinute: return 3 * minute;
        case Interval::FiveMinute: return 5 * minute;
        case Interval::FifteenMinute: return 15 * minute;
        case Interval::ThirtyMinute: return 30 * minute;
        case Interval::OneHour: return 60 * minute;
        case Interval::TwoHour: return 120 * minute;
        case Interval::FourHour: return 240 * minute;
        case Interval::SixHour: return 360 * minute;
        case Interval::TwelveHour: return 720 * minute;
        case Interval::OneDay: return 1440 * minute;
        case Interval::ThreeDay: return 3 * 1440 * minute;
        case Interval::OneWeek: return 7 * 1440 * minute;
        case Interval::OneMonth: return 30 * 1440 * minute;
    }
    return minute;
}

std::int64_t epoch_millis(platform::text::UtcTime time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::expected<std::uint64_t, RuntimeError> start_of(const utils::DataRow& row) {
    const auto found = row.find("start");
    if (found == row.end()) return std::unexpected(RuntimeError("Start time not present in data."));
    const std::string_view text = found->second;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::unexpected(RuntimeError("Received NaN time in data"));
    }
    return value;
}

struct ReplayRows {
    std::vector<ReplayTopic> topics;
    std::vector<ReplayRow> rows;
};

ReplayTopic replay_topic(const std::string& name) {
    ReplayTopic topic;
    topic.name = name;
    topic.key = buffer_key(name);
    topic.candle = is_candle_topic(name);
    if (topic.candle) {
        auto symbol = datasource::currency_pair_from_topic(name);
        topic.symbol = symbol ? RuntimeResult<CurrencyPair>(std::move(*symbol))
                              : std::unexpected(RuntimeError(symbol.error().message()));
    } else {
        topic.symbol = std::unexpected(RuntimeError("not a candle topic"));
    }
    return topic;
}

// Every row of every topic, ordered by its "start" (stable: candle topics before data topics at equal times,
// topics in their configured order, each topic's rows as the service sent them). The rows move out of
// `data_map` into the replay; a topic configured twice shares them.
std::expected<ReplayRows, RuntimeError> replay_order(HistoricalData& data_map,
                                                     const records::BacktestStrategyParams& params) {
    ReplayRows out;
    std::map<std::string, std::pair<std::size_t, std::size_t>> taken;  // topic -> its rows' range in out.rows
    for (const auto* topics : {&params.candle_topics, &params.datasource_topics}) {
        for (const auto& name : *topics) {
            const auto index = static_cast<std::uint32_t>(out.topics.size());
            out.topics.push_back(replay_topic(name));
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
    // Every row's "start" is read, a lone row's too. The usual case (one topic, or topics whose rows already follow each other in time) needs no sorting,
    // and no second list of a million entries.
    bool in_order = true;
    std::uint64_t previous = 0;
    for (const auto& replay_row : out.rows) {
        auto start = start_of(replay_row.row);
        if (!start) return std::unexpected(std::move(start.error()));
        in_order = in_order && *start >= previous;
        previous = *start;
    }
    if (in_order) return out;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
    order.reserve(out.rows.size());
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        auto start = start_of(out.rows[i].row);
        if (!start) return std::unexpected(std::move(start.error()));
        order.emplace_back(*start, static_cast<std::uint32_t>(i));
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ReplayRow> sorted;
    sorted.reserve(out.rows.size());
    for (const auto& [start, index] : order) sorted.push_back(std::move(out.rows[index]));
    out.rows = std::move(sorted);
    return out;
}

// The list of the one topic asked for, from a history answer.
std::expected<std::vector<utils::DataRow>, RuntimeError> rows_of(std::expected<HistoricalData, MarketDataError> fetched,
                                                                 const std::string& topic) {
    if (!fetched)
        return std::unexpected(RuntimeError("Failed to retrieve historical data: " + fetched.error().message()));
    auto found = fetched->find(topic);
    if (found == fetched->end()) {
        return std::unexpected(RuntimeError("Failed to index returned data: Could not index returned data."));
    }
    return std::move(found->second);
}

Awaitable<std::expected<HistoricalData, RuntimeError>> fetch_backtest_data(
    const DataLoopContext& context, const records::BacktestStrategyParams& params) {
    HistoricalData data_map;
    const std::int64_t span = epoch_millis(params.end_date) - epoch_millis(params.start_date);
    // A topic named twice in a list asks for the same rows twice: they are downloaded once (the replay order
    // gives each naming its own copy).
    std::set<std::string_view> fetched;
    for (const auto& topic : params.candle_topics) {
        if (!fetched.insert(topic).second) continue;
        auto interval = datasource::interval_from_topic(topic);
        if (!interval) co_return std::unexpected(RuntimeError(interval.error().message()));
        const std::int64_t count = span / interval_millis(*interval);
        KN_LOG_INFO(log_target, "Retrieving for {}", debug_arg(topic));
        std::vector<std::string> topics{topic};
        std::optional<platform::text::UtcTime> start = params.end_date;
        auto fetching = context.market_data->fetch_historical_candles(
            std::move(topics), static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)), start, context.api_key,
            context.api_secret);
        auto rows = rows_of(co_await std::move(fetching), topic);
        if (!rows) co_return std::unexpected(std::move(rows.error()));
        data_map[topic] = std::move(*rows);
    }
    fetched.clear();
    for (const auto& topic : params.datasource_topics) {
        if (!fetched.insert(topic).second) continue;
        std::vector<std::string> topics{topic};
        auto fetching =
            context.market_data->fetch_historical_data(std::move(topics), context.api_key, context.api_secret);
        auto rows = rows_of(co_await std::move(fetching), topic);
        if (!rows) co_return std::unexpected(std::move(rows.error()));
        data_map[topic] = std::move(*rows);
    }
    KN_LOG_INFO(log_target, "[Runtime] Successfully retrieved backtest data");
    co_return data_map;
}

}  // namespace

Awaitable<RuntimeResult<void>> market_data_loop(DataLoopContext context, std::vector<std::string> topics) {
    KN_LOG_INFO(log_target, "[Runtime] Initializing connection to websocket.");
    auto connecting = context.market_data->connect_stream(context.api_key, context.api_secret, std::move(topics));
    auto connected = co_await std::move(connecting);
    if (!connected) co_return std::unexpected(RuntimeError(std::move(connected.error())));
    std::unique_ptr<MarketDataStream> stream = std::move(*connected);
    const SendStrategyRequest send = context.send;

    for (;;) {
        auto item = co_await stream->next();
        if (!item) continue;
        auto& [topic, row] = *item;
        KN_LOG_DEBUG(log_target, "{}", debug_arg(row));
        const std::string key = buffer_key(topic);
        const auto confirm = row.find("confirm");

        if (is_candle_topic(topic) && confirm != row.end()) {
            auto symbol = datasource::currency_pair_from_topic(topic);
            if (!symbol) {
                KN_LOG_ERROR(log_target, "{}", symbol.error().message());
                continue;
            }
            if (confirm->second == "false") {
                auto updating = request_update(send, std::move(row), *symbol);
                auto updated = co_await std::move(updating);
                if (!updated) co_return std::unexpected(RuntimeError(updated.error().display()));
                continue;
            }
            auto guard = co_await context.topic_buffers->mutex.lock();
            auto& buffers = context.topic_buffers->buffers;
            push_row(buffers, key, row);
            auto updating = request_update(send, std::move(row), *symbol);
            auto updated = co_await std::move(updating);
            if (!updated) co_return std::unexpected(RuntimeError(updated.error().display()));
            auto history = history_of(buffers, key);
            if (!history) {
                log_missing_buffer(key);
                continue;
            }
            auto call = context.handler->on_candle_closed(send, key, std::move(*symbol), std::move(*history));
            co_await call_data_handler(std::move(call), context.handler_timeout, "on_candle_closed");
            continue;
        }

        std::optional<History> history;
        {
            auto guard = co_await context.topic_buffers->mutex.lock();
            push_row(context.topic_buffers->buffers, key, std::move(row));
        }
        {
            auto guard = co_await context.topic_buffers->mutex.lock();
            history = history_of(context.topic_buffers->buffers, key);
        }
        if (!history) {
            log_missing_buffer(key);
            continue;
        }
        KN_LOG_DEBUG(log_target, "Calling on datasource: {}", topic);
        auto call = context.handler->on_datasource_interval(send, key, std::move(*history));
        co_await call_data_handler(std::move(call), context.handler_timeout, "on_datasource_interval");
    }
}

Awaitable<void> call_data_handler(Awaitable<HandlerResult> call, platform::async::Duration limit,
                                  std::string_view method) {
    auto waiting = call_handler(std::move(call), limit, method);
    (void)co_await std::move(waiting);
}

Awaitable<RuntimeResult<void>> backtest_replay(DataLoopContext context, records::BacktestStrategyParams params) {
    if (params.end_date <= params.start_date) co_return std::unexpected(RuntimeError(std::string(kBacktestSpanError)));
    auto fetching = fetch_backtest_data(context, params);
    auto data_map = co_await std::move(fetching);
    if (!data_map) co_return std::unexpected(std::move(data_map.error()));
    auto ordered = replay_order(*data_map, params);
    if (!ordered) co_return std::unexpected(std::move(ordered.error()));
    data_map->clear();
    const SendStrategyRequest send = context.send;

    // The replay holds the buffers for the rest of the run: its windows take the warmed-up buffers' rows and
    // stand in for them.
    auto guard = co_await context.topic_buffers->mutex.lock();
    auto replay = std::make_shared<BacktestReplay>(std::move(ordered->topics), std::move(ordered->rows),
                                                   context.topic_buffers->buffers, send, context.handler_timeout,
                                                   std::move(context.trader_events));
    KN_LOG_INFO(log_target, "[Runtime] Processed backtest data: {}", debug_arg(*replay));
    // However the wait for a pass ends, a driver still stepping on another thread stops.
    struct AbandonAtExit {
        std::shared_ptr<BacktestReplay> replay;
        ~AbandonAtExit() { replay->abandon(); }
    } abandon_at_exit{replay};

    for (;;) {
        (void)context.seat->take_continue_permutation();
        replay->rewind();
        auto driving = context.handler->drive_replay(replay);
        auto driven = co_await std::move(driving);
        if (!driven) co_return std::unexpected(std::move(driven.error()));
        auto updating = request_update_backtest_performance(send);
        auto updated = co_await std::move(updating);
        if (!updated) co_return std::unexpected(std::move(updated.error()));
        auto completing =
            call_handler(context.handler->on_backtest_complete(send), context.handler_timeout, "on_backtest_complete");
        auto completed = co_await std::move(completing);
        if (!completed) co_return std::unexpected(std::move(completed.error()));
        // What `on_backtest_complete` caused reaches its handlers before the next pass or the result.
        auto delivering = deliver_trader_events(*context.handler, *replay);
        auto delivered = co_await std::move(delivering);
        if (!delivered) co_return std::unexpected(std::move(delivered.error()));
        if (context.seat->take_continue_permutation()) continue;
        auto writing = request_write_backtest_result(send);
        auto written = co_await std::move(writing);
        if (!written) co_return std::unexpected(std::move(written.error()));
        co_return RuntimeResult<void>{};
    }
}

}  // namespace kestrelon::runtime

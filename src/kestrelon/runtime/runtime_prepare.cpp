#include <fmt/format.h>

#include <algorithm>

#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/runtime/history_failure.h"
#include "kestrelon/runtime/live_warm_up.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/replay_order.h"
#include "kestrelon/runtime/runtime_steps.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "platform/async/task.h"
#include "platform/log/log.h"

namespace kestrelon::runtime::detail {

Awaitable<RuntimeResult<SharedTopicBuffers>> prepare(RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                     std::shared_ptr<MarketDataSource> market_data,
                                                     RuntimeParams params, platform::async::Duration handler_timeout,
                                                     PriceTicks price_ticks, PresentClock present) {
    auto initialising = call_handler(handler->on_init(send), handler_timeout, "on_init");
    auto initialised = co_await std::move(initialising);
    if (!initialised) co_return std::unexpected(std::move(initialised.error()));

    const auto* backtest = std::get_if<BacktestParams>(&params);
    const auto* live = live_params(params);
    const auto& candle_topics = backtest ? backtest->params.candle_topics : live->candle_topics;
    const auto& datasource_topics = backtest ? backtest->params.datasource_topics : live->datasource_topics;
    const std::uint16_t data_count = backtest ? backtest->params.data_count : live->data_count;
    if (!backtest) KN_LOG_INFO(log_target, "[Runtime] retrieving requested {} historical data.", data_count);

    auto buffers = make_topic_buffers(candle_topics, datasource_topics, data_count);
    auto guard = co_await buffers->mutex.lock();
    if (!market_data) co_return failure<SharedTopicBuffers>("No market-data service was given to the runtime");
    std::optional<platform::text::UtcTime> start;
    if (backtest) start = backtest->params.start_date;
    auto topics = candle_topics;
    // A live run's warm-up is judged by its present, as its stream is: a row ahead of it is left out, and a candle
    // that has not closed by it is the open candle, no history. It asks for one candle at least: with `data_count` 0
    // its window stays empty, but the last candle of the history is where the stream joins it.
    const auto checks = std::make_shared<HistoryChecks>(std::move(price_ticks), backtest ? PresentClock{} : present);
    const std::uint64_t count = backtest ? data_count : std::max<std::uint64_t>(data_count, 1);
    auto fetching = market_data->fetch_historical_candles(
        std::move(topics), count, start, backtest ? backtest->params.api_key : live->api_key,
        backtest ? backtest->params.api_secret : live->api_secret, checks);
    auto fetched = co_await std::move(fetching);
    if (!fetched) {
        const std::string shown = shown_topics(candle_topics);
        const std::string what =
            start ? fmt::format("the {} candles of {} up to {}", count, shown,
                                start_text(static_cast<std::uint64_t>(std::max<std::int64_t>(epoch_millis(*start), 0))))
                  : fmt::format("the {} latest candles of {}", count, shown);
        co_return std::unexpected(warm_up_failed(what, fetched.error()));
    }
    // Checked whole before a row is stored: a warm-up that holds a row that is no candle fills no window.
    std::vector<std::pair<utils::RingBuffer<utils::DataRow>*, CheckedHistory>> checked;
    for (auto& [topic, rows] : *fetched) {
        auto found = buffers->buffers.find(buffer_key(topic));
        if (found == buffers->buffers.end()) continue;
        auto history = checks->result(topic, std::move(rows));
        if (!history) co_return std::unexpected(std::move(history.error()));
        if (start) {
            buffers->warm_up_answers[topic] = history->rows;
            keep_history_before(*history, topic, epoch_millis(*start));
        }
        // A backtest's result depends on what was left out; a live run's warm-up only precedes the stream.
        log_left_out(topic, *history, "the warm-up",
                     backtest ? platform::log::Level::Warn : platform::log::Level::Info);
        if (!backtest && !history->rows.empty()) {
            buffers->warm_up_last[topic] = start_of(history->rows.back()).value_or(0);  // checked rows' starts read
        }
        checked.emplace_back(&found->second, std::move(*history));
    }
    for (auto& [buffer, history] : checked) {
        if (data_count == 0) continue;  // the join alone
        for (auto& row : history.rows) buffer->push(std::move(row));
    }
    if (data_count > 0) {
        for (const auto& topic : candle_topics) {
            if (auto found = buffers->buffers.find(buffer_key(topic)); found != buffers->buffers.end()) {
                warn_short_warm_up(topic, found->second, data_count);
            }
        }
    }
    if (backtest) {
        KN_LOG_INFO(log_target, "[Runtime] Inserted retrieved requested data count");
        guard.unlock();
        co_return buffers;
    }
    // A live run's data topics have their history as its candle topics have theirs, and the warm-up's last close is
    // each symbol's price until the stream brings a candle of it, as in a backtest.
    auto warming = warm_up_data_topics(*market_data, buffers->buffers, datasource_topics, data_count, live->api_key,
                                       live->api_secret, std::move(present));
    if (auto warmed = co_await std::move(warming); !warmed) co_return std::unexpected(std::move(warmed.error()));
    KN_LOG_INFO(log_target, "[Runtime] Successfully retrieved and inserted requested data with data count.");
    auto pricing = price_from_warm_up(send, buffers->buffers, candle_topics);
    if (auto priced = co_await std::move(pricing); !priced) co_return std::unexpected(std::move(priced.error()));
    guard.unlock();
    co_return buffers;
}

}  // namespace kestrelon::runtime::detail

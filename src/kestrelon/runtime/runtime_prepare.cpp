#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/runtime_steps.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "platform/async/task.h"
#include "platform/log/log.h"

namespace kestrelon::runtime::detail {

Awaitable<RuntimeResult<SharedTopicBuffers>> prepare(RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                     std::shared_ptr<MarketDataSource> market_data,
                                                     RuntimeParams params, platform::async::Duration handler_timeout) {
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
    auto fetching = market_data->fetch_historical_candles(std::move(topics), data_count, start,
                                                          backtest ? backtest->params.api_key : live->api_key,
                                                          backtest ? backtest->params.api_secret : live->api_secret);
    auto fetched = co_await std::move(fetching);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    for (auto& [topic, rows] : *fetched) {
        auto found = buffers->buffers.find(buffer_key(topic));
        if (found == buffers->buffers.end()) continue;
        for (auto& row : rows) found->second.push(std::move(row));
    }
    if (backtest) {
        KN_LOG_INFO(log_target, "[Runtime] Inserted retrieved requested data count");
    } else {
        KN_LOG_INFO(log_target, "[Runtime] Successfully retrieved and inserted requested data with data count.");
    }
    guard.unlock();
    co_return buffers;
}

}  // namespace kestrelon::runtime::detail

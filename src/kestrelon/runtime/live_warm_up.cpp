/*
 * Gives a live run its starting state in two separate coroutines. One fetches the history of all
 * data topics in a single request, checks each topic's rows and fills its window from them. The
 * other reads the newest candle in each candle topic's window, so those windows must be filled
 * before it runs, and sends these candles to the strategy as updates. Each coroutine stops at its
 * first failure and returns it as the run's error.
 */
#include "kestrelon/runtime/live_warm_up.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/runtime/history_failure.h"
#include "kestrelon/runtime/replay_order.h"
#include "kestrelon/runtime/topic_buffers.h"

namespace kestrelon::runtime {

Awaitable<RuntimeResult<void>> warm_up_data_topics(MarketDataSource& market_data, utils::RingBuffers& buffers,
                                                   const std::vector<std::string>& topics, std::uint64_t count,
                                                   std::string api_key, std::string api_secret, PresentClock present) {
    if (topics.empty() || count == 0) co_return RuntimeResult<void>{};
    // Shared because the fetch takes it too; the loop below then asks this same object for each
    // topic's result.
    const auto checks = std::make_shared<HistoryChecks>(PriceTicks{}, std::move(present));
    auto fetching = market_data.fetch_historical_data(topics, std::move(api_key), std::move(api_secret), checks);
    auto fetched = co_await std::move(fetching);
    if (!fetched) co_return std::unexpected(warm_up_failed("the history of " + shown_topics(topics), fetched.error()));
    for (const auto& topic : topics) {
        std::vector<utils::DataRow> rows;
        // A topic absent from the answer goes through the checks and the fill with no rows rather
        // than being skipped.
        if (auto found = fetched->find(topic); found != fetched->end()) rows = std::move(found->second);
        auto history = checks->result(topic, std::move(rows));
        // Topics earlier in the list have their windows filled already when a later one fails
        // here.
        if (!history) co_return std::unexpected(std::move(history.error()));
        log_left_out(topic, *history, "the warm-up", platform::log::Level::Info);
        fill_warm_up(buffers, topic, std::move(history->rows), count);
    }
    co_return RuntimeResult<void>{};
}

Awaitable<RuntimeResult<void>> price_from_warm_up(const SendStrategyRequest& send, const utils::RingBuffers& buffers,
                                                  const std::vector<std::string>& candle_topics) {
    struct Last {
        std::uint64_t close = 0;
        std::uint64_t length = 0;
        std::size_t order = 0;
        zq_core::domain::CurrencyPair symbol;
        utils::DataRow row;
    };
    std::vector<Last> lasts;
    for (std::size_t i = 0; i < candle_topics.size(); ++i) {
        const auto& topic = candle_topics[i];
        const auto window = buffers.find(buffer_key(topic));
        auto interval = datasource::interval_from_topic(topic);
        auto symbol = datasource::currency_pair_from_topic(topic);
        // Such a topic sends no update, and this is not an error.
        if (window == buffers.end() || window->second.empty() || !interval || !symbol) continue;
        const utils::DataRow& row = window->second.back();
        const std::uint64_t start = start_of(row).value_or(0);  // checked rows' starts read
        const std::uint64_t close = candle_close(start, *interval);
        lasts.push_back(Last{close, close - start, i, std::move(*symbol), row});
    }
    // A 5-minute candle closing at 11:55 goes first, then a 1-minute and a 1-hour candle both
    // closing at 12:00, in that order; topics equal in both keep their list order.
    std::ranges::sort(lasts, {}, [](const Last& last) { return std::tie(last.close, last.length, last.order); });
    for (auto& last : lasts) {
        auto updating = request_update(send, std::move(last.row), std::move(last.symbol));
        // Each update is awaited before the next is requested, which keeps the sorted order.
        if (auto updated = co_await std::move(updating); !updated) {
            co_return std::unexpected(RuntimeError(updated.error().display()));
        }
    }
    co_return RuntimeResult<void>{};
}

}  // namespace kestrelon::runtime

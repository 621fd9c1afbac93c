/*
 * Asks the history a second time and packs the outcome as a HistoryAnswer, which ends with either
 * checked rows or a failure text. Both ask functions first fill in what identifies the ask, then
 * create the fetch and leave the waiting and checking to take_fetched, which writes into the
 * answer they own. One HistoryChecks object is shared between the fetch and the check of its rows.
 */
#include "kestrelon/runtime/live_reask.h"

#include <utility>

#include "kestrelon/runtime/history_failure.h"
#include "platform/text/duration.h"

namespace kestrelon::runtime {

namespace {

// The fetch within the ask's limit, each topic's rows checked; `answer` gets them, or why the ask gave up.
Awaitable<void> take_fetched(Awaitable<std::expected<HistoricalData, MarketDataError>> fetching,
                             const std::shared_ptr<HistoryChecks>& checks, const std::vector<std::string>& topics,
                             platform::async::Duration limit, HistoryAnswer& answer) {
    // Two layers come back: the outer one fails when the limit ran out, the inner one carries the
    // service's own error. One limit covers the whole fetch, however many topics it has.
    auto fetched = co_await platform::async::timeout(limit, std::move(fetching));
    if (!fetched) {
        answer.failure = "it did not answer within " + platform::text::duration_debug(limit);
        co_return;
    }
    if (!*fetched) {
        answer.failure = history_failure(fetched->error());
        co_return;
    }
    for (const auto& topic : topics) {
        std::vector<utils::DataRow> rows;
        // A topic absent from the result is still checked, with no rows, so the checks decide what
        // an empty history means.
        if (auto found = (*fetched)->find(topic); found != (*fetched)->end()) rows = std::move(found->second);
        auto checked = checks->result(topic, std::move(rows));
        if (!checked) {
            answer.failure = checked.error().message();
            // One bad topic voids the ask: rows already accepted for earlier topics are dropped,
            // so a failed answer carries none.
            answer.rows.clear();
            co_return;
        }
        answer.rows.emplace(topic, std::move(*checked));
    }
}

}  // namespace

Awaitable<HistoryAnswer> ask_candles_again(ReaskSource source, std::string topic, MissingCandles hole, HoleCause cause,
                                           std::uint64_t count) {
    HistoryAnswer answer;
    answer.topic = topic;
    answer.hole = hole;
    answer.cause = cause;
    const auto checks = std::make_shared<HistoryChecks>(source.price_ticks, source.present);
    std::vector<std::string> topics{topic};
    std::optional<platform::text::UtcTime> up_to =
        platform::text::UtcTime(std::chrono::milliseconds(static_cast<std::int64_t>(hole.before)));
    auto fetching =
        source.market_data->fetch_historical_candles(topics, count, up_to, source.api_key, source.api_secret, checks);
    // The task holds references to locals of this coroutine, so it has to be awaited here, before
    // they go.
    auto taking = take_fetched(std::move(fetching), checks, topics, source.limit, answer);
    co_await std::move(taking);
    co_return answer;
}

Awaitable<HistoryAnswer> ask_data_again(ReaskSource source, std::map<std::string, std::uint64_t, std::less<>> since,
                                        bool joint) {
    HistoryAnswer answer;
    answer.data = true;
    answer.since = std::move(since);
    answer.joint = joint;
    std::vector<std::string> topics;
    // Read from the answer, since the parameter was moved from above.
    for (const auto& [topic, start] : answer.since) topics.push_back(topic);
    const auto checks = std::make_shared<HistoryChecks>(PriceTicks{}, source.present);
    auto fetching = source.market_data->fetch_historical_data(topics, source.api_key, source.api_secret, checks);
    auto taking = take_fetched(std::move(fetching), checks, topics, source.limit, answer);
    co_await std::move(taking);
    co_return answer;
}

}  // namespace kestrelon::runtime

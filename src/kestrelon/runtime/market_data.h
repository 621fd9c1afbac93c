#pragma once

// What the runtime needs of the market-data service: history over HTTP for the warm-up and the backtest
// replay, and the live stream of rows. The production services (kestrelon/services) give the real service
// client; tests give the runtime a stand-in.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrelon/datasource/history_rows.h"
#include "kestrelon/datasource/stream_item.h"
#include "kestrelon/utils/data_row.h"
#include "platform/async/executor.h"
#include "platform/text/datetime.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::runtime {

using platform::async::Awaitable;

using utils::HistoricalData;
using MarketDataError = zq_core::domain::GeneralError;

// Nothing (skip it), a topic and one of its rows, a message that holds no row, or word that the stream was subscribed
// again (datasource/stream_item.h).
using MarketDataItem = datasource::StreamItem;

// The live rows of the subscribed topics. Reconnects by itself; `next` is not called concurrently.
class MarketDataStream {
public:
    virtual ~MarketDataStream() = default;
    virtual Awaitable<MarketDataItem> next() = 0;
};

class MarketDataSource {
public:
    virtual ~MarketDataSource() = default;

    // `count` rows per candle topic, ending at `start` when one is given. A source that reads the answer as it
    // arrives hands each row to `check` as it is read; one that has its rows at hand may leave `check` alone, and
    // the runtime then checks them whole (history_checks.h).
    virtual Awaitable<std::expected<HistoricalData, MarketDataError>> fetch_historical_candles(
        std::vector<std::string> topics, std::uint64_t count, std::optional<platform::text::UtcTime> start,
        std::string api_key, std::string api_secret, std::shared_ptr<datasource::HistoryRowCheck> check) = 0;
    virtual Awaitable<std::expected<HistoricalData, MarketDataError>> fetch_historical_data(
        std::vector<std::string> topics, std::string api_key, std::string api_secret,
        std::shared_ptr<datasource::HistoryRowCheck> check) = 0;
    virtual Awaitable<std::expected<std::unique_ptr<MarketDataStream>, MarketDataError>> connect_stream(
        std::string api_key, std::string api_secret, std::vector<std::string> topics) = 0;

    // Lets go of what is kept open between requests (a connection pool and its thread) and completes once it is
    // closed; the next request opens it anew. The runtime calls it when a run ends, with no request in flight.
    virtual Awaitable<void> release() { co_return; }
};

}  // namespace kestrelon::runtime

#pragma once

// History from the market-data service over HTTP: data topics and candle topics.
//
// A HistoryClient holds one HTTP client (one connection pool and transport thread) for all its requests, so
// a run pays for the connection and its TLS handshake once. Each request is one GET with the credentials in
// the headers
// "x-kestrelon-api-key" and "x-kestrelon-api-secret". The answer is first checked for the service's error
// body (its debug form becomes the error text), then for a non-2xx status (HistoryStatusError), and is then
// read as an object from topic to the list of its rows. A connect timeout and a stall timeout bound every
// request, so a silent server cannot hang the caller. The download stops at the first byte that cannot belong
// to an answer; memory holds the rows, not the body; error texts quote at most a short excerpt of it.
//
// Coroutine arguments: build them as named locals, then `co_await fetch_...(std::move(topics), ...)`.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrelon/datasource/errors.h"
#include "kestrelon/datasource/history_rows.h"
#include "kestrelon/datasource/settings.h"
#include "kestrelon/utils/data_row.h"
#include "platform/async/executor.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/utils/time.h"

namespace platform::net::http {
class HttpClient;
}

namespace kestrelon::datasource {

using utils::DataRow;

using utils::HistoricalData;

using HistoryResult = std::expected<HistoricalData, zq_core::domain::GeneralError>;

// Calls may run at the same time; each holds the connection pool until it ends.
class HistoryClient {
public:
    explicit HistoryClient(DataSourceOptions options = {});

    // GET <restful address>/historical_data_normalized?topics=<JSON array>. Each row goes through `check`, when one
    // is given, as it is read (history_rows.h).
    platform::async::Awaitable<HistoryResult> fetch_historical_data(std::vector<std::string> topics,
                                                                    std::string api_key, std::string api_secret,
                                                                    std::shared_ptr<HistoryRowCheck> check = {}) const;

    // GET <restful address>/historical_candles_normalized?topics=<JSON array>&count=<count>[&start=<ms>],
    // `start` cut to whole milliseconds since the Unix epoch. Each row goes through `check`, when one is given.
    platform::async::Awaitable<HistoryResult> fetch_historical_candles(
        std::vector<std::string> topics, std::uint64_t count, std::optional<zq_core::utils::DateTime> start,
        std::string api_key, std::string api_secret, std::shared_ptr<HistoryRowCheck> check = {}) const;

    // Closes the connection pool and ends its thread; requests after it fail.
    platform::async::Awaitable<void> close() const;

    const DataSourceOptions& options() const { return options_; }

private:
    DataSourceOptions options_;
    std::shared_ptr<platform::net::http::HttpClient> http_;
};

// One request through a client of its own.

// GET <restful address>/historical_data_normalized?topics=<JSON array>.
platform::async::Awaitable<HistoryResult> fetch_historical_data(std::vector<std::string> topics, std::string api_key,
                                                                std::string api_secret, DataSourceOptions options = {});

// GET <restful address>/historical_candles_normalized?topics=<JSON array>&count=<count>[&start=<ms>], `start`
// cut to whole milliseconds since the Unix epoch.
platform::async::Awaitable<HistoryResult> fetch_historical_candles(std::vector<std::string> topics, std::uint64_t count,
                                                                   std::optional<zq_core::utils::DateTime> start,
                                                                   std::string api_key, std::string api_secret,
                                                                   DataSourceOptions options = {});

// The pieces of a request, exposed for tests.

// The compact JSON text of the topic list: ["a","b"].
std::string topics_json(const std::vector<std::string>& topics);
// key=value pairs in application/x-www-form-urlencoded form, joined with "&", after "?" (or "&" when the
// address already has a query).
std::string with_form_query(std::string address, const std::vector<std::pair<std::string, std::string>>& query);
// Whole milliseconds since the epoch, the fraction cut towards the past.
std::int64_t epoch_millis(zq_core::utils::DateTime time);
// Reads an answer body: error body first, then the status, then the historical data (each row through `check`, when
// one is given).
HistoryResult read_history_answer(std::uint16_t status, const std::string& url, std::string_view body,
                                  HistoryRowCheck* check = nullptr);
// The same through the general JSON reader only (the fast reader has already declined the body).
HistoryResult read_general_history_answer(std::uint16_t status, const std::string& url, std::string_view body);

}  // namespace kestrelon::datasource

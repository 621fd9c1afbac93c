// History download and parse: one candle topic of a million rows fetched from a loopback HTTPS stand-in and
// read into rows, as a backtest's history arrives. Reports rows per second (items) and MB/s (bytes); the parse
// alone is measured separately so the transport's share shows, and so is the check the rows pass before a replay.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include <fmt/format.h>

#include "kestrelon/datasource/history.h"
#include "kestrelon/runtime/history_checks.h"
#include "main/runs.h"
#include "platform/net/http/http_client.h"
#include "support/https_stand_in.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"

namespace {

using namespace kestrelon::datasource;

constexpr const char* topic = "candles-1m-BTC/USDT-bybit|Normalized";

// A history answer of `rows` one-minute candles shaped like the service's: every value a JSON string.
std::string candles_body(std::size_t rows) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> step(0.0, 0.0008);
    std::string body;
    body.reserve(rows * 190 + 64);
    body += fmt::format("{{\"{}\":[", topic);
    double price = 37000.0;
    std::uint64_t start = 1'600'000'000'000;
    for (std::size_t i = 0; i < rows; ++i) {
        const double open = price;
        price *= 1.0 + step(random);
        const double high = std::max(open, price) * 1.0004;
        const double low = std::min(open, price) * 0.9996;
        const double volume = 10.0 + static_cast<double>(i % 97) * 0.37;
        if (i != 0) body.push_back(',');
        body +=
            fmt::format(R"({{"start":"{}","end":"{}","open":"{:.2f}","high":"{:.2f}","low":"{:.2f}","close":"{:.2f}",)"
                        R"("volume":"{:.4f}","turnover":"{:.2f}","confirm":"true"}})",
                        start, start + 59'999, open, high, low, price, volume, volume * price);
        start += 60'000;
    }
    body += "]}";
    return body;
}

struct Loopback {
    support::TestCa ca;
    support::HttpsStandIn server{ca};
    std::shared_ptr<const std::string> shared_body = std::make_shared<const std::string>(candles_body(1'000'000));
    const std::string& body = *shared_body;

    // The stand-in sends the one body without copying it per request: the figures are the client's.
    Loopback() {
        ::setenv("DATASOURCE_RESTFUL_HOST", server.origin().c_str(), 1);
        server.set_responder([this](const support::RecordedRequest&) {
            return support::ScriptedResponse{.headers = {{"Content-Type", "application/json"}},
                                             .shared_body = shared_body};
        });
    }
};

Loopback& loopback() {
    static Loopback instance;
    return instance;
}

void BM_HistoryDownloadAndParse(benchmark::State& state) {
    auto& setup = loopback();
    DataSourceOptions options;
    options.ca_file = setup.ca.ca_file();
    std::size_t rows = 0;
    for (auto _ : state) {
        HistoryResult result = std::unexpected(zq_core::domain::GeneralError("not run"));
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            std::vector<std::string> topics{topic};
            auto fetching = fetch_historical_candles(std::move(topics), 1'000'000, std::nullopt, "bench-key",
                                                     "bench-secret", options);
            result = co_await std::move(fetching);
        });
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        rows = result->at(topic).size();
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(setup.body.size()));
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_HistoryDownloadAndParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::min_time(3.0));

// The same answer fetched with the bare HTTP client: the transport's (and the stand-in's) share.
void BM_HistoryDownloadOnly(benchmark::State& state) {
    namespace http = platform::net::http;
    auto& setup = loopback();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string error;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            http::ClientOptions options;
            options.ca_file = setup.ca.ca_file();
            http::HttpClient client(std::move(options));
            http::Request request;
            request.url = setup.server.origin() + "/historical_candles_normalized";
            auto sent = co_await client.send(std::move(request));
            if (!sent) {
                error = sent.error().display();
                co_return;
            }
            auto body = co_await sent->body(std::chrono::seconds(60));
            if (!body) {
                error = body.error().display();
                co_return;
            }
            bytes = body->size();
        });
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_HistoryDownloadOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::min_time(3.0));

void BM_HistoryParseOnly(benchmark::State& state) {
    const std::string& body = loopback().body;
    for (auto _ : state) {
        auto result = read_history_answer(200, "bench", body);
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
    // Heap held by the parsed rows (the whole result: the row vector included), per row.
    const auto heap_in_use = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return info.uordblks + info.hblkhd;  // small blocks plus the large ones mapped on their own
    };
    const std::size_t before = heap_in_use();
    auto held = read_history_answer(200, "bench", body);
    const std::size_t after = heap_in_use();
    if (held) state.counters["heap_bytes_per_row"] = static_cast<double>(after - before) / 1e6;
}
BENCHMARK(BM_HistoryParseOnly)->Unit(benchmark::kMillisecond)->MinTime(bench::min_time(3.0));

// The check a backtest's candles pass before the replay (every value read, one candle per start) over the parsed
// rows; each iteration checks a copy of them (the copy counts references only).
void BM_HistoryCheck(benchmark::State& state) {
    auto parsed = read_history_answer(200, "bench", loopback().body);
    if (!parsed) {
        state.SkipWithError(parsed.error().message().c_str());
        return;
    }
    const std::vector<DataRow>& rows = parsed->at(topic);
    for (auto _ : state) {
        auto checked = kestrelon::runtime::check_history(topic, rows);
        if (!checked || checked->rows.size() != rows.size()) {
            state.SkipWithError(checked ? "rows were left out" : checked.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(checked);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_HistoryCheck)->Unit(benchmark::kMillisecond)->MinTime(bench::min_time(3.0));

}  // namespace

// History reading: one candle topic of a million rows fetched from a loopback HTTPS stand-in, read into rows and
// checked as a backtest reads its history (BM_HistoryRead, whose seconds per million rows `make bench` prints).
// Reports rows per second (items) and MB/s (bytes); the download alone, the parse alone and the parse with the
// check are measured separately, so that the transport's and the check's shares show.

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
    std::uint64_t start = 1'599'999'960'000;  // on the one-minute grid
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

// The symbol's rules (a price precision of 2), as the trader's symbol information gives them to the checks.
kestrelon::runtime::PriceTicks bench_ticks() {
    zq_core::domain::UnifiedSymbolInfo info;
    info.price_precision = 2;
    return {{zq_core::domain::CurrencyPair("BTC", "USDT"), info}};
}

// What a backtest does with its history: the download, read into rows, each row checked as it is read (with the
// argument 1; 0 reads without the check).
void BM_HistoryRead(benchmark::State& state) {
    auto& setup = loopback();
    DataSourceOptions options;
    options.ca_file = setup.ca.ca_file();
    const HistoryClient client(options);
    std::size_t rows = 0;
    for (auto _ : state) {
        std::expected<kestrelon::runtime::CheckedHistory, kestrelon::runtime::RuntimeError> checked =
            std::unexpected(kestrelon::runtime::RuntimeError("not run"));
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            std::vector<std::string> topics{topic};
            const auto checks =
                state.range(0) == 1 ? std::make_shared<kestrelon::runtime::HistoryChecks>(bench_ticks()) : nullptr;
            auto fetching = client.fetch_historical_candles(std::move(topics), 1'000'000, std::nullopt, "bench-key",
                                                            "bench-secret", checks);
            auto result = co_await std::move(fetching);
            if (!result) {
                checked = std::unexpected(kestrelon::runtime::RuntimeError(result.error().message()));
                co_return;
            }
            checked = checks ? checks->result(topic, std::move(result->at(topic)))
                             : kestrelon::runtime::CheckedHistory{.rows = std::move(result->at(topic))};
        });
        if (!checked || checked->rows.size() != 1'000'000) {
            state.SkipWithError(checked ? "rows were left out" : checked.error().message().c_str());
            return;
        }
        rows = checked->rows.size();
        benchmark::DoNotOptimize(checked);
    }
    support::run_coroutine([&]() -> boost::asio::awaitable<void> { co_await client.close(); });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(setup.body.size()));
    state.counters["rows"] = static_cast<double>(rows);
}
// /1: checked (the figure); /0: the same without the check, its share.
BENCHMARK(BM_HistoryRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::min_time(3.0));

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

// The parse with the checks a backtest's candles pass (every value read, one candle per start, the grid and the
// tick), each row checked as it is read: less BM_HistoryParseOnly, the check's share.
void BM_HistoryParseAndCheck(benchmark::State& state) {
    const std::string& body = loopback().body;
    for (auto _ : state) {
        kestrelon::runtime::HistoryChecks checks(bench_ticks());
        auto result = read_history_answer(200, "bench", body, &checks);
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        auto checked = checks.result(topic, std::move(result->at(topic)));
        if (!checked || checked->rows.size() != 1'000'000) {
            state.SkipWithError(checked ? "rows were left out" : checked.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(checked);
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_HistoryParseAndCheck)->Unit(benchmark::kMillisecond)->MinTime(bench::min_time(3.0));

}  // namespace

// Simulated candles per second through the local trader alone (state update and execution pass), with resting
// limit or stop orders that no candle reaches (none, 1, 100, 1,000 and 10,000 of them): what resting orders cost a
// candle that does not reach them. And the cost of placing one limit or stop order beside 10, 1,000 and 4,000
// resting orders of its kind.

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

#include <benchmark/benchmark.h>

#include "kestrelon/trader/simulator/local_trader.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/text/float.h"

namespace {

using namespace std::chrono_literals;
using kestrelon::trader::LocalTrader;
using platform::async::Awaitable;
using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;

const CurrencyPair btc{"BTC", "USDT"};
const platform::text::UtcTime start{std::chrono::milliseconds(1'700'000'000'000)};
constexpr int batch = 1000;

kestrelon::utils::DataRow candle(std::int64_t minute, double close) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count() + minute * 60'000;
    const std::string price = platform::text::float_display(close);
    return {{"start", std::to_string(millis)},
            {"open", price},
            {"high", platform::text::float_display(close + 1)},
            {"low", platform::text::float_display(close - 1)},
            {"close", price},
            {"volume", "10"}};
}

// A limit order far below every candle (about 1,000), or a stop order far above: it rests.
zq_core::domain::OrderRequest resting_order(bool stop, const std::string& id, int i) {
    zq_core::domain::OrderRequest request;
    request.currency_pair = btc;
    request.quantity = 0.01;
    request.client_order_id = ClientOrderId(id);
    request.extra_params = zq_core::domain::ExtraParams{};
    if (stop) {
        const double trigger = 5000.0 + i * 0.01;
        request.order_type = zq_core::domain::OrderType::stop_market(zq_core::domain::Direction::Up, trigger);
        request.price = 100.0;
        request.extra_params->emplace("stop_price", platform::text::float_display(trigger));
    } else {
        request.order_type = zq_core::domain::OrderType::limit();
        request.price = 900.0 - i * 0.01;
    }
    return request;
}

Awaitable<std::shared_ptr<LocalTrader>> make_trader(int open_orders, bool stops = false) {
    kestrelon::records::BacktestStrategyParams params;
    params.candle_topics = {"candles-1m-BTC/USDT-bybit_linear"};
    params.start_date = start;
    params.end_date = start + 24h;
    params.initial_capital = 1e9;
    params.active_order_interval = 60;
    zq_core::domain::UnifiedSymbolInfo info;
    info.symbol = btc;
    info.quantity_precision = 3;
    info.price_precision = 2;
    std::unordered_map<CurrencyPair, zq_core::domain::UnifiedSymbolInfo> table;
    table.emplace(btc, info);
    auto source = kestrelon::trader::symbol_info_from_table(std::move(table));
    auto made = co_await LocalTrader::create(params, std::move(source));
    auto trader = *made;
    auto first = candle(0, 1000);
    (void)co_await trader->update(std::move(first), btc);
    for (int i = 0; i < open_orders; ++i) {
        auto request = resting_order(stops, "rest-" + std::to_string(i), i);
        (void)co_await trader->place_order(std::move(request));
    }
    co_return trader;
}

Awaitable<void> feed(LocalTrader& trader, std::int64_t first_minute) {
    for (int i = 0; i < batch; ++i) {
        auto row = candle(first_minute + i, 1000.0 + (i % 7));
        (void)co_await trader.update(std::move(row), btc);
    }
}

// Batches of 1,000 candles beside range 1 resting limit (range 0 = 0) or stop (1) orders: the time of an iteration
// in milliseconds is the time of a candle in microseconds.
void BM_LocalTraderCandles(benchmark::State& state) {
    const bool stop = state.range(0) == 1;
    platform::async::Runtime pool(1);
    auto trader =
        platform::async::spawn_future(pool.executor(), make_trader(static_cast<int>(state.range(1)), stop)).get();
    std::int64_t minute = 1;
    for (auto _ : state) {
        platform::async::spawn_future(pool.executor(), feed(*trader, minute)).get();
        minute += batch;
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetLabel(stop ? "stop" : "limit");
    state.counters["resting"] = static_cast<double>(trader->order_pools().at(btc).size());
}
BENCHMARK(BM_LocalTraderCandles)
    ->ArgNames({"stop", "resting"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 100})
    ->ArgsProduct({{0, 1}, {1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One placement of a resting limit (range 0 = 0) or stop (1) order beside range 1 resting orders of that kind; each
// is cancelled again outside the measured time, so the number resting stays the same.
void BM_LocalTraderPlacement(benchmark::State& state) {
    const bool stop = state.range(0) == 1;
    const int resting = static_cast<int>(state.range(1));
    platform::async::Runtime pool(1);
    auto trader = platform::async::spawn_future(pool.executor(), make_trader(resting, stop)).get();
    const zq_core::domain::CancelOrderRequest cancel{btc, ClientOrderId("placed"), std::nullopt};
    int placed = 0;
    for (auto _ : state) {
        auto answer = trader->place_order_now(resting_order(stop, "placed", resting + placed % 100));
        if (!answer) {
            state.SkipWithError(answer.error().message().c_str());
            break;
        }
        state.PauseTiming();
        (void)trader->cancel_order_now(cancel);
        ++placed;
        state.ResumeTiming();
    }
    state.SetLabel(stop ? "stop" : "limit");
    state.counters["resting"] = static_cast<double>(trader->order_pools().at(btc).size());
}
BENCHMARK(BM_LocalTraderPlacement)
    ->ArgsProduct({{0, 1}, {10, 1000, 4000}})
    ->ArgNames({"stop", "resting"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Simulated candles per second through the local trader alone (state update and execution pass), with 1 and
// with 100 open limit orders that the candles never reach, so every candle examines them all.

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

#include <benchmark/benchmark.h>

#include "kestrelon/trader/local_trader.h"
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

Awaitable<std::shared_ptr<LocalTrader>> make_trader(int open_orders) {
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
    auto first = candle(0, 100);
    (void)co_await trader->update(std::move(first), btc);
    for (int i = 0; i < open_orders; ++i) {
        zq_core::domain::OrderRequest request;
        request.currency_pair = btc;
        request.order_type = zq_core::domain::OrderType::limit();
        request.quantity = 0.01;
        request.price = 50.0 - i * 0.01;  // far below every candle
        request.client_order_id = ClientOrderId("bid-" + std::to_string(i));
        request.extra_params = zq_core::domain::ExtraParams{};
        (void)co_await trader->place_order(std::move(request));
    }
    co_return trader;
}

Awaitable<void> feed(LocalTrader& trader, std::int64_t first_minute) {
    for (int i = 0; i < batch; ++i) {
        auto row = candle(first_minute + i, 100.0 + (i % 7));
        (void)co_await trader.update(std::move(row), btc);
    }
}

void BM_LocalTraderCandles(benchmark::State& state) {
    platform::async::Runtime pool(1);
    auto trader = platform::async::spawn_future(pool.executor(), make_trader(static_cast<int>(state.range(0)))).get();
    std::int64_t minute = 1;
    for (auto _ : state) {
        platform::async::spawn_future(pool.executor(), feed(*trader, minute)).get();
        minute += batch;
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["open_orders"] = static_cast<double>(trader->order_pools().at(btc).size());
}
BENCHMARK(BM_LocalTraderCandles)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

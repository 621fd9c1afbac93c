// Asking a symbol's trade history for its position, by history length: the history's kept position against a
// full fold of the history; and the float-to-decimal conversion every fold step starts with.

#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "kestrelon/trader/trade_history.h"
#include "zq_core/utils/decimal.h"

namespace {

using kestrelon::records::Trade;
using kestrelon::records::TradeType;
using kestrelon::trader::TradeHistory;
using zq_core::domain::OrderSide;

// Alternating opens and closes of an SMA-crossover-like strategy, one trade a minute.
TradeHistory history_of(std::int64_t length) {
    TradeHistory history;
    for (std::int64_t i = 0; i < length; ++i) {
        const double price = 42000.0 + static_cast<double>(i % 977) * 0.5;
        history.push_back(Trade{0.01, i % 2 == 0 ? OrderSide::Buy : OrderSide::Sell, price,
                                platform::text::UtcTime{std::chrono::minutes(i)},
                                i % 2 == 0 ? TradeType::Open : TradeType::Close});
    }
    return history;
}

void BM_KeptPosition(benchmark::State& state) {
    const TradeHistory history = history_of(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(history.position(false));
}
BENCHMARK(BM_KeptPosition)->Arg(10)->Arg(1000)->Arg(100000);

void BM_FullFold(benchmark::State& state) {
    const TradeHistory history = history_of(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(kestrelon::trader::position_from_trades(history.trades(), false));
}
BENCHMARK(BM_FullFold)->Arg(10)->Arg(1000)->Arg(100000);

void BM_AppendTrade(benchmark::State& state) {
    TradeHistory history;
    std::int64_t minute = 0;
    for (auto _ : state) {
        history.push_back(Trade{0.01, minute % 2 == 0 ? OrderSide::Buy : OrderSide::Sell, 42000.5,
                                platform::text::UtcTime{std::chrono::minutes(minute)}, TradeType::Open});
        ++minute;
    }
}
BENCHMARK(BM_AppendTrade);

void BM_DecimalFromF64(benchmark::State& state) {
    double price = 42000.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zq_core::utils::Decimal::from_f64(price));
        price += 0.1;
    }
}
BENCHMARK(BM_DecimalFromF64);

void BM_DecimalToF64(benchmark::State& state) {
    const auto value = *zq_core::utils::Decimal::from_f64(42000.15);
    for (auto _ : state) benchmark::DoNotOptimize(value.to_f64());
}
BENCHMARK(BM_DecimalToF64);

}  // namespace

#pragma once

// The runtime tests' common ground: the topics and span of a backtest over the fakes, and a harness that builds
// a Runtime over them. The tests are split by theme so that none takes long to compile.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kestrelon/runtime/runtime.h"
#include "kestrelon/support/run.h"
#include "platform/async/task.h"
#include "runtime_fakes.h"
#include "support/eventually.h"

namespace kestrelon::runtime::testing {

using kestrelon::testing::run;

inline const std::string kCandles = "candles-1h-BTC/USDT-bybit_linear|Normalized";
inline const std::string kData = "funding|BTCUSDT|Normalized";
inline constexpr std::int64_t kDay = 86'400'000;
inline constexpr std::int64_t kHour = 3'600'000;
inline constexpr std::int64_t kMinute = 60'000;
inline constexpr std::int64_t kStart = 1'699'920'000'000;  // 2023-11-14T00:00:00Z, on every interval's grid up to 1d

inline platform::text::UtcTime at(std::int64_t ms) { return platform::text::UtcTime(std::chrono::milliseconds(ms)); }

inline BacktestParams backtest_params() {
    BacktestParams p;
    p.params.candle_topics = {kCandles};
    p.params.datasource_topics = {kData};
    p.params.start_date = at(kStart);
    p.params.end_date = at(kStart + kDay);
    p.params.data_count = 3;
    p.params.hedge_mode = true;
    return p;
}

struct Harness {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeTrader> trader = std::make_shared<FakeTrader>();
    std::shared_ptr<FakeMarketData> market_data = std::make_shared<FakeMarketData>();
    std::shared_ptr<FakeHandler> handler = std::make_shared<FakeHandler>(journal);
    std::function<void(FakeStrategy&)> configure;
    std::function<void(RuntimeServices&)> adjust;  // e.g. a timing of the services

    RuntimeResult<std::unique_ptr<Runtime>> create(RuntimeParams params) {
        auto services = fake_services(trader, journal, market_data, configure);
        if (adjust) adjust(services);
        return run(Runtime::create(std::move(params), handler, std::move(services)));
    }
    std::unique_ptr<Runtime> build(RuntimeParams params) {
        auto made = create(std::move(params));
        EXPECT_TRUE(made) << made.error().message();
        return std::move(*made);
    }
    // Waits until the journal holds `entry` (a handler's call or a price).
    void sees(const std::string& entry) const {
        support::eventually(
            "the calls", [&] { return journal->entries(); }, ::testing::Contains(entry));
    }
};

// Starts the run on the pool and returns its future result.
inline std::future<RuntimeResult<void>> start_in_background(Runtime& runtime) {
    return platform::async::spawn_future(platform::async::runtime().executor(), runtime.start());
}

}  // namespace kestrelon::runtime::testing

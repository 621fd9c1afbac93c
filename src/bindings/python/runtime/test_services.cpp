// TEST-ONLY: see test_services.h.
#include "bindings/python/runtime/test_services.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>

#include <fmt/core.h>

#include "kestrelon/services/default_services.h"
#include "platform/process/fork.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace bindings::python::runtime {

namespace {

using kestrelon::runtime::HistoricalData;
using kestrelon::runtime::MarketDataError;
using platform::async::Awaitable;

// Guards `current`, which is nullopt until use_test_services sets it; in that state the default
// services are used unchanged.
std::mutex settings_mutex;
std::optional<TestServiceSettings> current;

void renew_settings_mutex() noexcept { platform::process::renew(settings_mutex); }
// The constant exists for its initialiser, which registers the fork step when the library is
// loaded. Without it, a child forked while another thread held the mutex would inherit it locked,
// with no thread left to unlock it.
[[maybe_unused]] const bool settings_fork_step = (platform::process::on_fork_child(&renew_settings_mutex), true);

// One-minute candles on a gentle wave, so that orders fill both ways: `count` of them from 2024-01-01T00:00:00Z, and
// their history before. An answer holds the `count` asked for that close by its end (the request's start), as the
// service's does: a backtest from 2024-01-01 warms up on the minutes before it and replays the generated ones.
class GeneratedCandles final : public kestrelon::runtime::MarketDataSource {
public:
    // `count_` is how many candles exist from the first one on. The `count` parameter of the fetch
    // below is how many one request asks for.
    explicit GeneratedCandles(std::size_t count) : count_(count) {}

    Awaitable<std::expected<HistoricalData, MarketDataError>> fetch_historical_candles(
        std::vector<std::string> topics, std::uint64_t count, std::optional<platform::text::UtcTime> end, std::string,
        std::string, std::shared_ptr<kestrelon::datasource::HistoryRowCheck>) override {
        constexpr std::int64_t first_ms = 1'704'067'200'000;
        constexpr std::int64_t minute_ms = 60'000;
        auto last = static_cast<std::int64_t>(count_);  // one past the last candle answered
        if (end) {
            const auto end_ms = std::chrono::floor<std::chrono::milliseconds>(*end).time_since_epoch().count();
            // With 1000 candles and an end 10 minutes and 30 seconds after the first, the division
            // drops the part minute and gives 10, so `last` is 10. Asked for 3 candles, the loop
            // answers 7, 8 and 9. An end past the generated range is cut back to `count_`.
            last = std::min(last, (end_ms - first_ms) / minute_ms);
        }
        HistoricalData rows;
        for (const auto& topic : topics) {
            auto& series = rows[topic];
            // There is no lower bound at 0: with an end equal to the first candle's start, `last`
            // is 0 and a request for 3 gives -3, -2 and -1, the minutes just before it. The cast
            // keeps this arithmetic signed.
            for (std::int64_t i = last - static_cast<std::int64_t>(count); i < last; ++i) {
                // The price depends on the index alone, so requests that overlap agree on their
                // shared candles. The close stays between 95 and 105 and one wave takes about 63
                // candles; index 0 closes at 100 with open 99.5, high 101 and low 99.
                const double close = 100.0 + 5.0 * std::sin(static_cast<double>(i) / 10.0);
                const std::int64_t start_ms = first_ms + i * minute_ms;
                series.push_back({{"start", std::to_string(start_ms)},
                                  {"open", fmt::format("{}", close - 0.5)},
                                  {"high", fmt::format("{}", close + 1.0)},
                                  {"low", fmt::format("{}", close - 1.0)},
                                  {"close", fmt::format("{}", close)},
                                  {"volume", "1000"}});
            }
        }
        co_return rows;
    }

    Awaitable<std::expected<HistoricalData, MarketDataError>> fetch_historical_data(
        std::vector<std::string> topics, std::string, std::string,
        std::shared_ptr<kestrelon::datasource::HistoryRowCheck>) override {
        HistoricalData rows;
        // The lookup is there for its side effect: it inserts an empty series, so each topic asked
        // for is present in the answer with no rows.
        for (const auto& topic : topics) rows[topic];
        co_return rows;
    }

    Awaitable<std::expected<std::unique_ptr<kestrelon::runtime::MarketDataStream>, MarketDataError>> connect_stream(
        std::string, std::string, std::vector<std::string>) override {
        // Generated data serves backtests only; a live run gets this error when it connects.
        co_return std::unexpected(MarketDataError("No live stream in the generated market data"));
    }

private:
    std::size_t count_;
};

// The run's strategy with every candle and every request sent through the request channel: the strategy never
// takes one directly, as when it is always busy serving other requests.
class ThroughTheChannel final : public kestrelon::strategy::Strategy {
public:
    template <class T>
    using StrategyResult = kestrelon::strategy::StrategyResult<T>;
    template <class T>
    using Answer = kestrelon::strategy::Answer<T>;
    using CurrencyPair = zq_core::domain::CurrencyPair;
    using OrderParams = kestrelon::trader::OrderParams;
    using OrderResponse = zq_core::domain::OrderResponse;
    using OrderSide = zq_core::domain::OrderSide;
    using Position = kestrelon::trader::Position;
    using StatefulTrader = kestrelon::trader::StatefulTrader;

    // Takes sole ownership. `inner` must not be null, since the forwarders use it without a check.
    explicit ThroughTheChannel(std::unique_ptr<Strategy> inner) : inner_(std::move(inner)) {}

    void write_debug(std::string& out) const override { inner_->write_debug(out); }
    // The forwarders return the wrapped strategy's awaitable as it is, without a coroutine of
    // their own, so this object has to stay alive until that awaitable has finished.
    Awaitable<StrategyResult<void>> init() override { return inner_->init(); }
    Awaitable<StrategyResult<void>> update(kestrelon::utils::DataRow row, CurrencyPair symbol) override {
        return inner_->update(std::move(row), std::move(symbol));
    }
    Awaitable<StrategyResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) override {
        return inner_->handle_order_update(std::move(update));
    }
    Awaitable<StrategyResult<OrderResponse>> market_order(OrderParams params, std::optional<double> take_profit,
                                                          std::optional<double> stop_loss) override {
        return inner_->market_order(std::move(params), take_profit, stop_loss);
    }
    Awaitable<StrategyResult<OrderResponse>> limit_order(OrderParams params, std::optional<double> take_profit,
                                                         std::optional<double> stop_loss) override {
        return inner_->limit_order(std::move(params), take_profit, stop_loss);
    }
    Awaitable<StrategyResult<OrderResponse>> stop_order(OrderParams params) override {
        return inner_->stop_order(std::move(params));
    }
    Awaitable<StrategyResult<OrderResponse>> open(OrderSide side, double quantity, std::optional<double> limit,
                                                  std::optional<double> take_profit, std::optional<double> stop_loss,
                                                  CurrencyPair symbol) override {
        return inner_->open(side, quantity, limit, take_profit, stop_loss, std::move(symbol));
    }
    Awaitable<StrategyResult<OrderResponse>> order(OrderParams params) override {
        return inner_->order(std::move(params));
    }
    Awaitable<StrategyResult<OrderResponse>> cancel(std::string order_id, CurrencyPair symbol) override {
        return inner_->cancel(std::move(order_id), std::move(symbol));
    }
    Awaitable<StrategyResult<void>> close(OrderSide side, double quantity, CurrencyPair symbol) override {
        return inner_->close(side, quantity, std::move(symbol));
    }
    // The price and position forwarders pass the symbol on by reference and return the inner
    // answer directly, with no copy of the symbol made here.
    Answer<double> get_current_price(const CurrencyPair& symbol) override { return inner_->get_current_price(symbol); }
    Awaitable<StrategyResult<double>> get_current_available_balance(CurrencyPair symbol) override {
        return inner_->get_current_available_balance(std::move(symbol));
    }
    Answer<Position> position(const CurrencyPair& symbol) override { return inner_->position(symbol); }
    StrategyResult<void> update_backtest_performance() override { return inner_->update_backtest_performance(); }
    StrategyResult<void> continue_permutation(std::string permutation_id,
                                              std::optional<std::string> permutation_params) override {
        return inner_->continue_permutation(std::move(permutation_id), std::move(permutation_params));
    }
    StrategyResult<kestrelon::statistics::RecordsWritten> write_backtest_result(
        const kestrelon::statistics::RecordsPlace& place, const kestrelon::statistics::CandleCoverage& candles,
        const kestrelon::statistics::RunStopped& stopped) override {
        return inner_->write_backtest_result(place, candles, stopped);
    }
    // Both accessors give the wrapped strategy's trader. The wrapper has no trading state of its
    // own that could drift from it, and the references are valid only while the wrapper lives.
    const StatefulTrader& trader() const override { return inner_->trader(); }
    StatefulTrader& trader_mut() override { return inner_->trader_mut(); }

private:
    std::unique_ptr<Strategy> inner_;
};

}  // namespace

// Starts from the default services and replaces single entries as the test settings ask; whatever
// is not replaced keeps its default.
kestrelon::runtime::RuntimeServices services_for_connect() {
    auto services = kestrelon::services::default_services();
    std::optional<TestServiceSettings> settings;
    {
        // The settings are copied under the lock and used after it is released, so the services
        // are built without holding it, and a later change does not affect a build already under
        // way.
        std::lock_guard lock(settings_mutex);
        settings = current;
    }
    if (!settings) return services;
    // Answers from fixed values without awaiting anything, with the same limits for every symbol.
    services.symbol_info = [](zq_core::domain::CurrencyPair symbol)
        -> Awaitable<std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError>> {
        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = std::move(symbol);
        // The precisions and steps belong together: 3 decimals go with a smallest quantity of
        // 0.001, and 2 decimals with a price step of 0.01. Change them as pairs.
        info.quantity_precision = 3;
        info.price_precision = 2;
        info.exchange = zq_core::domain::exchanges::BybitLinear;
        info.tick_size = 0.01;
        info.max_qty = 1000.0;
        info.min_qty = 0.001;
        info.max_amount = 1e9;
        info.min_amount = 0.0;
        co_return info;
    };
    // With real_market_data set, the default source stays in place and `candles` has no effect.
    if (!settings->real_market_data) services.market_data = std::make_shared<GeneratedCandles>(settings->candles);
    // The setting is a floating-point number of seconds, so a test can ask for a fraction: 0.25
    // becomes 250 milliseconds.
    services.timings.handler_timeout = std::chrono::duration_cast<platform::async::Duration>(
        std::chrono::duration<double>(settings->handler_timeout_seconds));
    // direct_updates keeps the default strategy factory; otherwise the factory below makes the
    // same strategy and wraps it.
    if (!settings->direct_updates) {
        services.strategy = [](const kestrelon::runtime::RuntimeParams& params, kestrelon::runtime::TraderHandle trader)
            -> Awaitable<kestrelon::runtime::RuntimeResult<std::unique_ptr<kestrelon::strategy::Strategy>>> {
            auto making = kestrelon::runtime::default_strategy(params, std::move(trader));
            auto made = co_await std::move(making);
            // A strategy that could not be made passes its error on unchanged, so the wrapper is
            // built only around a successful result.
            if (!made) co_return std::unexpected(std::move(made.error()));
            co_return std::make_unique<ThroughTheChannel>(std::move(*made));
        };
    }
    return services;
}

// nullopt brings back the default services. Either way the change counts for later calls of
// services_for_connect, not for services already handed out.
void use_test_services(std::optional<TestServiceSettings> settings) {
    std::lock_guard lock(settings_mutex);
    current = settings;
}

}  // namespace bindings::python::runtime

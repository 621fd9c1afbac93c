// TEST-ONLY: see test_services.h.
#include "bindings/python/runtime/test_services.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <string>

#include <fmt/core.h>

namespace bindings::python::runtime {

namespace {

using kestrelon::runtime::MarketDataError;
using kestrelon::runtime::TopicRows;
using platform::async::Awaitable;

std::mutex settings_mutex;
std::optional<TestServiceSettings> current;

// One-minute candles from 2024-01-01T00:00:00Z, on a gentle wave so that orders fill both ways.
class GeneratedCandles final : public kestrelon::runtime::MarketDataSource {
public:
    explicit GeneratedCandles(std::size_t count) : count_(count) {}

    Awaitable<std::expected<TopicRows, MarketDataError>> fetch_historical_candles(
        std::vector<std::string> topics, std::uint64_t, std::optional<platform::text::UtcTime>, std::string,
        std::string) override {
        TopicRows rows;
        for (const auto& topic : topics) {
            auto& series = rows[topic];
            for (std::size_t i = 0; i < count_; ++i) {
                const double close = 100.0 + 5.0 * std::sin(static_cast<double>(i) / 10.0);
                const std::int64_t start_ms = 1'704'067'200'000 + static_cast<std::int64_t>(i) * 60'000;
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

    Awaitable<std::expected<TopicRows, MarketDataError>> fetch_historical_data(std::vector<std::string> topics,
                                                                               std::string, std::string) override {
        TopicRows rows;
        for (const auto& topic : topics) rows[topic];
        co_return rows;
    }

    Awaitable<std::expected<std::unique_ptr<kestrelon::runtime::MarketDataStream>, MarketDataError>> connect_stream(
        std::string, std::string, std::vector<std::string>) override {
        co_return std::unexpected(MarketDataError("No live stream in the generated market data"));
    }

private:
    std::size_t count_;
};

}  // namespace

kestrelon::runtime::RuntimeServices services_for_connect() {
    auto services = kestrelon::runtime::default_services();
    std::optional<TestServiceSettings> settings;
    {
        std::lock_guard lock(settings_mutex);
        settings = current;
    }
    if (!settings) return services;
    services.symbol_info = [](zq_core::domain::CurrencyPair symbol)
        -> Awaitable<std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError>> {
        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = std::move(symbol);
        info.quantity_precision = 3;
        info.price_precision = 2;
        info.exchange = zq_core::domain::Exchange::BybitLinear;
        info.tick_size = 0.01;
        info.max_qty = 1000.0;
        info.min_qty = 0.001;
        info.max_amount = 1e9;
        info.min_amount = 0.0;
        co_return info;
    };
    if (!settings->real_market_data) services.market_data = std::make_shared<GeneratedCandles>(settings->candles);
    services.timings.handler_timeout = std::chrono::duration_cast<platform::async::Duration>(
        std::chrono::duration<double>(settings->handler_timeout_seconds));
    return services;
}

void use_test_services(std::optional<TestServiceSettings> settings) {
    std::lock_guard lock(settings_mutex);
    current = settings;
}

}  // namespace bindings::python::runtime

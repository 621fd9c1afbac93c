// Performance records: what the constructor derives from the candle topics, and the number and text forms
// of "performance.json".

#include <gtest/gtest.h>

#include <limits>

#include "kestrelon/statistics/performance.h"

namespace kestrelon::statistics {
namespace statistics_performance_test {
namespace {

using namespace std::chrono_literals;
using platform::text::UtcTime;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderSide;

TEST(PerformanceTest, SymbolsAndIntervalsComeOnceInTopicOrder) {
    auto record = Performance::create("id", std::nullopt,
                                      {"candles-1m-BTC/USDT-bybit_linear", "candles-4h-eth/USDT-bybit_linear",
                                       "candles-1h-BTC/USDT-bybit_linear", "candles-1m-BTC/USDT-bybit_linear"},
                                      UtcTime{-1500ms}, UtcTime{1500ms}, 10000.0);
    ASSERT_TRUE(record);
    const CurrencyPair btc{"BTC", "USDT"};
    const CurrencyPair eth{"eth", "USDT"};  // kept as written
    EXPECT_EQ(record->symbols, (std::vector{btc, eth}));
    EXPECT_EQ(record->intervals.at(btc), (std::vector{Interval::OneMinute, Interval::OneHour}));
    EXPECT_EQ(record->intervals.at(eth), (std::vector{Interval::FourHour}));
    EXPECT_TRUE(record->trades.at(btc).empty());
    EXPECT_TRUE(record->trades.at(eth).empty());
    EXPECT_EQ(record->start_time, "-1500");
    EXPECT_EQ(record->end_time, "1500");
    EXPECT_EQ(record->version, "1.0.1alpha");
}

TEST(PerformanceTest, TopicsWithoutPairOrIntervalAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"candles-1m", "Invalid topic passed in for candle topic: candles-1m"},
        {"candles-1m-BTCUSDT-bybit_linear",
         "Invalid topic passed in for candle topic: candles-1m-BTCUSDT-bybit_linear"},
        {"candles-7x-BTC/USDT-bybit_linear", "Invalid interval from topic."},
    };
    for (const auto& [topic, message] : cases) {
        auto record = Performance::create("id", std::nullopt, {topic}, UtcTime{}, UtcTime{}, 1.0);
        ASSERT_FALSE(record) << topic;
        EXPECT_EQ(record.error().message(), message);
    }
}

TEST(PerformanceTest, NumbersAndTextsTakeTheirJsonForms) {
    Performance record;
    record.id = "q\"uote\\";
    record.params = "é\n";
    record.initial_capital = 1e16;
    record.trades[CurrencyPair{"BTC", "USDT"}] = {
        records::Trade{0.00001, OrderSide::Sell, 0.5, UtcTime{-1ms}, records::TradeType::Close},
        records::Trade{1.5e-7, OrderSide::Buy, std::numeric_limits<double>::quiet_NaN(), UtcTime{123ms}, {}},
    };
    record.start_time = "0";
    record.end_time = "1";
    EXPECT_EQ(performance_json({record}),
              "[{\"id\":\"q\\\"uote\\\\\",\"params\":\"é\\n\",\"symbols\":[],\"initial_capital\":1e16,"
              "\"intervals\":{},\"trades\":{\"BTC/USDT\":[{\"quantity\":0.00001,\"side\":\"Sell\",\"price\":0.5,"
              "\"time\":\"-1\",\"trade_type\":\"Close\"},{\"quantity\":1.5e-7,\"side\":\"Buy\",\"price\":null,"
              "\"time\":\"123\",\"trade_type\":\"Open\"}]},"
              "\"start_time\":\"0\",\"end_time\":\"1\",\"version\":\"1.0.1alpha\"}]");
    EXPECT_EQ(performance_json({}), "[]");
}

}  // namespace
}  // namespace statistics_performance_test
}  // namespace kestrelon::statistics

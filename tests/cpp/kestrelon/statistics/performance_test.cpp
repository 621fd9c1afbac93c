// Performance records: what the constructor derives from the candle topics, and the number and text forms
// of "performance.json".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "kestrelon/statistics/performance.h"
#include "kestrelon/statistics/records_files.h"
#include "kestrelon/support/working_directory.h"

namespace kestrelon::statistics {
namespace statistics_performance_test {
namespace {

using namespace std::chrono_literals;
using platform::text::UtcTime;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderSide;

// The four topics name two pairs, BTC/USDT three times. The repeated pairs and the repeated 1m
// topic must collapse while first appearance sets the order, so BTC/USDT comes before eth/USDT and
// has 1m, then 1h.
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
    // create gives each pair of the topics an empty trade list up front; at() would throw if the
    // entry were absent.
    EXPECT_TRUE(record->trades.at(btc).empty());
    EXPECT_TRUE(record->trades.at(eth).empty());
    // Times are kept as text, a signed count of milliseconds: -1500ms becomes "-1500", so a time
    // before zero keeps its sign.
    EXPECT_EQ(record->start_time, "-1500");
    EXPECT_EQ(record->end_time, "1500");
    EXPECT_EQ(record->version, "1.0.1alpha");
}

// The first two topics fail on the pair, missing in one and without its slash in the other, and
// their message repeats the topic. The third has a good pair but the interval 7x, and its message
// leaves the topic out.
TEST(PerformanceTest, TopicsWithoutPairOrIntervalAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"candles-1m", "Invalid topic passed in for candle topic: candles-1m"},
        {"candles-1m-BTCUSDT-bybit_linear",
         "Invalid topic passed in for candle topic: candles-1m-BTCUSDT-bybit_linear"},
        {"candles-7x-BTC/USDT-bybit_linear", "Invalid interval from topic."},
    };
    for (const auto& [topic, message] : cases) {
        auto record = Performance::create("id", std::nullopt, {topic}, UtcTime{}, UtcTime{}, 1.0);
        // Stops here if a record was made, since error() on the next line has a meaning only for a
        // refusal.
        ASSERT_FALSE(record) << topic;
        EXPECT_EQ(record.error().message(), message);
    }
}

TEST(PerformanceTest, NumbersAndTextsTakeTheirJsonForms) {
    // Filled by hand rather than through create, so symbols and intervals stay empty although
    // trades has a pair. The expected text shows them as [] and {}: they are written as they
    // stand, not worked out from the trades.
    Performance record;
    record.id = "q\"uote\\";
    record.params = "é\n";
    record.initial_capital = 1e16;
    // The two trades cover the edges of the number forms: 0.00001 is written out in full, 1.5e-7
    // with an exponent, and NaN, which JSON cannot express, as null. The second trade's empty
    // braces give the type's zero value, which reads "Open".
    record.trades[CurrencyPair{"BTC", "USDT"}] = {
        records::Trade{0.00001, OrderSide::Sell, 0.5, UtcTime{-1ms}, records::TradeType::Close},
        records::Trade{1.5e-7, OrderSide::Buy, std::numeric_limits<double>::quiet_NaN(), UtcTime{123ms}, {}},
    };
    record.start_time = "0";
    record.end_time = "1";
    // What the replay had of each candle topic: a capped one, and one with nothing in the span.
    record.candles = {{"candles-1m-BTC/USDT-bybit_linear", 1000, 43200, "1706745600000", "1706805600000"},
                      {"candles-1h-ETH/USDT-bybit_linear", 0, std::nullopt, std::nullopt, std::nullopt}};
    // What the figures are in: BTC of inverse contracts of 100 USD.
    record.market = "binance_inverse";
    record.settlement[CurrencyPair{"BTC", "USD"}] = {"BTC", true, 100.0};
    // Comparing the whole text fixes the order of the keys and the absence of spaces too. The
    // quote, backslash and newline are escaped while é passes through as it is; 1e16 has no
    // fraction, but 100.0 keeps its ".0".
    EXPECT_EQ(performance_json(std::vector{record}),
              "[{\"id\":\"q\\\"uote\\\\\",\"params\":\"é\\n\",\"symbols\":[],\"initial_capital\":1e16,"
              "\"intervals\":{},\"trades\":{\"BTC/USDT\":[{\"quantity\":0.00001,\"side\":\"Sell\",\"price\":0.5,"
              "\"time\":\"-1\",\"trade_type\":\"Close\"},{\"quantity\":1.5e-7,\"side\":\"Buy\",\"price\":null,"
              "\"time\":\"123\",\"trade_type\":\"Open\"}]},"
              "\"start_time\":\"0\",\"end_time\":\"1\",\"version\":\"1.0.1alpha\",\"candles\":{"
              "\"candles-1m-BTC/USDT-bybit_linear\":{\"replayed\":1000,\"in_span\":43200,\"from\":\"1706745600000\","
              "\"to\":\"1706805600000\"},"
              "\"candles-1h-ETH/USDT-bybit_linear\":{\"replayed\":0,\"in_span\":null,\"from\":null,\"to\":null}},"
              "\"market\":\"binance_inverse\",\"settlement\":{\"BTC/USD\":{\"coin\":\"BTC\",\"inverse\":true,"
              "\"face_value\":100.0}}}]");
    EXPECT_EQ(performance_json({}), "[]");
}

// The file is written as it is produced, a piece at a time: a file of many pieces (several permutations, two
// symbols, tens of thousands of trades) holds exactly the text of the records, and nothing else is left beside it.
TEST(PerformanceTest, AFileOfManyPiecesHoldsExactlyTheRecordsText) {
    kestrelon::testing::WorkingDirectory cwd;
    std::vector<Performance> records;
    for (int pass = 0; pass < 3; ++pass) {
        // The first pass has no params, the later two a text that is itself JSON, whose quotes
        // need escaping inside the record.
        const std::optional<std::string> params = pass ? std::optional<std::string>(R"({"k":1})") : std::nullopt;
        auto record = Performance::create("pass-" + std::to_string(pass), params,
                                          {"candles-1m-BTC/USDT-bybit_linear", "candles-1m-ETH/USDT-bybit_linear"},
                                          UtcTime{0ms}, UtcTime{60'000ms}, 1000.0);
        ASSERT_TRUE(record);
        for (int i = 0; i < 10'000; ++i) {
            // Odd i goes to BTC and even i to ETH, 5,000 trades each per pass and 30,000 in all.
            // The largest time, 9,999 * 60,000 = 599,940,000, still fits an int.
            record->trades[CurrencyPair{i % 2 ? "BTC" : "ETH", "USDT"}].push_back(
                records::Trade{0.001 * (i % 7 + 1), i % 3 ? OrderSide::Buy : OrderSide::Sell, 100.0 + i * 0.01,
                               UtcTime{std::chrono::milliseconds(i * 60'000)}, records::TradeType::Open});
        }
        records.push_back(std::move(*record));
    }
    // The run's own name is given as performance-x.json, yet the text is read back below from
    // performance.json: one call has to provide both.
    ASSERT_TRUE(write_run_records({cwd.path(), "performance-x.json"}, records));
    std::ifstream file(cwd.path() / "performance.json", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string expected = performance_json(records);
    // Guards the test itself: if the records shrank, the text might no longer take many pieces and
    // the comparison below would prove little.
    EXPECT_GT(expected.size(), 2'000'000u);
    EXPECT_EQ(text.str(), expected);
    // Its two names and the writers' lock, and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cwd.path()), std::filesystem::directory_iterator{}), 3);
}

}  // namespace
}  // namespace statistics_performance_test
}  // namespace kestrelon::statistics

// The backtest strategy over a fake local trader: split open, permutations and "performance.json".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "kestrelon/strategy/backtest_strategy.h"
#include "kestrelon/support/fake_trader.h"
#include "kestrelon/support/file_size_limit.h"
#include "kestrelon/support/run.h"
#include "kestrelon/support/working_directory.h"
#include "platform/log/capture_sink.h"

namespace kestrelon::strategy {
namespace strategy_backtest_strategy_test {
namespace {

using namespace std::chrono_literals;
using platform::log::Level;
using platform::text::UtcTime;
using testing::FakeTrader;
using testing::run;
using testing::WorkingDirectory;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;

// The one pair the fixture registers with the trader; tests that need an unknown symbol name
// another pair.
const CurrencyPair btc{"BTC", "USDT"};

// Each test gets a fresh fixture, so changes to the trader don't reach the next test. The strategy
// and the test share one trader: a test sets the trader's state directly, calls the strategy, then
// reads the outcome back from `placed`, `permutations`, `handled` and `state()`.
class BacktestStrategyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two intervals of one pair on one market: a record made from them lists a single symbol
        // with two intervals, as the golden file below shows.
        params.candle_topics = {"candles-1m-BTC/USDT-bybit_linear", "candles-5m-BTC/USDT-bybit_linear"};
        params.start_date = UtcTime{1500ms};
        params.end_date = UtcTime{3'600'000ms};
        params.initial_capital = 10000.0;
        params.permutation_id = "default_permutation";
        // Two different texts, so that the debug test can look for each alone: the key must show,
        // the secret must not.
        params.api_key = "md-key";
        params.api_secret = "md-planted-secret";

        // What the local trader's constructor provides: the first record and a first balance point.
        trader = std::make_shared<FakeTrader>(true);
        trader->add_symbol(btc, 100.0);
        // `update_backtest_performance` fails without a balance point, so every test that expects
        // it to succeed relies on this one.
        trader->state_mut().available_balances.push_back({10000.0, params.start_date});
        auto first = statistics::Performance::create(params.permutation_id, std::nullopt, params.candle_topics,
                                                     params.start_date, params.end_date, params.initial_capital);
        // A fatal failure in SetUp makes gtest skip the test's body, so no test runs with
        // `strategy` still null.
        ASSERT_TRUE(first);
        trader->permutations.push_back(*first);
        // Built last, once the params are filled in and the trader has its first record. A test
        // that needs other params or another kind of trader builds a second strategy of its own.
        strategy = std::make_unique<BacktestStrategy>(trader, params);
    }

    BacktestStrategyParams params;
    std::shared_ptr<FakeTrader> trader;
    std::unique_ptr<BacktestStrategy> strategy;
    // As a member it exists before SetUp runs, so the strategy is built and used within its
    // lifetime; declared last, it is destroyed before the strategy and the trader.
    platform::log::ScopedCapture capture;
};

TEST_F(BacktestStrategyTest, OpenPlacesOneEntryCarryingItsTakeProfitAndStopLoss) {
    // The arguments are side, quantity, price, take-profit, stop-loss and pair. Without a price
    // the entry is a market order; the next call gives 105.0 and becomes a limit order at that
    // price.
    ASSERT_TRUE(run(strategy->open(OrderSide::Buy, 1.0, std::nullopt, 110.0, 90.0, btc)));
    ASSERT_TRUE(run(strategy->open(OrderSide::Sell, 1.0, 105.0, 95.0, std::nullopt, btc)));
    ASSERT_EQ(trader->placed.size(), 2u);  // the local trader books the exits as the entries fill
    const auto& market = trader->placed[0];
    EXPECT_EQ(market.order_type, OrderType::market());
    EXPECT_EQ(market.side, OrderSide::Buy);
    EXPECT_FALSE(market.reduce_only);
    // The exits travel as text without trailing decimals: 110.0 becomes "110". An exit that was
    // not given has no key at all, so the limit entry below has no "stopLoss", while "tpslMode" is
    // there with one exit as with two.
    EXPECT_EQ(market.extra_params,
              (zq_core::domain::ExtraParams{{"takeProfit", "110"}, {"stopLoss", "90"}, {"tpslMode", "partial"}}));
    const auto& limit = trader->placed[1];
    EXPECT_EQ(limit.order_type, OrderType::limit());
    EXPECT_EQ(limit.price, 105.0);
    EXPECT_EQ(limit.extra_params, (zq_core::domain::ExtraParams{{"takeProfit", "95"}, {"tpslMode", "partial"}}));

    // The limit entry is an active order, with its take-profit.
    const auto active = trader->state().active_orders->snapshot();
    // Two orders were placed but one is active: the market entry is not listed among the active
    // orders.
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].params.take_profit, 95.0);
    EXPECT_EQ(active[0].params.stop_loss, std::nullopt);
}

TEST_F(BacktestStrategyTest, ARefusedEntryIsTheAnswerOfOpen) {
    trader->refuse = [](const auto&) { return true; };
    // The price of 95.0 makes this a limit entry, the kind that would show among the active
    // orders, so the check for an empty list below can tell a refused entry from an accepted one.
    auto result = run(strategy->open(OrderSide::Buy, 1.0, 95.0, 110.0, 90.0, btc));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "order refused");
    // `placed` counts the orders that reached the trader, refused ones included; it also shows
    // that the refusal is not followed by a second attempt.
    EXPECT_EQ(trader->placed.size(), 1u);
    EXPECT_TRUE(trader->state().active_orders->snapshot().empty());
}

TEST_F(BacktestStrategyTest, MarketOrderDropsTakeProfitAndStopLoss) {
    ASSERT_TRUE(
        run(strategy->market_order(trader::OrderParams{OrderSide::Buy, 1.0, {}, {}, false, btc, {}}, 110.0, 90.0)));
    // The same exits given to `open` would have left three keys here.
    EXPECT_EQ(trader->placed.at(0).extra_params, zq_core::domain::ExtraParams{});
}

TEST_F(BacktestStrategyTest, UpdateBacktestPerformanceHandsTheTradesToTheLastRecordAndResetsTheTrader) {
    // Makes the market order below fill, so that there is a trade to hand over and a pool to
    // empty.
    trader->fill_market_orders = true;
    ASSERT_TRUE(run(strategy->open(OrderSide::Buy, 2.0, std::nullopt, 120.0, 80.0, btc)));
    // Put into the state directly, so that the check for an empty list below has something to
    // clear.
    trader->state_mut().tp_sl_orders.push_back({"a", std::nullopt});
    trader->state_mut().available_balances.push_back({9000.0, UtcTime{7s}});
    // A copy, taken now because the update empties the trader's own list.
    const auto trades_before = trader->state().trades;

    ASSERT_TRUE(strategy->update_backtest_performance());

    const auto& record = trader->permutations.back();
    EXPECT_EQ(record.trades.at(btc), trades_before.at(btc));
    // The pair itself must stay in the trades and the pools, with an empty list: the next
    // permutation trades it again.
    EXPECT_TRUE(trader->state().trades.at(btc).empty());
    EXPECT_TRUE(trader->pools().at(btc).empty());
    EXPECT_TRUE(trader->state().tp_sl_orders.empty());
    const auto& balances = trader->state().available_balances;
    // The 9000.0 is gone: both points hold the initial 10000.0, and the second keeps the time of
    // the last point before the reset, 7 s.
    ASSERT_EQ(balances.size(), 2u);
    EXPECT_EQ(balances[0].value, 10000.0);
    EXPECT_EQ(balances[1].value, 10000.0);
    EXPECT_EQ(balances[1].timestamp, UtcTime{7s});
}

TEST_F(BacktestStrategyTest, BrokenGuaranteesFailInsteadOfAborting) {
    // Here the record is still present, so the answer is about the balance. Further down both are
    // missing and the answer is about the record, which shows that the record is checked first.
    trader->state_mut().available_balances.clear();
    EXPECT_EQ(strategy->update_backtest_performance().error().message(),
              "Running backtest will have available balance");
    trader->permutations.clear();
    EXPECT_EQ(strategy->update_backtest_performance().error().message(),
              "Performance is guaranteed to be present during Backtest");

    // The flag is what tells the fake apart from a local trader: the fixture passes true, and with
    // false the write is refused.
    BacktestStrategy over_exchange(std::make_shared<FakeTrader>(false), params);
    EXPECT_EQ(over_exchange.write_backtest_result({"/run", "performance-x.json"}, {}, {}).error().message(),
              "BacktestStrategy must hold a LocalTrader");
}

TEST_F(BacktestStrategyTest, UnknownSymbolsGiveADefinedAnswerAndTheFailure) {
    // Never added to the trader, unlike `btc`.
    const CurrencyPair eth{"ETH", "USDT"};
    const auto price = strategy->get_current_price(eth);
    // Value and failure come back together: a caller that reads the value alone gets 0.0, and only
    // `ok()` or `failure` tells it from a real price.
    EXPECT_EQ(price.value, 0.0);
    ASSERT_FALSE(price.ok());
    EXPECT_EQ(*price.failure,
              "[Runtime: CurrentPrice] Failed to retreve market data due to unrecgonized symbol (ETH/USDT)");

    const auto position = strategy->position(eth);
    EXPECT_EQ(position.value, trader::Position{});
    EXPECT_EQ(position.failure,
              std::optional<std::string>(
                  "[Runtime: Update] Failed to retrieve trades from state due to unrecognized symbol. (ETH/USDT)"));
    // One error for the price and one for the position. The lookups of `btc` come after the count,
    // so they have no part in it.
    EXPECT_EQ(capture->count({.level = Level::Error}), 2u);

    EXPECT_EQ(strategy->get_current_price(btc).value, 100.0);
    EXPECT_TRUE(strategy->position(btc).ok());
}

// A scripted backtest: buy 2 at 100, the price moves to 110.5, the position is closed, then a second
// permutation runs without trading and the result is written. Every value of the file is known in advance:
// - times: start 1.5 s after the epoch -> "1500", end one hour -> "3600000"; fills at the fake's clock,
//   1700000000000 ms and one minute later;
// - the entry trade is Buy 2.0 at 100.0; the close is a reduce-only Sell 2.0 at the last price 110.5;
// - the second permutation has its parameters as text and no trades.
TEST_F(BacktestStrategyTest, WritesTheGoldenPerformanceFile) {
    WorkingDirectory cwd;
    trader->fill_market_orders = true;
    ASSERT_TRUE(run(strategy->open(OrderSide::Buy, 2.0, std::nullopt, std::nullopt, std::nullopt, btc)));
    // Changed between the two orders, so the entry fills at 100.0 and the close at 110.5.
    trader->state_mut().market[btc].last_price = 110.5;
    // `close` takes the side of the position, not of the order: Buy here gives the Sell in the
    // file.
    ASSERT_TRUE(run(strategy->close(OrderSide::Buy, 2.0, btc)));
    ASSERT_TRUE(strategy->update_backtest_performance());
    // The update must come first: it hands the trades to the last record, and this call appends
    // "p2" as the new last one. The other way round, both trades would land in "p2" and the first
    // record would have none.
    ASSERT_TRUE(strategy->continue_permutation("p2", R"({"fast":5})"));
    ASSERT_TRUE(strategy->update_backtest_performance());
    // What the replay had of the candles goes into every record: 59 of the hour's 60 one-minute candles.
    const statistics::CandleCoverage candles{{"candles-1m-BTC/USDT-bybit_linear", 59, 60, "60000", "3600000"}};
    auto written = strategy->write_backtest_result({cwd.path(), "performance-golden.json"}, candles, {});
    ASSERT_TRUE(written) << written.error().message();
    // The own name was free, so it has no number added. The last two fields are empty because
    // there was no earlier "performance.json" to keep and nothing stopped its replacement.
    EXPECT_EQ(*written, (statistics::RecordsWritten{"performance-golden.json", true, std::nullopt, std::nullopt}));

    // A file that cannot be opened reads as empty text, so the comparison below fails and shows
    // the difference.
    const auto text_of = [&](const char* name) {
        std::ifstream file(cwd.path() / name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    // Compared byte for byte, so the order of the fields, the lack of blanks and the form of the
    // numbers all count. The parameters of "p2" are a JSON text inside JSON, hence the escaped
    // quotes; the first permutation had none and shows null. "candles" lists the one-minute topic
    // alone, as only that one was in the coverage passed in.
    const std::string expected =
        R"([{"id":"default_permutation","params":null,"symbols":["BTC/USDT"],"initial_capital":10000.0,)"
        R"("intervals":{"BTC/USDT":["OneMinute","FiveMinute"]},)"
        R"("trades":{"BTC/USDT":[)"
        R"({"quantity":2.0,"side":"Buy","price":100.0,"time":"1700000000000","trade_type":"Open"},)"
        R"({"quantity":2.0,"side":"Sell","price":110.5,"time":"1700000060000","trade_type":"Close"}]},)"
        R"("start_time":"1500","end_time":"3600000","version":"1.0.1alpha",)"
        R"("candles":{"candles-1m-BTC/USDT-bybit_linear":{"replayed":59,"in_span":60,"from":"60000","to":"3600000"}},)"
        R"("market":"bybit_linear","settlement":{"BTC/USDT":{"coin":"USDT","inverse":false,"face_value":1.0}}},)"
        R"({"id":"p2","params":"{\"fast\":5}","symbols":["BTC/USDT"],"initial_capital":10000.0,)"
        R"("intervals":{"BTC/USDT":["OneMinute","FiveMinute"]},"trades":{"BTC/USDT":[]},)"
        R"("start_time":"1500","end_time":"3600000","version":"1.0.1alpha",)"
        R"("candles":{"candles-1m-BTC/USDT-bybit_linear":{"replayed":59,"in_span":60,"from":"60000","to":"3600000"}},)"
        R"("market":"bybit_linear","settlement":{"BTC/USDT":{"coin":"USDT","inverse":false,"face_value":1.0}}}])";
    EXPECT_EQ(text_of("performance-golden.json"), expected);
    EXPECT_EQ(text_of("performance.json"), expected);
    // Only the own file and its copy are left behind, and the writers' lock; no temporary.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cwd.path()), std::filesystem::directory_iterator{}), 3);
}

// However the write of the run's own file fails, the error names the file and the file system's reason, and no
// temporary is left; "performance.json" that cannot be replaced leaves the records in the own file, saying why.
TEST_F(BacktestStrategyTest, AFailedWriteNamesItsFileAndLeavesNoTemporary) {
    WorkingDirectory cwd;
    const std::filesystem::path here = cwd.path();
    // Made and removed again, so that the path is known to be absent.
    std::filesystem::create_directory("gone");
    std::filesystem::remove("gone");
    // A `size_limit` of RLIM_INFINITY means that the case runs without a limit.
    struct Case {
        std::filesystem::path directory;
        rlim_t size_limit;
        std::string error;
    };
    const Case cases[] = {
        {here / "gone", RLIM_INFINITY,
         here.string() + "/gone/performance-x.json: No such file or directory (os error 2)"},
        {here, 1, here.string() + "/performance-x.json: File too large (os error 27)"},  // as a full disk fails a write
    };
    for (const Case& c : cases) {
        std::optional<testing::FileSizeLimit> limit;
        if (c.size_limit != RLIM_INFINITY) limit.emplace(c.size_limit);
        auto result = strategy->write_backtest_result({c.directory, "performance-x.json"}, {}, {});
        // The limit holds for the whole process, so it is lifted before the assertions, whose own
        // output may go to a file.
        limit.reset();
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error().message(), "Failed to write the backtest's records to " + c.error);
        // Not even the writers' lock may be left: when the own file fails, the directory is as it
        // was.
        EXPECT_TRUE(std::filesystem::is_empty(here));
    }

    std::filesystem::create_directory("performance.json");  // cannot be replaced by a file
    auto result = strategy->write_backtest_result({here, "performance-x.json"}, {}, {});
    // Still a success, since the records are in the own file; the trouble with the copy is told in
    // `shared_left`.
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->own_file, "performance-x.json");
    EXPECT_FALSE(result->shared);
    EXPECT_EQ(result->shared_left, "it cannot be replaced by a copy of the records: Is a directory (os error 21)");
    EXPECT_TRUE(std::filesystem::is_regular_file("performance-x.json"));
    EXPECT_TRUE(std::filesystem::is_regular_file(".performance.json.lock"));
    // The own file, the lock and the directory standing in the way.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(here), std::filesystem::directory_iterator{}), 3);
}

TEST_F(BacktestStrategyTest, APermutationIdOfTheRunIsRefusedNamingIt) {
    auto first = strategy->continue_permutation("p2", std::nullopt);
    ASSERT_TRUE(first) << "the permutation id p2, new in this run, is taken: " << first.error().message();
    // The first id comes from the record SetUp put into the trader, the second from
    // `continue_permutation`; both count as taken.
    for (const char* taken : {"default_permutation", "p2"}) {
        auto result = strategy->continue_permutation(taken, std::nullopt);
        ASSERT_FALSE(result) << "the permutation id " << taken
                             << ", taken already in this run, is taken again: a run's permutations have ids of their "
                                "own";
        EXPECT_EQ(result.error().message(),
                  std::string("the permutation id ") + taken +
                      " is taken already in this run: give each permutation an id of its own");
    }
    // SetUp's record and the accepted "p2"; the two refused calls added nothing.
    EXPECT_EQ(trader->permutations.size(), 2u);
}

TEST_F(BacktestStrategyTest, ContinuePermutationWithABadTopicIsRefusedWithoutARecord) {
    // Only the interval, without the pair and the market that a full topic such as
    // "candles-1m-BTC/USDT-bybit_linear" has.
    params.candle_topics = {"candles-1m"};
    BacktestStrategy bad(trader, params);
    auto result = bad.continue_permutation("p", std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Invalid topic passed in for candle topic: candles-1m");
    // The one left is SetUp's: the topic is refused before a record is appended.
    EXPECT_EQ(trader->permutations.size(), 1u);
}

TEST_F(BacktestStrategyTest, HandleOrderUpdateGoesToTheLocalTrader) {
    zq_core::domain::UnifiedOrderUpdate update;
    update.client_order_id = "c-1";
    ASSERT_TRUE(run(strategy->handle_order_update(update)));
    ASSERT_EQ(trader->handled.size(), 1u);
    EXPECT_EQ(trader->handled[0].client_order_id, "c-1");
}

TEST_F(BacktestStrategyTest, DebugTextListsParamsNotificationTraderAndHidesTheSecret) {
    const std::string text = platform::text::debug(*strategy);
    EXPECT_TRUE(text.starts_with("BacktestStrategy { params: BacktestStrategyParams { exchange: ")) << text;
    // The key must be there: it shows that the credentials' part of the params is printed, so the
    // missing secret below is really hidden and not just left out with the rest.
    EXPECT_NE(text.find("api_key: \"md-key\""), std::string::npos) << text;
    EXPECT_EQ(text.find("md-planted-secret"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(", notification: None, trader: FakeLocalTrader }")) << text;
}

}  // namespace
}  // namespace strategy_backtest_strategy_test
}  // namespace kestrelon::strategy

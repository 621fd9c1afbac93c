// The money of backtests on inverse and spot markets: an inverse market's balance, margin and profit are in the coin
// its contracts settle in, by the inverse formula, its entries averaged harmonically, each venue's face value
// counted; a spot account sells only what it holds and has no hedge mode.

#include <optional>
#include <string>
#include <vector>

#include "kestrelon/trader/simulator/local_trader_fixture.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::trader::testing {
namespace trader_settlement_backtest_test {
namespace {

namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::Exchange;

constexpr auto Buy = OrderSide::Buy;
constexpr auto Sell = OrderSide::Sell;

class SettlementBacktest : public LocalTraderTest {
protected:
    // A run on `exchange` from `capital` (in its settlement coin) trading the fixture's symbol with `info`'s rules
    // (a quantity step of 1, 0.001 on spot, unless `precision` says otherwise), on one-minute candles unless `topics`
    // names others.
    void make_on(Exchange exchange, double capital, bool hedge = false,
                 zq_core::domain::UnifiedSymbolInfo info = btc_info(), std::optional<std::uint8_t> precision = {},
                 std::vector<std::string> topics = {}) {
        auto params = backtest_params(capital);
        params.exchange = exchange;
        params.hedge_mode = hedge;
        if (!topics.empty()) params.candle_topics = std::move(topics);
        info.quantity_precision = precision.value_or(exchange == exchanges::BybitSpot ? 3 : 0);
        info.exchange = exchange;
        made = run(LocalTrader::create(std::move(params), symbol_info_from_table({{btc, info}})));
        if (made) trader = *made;
    }

    TraderResult<std::shared_ptr<LocalTrader>> made = std::unexpected(TraderError("not made"));
};

// 1,000 contracts of 1 USD bought at 20,000 cost 0.05 BTC of 1 BTC; sold at 25,000 they give back that margin and
// 1,000 × (1/20,000 − 1/25,000) = 0.01 BTC.
TEST_F(SettlementBacktest, InverseBalanceAndProfitAreInTheSettlementCoin) {
    make_on(exchanges::BybitInverse, 1.0);
    ASSERT_TRUE(made) << made.error().message();
    feed(candle(0, 19990, 20010, 20000, 1e6));
    place(market("buy", Buy, 1000, 20000));
    EXPECT_DOUBLE_EQ(balance(), 0.95);
    feed(candle(1, 24990, 25010, 25000, 1e6));
    place(market("sell", Sell, 1000, 25000, true));
    EXPECT_DOUBLE_EQ(balance(), 1.01);

    // A short the other way round: 1,000 sold at 25,000 (0.04 BTC) bought back at 20,000 earns 0.01 BTC.
    place(market("short", Sell, 1000, 25000));
    EXPECT_DOUBLE_EQ(balance(), 0.97);
    feed(candle(2, 19990, 20010, 20000, 1e6));
    place(market("cover", Buy, 1000, 20000, true));
    EXPECT_DOUBLE_EQ(balance(), 1.02);
    EXPECT_TRUE(pool().empty());
}

// A resting inverse limit entry sets aside what it would cost in the coin, and gives it back when cancelled.
TEST_F(SettlementBacktest, InverseReservationIsTheCoinTheOrderWouldCost) {
    make_on(exchanges::BybitInverse, 1.0);
    ASSERT_TRUE(made) << made.error().message();
    feed(candle(0, 24990, 25010, 25000, 1e6));
    place(limit("bid", Buy, 1000, 20000));
    EXPECT_DOUBLE_EQ(balance(), 0.95);
    ASSERT_TRUE(run(trader->cancel_order({btc, ClientOrderId("bid"), std::nullopt})).has_value());
    EXPECT_DOUBLE_EQ(balance(), 1.0);
}

// Entries at 20,000 and 25,000 average 22,222.22 (contract-weighted harmonic), and closing both at 25,000 books
// 2,000 × (1/22,222.22 − 1/25,000) = 0.01 BTC: the balance is conserved in the coin.
TEST_F(SettlementBacktest, InverseEntriesAverageHarmonically) {
    make_on(exchanges::BybitInverse, 1.0);
    ASSERT_TRUE(made) << made.error().message();
    feed(candle(0, 19990, 20010, 20000, 1e6));
    place(market("first", Buy, 1000, 20000));
    feed(candle(1, 24990, 25010, 25000, 1e6));
    place(market("second", Buy, 1000, 25000));
    EXPECT_NEAR(position().long_.avg_price, 22222.222222222, 1e-6);
    EXPECT_NEAR(balance(), 0.91, 1e-15);
    place(market("close", Sell, 2000, 25000, true));
    EXPECT_NEAR(balance(), 1.01, 1e-15);
}

// Binance COIN-M counts contracts of the instrument's face value (100 USD for BTCUSD_PERP): 10 contracts from
// 20,000 to 25,000 earn 10 × 100 × (1/20,000 − 1/25,000) = 0.01 BTC.
TEST_F(SettlementBacktest, InverseContractsCountTheirVenuesFaceValue) {
    auto info = btc_info();
    info.quanto_multiplier = 100;
    make_on(exchanges::BinanceInverse, 1.0, false, info);
    ASSERT_TRUE(made) << made.error().message();
    feed(candle(0, 19990, 20010, 20000, 1e6));
    place(market("buy", Buy, 10, 20000));
    EXPECT_DOUBLE_EQ(balance(), 0.95);
    feed(candle(1, 24990, 25010, 25000, 1e6));
    place(market("sell", Sell, 10, 25000, true));
    EXPECT_DOUBLE_EQ(balance(), 1.01);
}

// What a row traded caps its fills in the unit the order counts, on the quantity step, on every road: the protocol's
// volume counts the base coin (BTC), an inverse order USD (Bybit) or contracts of 100 USD (Binance COIN-M), so an
// inverse row's turnover (or its volume at its close) over the face value is what it offers. A market buy placed at
// the close of a row at 20,000, and what is left of it on the next such row. On the road of a coarser candle behind
// the market (a five-minute candle closing after the last minute the series had), the buy is placed at its close and
// fills on what it traded.
TEST_F(SettlementBacktest, ARowCapsFillsInTheOrdersUnitOnItsQuantityStep) {
    enum class Road { Minutes, Ticks, CoarserBehindFiner };
    struct Row {
        std::string name;
        Exchange exchange;
        std::optional<double> face_value;
        std::uint8_t precision;
        Road road;
        double volume;                        // in BTC
        std::optional<std::string> turnover;  // in USD
        double quantity;
        std::vector<double> fills;
    };
    const std::vector<Row> rows{
        {"Bybit inverse, a minute of 0.5 BTC (10,000 USD) by its turnover",
         exchanges::BybitInverse,
         std::nullopt,
         0,
         Road::Minutes,
         0.5,
         "10000",
         1000,
         {1000}},
        {"Bybit inverse, a minute of 0.5 BTC without a turnover: its volume at its close",
         exchanges::BybitInverse,
         std::nullopt,
         0,
         Road::Minutes,
         0.5,
         std::nullopt,
         1000,
         {1000}},
        {"Bybit inverse, a minute of 0.030025 BTC: 600.5 USD, 600 on the step",
         exchanges::BybitInverse,
         std::nullopt,
         0,
         Road::Minutes,
         0.030025,
         std::nullopt,
         1000,
         {600, 400}},
        {"Bybit inverse, a tick of 0.030025 BTC",
         exchanges::BybitInverse,
         std::nullopt,
         0,
         Road::Ticks,
         0.030025,
         std::nullopt,
         1000,
         {600, 400}},
        {"Bybit inverse, five minutes of 0.030025 BTC behind the minute of 00:00",
         exchanges::BybitInverse,
         std::nullopt,
         0,
         Road::CoarserBehindFiner,
         0.030025,
         std::nullopt,
         1000,
         {600, 400}},
        {"Binance COIN-M, a minute of 0.030025 BTC: 6.005 contracts of 100 USD, 6 on the step",
         exchanges::BinanceInverse,
         100.0,
         0,
         Road::Minutes,
         0.030025,
         std::nullopt,
         10,
         {6, 4}},
        {"Bybit linear, a minute of 0.6005 BTC: 0.6 on the step of 0.001",
         exchanges::BybitLinear,
         std::nullopt,
         3,
         Road::Minutes,
         0.6005,
         std::nullopt,
         1,
         {0.6, 0.4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto info = btc_info();
        info.quanto_multiplier = row.face_value;
        std::vector<std::string> topics;
        if (row.road == Road::Ticks) topics = {"candles-tick-BTC/USDT-bybit_linear"};
        if (row.road == Road::CoarserBehindFiner) {
            topics = {"candles-1m-BTC/USDT-bybit_linear", "candles-5m-BTC/USDT-bybit_linear"};
        }
        make_on(row.exchange, row.exchange == exchanges::BybitLinear ? 100000.0 : 1.0, false, info, row.precision,
                topics);
        ASSERT_TRUE(made) << made.error().message();
        const auto traded = [&](int minute) {
            utils::DataRow candle_row = candle(minute, 20000, 20000, 20000, row.volume);
            if (row.turnover) candle_row["turnover"] = *row.turnover;
            return candle_row;
        };
        if (row.road == Road::CoarserBehindFiner) {
            // The replay's moments: the minute of 00:00 at 00:01, the five minutes from 00:00 at 00:05 (the minutes
            // between missing), the buy placed there, the minute of 00:05 at 00:06.
            const auto clock = trader->market_clock();
            clock->move_to(start + 1min);
            feed(candle(0, 20000, 20000, 20000, 1));
            clock->move_to(start + 5min);
            feed(traded(0));
            place(market("buy", Buy, row.quantity, 20000));
            clock->move_to(start + 6min);
            feed(traded(5));
        } else {
            for (int minute = 0; minute < 2; ++minute) {
                feed(traded(minute));
                if (minute == 0) place(market("buy", Buy, row.quantity, 20000));
            }
        }
        std::vector<double> fills;
        for (const Trade& fill : history()) fills.push_back(fill.quantity);
        EXPECT_EQ(fills, row.fills);
    }
}

// A backtest keeps one balance, in one coin: symbols that settle in two are refused before the run starts, naming
// each coin with a symbol of it.
TEST_F(SettlementBacktest, SymbolsThatSettleInTwoCoinsAreRefused) {
    struct Run {
        Exchange exchange;
        std::vector<std::string> topics;
        std::optional<std::string> refusal;
    };
    const std::vector<Run> runs{
        {exchanges::BybitInverse,
         {"candles-1m-BTC/USD-bybit_inverse", "candles-1m-ETH/USD-bybit_inverse"},
         "The run's symbols settle in more than one coin (BTC/USD in BTC, ETH/USD in ETH): a backtest keeps one "
         "balance, in one coin, which initial_capital and its records count in, so it would add one coin to "
         "another. Backtest the symbols of each coin in a run of their own"},
        {exchanges::BybitSpot,
         {"candles-1m-BTC/USDT-bybit_spot", "candles-5m-BTC/USDT-bybit_spot", "candles-1m-ETH/BTC-bybit_spot"},
         "The run's symbols settle in more than one coin (BTC/USDT in USDT, ETH/BTC in BTC): a backtest keeps one "
         "balance, in one coin, which initial_capital and its records count in, so it would add one coin to "
         "another. Backtest the symbols of each coin in a run of their own"},
        {exchanges::BybitLinear, {"candles-1m-BTC/USDT-bybit_linear", "candles-1m-ETH/USDT-bybit_linear"}, {}},
    };
    for (const Run& r : runs) {
        auto params = backtest_params(1.0);
        params.exchange = r.exchange;
        params.candle_topics = r.topics;
        const auto any_symbol = [](CurrencyPair symbol)
            -> platform::async::Awaitable<
                std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError>> {
            zq_core::domain::UnifiedSymbolInfo info;
            info.symbol = symbol;
            co_return info;
        };
        auto built = run(LocalTrader::create(std::move(params), any_symbol));
        if (r.refusal) {
            ASSERT_FALSE(built.has_value()) << r.topics.back();
            EXPECT_EQ(built.error().message(), *r.refusal);
        } else {
            EXPECT_TRUE(built.has_value()) << built.error().message();
        }
    }
}

// A spot sell beyond what is held is refused; within it, it sells; a resting sell whose holding shrank meanwhile
// sells only what is left (as `close` does), never opening a short.
TEST_F(SettlementBacktest, SpotSellsOnlyWhatIsHeld) {
    make_on(exchanges::BybitSpot, 10000.0);
    ASSERT_TRUE(made) << made.error().message();
    feed(candle(0, 99, 101, 100, 10));
    EXPECT_EQ(place_error(market("naked", Sell, 0.2, 100)),
              "Order refused: a sell of 0.2 BTC on bybit_spot is more than the 0 BTC held: a spot account sells only "
              "what it holds");
    place(market("buy", Buy, 0.05, 100));
    EXPECT_EQ(place_error(market("beyond", Sell, 0.2, 100)),
              "Order refused: a sell of 0.2 BTC on bybit_spot is more than the 0.05 BTC held: a spot account sells "
              "only what it holds");

    place(limit("ask", Sell, 0.05, 110));
    place(market("part", Sell, 0.03, 100));
    EXPECT_EQ(position().long_.quantity, 0.02);
    feed(candle(1, 105, 115, 110, 10));
    EXPECT_EQ(position().long_.quantity, 0);
    EXPECT_EQ(position().short_.quantity, 0);
    ASSERT_EQ(pool().size(), 1u);  // the ask waits for coins it does not have
    EXPECT_DOUBLE_EQ(balance(), 10000 - 5 + 3 + 2.2);
}

// A spot account holds coins: it has no short leg to hedge with.
TEST_F(SettlementBacktest, SpotRunHasNoHedgeMode) {
    make_on(exchanges::BybitSpot, 10000.0, true);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(),
              "hedge_mode=True is refused on bybit_spot: a spot account holds coins and sells only what it holds, so "
              "it has no short leg to hedge with; run it with hedge_mode=False");
    make_on(exchanges::BinanceSpot, 10000.0, true);
    EXPECT_FALSE(made);
}

}  // namespace
}  // namespace trader_settlement_backtest_test
}  // namespace kestrelon::trader::testing

// Backtests over the local trader across symbols and intervals: the market a handler acts in is the whole market
// at the moment of the row it handles, and an order acts only on candles of its symbol that begin at or after that
// moment, whichever handler placed it. Each case is a whole run over a few candles; the fills are worked out by
// hand from them.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestrelon/runtime/runtime.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "kestrelon/support/working_directory.h"
#include "kestrelon/trader/simulator/local_trader.h"
#include "platform/text/float.h"
#include "runtime_harness.h"

namespace kestrelon::runtime {
namespace runtime_backtest_market_test {
namespace {

using namespace testing;
using kestrelon::testing::WorkingDirectory;

const CurrencyPair btc{"BTC", "USDT"};
const CurrencyPair eth{"ETH", "USDT"};
const std::string btc_1m = "candles-1m-BTC/USDT-bybit_linear|Normalized";
const std::string btc_ticks = "candles-tick-BTC/USDT-bybit_linear|Normalized";
const std::string eth_1m = "candles-1m-ETH/USDT-bybit_linear|Normalized";
const std::string eth_1h = "candles-1h-ETH/USDT-bybit_linear|Normalized";
const std::string eth_3m = "candles-3m-ETH/USDT-bybit_linear|Normalized";
const std::string eth_5m = "candles-5m-ETH/USDT-bybit_linear|Normalized";
const std::string data_topic = "funding|BTCUSDT|Normalized";

std::string price(double value) { return platform::text::float_display(value); }

// A candle that starts `offset` milliseconds after the backtest's start.
utils::DataRow bar(std::int64_t offset, double open, double high, double low, double close) {
    return {{"start", std::to_string(kStart + offset)},
            {"open", price(open)},
            {"high", price(high)},
            {"low", price(low)},
            {"close", price(close)},
            {"volume", "10"}};
}

// A trade `offset` milliseconds after the backtest's start, of `volume`.
utils::DataRow tick(std::int64_t offset, double at, double volume = 2) {
    utils::DataRow row = bar(offset, at, at, at, at);
    row["volume"] = price(volume);
    return row;
}

std::vector<utils::DataRow> flat_minutes(int count, double level) {
    std::vector<utils::DataRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back(bar(i * kMinute, level, level, level, level));
    return rows;
}

StrategyRequest buy(const CurrencyPair& symbol, double quantity, std::optional<double> limit = std::nullopt) {
    return request::Order{Uuid::new_v4(), trader::OrderParams{OrderSide::Buy, quantity, limit, std::nullopt, false,
                                                              symbol, std::nullopt}};
}

StrategyRequest sell(const CurrencyPair& symbol, double quantity, std::optional<double> limit = std::nullopt) {
    return request::Order{Uuid::new_v4(), trader::OrderParams{OrderSide::Sell, quantity, limit, std::nullopt, false,
                                                              symbol, std::nullopt}};
}

// An entry with a take-profit, at the market.
StrategyRequest open_with_take_profit(const CurrencyPair& symbol, OrderSide side, double quantity, double take_profit) {
    return request::Open{Uuid::new_v4(), side, quantity, std::nullopt, take_profit, std::nullopt, symbol};
}

StrategyRequest price_of(const CurrencyPair& symbol) { return request::GetCurrentPrice{Uuid::new_v4(), symbol}; }

StrategyRequest balance_of(const CurrencyPair& symbol) {
    return request::GetCurrentAvailableBalance{Uuid::new_v4(), symbol};
}

// A stop order of `quantity` triggered at `trigger` the way `direction` names: a stop-limit at `limit`, else a
// stop-market order.
StrategyRequest stop(const CurrencyPair& symbol, OrderSide side, double quantity, double trigger,
                     zq_core::domain::Direction direction, std::optional<double> limit = std::nullopt) {
    return request::Order{Uuid::new_v4(),
                          trader::OrderParams{side, quantity, limit, trader::StopParams{trigger, direction}, false,
                                              symbol, std::nullopt}};
}

// A fill as the cases write it: its symbol, quantity, price, the start of the candle it is stamped with, and the
// moment it happened where its record names one ("filled_at"), in minutes after the backtest's start.
struct Fill {
    std::string symbol;
    double quantity;
    double price;
    std::int64_t minute;
    std::optional<std::int64_t> filled_at = std::nullopt;

    friend bool operator==(const Fill&, const Fill&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Fill& f) {
        out << f.symbol << " " << f.quantity << " @" << f.price << " m" << f.minute;
        if (f.filled_at) out << " filled at m" << *f.filled_at;
        return out;
    }
};

// Sends the requests scripted for a handler call and records their answers. A call is named after its handler's
// topic key and the start of its latest row, in minutes after the start ("<key>@16"), or "on_init".
class Scripted final : public RuntimeHandler {
public:
    std::map<std::string, std::vector<StrategyRequest>> script;
    std::vector<std::string> answers;  // "<call>: <answer>"

    Awaitable<HandlerResult> on_init(SendStrategyRequest send) override { return act(send, "on_init"); }
    Awaitable<HandlerResult> on_candle_closed(SendStrategyRequest send, std::string key, CurrencyPair,
                                              History history) override {
        return act(send, named(key, history));
    }
    Awaitable<HandlerResult> on_datasource_interval(SendStrategyRequest send, std::string key,
                                                    History history) override {
        return act(send, named(key, history));
    }
    Awaitable<HandlerResult> on_order_update(SendStrategyRequest, UnifiedOrderUpdate) override { co_return ok(); }
    Awaitable<HandlerResult> on_backtest_complete(SendStrategyRequest) override { co_return ok(); }
    Awaitable<HandlerResult> on_trade(SendStrategyRequest, records::Trade) override { co_return ok(); }
    Awaitable<HandlerResult> on_market_update(SendStrategyRequest, statistics::ValueWithTime,
                                              statistics::ValueWithTime) override {
        co_return ok();
    }
    Awaitable<HandlerResult> on_copy_trade_update(SendStrategyRequest, CopyTradeUpdate) override { co_return ok(); }
    Awaitable<HandlerResult> on_active_order_interval(SendStrategyRequest, trader::ActiveOrderList) override {
        co_return ok();
    }

private:
    static HandlerResult ok() { return HandlerResult{}; }

    static std::string named(const std::string& key, const History& history) {
        const auto& rows = history.begin()->second;
        const std::int64_t start = std::stoll(std::string(rows.back().at("start")));
        return key + "@" + std::to_string((start - kStart) / kMinute);
    }

    static std::string text(const RequestResult<StrategyResponse>& answer) {
        if (!answer) return answer.error().display();
        if (const auto* priced = std::get_if<response::GetCurrentPrice>(&*answer)) {
            return priced->failure ? *priced->failure : price(priced->response);
        }
        if (const auto* placed = std::get_if<response::Order>(&*answer)) {
            return placed->response ? "placed" : placed->response.error();
        }
        if (const auto* opened = std::get_if<response::Open>(&*answer)) {
            return opened->response ? "placed" : opened->response.error();
        }
        if (const auto* balance = std::get_if<response::GetCurrentAvailableBalance>(&*answer)) {
            return balance->response ? price(*balance->response) : balance->response.error();
        }
        return "?";
    }

    Awaitable<HandlerResult> act(SendStrategyRequest send, std::string call) {
        const auto found = script.find(call);
        if (found == script.end()) co_return ok();
        const HandlerCall running = HandlerCall::begin();  // the call the requests are made in, as the bridge's
        for (const StrategyRequest& request : found->second) {
            auto answer = co_await send->send(request, running);
            answers.push_back(call + ": " + text(answer));
        }
        co_return ok();
    }
};

struct Case {
    std::string name;
    std::vector<std::string> candle_topics;
    HistoricalData warm_up;
    HistoricalData span;
    std::vector<utils::DataRow> data_rows;
    std::map<std::string, std::vector<StrategyRequest>> script;
    std::vector<Fill> fills;
    std::vector<std::string> answers;
    bool hedge_mode = false;
};

zq_core::domain::UnifiedSymbolInfo info_of(const CurrencyPair& symbol) {
    zq_core::domain::UnifiedSymbolInfo info;
    info.symbol = symbol;
    info.quantity_precision = 3;
    info.price_precision = 2;
    return info;
}

// The run's local trader, kept in `made` for the checks after the run.
Awaitable<RuntimeResult<TraderHandle>> local_trader(records::BacktestStrategyParams params,
                                                    trader::SymbolInfoSource symbols,
                                                    std::shared_ptr<std::shared_ptr<trader::LocalTrader>> made) {
    auto created = co_await trader::LocalTrader::create(std::move(params), std::move(symbols));
    if (!created) co_return std::unexpected(created.error());
    *made = *created;
    co_return TraderHandle(*created);
}

// Runs the case's backtest over the local trader and checks its fills and answers.
void run_case(const Case& c) {
    SCOPED_TRACE(c.name);
    WorkingDirectory cwd;  // the run writes "performance.json"
    auto market = std::make_shared<FakeMarketData>();
    market->warm_up_start = at(kStart);
    market->warm_up = c.warm_up;
    market->candles = c.span;
    market->data[data_topic] = c.data_rows;
    auto handler = std::make_shared<Scripted>();
    handler->script = c.script;
    auto made = std::make_shared<std::shared_ptr<trader::LocalTrader>>();

    std::unordered_map<CurrencyPair, zq_core::domain::UnifiedSymbolInfo> table;
    table.emplace(btc, info_of(btc));
    table.emplace(eth, info_of(eth));
    RuntimeServices services;
    services.market_data = market;
    services.backtest_trader =
        [made, symbols = trader::symbol_info_from_table(std::move(table))](records::BacktestStrategyParams params) {
            return local_trader(std::move(params), symbols, made);
        };
    BacktestParams params = backtest_params();
    params.params.candle_topics = c.candle_topics;
    params.params.datasource_topics = c.data_rows.empty() ? std::vector<std::string>{} : std::vector{data_topic};
    params.params.data_count = 2;
    params.params.hedge_mode = c.hedge_mode;
    params.params.initial_capital = 10'000.0;

    auto runtime = run(Runtime::create(std::move(params), handler, std::move(services)));
    ASSERT_TRUE(runtime) << runtime.error().message();
    auto result = run((*runtime)->start());
    ASSERT_TRUE(result) << result.error().message();

    std::vector<Fill> fills;
    for (const CurrencyPair& symbol : {btc, eth}) {
        const auto& trades = (*made)->permutations().front().trades;
        const auto found = trades.find(symbol);
        if (found == trades.end()) continue;
        const auto minutes = [](platform::text::UtcTime time) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(time - at(kStart)).count() / kMinute;
        };
        for (const records::Trade& t : found->second) {
            fills.push_back({symbol.base, t.quantity, t.entry_price, minutes(t.entry_time),
                             t.filled_at ? std::optional(minutes(*t.filled_at)) : std::nullopt});
        }
    }
    EXPECT_EQ(fills, c.fills);
    EXPECT_EQ(handler->answers, c.answers);
}

TEST(BacktestMarket, NoOrderActsOnACandleThatBeganBeforeItWasPlaced) {
    const std::string btc_key = buffer_key(btc_1m);
    const std::vector<Case> cases{
        {"ETH 1m beside BTC 1m, from BTC's handler: ETH's candle of the same minute is the market",
         {btc_1m, eth_1m},
         {},
         {{btc_1m, flat_minutes(4, 100)},
          {eth_1m,
           {bar(0, 50, 50, 50, 50), bar(1 * kMinute, 50, 52, 45, 51), bar(2 * kMinute, 51, 53, 49, 52),
            bar(3 * kMinute, 52, 54, 51.5, 53)}}},
         {},
         // At the close of minute 1: a buy limit at the low of ETH's minute 1, which closed with it, and a market
         // buy, which fills at once at that minute's close.
         {{btc_key + "@1", {price_of(eth), buy(eth, 1, 45.0), buy(eth, 1)}}},
         {{"ETH", 1, 51, 1}},
         {btc_key + "@1: 51", btc_key + "@1: placed", btc_key + "@1: placed"}},
        {"ETH 1h beside BTC 1m, from BTC's handler at 01:30: the ETH hour that began at 01:00 is past",
         {btc_1m, eth_1h},
         {},
         {{btc_1m, flat_minutes(91, 100)},
          {eth_1h, {bar(0, 50, 60, 40, 55), bar(kHour, 55, 58, 45, 56), bar(2 * kHour, 57, 59, 50, 58)}}},
         {},
         // Placed at 01:30: the limit at the 01:00 hour's low never fills; the market buy fills at the open of
         // the 02:00 hour, stamped with it, where it would have taken the close of the 00:00 hour.
         {{btc_key + "@89", {buy(eth, 1, 45.0), buy(eth, 1)}}},
         {{"ETH", 1, 57, 120}},
         {btc_key + "@89: placed", btc_key + "@89: placed"}},
        {"before ETH's first candle: the warm-up's last close is the price known; on_init knows none",
         {btc_1m, eth_1h},
         {{btc_1m, {bar(-2 * kMinute, 99, 99, 99, 99), bar(-kMinute, 98, 98, 98, 98)}},
          {eth_1h, {bar(-2 * kHour, 40, 40, 40, 40), bar(-kHour, 48, 48, 48, 48)}}},
         {{btc_1m, flat_minutes(3, 100)}, {eth_1h, {bar(0, 50, 60, 40, 55), bar(kHour, 55, 58, 45, 56)}}},
         {},
         {{"on_init", {price_of(eth), buy(eth, 1)}},
          // 00:01: ETH's hour of 00:00 has begun, so its first fill is at the open of the 01:00 hour.
          {btc_key + "@0", {price_of(btc), price_of(eth), buy(eth, 1)}}},
         {{"ETH", 1, 55, 60}},
         {"on_init: No price of ETH/USDT is known yet: none of its candles has closed",
          "on_init: No last price available for ETH/USDT: none of its candles has been replayed yet (on_init runs "
          "before the warm-up); orders are taken from the replay's first handler call on, or, without a warm-up "
          "candle of ETH/USDT (data_count 0), from the close of its first candle on",
          btc_key + "@0: 100", btc_key + "@0: 48", btc_key + "@0: placed"}},
        {"from a data handler between two closes: the next candle that begins after it",
         {btc_1m, eth_1m},
         {},
         {{btc_1m, flat_minutes(3, 100)},
          {eth_1m, {bar(0, 50, 50, 50, 50), bar(kMinute, 51, 52, 44, 51), bar(2 * kMinute, 53, 54, 52, 53)}}},
         {{{"start", std::to_string(kStart + 3 * kMinute / 2)}}},
         // 00:01:30: ETH's minute 1 began before, so neither order acts on it.
         {{buffer_key(data_topic) + "@1", {buy(eth, 1, 45.0), buy(eth, 1)}}},
         {{"ETH", 1, 53, 2}},
         {buffer_key(data_topic) + "@1: placed", buffer_key(data_topic) + "@1: placed"}},
        {"ETH 3m beside 5m, grids that do not nest: the warm-up's price is that of the candle that closed last",
         {eth_3m, eth_5m},
         // The 3-minute candle of -00:09 starts after the 5-minute one of -00:10 but closes before it.
         {{eth_3m, {bar(-12 * kMinute, 30, 30, 30, 30), bar(-9 * kMinute, 31, 31, 31, 31)}},
          {eth_5m, {bar(-15 * kMinute, 34, 34, 34, 34), bar(-10 * kMinute, 35, 35, 35, 35)}}},
         {{eth_3m, {bar(0, 40, 40, 40, 40), bar(3 * kMinute, 41, 41, 41, 41)}}, {eth_5m, {bar(0, 40, 41, 40, 41)}}},
         {{{"start", std::to_string(kStart + kMinute / 2)}}},
         {{buffer_key(data_topic) + "@0", {price_of(eth)}}},
         {},
         {buffer_key(data_topic) + "@0: 35"}},
    };
    for (const Case& c : cases) run_case(c);
}

// A tick at the moment a minute closes is a trade after that minute: the minute's handlers (and every other candle
// handler of that moment) act in the market the minute closed in, and what they place the tick acts on.
TEST(BacktestMarket, ATickAtAMinutesCloseIsTheMarketOnlyAfterThatMinutesHandlers) {
    const std::string btc_key = buffer_key(btc_1m);
    const std::string eth_key = buffer_key(eth_1m);
    const std::string tick_key = buffer_key(btc_ticks);
    std::vector<utils::DataRow> minutes;
    for (int i = 0; i < 5; ++i) minutes.push_back(bar(i * kMinute, 1650, 1650, 1650, 1650));
    minutes.push_back(bar(5 * kMinute, 1650, 1656, 1649, 1655));
    minutes.push_back(bar(6 * kMinute, 1660, 1662, 1659, 1661));
    run_case(
        {"BTC 1m and BTC ticks, ETH 1m: the tick of 00:06:00.000 after the handlers of the minutes of 00:05",
         {btc_1m, btc_ticks, eth_1m},
         {},
         {{btc_1m, minutes},
          {btc_ticks, {tick(5 * kMinute + 30'000, 1652), tick(6 * kMinute, 1660), tick(6 * kMinute + 30'000, 1661)}},
          {eth_1m, flat_minutes(7, 50)}},
         {},
         // At 00:06 the price is the minute's close, 1655, and a market buy fills at it, from BTC's handler and
         // from ETH's; the buy limit at 1660 is filled by the tick of 00:06:00.000, which came after them, at
         // its limit; from the tick's own handler the price is the tick's.
         {{btc_key + "@5", {price_of(btc), buy(btc, 1), buy(btc, 1, 1660.0)}},
          {eth_key + "@5", {price_of(btc), buy(btc, 1)}},
          {tick_key + "@6", {price_of(btc)}}},
         // The minute's fills are stamped with the tick of 00:05:30 it came after, at 00:06.
         {{"BTC", 1, 1655, 5, 6}, {"BTC", 1, 1655, 5, 6}, {"BTC", 1, 1660, 6}},
         {btc_key + "@5: 1655", btc_key + "@5: placed", btc_key + "@5: placed", eth_key + "@5: 1655",
          eth_key + "@5: placed", tick_key + "@6: 1660", tick_key + "@6: 1661"}});
}

// A fill at a coarser candle's later close (one that began before the market's candle, closing after it) is stamped
// with the market's candle, and its record says when it happened; a fill at the close its stamp implies says nothing
// more.
TEST(BacktestMarket, AFillAtACoarserCandlesLaterCloseSaysWhenItHappened) {
    const std::string eth_3m_key = buffer_key(eth_3m);
    const std::string eth_5m_key = buffer_key(eth_5m);
    run_case({"ETH 3m beside 5m: a market buy at the close of the 5-minute candle of 00:05, at 00:10",
              {eth_3m, eth_5m},
              {},
              {{eth_3m,
                {bar(0, 40, 40, 40, 40), bar(3 * kMinute, 41, 41, 41, 41), bar(6 * kMinute, 42, 42, 42, 42),
                 bar(9 * kMinute, 43, 43, 43, 43)}},
               {eth_5m, {bar(0, 50, 50, 50, 50), bar(5 * kMinute, 55, 55, 55, 55)}}},
              {},
              // At 00:06, the close of the 3-minute candle of 00:03: it fills there, at 41. At 00:10 the market's
              // candle is the 3-minute one of 00:06 (closed at 00:09): the 5-minute candle of 00:05 is behind it,
              // and its close, 55, is where the buy fills, stamped 00:06, at 00:10.
              {{eth_3m_key + "@3", {buy(eth, 1)}}, {eth_5m_key + "@5", {buy(eth, 1)}}},
              {{"ETH", 1, 41, 3}, {"ETH", 1, 55, 6, 10}},
              {eth_3m_key + "@3: placed", eth_5m_key + "@5: placed"}});
}

// A coarser candle behind the market acts on the orders resting from before it for the part of its range its finer
// candles did not reach, within what it traded less what the symbol's fills since it began took.
TEST(BacktestMarket, TheUnseenPartOfACoarserCandleFillsWithinWhatIsLeftOfItsVolume) {
    const std::string eth_key = buffer_key(eth_1m);
    std::vector<utils::DataRow> minutes;
    for (int i = 0; i < 15; ++i) {
        if (i == 8 || i == 9) continue;  // missing: the 5-minute candle of 00:05 shows them trading down to 44
        minutes.push_back(i == 6 ? bar(6 * kMinute, 50, 50, 47, 50) : bar(i * kMinute, 50, 50, 50, 50));
    }
    const Case c{
        "ETH 1m beside 5m, its minutes of 00:08 and 00:09 missing",
        {eth_1m, eth_5m},
        {},
        {{eth_1m, minutes},
         {eth_5m, {bar(0, 50, 50, 50, 50), bar(5 * kMinute, 50, 50, 44, 50), bar(10 * kMinute, 50, 50, 50, 50)}}},
        {},
        // Placed at 00:01: the limit at 47.5 fills 3 on the minute of 00:06, which reaches it; the two at 45 only on
        // the 5-minute candle's unseen part, at its close, stamped with the minute of 00:07 and filled at 00:10, for
        // its volume of 10 less those 3: 6 and 1. The rest waits.
        {{eth_key + "@0", {buy(eth, 3, 47.5), buy(eth, 6, 45.0), buy(eth, 6, 45.0)}}},
        {{"ETH", 3, 47.5, 6}, {"ETH", 6, 45, 7, 10}, {"ETH", 1, 45, 7, 10}},
        {eth_key + "@0: placed", eth_key + "@0: placed", eth_key + "@0: placed"}};
    run_case(c);
}

// What the finer candles inside a coarser one filled in part for want of volume, the coarser candle's unseen part
// fills on where it went beyond them: below their lowest low it traded at its low, so it reached every buy limit down
// to it (take-profits included), within its volume less the symbol's fills since it began; a minute beside sparse
// ticks alike. A coarser candle whose first finer candle alone was seen is behind that one too: its volume is not
// counted twice.
TEST(BacktestMarket, TheUnseenPartOfACoarserCandleFillsTheRestOfWhatTheSeenCandlesFilledInPart) {
    const std::string eth_key = buffer_key(eth_1m);
    const auto with_volume = [](utils::DataRow row, double volume) {
        row["volume"] = price(volume);
        return row;
    };
    // ETH 1m beside 5m: the minutes of 00:00 to 00:04 trade at 2030 (1000 each); the minute of 00:05 (100) reaches
    // `minute` in its range, with or without the minute of 00:09 (2030, 50) beside it; those between are missing, and
    // the 5-minute candle of 00:05 (500) shows them trading to `five` beyond it.
    const auto market = [&](std::vector<double> minute, std::vector<double> five, bool last_minute) {
        std::vector<utils::DataRow> minutes;
        for (int i = 0; i < 5; ++i) minutes.push_back(with_volume(bar(i * kMinute, 2030, 2030, 2030, 2030), 1000));
        minutes.push_back(with_volume(bar(5 * kMinute, minute[0], minute[1], minute[2], minute[3]), 100));
        if (last_minute) minutes.push_back(with_volume(bar(9 * kMinute, 2030, 2030, 2030, 2030), 50));
        for (int i = 10; i < 12; ++i) minutes.push_back(with_volume(bar(i * kMinute, 2028, 2028, 2028, 2028), 1000));
        return HistoricalData{{eth_1m, minutes},
                              {eth_5m,
                               {with_volume(bar(0, 2030, 2030, 2030, 2030), 5000),
                                with_volume(bar(5 * kMinute, five[0], five[1], five[2], five[3]), 500)}}};
    };
    // What rests from before the 5-minute candle, placed from the handler of the minute `call` names: a limit of 550,
    // or the take-profit of an entry of 550 at the market, 2030.
    struct Resting {
        std::string name;
        bool low;  // reached below the minute's low (else above its high)
        std::string call;
        StrategyRequest request;
        std::vector<Fill> before;
        double price;
    };
    const std::vector<Resting> resting{
        {"a buy limit at 2020.5, the minute reaching 2020.3 and the 5 minutes 1974.8",
         true,
         "@4",
         buy(eth, 550, 2020.5),
         {},
         2020.5},
        {"a sell limit at 2034.5, the minute reaching 2035 and the 5 minutes 2079",
         false,
         "@4",
         sell(eth, 550, 2034.5),
         {},
         2034.5},
        {"a long's take-profit at 2034.5",
         false,
         "@3",
         open_with_take_profit(eth, OrderSide::Buy, 550, 2034.5),
         {{"ETH", 550, 2030, 3}},
         2034.5},
        {"a short's take-profit at 2025.5",
         true,
         "@3",
         open_with_take_profit(eth, OrderSide::Sell, 550, 2025.5),
         {{"ETH", 550, 2030, 3}},
         2025.5},
    };
    std::vector<Case> cases;
    for (const auto& [hedge, last_minute] : {std::pair{false, true}, {true, true}, {false, false}}) {
        const auto low_market = market({2030, 2035, 2020.3, 2025}, {2030, 2035, 1974.8, 2000}, last_minute);
        const auto high_market = market({2030, 2035, 2025, 2030}, {2030, 2079, 2025, 2060}, last_minute);
        const std::string mode = std::string(hedge ? " (hedge mode" : " (one-way") +
                                 (last_minute ? ", the minute of 00:09 seen)" : ", the minute of 00:05 alone)");
        // The fills on the 5-minute candle are stamped with the market's minute, and say they happened at 00:10
        // where that is not the minute's close.
        const std::int64_t stamp = last_minute ? 9 : 5;
        const std::optional<std::int64_t> at_ten = last_minute ? std::nullopt : std::optional<std::int64_t>(10);
        // Placed at 00:05 (the entries at 00:04), 550: 100 fill on the minute of 00:05 at the limit, 400 at 00:10 on
        // the 5-minute candle, at the limit too, its volume less those 100; the rest waits.
        for (const Resting& r : resting) {
            std::vector<Fill> fills = r.before;
            fills.insert(fills.end(), {{"ETH", 100, r.price, 5}, {"ETH", 400, r.price, stamp, at_ten}});
            cases.push_back({r.name + mode,
                             {eth_1m, eth_5m},
                             {},
                             r.low ? low_market : high_market,
                             {},
                             {{eth_key + r.call, {r.request}}},
                             fills,
                             {eth_key + r.call + ": placed"},
                             hedge});
        }
    }
    // Sparse ticks beside the minutes: the minute of 00:05 (100) is behind its ticks, and below the lowest of them it
    // traded at its low, so the buy limit the tick at it filled 2 of gets 8 more from the minute's own volume, at
    // 00:06, stamped with the tick of 00:05:40.
    const std::string btc_key = buffer_key(btc_1m);
    std::vector<utils::DataRow> btc_minutes = flat_minutes(5, 1660);
    btc_minutes.push_back(with_volume(bar(5 * kMinute, 1655, 1656, 1648, 1652), 100));
    cases.push_back(
        {"a buy limit of 10 at 1650 beside sparse ticks, the minute reaching 1648",
         {btc_1m, btc_ticks},
         {},
         {{btc_1m, btc_minutes}, {btc_ticks, {tick(5 * kMinute + 20'000, 1650), tick(5 * kMinute + 40'000, 1652)}}},
         {},
         {{btc_key + "@4", {buy(btc, 10, 1650.0)}}},
         {{"BTC", 2, 1650, 5}, {"BTC", 8, 1650, 5, 6}},
         {btc_key + "@4: placed"}});
    for (const Case& c : cases) run_case(c);
}

// The roads a series of prices reaches a backtest by: one-minute candles (flat at each price), or a tick at the start
// of each minute. A handler of the minute `i` (its candle's at its close, its tick's at its start) sees what the row
// brought.
struct Road {
    std::string name;
    std::string topic;
    utils::DataRow (*row)(std::int64_t minute, double price, double volume);
};

const std::vector<Road> roads{
    {"candles", btc_1m,
     [](std::int64_t minute, double at, double volume) {
         utils::DataRow row = bar(minute * kMinute, at, at, at, at);
         row["volume"] = price(volume);
         return row;
     }},
    {"ticks", btc_ticks,
     [](std::int64_t minute, double at, double volume) { return tick(minute * kMinute, at, volume); }},
};

// The rows of a road, one per minute from the start: `prices[i]` traded `volumes[i]` (10 where none is given).
std::vector<utils::DataRow> road_rows(const Road& road, const std::vector<double>& prices,
                                      const std::vector<double>& volumes = {}) {
    std::vector<utils::DataRow> rows;
    for (std::size_t i = 0; i < prices.size(); ++i) {
        rows.push_back(road.row(static_cast<std::int64_t>(i), prices[i], i < volumes.size() ? volumes[i] : 10.0));
    }
    return rows;
}

// The limit a stop-limit order becomes acts from its symbol's next row, whichever road the rows come by: the row that
// triggered it is past when the limit is made. A buy stop-limit of 5 triggered at 100.30 with its limit at 100.60:
// the price 100.50 of 00:10 triggers it (and would fill it); it rests above its limit until the dip to 100.40 at
// 00:15 fills it there, on candles as on ticks.
TEST(BacktestMarket, AStopLimitsLimitActsFromTheSymbolsNextRowOnEveryRoad) {
    std::vector<double> prices(10, 100.0);
    prices.push_back(100.5);
    prices.insert(prices.end(), 4, 100.8);
    prices.push_back(100.4);
    for (const Road& road : roads) {
        const std::string key = buffer_key(road.topic);
        // Placed from the handler of 00:04's candle (at its close, 00:05) or of 00:05's tick.
        const std::string call = key + (road.topic == btc_1m ? "@4" : "@5");
        run_case({"a stop-limit on " + road.name,
                  {road.topic},
                  {},
                  {{road.topic, road_rows(road, prices)}},
                  {},
                  {{call, {stop(btc, OrderSide::Buy, 5, 100.3, zq_core::domain::Direction::Up, 100.6)}}},
                  {{"BTC", 5, 100.4, 15}},
                  {call + ": placed"}});
    }
}

// What a stop order set aside at its placement (its quantity at the price the market stood at) is given back fill by
// fill at that price, whatever the fill's own price, in either position mode and on either road: BTC at 100, a sell
// stop-market of 10 triggered at 99.5 from flat sets aside 1,000 of 10,000; 3 fill at 99.5 (300 given back, 298.5
// paid), then 3 a minute at 99.4 (300 given back, 298.2 paid), the last 1 giving back what is left.
TEST(BacktestMarket, AFillingStopGivesBackItsSetAsideAtThePriceItWasSetAsideAt) {
    const std::vector<double> prices{100, 100, 100, 99.5, 99.4, 99.4, 99.4};
    const std::vector<double> volumes{10, 10, 10, 3, 3, 3, 3};
    for (const Road& road : roads) {
        const std::string key = buffer_key(road.topic);
        std::map<std::string, std::vector<StrategyRequest>> script{
            {key + "@1", {stop(btc, OrderSide::Sell, 10, 99.5, zq_core::domain::Direction::Down), balance_of(btc)}}};
        std::vector<std::string> answers{key + "@1: placed", key + "@1: 9000"};
        const std::vector<std::pair<int, std::string>> balances{
            {3, "9001.5"}, {4, "9003.3"}, {5, "9005.1"}, {6, "9005.7"}};
        for (const auto& [minute, balance] : balances) {
            script[key + "@" + std::to_string(minute)] = {balance_of(btc)};
            answers.push_back(key + "@" + std::to_string(minute) + ": " + balance);
        }
        for (const bool hedge : {false, true}) {
            run_case({"a filling sell stop on " + road.name + (hedge ? " (hedge mode)" : " (one-way)"),
                      {road.topic},
                      {},
                      {{road.topic, road_rows(road, prices, volumes)}},
                      {},
                      script,
                      {{"BTC", 3, 99.5, 3}, {"BTC", 3, 99.4, 4}, {"BTC", 3, 99.4, 5}, {"BTC", 1, 99.4, 6}},
                      answers,
                      hedge});
        }
    }
}

}  // namespace
}  // namespace runtime_backtest_market_test
}  // namespace kestrelon::runtime

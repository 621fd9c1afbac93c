// What a backtest promises, each shown on a few candles: an order acts from the candle after the one it was placed
// on (stops included); every fill lies inside its candle's low-high range, at a price that candle traded; the fills
// of one candle add up to at most its volume; the take-profit and stop-loss of `open` belong to their entry; every
// order that leaves the pool unfilled is announced with a Cancelled update.

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kestrelon/strategy/backtest_strategy.h"
#include "kestrelon/trader/simulator/local_trader_fixture.h"

namespace kestrelon::trader::testing {
namespace trader_backtest_invariants_test {
namespace {

constexpr auto Buy = OrderSide::Buy;
constexpr auto Sell = OrderSide::Sell;
using zq_core::domain::OrderStatus;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::UnifiedOrderUpdate;

// A trade as the tests write it: the minute is that of the candle it is stamped with.
struct Fill {
    // Always positive in the expected lists; the direction is in `side` alone, so a sell of 1 is
    // {1, Sell, ...}.
    double quantity;
    OrderSide side;
    double price;
    int minute;

    // Doubles are compared exactly, without tolerance. What is left of 40 after a fill of 19.67
    // must therefore arrive as the very double written 20.33.
    friend bool operator==(const Fill&, const Fill&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Fill& f) {
        return out << f.quantity << (f.side == Buy ? " Buy @" : " Sell @") << f.price << " m" << f.minute;
    }
};

// Runs one trader through the steps of a case and keeps two records beside it: the order updates
// it published and the price range of each candle fed. begin_case has to run before any step,
// since it creates the strategy and the subscription the other methods use. Each method that acts
// on the trader ends by draining the events, so `updates` is current when the next step starts.
class Invariants : public LocalTraderTest {
public:
    // Builds a new trader, so positions, orders and trades of the previous case do not carry over.
    // The strategy and the subscription are bound to the trader that make has just built, which is
    // why make comes first.
    void begin_case(bool hedge = false) {
        make(1000.0, {}, hedge);
        strategy = std::make_unique<strategy::BacktestStrategy>(trader, backtest_params());
        // Subscribed before any step runs: a receiver gets nothing that was published before it
        // was taken, so a later subscription would lose the first placements.
        events = trader->subscribe_in_order();
        updates.clear();
        ranges.clear();
    }

    // Feeds a candle with its own open, remembering its range.
    void feed_bar(int minute, double open, double high, double low, double close, double volume = 10) {
        // The argument order changes here: bars are written open, high, low, close, while candle
        // takes low, high, close.
        auto row = candle(minute, low, high, close, volume);
        // The candle's open is overwritten as text. Gap cases depend on it, because orders the
        // market jumped over fill at the open.
        row["open"] = platform::text::float_display(open);
        ranges[minute] = {low, high};
        feed(std::move(row));
        drain();
    }

    void submit(OrderRequest request) {
        // Goes directly to the trader, not through the strategy, so the test chooses the client
        // order id and the order type itself.
        place(std::move(request));
        drain();
    }

    // `open` of the backtest strategy; the entry's client order id.
    std::string open(OrderSide side, double quantity, std::optional<double> limit, std::optional<double> take_profit,
                     std::optional<double> stop_loss) {
        auto opened = run(strategy->open(side, quantity, limit, take_profit, stop_loss, btc));
        drain();
        // The streamed message is evaluated only when the expectation fails, so error() is not
        // called on a successful result.
        EXPECT_TRUE(opened.has_value()) << opened.error().message();
        // EXPECT does not stop the test, so a failed open still has to return something: an empty
        // id.
        return opened ? opened->client_order_id.value : std::string();
    }

    void cancel(const std::string& id) {
        auto cancelled = run(strategy->cancel(id, btc));
        drain();
        EXPECT_TRUE(cancelled.has_value()) << cancelled.error().message();
    }

    // `side` is the side of the position, not of the order sent: close(Buy, 1) reduces a long and
    // shows up as a Sell fill.
    void close(OrderSide side, double quantity) {
        ASSERT_TRUE(run(strategy->close(side, quantity, btc)).has_value());
        drain();
    }

    std::vector<Fill> fills() const {
        std::vector<Fill> out;
        for (const Trade& t : history()) {
            // Dividing by 1min counts whole minutes since `start`, which gives the same number the
            // candle was fed with: a trade stamped with the second candle gets minute 1.
            out.push_back({t.quantity, t.side, t.entry_price, static_cast<int>((t.entry_time - start) / 1min)});
        }
        return out;
    }

    // Both ends of the range are allowed, so a fill exactly at the low or the high passes.
    void expect_fills_inside_their_candles() const {
        for (const Fill& f : fills()) {
            const auto range = ranges.find(f.minute);
            // Must come before the range is read: a fill stamped with a minute that was never fed
            // has no entry, and dereferencing end() would be undefined. A failed ASSERT leaves
            // this method, so later fills are then not looked at.
            ASSERT_NE(range, ranges.end()) << f;
            EXPECT_LE(range->second.first, f.price) << f;
            EXPECT_GE(range->second.second, f.price) << f;
        }
    }

    std::vector<UnifiedOrderUpdate> with_status(OrderStatus status) const {
        std::vector<UnifiedOrderUpdate> out;
        for (const auto& u : updates)
            if (u.status == status) out.push_back(u);
        return out;
    }

    std::unique_ptr<strategy::BacktestStrategy> strategy;
    std::vector<UnifiedOrderUpdate> updates;  // every order update published, in order

private:
    // Moves what is waiting in the subscription into `updates` without blocking. It stops at the
    // first empty answer, so the events of an action must have been published by the time that
    // action returns.
    void drain() {
        if (!events) return;
        while (auto event = events->try_recv()) {
            // The subscription carries several kinds of event in one stream; those that are not
            // order updates are taken out and dropped.
            if (auto* update = std::get_if<UnifiedOrderUpdate>(&*event)) updates.push_back(*update);
        }
    }

    // Empty until begin_case subscribes, which is why drain checks it first.
    std::optional<platform::async::BroadcastReceiver<TraderEvent>> events;
    std::map<int, std::pair<double, double>> ranges;  // low, high by minute
};

using Step = std::function<void(Invariants&)>;

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Fill> fills;
    bool hedge = false;
};

// Plays each case from a fresh start and compares the complete trade history, in order, with the
// expected fills. An extra fill therefore fails a case just as a missing one does, which is how
// the cases show that an order did not act. `repeats` replays a case whose outcome must not vary
// between runs.
void run_cases(Invariants& t, const std::vector<Case>& cases, int repeats = 1) {
    for (const Case& c : cases) {
        for (int i = 0; i < repeats; ++i) {
            // Adds the case name to any failure reported further down, including those raised
            // inside a step.
            SCOPED_TRACE(c.name);
            t.begin_case(c.hedge);
            for (const Step& step : c.steps) step(t);
            EXPECT_EQ(t.fills(), c.fills);
            // Also checks the expected prices themselves: a fill listed outside its candle's range
            // would fail here even if the trader produced it.
            t.expect_fills_inside_their_candles();
        }
    }
}

Step bar(int minute, double open, double high, double low, double close, double volume = 10) {
    // Captures by value, because the step runs long after the arguments of bar are gone.
    return [=](Invariants& t) { t.feed_bar(minute, open, high, low, close, volume); };
}

// A flat first candle, 99 to 101, closing at 100.
const Step first = bar(0, 100, 101, 99, 100);

TEST_F(Invariants, StopOrdersActFromTheCandleAfterTheirPlacement) {
    // In the last case the short is entered at the close of candle 0, whose high of 101 had
    // already passed the stop at 100.8. That high must not count. Candle 1 peaks at 100.5 and
    // leaves the stop alone; candle 2 opens at 100, reaches 101 and fills it at 100.8.
    run_cases(
        *this,
        {
            {"a stop-market order whose trigger the closed candle spans",
             {first,
              [](Invariants& t) {
                  // Candle 0 ranged from 99 to 101 and so spans 100.5, but it was closed when the
                  // order came. Candle 1 tops out at 100, below the trigger; candle 2 rises from
                  // 99 to 102 and fills at 100.5.
                  t.submit(order("stop", Buy, OrderType::stop_market(Direction::Up, 100.5), 1, 100, false, 100.5));
              },
              bar(1, 99, 100, 98, 99), bar(2, 99, 102, 99, 101)},
             {{1, Buy, 100.5, 2}}},
            {"a stop-limit order whose trigger the closed candle spans",
             {first,
              [](Invariants& t) {
                  // Candle 1 reaches 103 and triggers the stop. Its low of 100 is also under the
                  // limit of 101, yet the limit order may fill only from candle 2, which opens at
                  // 102 and falls to 100.
                  t.submit(order("stop", Buy, OrderType::stop_limit(Direction::Up, 100.5), 1, 101, false, 100.5));
              },
              bar(1, 100, 103, 100, 102),  // triggers: the limit order stands from here
              bar(2, 102, 102, 100, 101)},
             {{1, Buy, 101, 2}}},
            {"the stop-loss of open() on its entry candle",
             {first, [](Invariants& t) { t.open(Sell, 1, std::nullopt, std::nullopt, 100.8); },
              bar(1, 100, 100.5, 99.5, 100), bar(2, 100, 101, 100, 101)},
             {{1, Sell, 100, 0}, {1, Buy, 100.8, 2}}},
        });
}

// A stop fires on the first candle that reaches its trigger or lies beyond it in the stop's direction (up to a trigger
// above the market at placement, down to one below it); a stop-market order that a candle opened beyond fills at that
// open, else at its trigger. A stop-loss acts against its position wherever the market stood when its entry filled.
TEST_F(Invariants, StopsFireWhenTheMarketGapsThroughThem) {
    // Direction::Up is passed for every stop built here, also for the sell at 99, which has to
    // fire on the way down. What counts in these cases is where the trigger lies relative to the
    // market, at 100 when the stop is placed.
    const auto stop = [](double trigger, OrderSide side, std::optional<double> limit = std::nullopt) {
        return [=](Invariants& t) {
            const auto type =
                limit ? OrderType::stop_limit(Direction::Up, trigger) : OrderType::stop_market(Direction::Up, trigger);
            // The trigger is part of the id, so two stops in one case, at 101 and 99, do not share
            // an id.
            t.submit(order("stop-" + platform::text::float_display(trigger), side, type, 1, limit.value_or(100), false,
                           trigger));
        };
    };
    // In the first case the stop at 99.4554 is above the whole of candle 1 (high 98.7), so that
    // price never traded and the fill is the open, 98.27. In the last case the limit entry at 100
    // fills at 98, already below its stop at 99. The stop must still act downwards: candle 2 peaks
    // at 98.9, never touching 99, and the long is sold at its open, 98.4.
    run_cases(*this, {
                         {"a long's stop-loss the market opened below, trading wholly under it",
                          {first, [](Invariants& t) { t.open(Buy, 1, std::nullopt, std::nullopt, 99.4554); },
                           bar(1, 98.27, 98.7, 95.67, 97), bar(2, 97, 98, 96, 97)},
                          {{1, Buy, 100, 0}, {1, Sell, 98.27, 1}}},
                         {"a short's stop-loss the market opened above",
                          {first, [](Invariants& t) { t.open(Sell, 1, std::nullopt, std::nullopt, 101); },
                           bar(1, 103, 104, 102.5, 103.5)},
                          {{1, Sell, 100, 0}, {1, Buy, 103, 1}}},
                         {"a buy stop entry the market opened above",
                          {first, stop(101, Buy), bar(1, 102, 103, 101.5, 102)},
                          {{1, Buy, 102, 1}}},
                         {"a sell stop entry the market opened below",
                          {first, stop(99, Sell), bar(1, 97, 98, 96, 97)},
                          {{1, Sell, 97, 1}}},
                         {"a stop inside the candle fills at its trigger",
                          {first, stop(101, Buy), bar(1, 100, 102, 99.5, 101)},
                          {{1, Buy, 101, 1}}},
                         {"of two stops around the market, a candle wholly below it reaches the one below only",
                          {first, stop(101, Buy), stop(99, Sell), bar(1, 97, 98, 96, 97)},
                          {{1, Sell, 97, 1}}},
                         {"a stop-limit rises with the market, not with its limit, and becomes its limit",
                          {first, stop(105, Buy, 106), bar(1, 100, 101, 99, 100), bar(2, 106, 107, 105.5, 106.5),
                           bar(3, 106, 106.5, 105.8, 106)},
                          {{1, Buy, 106, 3}}},
                         {"a long's stop-loss booked where its limit entry gapped below it",
                          {first, [](Invariants& t) { t.open(Buy, 1, 100, std::nullopt, 99); },
                           bar(1, 98, 98.8, 97.5, 98.5), bar(2, 98.4, 98.9, 98.1, 98.6)},
                          {{1, Buy, 98, 1}, {1, Sell, 98.4, 2}}},
                     });
}

TEST_F(Invariants, FillsLieInsideTheirCandleAtAPriceItTraded) {
    // In the first case each candle gives at most its volume: 0.4 at the close of candle 0, 0.4 at
    // the open of candle 1, and the last 0.2 at the open of candle 2. In the second, the stop
    // triggers in candle 1 while there is no position. It must be gone by the time the later buy
    // creates one, or that long would be sold.
    run_cases(*this,
              {
                  {"the later parts of a market order fill at their own candle's open",
                   {bar(0, 100, 101, 99, 100, 0.4), [](Invariants& t) { t.submit(market("m", Buy, 1, 100)); },
                    bar(1, 120, 121, 119, 120, 0.4), bar(2, 130, 131, 129, 130, 1)},
                   {{0.4, Buy, 100, 0}, {0.4, Buy, 120, 1}, {0.2, Buy, 130, 2}}},
                  {"a reduce-only stop that triggers with nothing to reduce ends",
                   {first, [](Invariants& t) { t.submit(stop_market("sl", Sell, 1, 95, 100)); }, bar(1, 99, 99, 94, 96),
                    [](Invariants& t) { t.submit(market("buy", Buy, 1, 96)); }, bar(2, 96, 97, 95.5, 96)},
                   {{1, Buy, 96, 1}}},
                  {"a buy limit above the market fills at the open of a candle wholly below it",
                   {first, [](Invariants& t) { t.submit(limit("bid", Buy, 1, 102)); }, bar(1, 100, 100.5, 99.5, 100)},
                   {{1, Buy, 100, 1}}},
                  {"a sell limit below the market fills at the open of a candle wholly above it",
                   {first, [](Invariants& t) { t.submit(limit("ask", Sell, 1, 98)); }, bar(1, 100, 100.5, 99.5, 100)},
                   {{1, Sell, 100, 1}}},
                  {"a limit order inside the candle fills at its limit",
                   {first, [](Invariants& t) { t.submit(limit("bid", Buy, 1, 99.6)); }, bar(1, 100, 100.5, 99.5, 100)},
                   {{1, Buy, 99.6, 1}}},
                  {"a limit order capped by its candle's volume does not fill again when more orders are placed",
                   {first, [](Invariants& t) { t.submit(limit("bid", Buy, 1, 100)); }, bar(1, 100, 101, 99, 100, 0.3),
                    [](Invariants& t) {
                        // The bid still wants 0.7 and candle 1 did reach its price, but the
                        // candle's 0.3 is used up. Placing other orders on the same candle must
                        // not hand that volume out again, so the history stays at one fill.
                        t.submit(limit("far-1", Buy, 0.1, 50));
                        t.submit(limit("far-2", Buy, 0.1, 50));
                    }},
                   {{0.3, Buy, 100, 1}}},
              });
}

TEST_F(Invariants, ACandleNeverFillsMoreThanItTraded) {
    // All the bids share the price 99 and the size 40, so together they ask for far more than a
    // candle trades; the index keeps their ids apart.
    const auto limits = [](int count) {
        return [count](Invariants& t) {
            for (int i = 0; i < count; ++i) t.submit(limit("bid-" + std::to_string(i), Buy, 40, 99));
        };
    };
    // With five bids of 40, candle 1 gives 19.67 to one of them. Candle 2 has 30: 20.33 completes
    // that bid (40 - 19.67) and the remaining 9.67 goes to another. In the market order case the
    // bid uses 3 of the 4 traded, which leaves 1 at the close of 100 and moves the other 1 to the
    // next open, 102.
    run_cases(
        *this,
        {
            {"five 40 BTC buy limits reached by a candle that traded 19.67 BTC, the rest on the next candle",
             {first, limits(5), bar(1, 100, 101, 98, 100, 19.67), bar(2, 100, 101, 98, 100, 30)},
             {{19.67, Buy, 99, 1}, {20.33, Buy, 99, 2}, {9.67, Buy, 99, 2}}},
            {"a market order placed at the close takes what the candle's pass left, the rest at the next open",
             {first, [](Invariants& t) { t.submit(limit("bid", Buy, 3, 99)); }, bar(1, 100, 101, 98, 100, 4),
              [](Invariants& t) { t.submit(market("m", Buy, 2, 100)); }, bar(2, 102, 103, 101, 102)},
             {{3, Buy, 99, 1}, {1, Buy, 100, 1}, {1, Buy, 102, 2}}},
            {"a stop order takes the candle's volume before a limit order booked earlier",
             {first, [](Invariants& t) { t.submit(limit("bid", Buy, 2, 99)); },
              [](Invariants& t) {
                  // Candle 1 trades 3 and reaches both orders. The stop takes its full 2 first, so
                  // the bid placed before it gets 1 now and its second 1 from candle 2.
                  t.submit(order("stop", Buy, OrderType::stop_market(Direction::Up, 100.5), 2, 100, false, 100.5));
              },
              bar(1, 100, 101, 98, 100, 3), bar(2, 100, 101, 98, 100)},
             {{2, Buy, 100.5, 1}, {1, Buy, 99, 1}, {1, Buy, 99, 2}}},
        });
}

TEST_F(Invariants, TakeProfitAndStopLossBelongToTheirEntry) {
    // In the first case candle 1 falls from 100 to 85, through the entry at 95 and the stop at 90.
    // Only the entry fills there; the stop acts in candle 2, which opens at 88, so it sells at 88
    // and not at 90.
    run_cases(
        *this,
        {
            {"the entry and its stop-loss reached by one candle: the entry fills, its stop-loss acts from the next (at "
             "its open, below the stop)",
             {first, [](Invariants& t) { t.open(Buy, 1, 95.0, 110.0, 90.0); }, bar(1, 100, 100, 85, 88),
              bar(2, 88, 96, 88, 92)},
             {{1, Buy, 95, 1}, {1, Sell, 88, 2}}},
            {"cancelling an unfilled entry cancels its exits",
             {first,
              [](Invariants& t) {
                  // The entry at 90 is cancelled before any candle reaches it. Candle 1 then falls
                  // to 75, through both the entry and the stop at 80; a surviving order would add
                  // a fill to the single expected one.
                  t.cancel(t.open(Buy, 1, 90.0, 110.0, 80.0));
                  t.submit(market("other", Buy, 1, 100));
              },
              bar(1, 100, 100, 75, 78)},
             {{1, Buy, 100, 0}}},
            {"the take-profit of an unfilled entry never closes a position opened separately",
             {first,
              [](Invariants& t) {
                  // Candle 1 reaches the take-profit at 105 but stays above the entry at 90. The
                  // only position is the one opened by "other", and it must remain open.
                  t.open(Buy, 1, 90.0, 105.0, std::nullopt);
                  t.submit(market("other", Buy, 1, 100));
              },
              bar(1, 100, 106, 99, 104)},
             {{1, Buy, 100, 0}}},
            {"one entry's take-profit ends its own stop-loss, not another entry's",
             {first,
              [](Invariants& t) {
                  // Candle 1 sells the first unit at 105, which must end the stop at 95. Candle 2
                  // falls from 99 to 89, past both stops, and only the second entry's stop at 90
                  // may sell.
                  t.open(Buy, 1, std::nullopt, 105.0, 95.0);
                  t.open(Buy, 1, std::nullopt, 120.0, 90.0);
              },
              bar(1, 101, 106, 100, 104), bar(2, 99, 99, 89, 92)},
             {{1, Buy, 100, 0}, {1, Buy, 100, 0}, {1, Sell, 105, 1}, {1, Sell, 90, 2}}},
            {"closing the whole position ends its exits, not the closing order a thin candle filled in part",
             {first, [](Invariants& t) { t.open(Buy, 1, std::nullopt, 110.0, 90.0); }, bar(1, 100, 101, 99, 100, 0.4),
              [](Invariants& t) { t.close(Buy, 1); }, bar(2, 102, 103, 101, 102), bar(3, 102, 111, 85, 100)},
             {{1, Buy, 100, 0}, {0.4, Sell, 100, 1}, {0.6, Sell, 102, 2}}},
        },
        /*repeats=*/8);  // the order of one handler's orders must not depend on their random ids

    // open() answers with its entry; the exits come with ids of their own.
    begin_case();
    // The entry below is a market order, so a candle has to be there first to give it a price and
    // volume.
    first(*this);
    const std::string entry = open(Buy, 1, std::nullopt, 110.0, 90.0);
    std::vector<std::string> exits;
    for (const auto& u : with_status(OrderStatus::Created)) {
        // Exits are told apart from the entry by being reduce-only; the zero filled size keeps to
        // placements. They appear among the updates because the market entry fills at once.
        if (u.filled_size == 0 && u.is_reduce_only) exits.push_back(u.client_order_id);
    }
    // Stops the test before the indexing below would read past the end.
    ASSERT_EQ(exits.size(), 2u);
    EXPECT_NE(exits[0], entry);
    EXPECT_NE(exits[1], entry);
    EXPECT_NE(exits[0], exits[1]);
}

TEST_F(Invariants, ExitsProtectWhatTheirEntryOpenedAndEndWithIt) {
    // The later candles reach the level of an exit that should be gone. After the reversal, candle
    // 2 hits 111 and the old take-profit at 110 must not sell. Where a sell of 2 meets a long of
    // 1, only the 1 that opened the short is protected, so the take-profit at 90 buys back 1
    // although the short has grown to 2. With a volume of 0.4333 the fill is cut to 0.433, and its
    // exit sells that same 0.433.
    run_cases(*this, {
                         {"a position reversed by another order takes its exits with it",
                          {first, [](Invariants& t) { t.open(Buy, 1, std::nullopt, 110.0, 90.0); },
                           [](Invariants& t) { t.submit(market("reverse", Sell, 2, 100)); }, bar(1, 100, 101, 99, 100),
                           [](Invariants& t) { t.submit(market("back", Buy, 2, 100)); }, bar(2, 100, 111, 99, 105)},
                          {{1, Buy, 100, 0}, {2, Sell, 100, 0}, {2, Buy, 100, 1}}},
                         {"a hedge leg closed whole takes its exits with it",
                          {first, [](Invariants& t) { t.open(Buy, 1, std::nullopt, 110.0, 90.0); },
                           [](Invariants& t) { t.close(Buy, 1); },
                           [](Invariants& t) { t.submit(market("again", Buy, 1, 100)); }, bar(1, 100, 111, 99, 105)},
                          {{1, Buy, 100, 0}, {1, Sell, 100, 0}, {1, Buy, 100, 0}},
                          /*hedge=*/true},
                         {"an entry whose fill only closes a position brings no exits",
                          {first, [](Invariants& t) { t.submit(market("long", Buy, 1, 100)); },
                           [](Invariants& t) { t.open(Sell, 1, std::nullopt, 90.0, 110.0); },
                           [](Invariants& t) { t.submit(market("short", Sell, 1, 100)); }, bar(1, 100, 100, 89, 95)},
                          {{1, Buy, 100, 0}, {1, Sell, 100, 0}, {1, Sell, 100, 0}}},
                         {"an entry that reverses a position protects the part it opened",
                          {first, [](Invariants& t) { t.submit(market("long", Buy, 1, 100)); },
                           [](Invariants& t) { t.open(Sell, 2, std::nullopt, 90.0, 110.0); },
                           [](Invariants& t) { t.submit(market("more", Sell, 1, 100)); }, bar(1, 100, 100, 89, 95)},
                          {{1, Buy, 100, 0}, {2, Sell, 100, 0}, {1, Sell, 100, 0}, {1, Buy, 90, 1}}},
                         {"a fill the candle's volume cuts stays on the quantity step and is protected whole",
                          {first, [](Invariants& t) { t.open(Buy, 1, 100.0, 105.0, 90.0); },
                           bar(1, 100, 101, 99, 100, 0.4333), bar(2, 101, 106, 100.5, 104)},
                          {{0.433, Buy, 100, 1}, {0.433, Sell, 105, 2}}},
                     });
}

// A Cancelled update as the tests write it.
struct Announcement {
    OrderTypeKind kind;
    OrderSide side;
    // Filled and remaining add up to the size the order was placed with: a cancelled order for 1
    // that got 0.4 is written 0.4/0.6.
    double filled;
    double remain;

    friend bool operator==(const Announcement&, const Announcement&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Announcement& a) {
        return out << zq_core::domain::name(a.kind) << (a.side == Buy ? " Buy " : " Sell ") << a.filled << "/"
                   << a.remain;
    }
};

// Compares announcements instead of fills, so it has a loop of its own. An exit cancelled before
// it acted keeps its kind, Limit for a take-profit and StopMarket for a stop-loss, while a stop
// that has triggered and then finds nothing to reduce is announced as Market.
TEST_F(Invariants, OrdersThatLeaveUnfilledAreAnnouncedAsCancelled) {
    struct Announced {
        const char* name;
        std::vector<Step> steps;
        std::vector<Announcement> cancelled;
    };
    const std::vector<Announced> cases{
        {"a cancelled limit order",
         {first, [](Invariants& t) { t.submit(limit("bid", Buy, 1, 90)); }, [](Invariants& t) { t.cancel("bid"); }},
         {{OrderTypeKind::Limit, Buy, 0, 1}}},
        {"a cancelled partly filled limit order",
         {first, [](Invariants& t) { t.submit(limit("bid", Buy, 1, 95)); }, bar(1, 96, 97, 94, 96, 0.4),
          [](Invariants& t) { t.cancel("bid"); }},
         {{OrderTypeKind::Limit, Buy, 0.4, 0.6}}},
        {"the stop-loss whose take-profit filled",
         {first, [](Invariants& t) { t.open(Buy, 1, std::nullopt, 105.0, 95.0); }, bar(1, 101, 106, 100, 104)},
         {{OrderTypeKind::StopMarket, Sell, 0, 1}}},
        {"a reduce-only stop with nothing to reduce",
         {first, [](Invariants& t) { t.submit(stop_market("sl", Sell, 1, 95, 100)); }, bar(1, 99, 99, 94, 96)},
         {{OrderTypeKind::Market, Sell, 0, 1}}},
        {"the exits of a position closed whole",
         {first, [](Invariants& t) { t.open(Buy, 1, std::nullopt, 110.0, 90.0); },
          [](Invariants& t) { t.close(Buy, 1); }},
         {{OrderTypeKind::Limit, Sell, 0, 1}, {OrderTypeKind::StopMarket, Sell, 0, 1}}},
        {"the exits of a position another order reversed",
         {first, [](Invariants& t) { t.open(Buy, 1, std::nullopt, 110.0, 90.0); },
          [](Invariants& t) { t.submit(market("reverse", Sell, 2, 100)); }},
         {{OrderTypeKind::Limit, Sell, 0, 1}, {OrderTypeKind::StopMarket, Sell, 0, 1}}},
    };
    for (const Announced& c : cases) {
        SCOPED_TRACE(c.name);
        begin_case();
        for (const Step& step : c.steps) step(*this);
        std::vector<Announcement> cancelled;
        for (const auto& u : with_status(OrderStatus::Cancelled)) {
            cancelled.push_back({u.order_type.kind, u.side, u.filled_size, u.remain_size});
        }
        // The order counts as well: where both exits of a position end together, the take-profit
        // is announced before the stop-loss.
        EXPECT_EQ(cancelled, c.cancelled);
        // After these steps no order may be left waiting, so each one has either filled or gone
        // through the announcements compared above.
        EXPECT_TRUE(pool().empty());
    }
}

// In one-way mode a close of at least the position is a close of the whole position: its exits and any earlier
// close still filling end at once, and the closing order alone takes what is left. Below the position the exits stay.
TEST_F(Invariants, ACloseOfAtLeastThePositionEndsItsReduceOnlyOrders) {
    struct Closing {
        const char* name;
        std::vector<Step> steps;
        std::vector<Fill> fills;
        std::vector<Announcement> cancelled;
    };
    // Entered at 100 on candle 0, with exits at 105 and 95 that the quiet candle 1 does not reach.
    const Step long_entry = [](Invariants& t) { t.open(Buy, 1, std::nullopt, 105.0, 95.0); };
    // The volume of 0.4 is what a close placed after this candle can fill at once; the rest has to
    // wait for the next open.
    const Step thin = bar(1, 100, 101, 99, 100, 0.4);
    // Opens at 102, where the rest of a close fills, then passes 105. A take-profit that wrongly
    // survived would show as a sell at 105.
    const Step up_to_tp = bar(2, 102, 106, 101, 104);
    const auto close = [](OrderSide side, double quantity) { return [=](Invariants& t) { t.close(side, quantity); }; };
    const Announcement tp{OrderTypeKind::Limit, Sell, 0, 1}, sl{OrderTypeKind::StopMarket, Sell, 0, 1};
    // In the third case the first close, for 0.5, gets the 0.4 that candle 1 traded and leaves a
    // position of 0.6. The second close asks for 1, which covers that, so the exits and the first
    // close's open 0.1 end at once. The second close then sells 0.6 at 102, and its own last 0.4
    // ends with nothing to reduce. In the final case 0.5 stays open, so the take-profit for 1
    // sells 0.5 at 105 and ends with 0.5 unfilled.
    const std::vector<Closing> cases{
        {"a close of exactly the position, filled over two candles",
         {first, long_entry, thin, close(Buy, 1), up_to_tp},
         {{1, Buy, 100, 0}, {0.4, Sell, 100, 1}, {0.6, Sell, 102, 2}},
         {tp, sl}},
        // Once the position is closed, what the closing order asked beyond it has nothing to reduce and ends too.
        {"a close above the position",
         {first, long_entry, thin, close(Buy, 2), up_to_tp},
         {{1, Buy, 100, 0}, {0.4, Sell, 100, 1}, {0.6, Sell, 102, 2}},
         {tp, sl, {OrderTypeKind::Market, Sell, 1, 1}}},
        {"a close above what is left while a first close is still filling on thin candles",
         {first, long_entry, thin, close(Buy, 0.5), close(Buy, 1), up_to_tp},
         {{1, Buy, 100, 0}, {0.4, Sell, 100, 1}, {0.6, Sell, 102, 2}},
         {tp, sl, {OrderTypeKind::Market, Sell, 0.4, 0.1}, {OrderTypeKind::Market, Sell, 0.6, 0.4}}},
        {"a close above a short position",
         {first, [](Invariants& t) { t.open(Sell, 1, std::nullopt, 95.0, 105.0); }, thin, close(Sell, 3),
          bar(2, 98, 99, 94, 96)},
         {{1, Sell, 100, 0}, {0.4, Buy, 100, 1}, {0.6, Buy, 98, 2}},
         {{OrderTypeKind::Limit, Buy, 0, 1},
          {OrderTypeKind::StopMarket, Buy, 0, 1},
          {OrderTypeKind::Market, Buy, 1, 2}}},
        {"a close below the position keeps the exits of what is left",
         {first, long_entry, bar(1, 100, 101, 99, 100), close(Buy, 0.5), up_to_tp},
         {{1, Buy, 100, 0}, {0.5, Sell, 100, 1}, {0.5, Sell, 105, 2}},
         {sl, {OrderTypeKind::Limit, Sell, 0.5, 0.5}}},
    };
    // Both views are needed: the fills show who closed the position and at what price, the
    // announcements show which orders ended without finishing and in what order.
    for (const Closing& c : cases) {
        SCOPED_TRACE(c.name);
        begin_case();
        for (const Step& step : c.steps) step(*this);
        EXPECT_EQ(fills(), c.fills);
        std::vector<Announcement> cancelled;
        for (const auto& u : with_status(OrderStatus::Cancelled)) {
            cancelled.push_back({u.order_type.kind, u.side, u.filled_size, u.remain_size});
        }
        EXPECT_EQ(cancelled, c.cancelled);
        expect_fills_inside_their_candles();
    }
}

}  // namespace
}  // namespace trader_backtest_invariants_test
}  // namespace kestrelon::trader::testing

// The exchange trader over stand-ins of its account: the booking of order updates, the private order stream and
// its subscribers.

#include "exchange_trader_fixture.h"

#include <future>
#include <limits>

#include "platform/async/stop.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::trader::exchange_trader_test {

namespace exchanges = zq_core::domain::exchanges;
namespace trader_exchange_trader_stream_test {
namespace {

// How many placements the fake account has taken.
std::size_t placements_taken(AccountFakes& fakes) {
    std::lock_guard lock(fakes.mutex);
    return fakes.placed.size();
}

TEST_F(ExchangeTraderTest, HandledUpdateBooksItsTradeOnceAndIsNotPublishedAgain) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(trades.has_value());
    fakes->exchange = exchanges::BybitLinear;
    auto order_updates = run(trader->subscribe_order_update());
    ASSERT_TRUE(order_updates.has_value());

    UnifiedOrderUpdate update;
    update.symbol = CurrencyPair("BTC", "USDT");
    update.order_type = OrderType::market();
    update.size = 0.5;
    update.filled_size = 0.5;
    update.price = 27000;
    update.status = OrderStatus::Filled;
    update.client_order_id = "c-1";
    ASSERT_TRUE(run(trader->handle_order_update(update)).has_value());
    auto trade = next_of(*trades);
    ASSERT_TRUE(trade.has_value());
    EXPECT_EQ(trade->quantity, 0.5);
    EXPECT_EQ(trade->entry_price, 27000);
    EXPECT_EQ(trader->state().trades.at(CurrencyPair("BTC", "USDT")).size(), 1U);
    EXPECT_FALSE(order_updates->try_recv().has_value());

    // Statuses not booked: an exit's own life cycle (Untriggered, Deactivated) is logged below WARNING, any other
    // such status at WARNING.
    const std::pair<OrderStatus, Level> unbooked[] = {{OrderStatus::Untriggered, Level::Debug},
                                                      {OrderStatus::Deactivated, Level::Debug},
                                                      {OrderStatus::Rejected, Level::Warn}};
    for (const auto& [status, level] : unbooked) {
        update.status = status;
        EXPECT_FALSE(run(trader->handle_order_update(update)).has_value());
        const std::string line = "[VERIFY_EXECUTION_UPDATE] Received order update with status " +
                                 std::string(zq_core::domain::name(status)) + ", which will not be handled locally";
        EXPECT_EQ(capture->count({.level = level, .message = line}), 1U) << capture->report();
    }
    EXPECT_EQ(trader->state().trades.at(CurrencyPair("BTC", "USDT")).size(), 1U);
}

TEST_F(ExchangeTraderTest, EachUpdateBooksWhatItAddsToTheOrdersFills) {
    // An update reports the order's cumulative filled size: each books what earlier updates of the order did not.
    using S = zq_core::domain::OrderStatus;
    struct Step {
        S status;
        double filled;
    };
    struct Case {
        std::string name;
        OrderType type;
        bool active;  // one of the strategy's active orders
        double held;  // a long held before; the order is then a reduce-only sell
        std::vector<Step> steps;
        std::vector<double> booked;  // the trades, in order
        double long_after;
    };
    const std::vector<Case> cases = {
        {"market partial, then filled",
         OrderType::market(),
         false,
         0,
         {{S::PartiallyFilled, 0.4}, {S::Filled, 0.5}},
         {0.4, 0.1},
         0.5},
        {"stop partial, then filled",
         OrderType::stop_market(zq_core::domain::Direction::Up, 27000),
         false,
         0,
         {{S::PartiallyFilled, 0.4}, {S::Filled, 0.5}},
         {0.4, 0.1},
         0.5},
        {"limit partial, then filled",
         OrderType::limit(),
         false,
         0,
         {{S::PartiallyFilled, 0.2}, {S::Filled, 0.5}},
         {0.2, 0.3},
         0.5},
        {"active limit partial, then filled",
         OrderType::limit(),
         true,
         0,
         {{S::PartiallyFilled, 0.2}, {S::Filled, 0.5}},
         {0.2, 0.3},
         0.5},
        {"immediate-or-cancel filled in part, then cancelled",
         OrderType::limit(),
         true,
         0,
         {{S::PartiallyFilledCancelled, 0.3}},
         {0.3},
         0.3},
        {"partial, then cancelled after more filled",
         OrderType::market(),
         false,
         0,
         {{S::PartiallyFilled, 0.2}, {S::PartiallyFilledCancelled, 0.35}},
         {0.2, 0.15},
         0.35},
        {"cancelled without a fill", OrderType::limit(), true, 0, {{S::Created, 0}, {S::Cancelled, 0}}, {}, 0},
        {"an update repeated",
         OrderType::market(),
         false,
         0,
         {{S::PartiallyFilled, 0.2}, {S::PartiallyFilled, 0.2}, {S::Filled, 0.5}, {S::Filled, 0.5}},
         {0.2, 0.3},
         0.5},
        {"reduce-only partial, then filled",
         OrderType::market(),
         false,
         1.0,
         {{S::PartiallyFilled, 0.2}, {S::Filled, 0.5}},
         {0.2, 0.3},
         0.5},
        {"reduce-only filled in part, then cancelled",
         OrderType::limit(),
         false,
         1.0,
         {{S::PartiallyFilled, 0.2}, {S::PartiallyFilledCancelled, 0.3}},
         {0.2, 0.1},
         0.7},
    };
    const CurrencyPair btc("BTC", "USDT");
    for (const auto& c : cases) {
        auto trader = built();
        ASSERT_TRUE(trader) << c.name;
        const bool reduce = c.held > 0;
        if (reduce)
            trader->state_mut().trades[btc].push_back(
                records::Trade{c.held, zq_core::domain::OrderSide::Buy, 27000, {}, records::TradeType::Open});
        auto& active = *trader->state_mut().active_orders;
        if (c.active) active.push(ActiveOrder::create(0.5, {}, {}, zq_core::domain::OrderSide::Buy, "client-o-1"));
        for (const auto& step : c.steps) {
            UnifiedOrderUpdate update = order_in("o-1", step.status, step.filled);
            update.order_type = c.type;
            update.is_reduce_only = reduce;
            update.side = reduce ? zq_core::domain::OrderSide::Sell : zq_core::domain::OrderSide::Buy;
            ASSERT_TRUE(run(trader->handle_order_update(update))) << c.name;
            if (c.active && step.status == S::PartiallyFilled) {
                ASSERT_EQ(active.snapshot().size(), 1U) << c.name;
                EXPECT_EQ(active.snapshot()[0].params.quantity, 0.5 - step.filled) << c.name << ": what remains";
            }
        }
        const auto& history = trader->state().trades.at(btc);
        std::vector<double> booked;
        for (std::size_t i = reduce ? 1 : 0; i < history.size(); ++i) booked.push_back(history[i].quantity);
        EXPECT_EQ(booked, c.booked) << c.name;
        EXPECT_EQ(trader->position(btc)->long_.quantity, c.long_after) << c.name;
        EXPECT_TRUE(active.snapshot().empty()) << c.name << ": no longer active once done";
    }
}

TEST_F(ExchangeTraderTest, OneStreamServesEverySubscriptionOnce) {
    auto trader = built();
    ASSERT_TRUE(trader);
    std::vector<EventReceiver<UnifiedOrderUpdate>> receivers;
    for (int i = 0; i < 3; ++i) {
        auto rx = run(trader->subscribe_order_update());
        ASSERT_TRUE(rx.has_value()) << rx.error().message();
        receivers.push_back(std::move(*rx));
    }
    ASSERT_EQ(fakes->connections.size(), 1U);
    EXPECT_EQ(fakes->connections[0], std::pair(exchanges::BybitLinear, Environment::Testnet));
    EXPECT_EQ(capture->count(
                  {.level = Level::Info, .message = "Subscribed to bybit_linear(testnet)'s private order updates"}),
              3U);
    // The stream reads its records with the market's whole list, the trader's own symbols as the fallback, and
    // logs what it skips under the trader's target.
    const auto& context = fakes->stream_context;
    EXPECT_EQ(context.log_target, "kestrelon::trader::exchange_trader");
    ASSERT_TRUE(context.market_symbols.has_value());
    EXPECT_EQ(context.market_symbols->size(), fakes->symbols.size());
    EXPECT_TRUE(context.market_symbols->contains("ETHUSDT"));
    EXPECT_TRUE(context.own_symbols.contains(CurrencyPair("BTC", "USDT")));

    push({order_record()});
    for (auto& rx : receivers) {
        auto update = next_of(rx);
        ASSERT_TRUE(update.has_value());
        EXPECT_EQ(update->exchange_order_id, "ex-1");
        EXPECT_EQ(update->symbol, CurrencyPair("BTC", "USDT"));
    }
    push({order_record(CurrencyPair("ETH", "USDT"))});  // a symbol the trader was not built with
    for (auto& rx : receivers) {
        auto update = next_of(rx);
        ASSERT_TRUE(update.has_value());
        EXPECT_EQ(update->symbol, CurrencyPair("ETH", "USDT"));
        EXPECT_FALSE(rx.try_recv().has_value());  // each update once
    }
}

TEST_F(ExchangeTraderTest, APushSentAgainIsDeliveredOnceAndBooksItsFillOnce) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(updates && trades);

    auto amended = order_in("ex-1", OrderStatus::Created);
    amended.price = 27100;
    // Each record twice, in one push and across pushes; an amendment (same status, new price) is news.
    push({order_in("ex-1", OrderStatus::Created), order_in("ex-1", OrderStatus::Created)});
    push({amended, amended, order_in("ex-1", OrderStatus::PartiallyFilled, 0.2)});
    push({order_in("ex-1", OrderStatus::PartiallyFilled, 0.2), order_in("ex-1", OrderStatus::Filled, 0.5)});
    push({order_in("ex-1", OrderStatus::Filled, 0.5)});
    push({order_in("ex-2", OrderStatus::Created)});  // a marker: everything before it has been handled

    // The live run books every update it receives.
    std::vector<std::pair<zq_core::domain::OrderStatus, double>> received;
    for (;;) {
        auto update = next_of(*updates);
        ASSERT_TRUE(update.has_value());
        if (update->exchange_order_id == "ex-2") break;
        received.emplace_back(update->status, update->price);
        (void)run(trader->handle_order_update(*update));
    }
    using S = zq_core::domain::OrderStatus;
    EXPECT_EQ(received,
              (std::vector<std::pair<S, double>>{
                  {S::Created, 27000}, {S::Created, 27100}, {S::PartiallyFilled, 27000}, {S::Filled, 27000}}));
    EXPECT_EQ(trader->state().trades.at(CurrencyPair("BTC", "USDT")).size(), 2U);  // one per fill
    EXPECT_TRUE(next_of(*trades).has_value());
    EXPECT_TRUE(next_of(*trades).has_value());
    EXPECT_FALSE(trades->try_recv().has_value());
}

TEST_F(ExchangeTraderTest, AnUpdateOlderThanTheOneDeliveredIsNotDelivered) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(updates && trades);

    using S = zq_core::domain::OrderStatus;
    // ex-1: New, Filled, then an older partial (less filled, after the order had ended). ex-2: a partial, a staler
    // one, the fill, then a cancellation after the fill. ex-3: rejected, then anything. ex-4 marks the end.
    push({order_in("ex-1", S::Created), order_in("ex-1", S::Filled, 0.5)});
    push({order_in("ex-1", S::PartiallyFilled, 0.2)});
    push({order_in("ex-2", S::PartiallyFilled, 0.4), order_in("ex-2", S::PartiallyFilled, 0.2),
          order_in("ex-2", S::Filled, 0.5), order_in("ex-2", S::Cancelled, 0.5)});
    push({order_in("ex-3", S::Rejected), order_in("ex-3", S::Created)});
    push({order_in("ex-4", S::Created)});

    std::vector<std::pair<std::string, S>> received;
    for (;;) {
        auto update = next_of(*updates);
        ASSERT_TRUE(update.has_value());
        if (update->exchange_order_id == "ex-4") break;
        received.emplace_back(update->exchange_order_id, update->status);
        (void)run(trader->handle_order_update(*update));
    }
    EXPECT_EQ(received, (std::vector<std::pair<std::string, S>>{{"ex-1", S::Created},
                                                                {"ex-1", S::Filled},
                                                                {"ex-2", S::PartiallyFilled},
                                                                {"ex-2", S::Filled},
                                                                {"ex-3", S::Rejected}}));
    EXPECT_EQ(capture->count({.level = platform::log::Level::Debug,
                              .contains = "skipped: it is older than the last one delivered"}),
              4u)
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = platform::log::Level::Debug,
                                 .message = "Order update of order ex-1 skipped: it is older than the last one "
                                            "delivered (PartiallyFilled with 0.2 filled)"}));
    // Each fill booked once, at its size: the stale ones add nothing.
    EXPECT_EQ(trader->state().trades.at(CurrencyPair("BTC", "USDT")).size(), 3U);
}

// Places `count` buy limits of 0.5 BTC/USDT at 26000, "client-ex-1" and on (the fakes answer ex-1 and on).
// A limit buy of 0.5 BTC/USDT at 26000 under client order id `id`.
OrderRequest limit_request(std::string id) {
    OrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USDT");
    request.order_type = OrderType::limit();
    request.quantity = 0.5;
    request.price = 26000;
    request.client_order_id = zq_core::domain::ClientOrderId(std::move(id));
    return request;
}

void place_limits(ExchangeTrader& trader, int count) {
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(run(trader.place_order(limit_request("client-ex-" + std::to_string(i + 1)))).has_value());
    }
}

TEST_F(ExchangeTraderTest, AfterTheStreamWasDownOrdersAreCheckedOverRestAndWhatCannotBeLearnedIsNamed) {
    // A copy-trading follower's account: its lines name the follower (a run's own begin with "The order ...").
    auto trader = built(follower_params("auth0|7\n"));
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    ASSERT_TRUE(updates.has_value());

    // Four orders placed (ex-1 .. ex-4): ex-1 reported and still open, ex-2 never reported (its push was lost) and
    // open, ex-3 reported and gone while the stream was down, ex-4 reported filled.
    place_limits(*trader, 4);
    push({order_in("ex-1", OrderStatus::Created), order_in("ex-3", OrderStatus::Created),
          order_in("ex-4", OrderStatus::Filled, 0.5)});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(next_of(*updates).has_value());
    fakes->open_order_asks.clear();  // those of the stream's opening
    fakes->open_orders.assign(2, {});
    fakes->open_orders[0].exchange_order_id = zq_core::domain::ExchangeOrderId("ex-1");
    fakes->open_orders[1].exchange_order_id = zq_core::domain::ExchangeOrderId("ex-2");
    fakes->positions_held.assign(1, {});
    fakes->positions_held[0].quantity = 0.5;
    fakes->positions_held[0].entry_price = 27000.5;
    fakes->positions_held[0].position_side = zq_core::domain::PositionSide::OneWayLong;

    resume();
    auto announced = next_of(*updates);
    ASSERT_TRUE(announced.has_value());
    EXPECT_EQ(announced->exchange_order_id, "ex-2");
    EXPECT_EQ(announced->client_order_id, "client-ex-2");
    EXPECT_EQ(announced->status, zq_core::domain::OrderStatus::Created);
    EXPECT_EQ(announced->size, 0.5);
    EXPECT_EQ(announced->price, 26000);
    EXPECT_TRUE(capture->logged(
        {.level = Level::Warn,
         .message = "[follower \"auth0|7\\n\"] The order ex-3 (client order id client-ex-3) of BTC/USDT ended while "
                    "the order stream was down: "
                    "whether and at what price it filled cannot be learned over REST (the account's BTC/USDT "
                    "position now: OneWayLong 0.5 at 27000.5)"}))
        << capture->report();
    EXPECT_EQ(fakes->open_order_asks, (std::vector<std::optional<CurrencyPair>>{CurrencyPair("BTC", "USDT")}));

    // A late push of the announced order in that very state is no news; the gone order's own push is.
    auto late = order_in("ex-2", OrderStatus::Created);
    late.price = 26000;
    push({late, order_in("ex-3", OrderStatus::Filled, 0.5)});
    auto next = next_of(*updates);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->exchange_order_id, "ex-3");
    EXPECT_EQ(next->status, zq_core::domain::OrderStatus::Filled);

    // Open orders that cannot be read: a WARN names the orders whose updates may be missing.
    fakes->refuse_next_request = GeneralError("open orders unavailable");
    resume();
    support::eventually("the WARNs of the open orders that could not be read", [&] {
        return capture->logged(
                   {.level = Level::Warn, .contains = "open orders unavailable): the updates of order ex-"}) &&
               capture->logged({.level = Level::Warn,
                                .contains = "The open orders of BTC/USDT could not be read after the order stream "
                                            "was down ("});
    });
}

// What the exchange tells of order `id` asked by its id: ended in `status` with `filled` of 0.5 filled for `value`.
zq_core::domain::UnifiedOrderState ended_order(const std::string& id, OrderStatus status, double filled, double value) {
    zq_core::domain::UnifiedOrderState state;
    state.order.exchange_order_id = zq_core::domain::ExchangeOrderId(id);
    state.order.client_order_id = zq_core::domain::ClientOrderId("client-" + id);
    state.order.price = 26000;
    state.order.quantity = 0.5;
    state.order.filled_quantity = filled;
    state.order.filled_value = value;
    state.order.average_price = value / filled;
    state.status = status;
    return state;
}

// Orders that ended while the stream was down: each is asked by its id, and what the exchange tells is delivered
// late and booked once, as its lost pushes would have been; where the exchange cannot tell, or the lookup fails, a
// WARN says so.
TEST_F(ExchangeTraderTest, AnOrderThatEndedWhileTheStreamWasDownIsAskedByItsIdAndBookedOnce) {
    auto trader = built(follower_params("auth0|user0"));
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(updates && trades);
    place_limits(*trader, 4);
    // ex-1 reported open, then filled whole; ex-2 filled 0.2 (booked), then 0.1 more before it was cancelled; the
    // exchange cannot be asked about ex-3 just now, and no longer knows ex-4.
    push({order_in("ex-1", OrderStatus::Created), order_in("ex-2", OrderStatus::PartiallyFilled, 0.2)});
    for (int i = 0; i < 2; ++i) {
        auto update = next_of(*updates);
        ASSERT_TRUE(update.has_value());
        ASSERT_TRUE(run(trader->handle_order_update(*update)).has_value());
    }
    auto first = next_of(*trades);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->quantity, 0.2);
    fakes->open_orders.clear();
    fakes->orders_by_id["ex-1"] = ended_order("ex-1", OrderStatus::Filled, 0.5, 13500.25);
    fakes->orders_by_id["ex-2"] = ended_order("ex-2", OrderStatus::Cancelled, 0.3, 8110);
    fakes->refused_lookups.emplace("ex-3", GeneralError("order query unavailable"));

    resume();
    std::map<std::string, UnifiedOrderUpdate> delivered;
    for (int i = 0; i < 2; ++i) {
        auto update = next_of(*updates);
        ASSERT_TRUE(update.has_value());
        delivered.emplace(update->exchange_order_id, *update);
        ASSERT_TRUE(run(trader->handle_order_update(*update)).has_value());
    }
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered.at("ex-1").status, OrderStatus::Filled);
    EXPECT_EQ(delivered.at("ex-1").client_order_id, "client-ex-1");
    EXPECT_EQ(delivered.at("ex-1").filled_size, 0.5);
    EXPECT_EQ(delivered.at("ex-1").price, 27000.5);
    EXPECT_EQ(delivered.at("ex-2").status, OrderStatus::Cancelled);
    EXPECT_EQ(delivered.at("ex-2").filled_size, 0.3);
    // What each adds to what was booked, at the price it traded at.
    std::map<double, double> booked;  // quantity -> price
    for (int i = 0; i < 2; ++i) {
        auto trade = next_of(*trades);
        ASSERT_TRUE(trade.has_value());
        booked.emplace(trade->quantity, trade->entry_price);
    }
    EXPECT_EQ(booked, (std::map<double, double>{{0.1, 27100}, {0.5, 27000.5}}));
    ASSERT_EQ(fakes->order_asks.size(), 4u);
    for (const auto& asked : fakes->order_asks) {
        EXPECT_TRUE(asked.order_id.is_exchange());
        EXPECT_EQ(asked.currency_pair, CurrencyPair("BTC", "USDT"));
    }
    const std::string prefix = "[follower \"auth0|user0\"] The order ";
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .message = prefix + "ex-1 (client order id client-ex-1) of BTC/USDT ended while the "
                                                     "order stream was down: Filled with 0.5 filled, as REST tells; "
                                                     "delivered now"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = prefix + "ex-3 (client order id client-ex-3) of BTC/USDT ended while the "
                                                     "order stream was down: what it filled could not be asked over "
                                                     "REST (An error occurred while calling the exchange's rest API: "
                                                     "order query unavailable) (the account's BTC/USDT position "
                                                     "now: no position); asked again every 60s until it is read"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .contains = "ex-4 (client order id client-ex-4) of BTC/USDT ended while the order "
                                             "stream was down: whether and at what price it filled cannot be "
                                             "learned over REST"}))
        << capture->report();
    EXPECT_EQ(capture->count({.contains = "cannot be learned over REST"}), 1u) << capture->report();

    // The exchange's own push of a fill delivered late adds nothing; the next update, of a fifth order of the
    // follower's, is a marker.
    ASSERT_TRUE(run(trader->place_order(limit_request("client-ex-5"))).has_value());
    auto late = order_in("ex-1", OrderStatus::Filled, 0.5);
    late.price = 27000.5;
    push({late, order_in("ex-5", OrderStatus::Created)});
    auto next = next_of(*updates);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->exchange_order_id, "ex-5");

    // A market whose client cannot ask one order: the WARN as before, and nothing asked.
    fakes->looks_up_orders = false;
    resume();
    support::eventually(
        "the count of the lines of order ex-5's fill that cannot be learned",
        [&] {
            return capture->count({.contains = "(client order id client-ex-5) of BTC/USDT ended while the order stream "
                                               "was down: whether and at what price it filled cannot be learned"});
        },
        1u);
    EXPECT_EQ(fakes->order_asks.size(), 4u);

    // The same with a record of the list that did not read: the order the list does not name may be that record,
    // open. It is not taken as ended (nor forgotten): the list is said not read, and asked again.
    ASSERT_TRUE(run(trader->place_order(limit_request("client-ex-6"))).has_value());
    push({order_in("ex-6", OrderStatus::Created)});
    auto sixth = next_of(*updates);
    ASSERT_TRUE(sixth.has_value());
    EXPECT_EQ(sixth->exchange_order_id, "ex-6");
    fakes->unread_open_orders = {{"ex-6", "missing field `side`"}};
    resume();
    support::eventually("the WARN of the open orders not read whole", [&] {
        return capture->logged({.level = Level::Warn,
                                .contains = "The open orders of BTC/USDT could not be read after the order stream "
                                            "was down (the list was not read whole: the record of order ex-6 "
                                            "(missing field `side`) did not read): the updates of order ex-6 "
                                            "(client order id client-ex-6)"});
    });
    EXPECT_EQ(capture->count({.contains = "(client order id client-ex-6) of BTC/USDT ended while"}), 0u)
        << capture->report();
    fakes->unread_open_orders.clear();
}

// An order being sent when the stream is back, not among the open orders: asked by its client order id, one that
// filled meanwhile is delivered as created (its push was lost), then filled, once; one that may have been placed (its
// answer said nothing) and that the exchange does not know is forgotten: the next outage does not ask again.
TEST_F(ExchangeTraderTest, AnOrderBeingSentThatEndedDuringAnOutageIsAskedByItsClientOrderId) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    ASSERT_TRUE(updates.has_value());
    OrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USDT");
    request.order_type = OrderType::market();
    request.quantity = 0.5;
    request.client_order_id = zq_core::domain::ClientOrderId("client-m");
    fakes->refuse_next_request = zq_core::domain::to_general_error(
        zq_core::domain::ExchangeError::maybe_sent("POST request, request_id: 7, may have been sent: timed out"));
    auto maybe = run(trader->place_order(request));
    ASSERT_FALSE(maybe.has_value());

    platform::async::StopSource answer;
    fakes->hold_placements = answer.token();
    request.client_order_id = zq_core::domain::ClientOrderId("client-p");
    auto placing = platform::async::spawn_future(platform::async::runtime().executor(), trader->place_order(request));
    support::eventually(
        "the count of placements", [&] { return placements_taken(*fakes); }, 1u);
    fakes->open_orders.clear();
    auto filled = ended_order("ex-1", OrderStatus::Filled, 0.5, 13500);
    filled.order.client_order_id = zq_core::domain::ClientOrderId("client-p");
    fakes->orders_by_id["client-p"] = filled;

    resume();
    for (const auto& [status, filled_size] : {std::pair{OrderStatus::Created, 0.0}, {OrderStatus::Filled, 0.5}}) {
        auto announced = next_of(*updates);
        ASSERT_TRUE(announced.has_value());
        EXPECT_EQ(announced->exchange_order_id, "ex-1");
        EXPECT_EQ(announced->client_order_id, "client-p");
        EXPECT_EQ(announced->status, status);
        EXPECT_EQ(announced->filled_size, filled_size);
    }
    answer.fire();
    ASSERT_EQ(placing.wait_for(10s), std::future_status::ready);
    ASSERT_TRUE(placing.get().has_value());
    std::vector<std::string> asked;
    for (const auto& each : fakes->order_asks) asked.push_back(each.order_id.to_string());
    std::ranges::sort(asked);
    EXPECT_EQ(asked, (std::vector<std::string>{"client-m", "client-p"}));

    // Neither is asked again, and the answer delivers nothing more: the next update is a marker.
    resume();
    push({order_in("ex-9", OrderStatus::Created)});
    auto next = next_of(*updates);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->exchange_order_id, "ex-9");
    EXPECT_EQ(fakes->order_asks.size(), 2u);
}

TEST_F(ExchangeTraderTest, AnUpdateWhoseFillCannotBeTheOrdersIsSetAsideAndEndsNothing) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(updates && trades);
    const auto valued = [](UnifiedOrderUpdate update, double value) {
        update.filled_value = value;
        return update;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        UnifiedOrderUpdate update;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {order_in("ex-1", OrderStatus::Filled, nan),
         "its filled quantity NaN is not a number from 0 to the order's quantity 0.5"},
        {order_in("ex-1", OrderStatus::PartiallyFilled, -0.001),
         "its filled quantity -0.001 is not a number from 0 to the order's quantity 0.5"},
        {order_in("ex-1", OrderStatus::Filled, 0.6),
         "its filled quantity 0.6 is not a number from 0 to the order's quantity 0.5"},
        {order_in("ex-1", OrderStatus::Filled, inf),
         "its filled quantity inf is not a number from 0 to the order's quantity 0.5"},
        {valued(order_in("ex-1", OrderStatus::Filled, 0.5), -1),
         "its filled value -1 is not a finite number of 0 or more"},
        {valued(order_in("ex-1", OrderStatus::Filled, 0.5), nan),
         "its filled value NaN is not a finite number of 0 or more"},
    };
    for (const auto& c : cases) push({c.update});
    // The true record after them: delivered, and booked whole.
    push({valued(order_in("ex-1", OrderStatus::Filled, 0.5), 13500)});
    auto delivered = next_of(*updates);
    ASSERT_TRUE(delivered.has_value());
    EXPECT_EQ(delivered->status, OrderStatus::Filled);
    EXPECT_EQ(delivered->filled_size, 0.5);
    ASSERT_TRUE(run(trader->handle_order_update(*delivered)).has_value());
    auto trade = next_of(*trades);
    ASSERT_TRUE(trade.has_value());
    EXPECT_EQ(trade->quantity, 0.5);
    EXPECT_EQ(trade->entry_price, 27000);
    for (const auto& c : cases) {
        EXPECT_TRUE(
            capture->logged({.level = Level::Warn, .message = "Order update of order ex-1 skipped: " + c.reason}))
            << c.reason << "\n"
            << capture->report();
    }
    EXPECT_FALSE(updates->try_recv().has_value());
    run(trader->close());

    // A spot market buy, ordered in the quote currency, may fill a little more than its size in the base coin.
    auto spot = built(params_with({"candles-1m-BTC/USDT-bybit_spot"}), exchanges::BybitSpot);
    ASSERT_TRUE(spot);
    auto spot_updates = run(spot->subscribe_order_update());
    ASSERT_TRUE(spot_updates.has_value());
    auto buy = order_in("ex-2", OrderStatus::Filled, 0.0040001);
    buy.exchange = exchanges::BybitSpot;
    buy.order_type = OrderType::market();
    buy.size = 0.004;
    push({buy});
    auto bought = next_of(*spot_updates);
    ASSERT_TRUE(bought.has_value());
    EXPECT_EQ(bought->filled_size, 0.0040001);
}

// An order placed while the stream is down, whose answer is still awaited when the stream is back: the open orders
// asked then list it, and it is delivered as created once, whether its answer comes after the open orders or while
// they are asked.
TEST_F(ExchangeTraderTest, AnOrderPlacedDuringAnOutageIsDeliveredAsCreatedOnceWhicheverComesFirst) {
    for (const bool answer_first : {false, true}) {
        SCOPED_TRACE(answer_first ? "the answer while the open orders are asked" : "the open orders first");
        fakes = std::make_shared<AccountFakes>();
        SetUp();
        auto trader = built();
        ASSERT_TRUE(trader);
        auto updates = run(trader->subscribe_order_update());
        ASSERT_TRUE(updates.has_value());

        platform::async::StopSource answer;
        platform::async::StopSource listing;
        fakes->hold_placements = answer.token();
        fakes->hold_open_orders = listing.token();
        const OrderRequest request = limit_request("client-p");
        auto placing =
            platform::async::spawn_future(platform::async::runtime().executor(), trader->place_order(request));
        support::eventually(
            "the count of placements", [&] { return placements_taken(*fakes); }, 1u);
        fakes->open_orders.assign(1, {});
        fakes->open_orders[0].exchange_order_id = zq_core::domain::ExchangeOrderId("ex-1");  // the answer's id
        fakes->open_orders[0].client_order_id = zq_core::domain::ClientOrderId("client-p");
        const std::size_t asked = fakes->open_order_asks.size();
        resume();
        support::eventually(
            "the count of the asks for the open orders",
            [&] {
                std::lock_guard lock(fakes->mutex);
                return fakes->open_order_asks.size();
            },
            asked + 1);
        if (answer_first) {
            answer.fire();
            ASSERT_EQ(placing.wait_for(10s), std::future_status::ready);
            listing.fire();
        } else {
            listing.fire();
        }
        auto announced = next_of(*updates);
        ASSERT_TRUE(announced.has_value());
        EXPECT_EQ(announced->exchange_order_id, "ex-1");
        EXPECT_EQ(announced->client_order_id, "client-p");
        EXPECT_EQ(announced->status, OrderStatus::Created);
        EXPECT_EQ(announced->size, 0.5);
        EXPECT_EQ(announced->price, 26000);
        answer.fire();
        ASSERT_EQ(placing.wait_for(10s), std::future_status::ready);
        auto placed = placing.get();
        ASSERT_TRUE(placed.has_value());
        EXPECT_EQ(placed->exchange_order_id.value, "ex-1");

        // Once: neither the answer nor the next outage's open orders deliver it again; the next update is a marker.
        resume();
        push({order_in("ex-9", OrderStatus::Created)});
        auto next = next_of(*updates);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->exchange_order_id, "ex-9");
        run(trader->close());
    }
}

// A refused order of a follower's account says whose account it was; a run's own says it as the exchange did.
TEST_F(ExchangeTraderTest, ARefusedOrderOfAFollowerNamesTheFollower) {
    const std::string refusal =
        "An error occurred while calling the exchange's rest API: Response has an error "
        "InsufficientFunds, on exchange_account_id bybit-linear_v5";
    for (const std::optional<std::string>& follower :
         {std::optional<std::string>("auth0|7"), std::optional<std::string>()}) {
        auto params = params_with({"candles-1m-BTC/USDT-bybit_linear"});
        params.follower_user_id = follower;
        auto trader = built(std::move(params));
        ASSERT_TRUE(trader);
        OrderRequest request;
        request.currency_pair = CurrencyPair("BTC", "USDT");
        request.order_type = OrderType::limit();
        request.quantity = 0.5;
        request.price = 26000;
        fakes->refuse_next_request =
            GeneralError("Response has an error InsufficientFunds, on exchange_account_id bybit-linear_v5");
        ASSERT_FALSE(run(trader->place_order(request)).has_value());
    }
    EXPECT_EQ(capture->count({.level = Level::Error, .contains = "InsufficientFunds"}), 2u) << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Error, .message = "[follower \"auth0|7\"] " + refusal}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Error, .message = refusal})) << capture->report();
}

// The order stream is that of any market whose factory has an order listener: another market's subscription is
// refused saying so, and opens nothing; a refused opening is the subscription's error.
TEST_F(ExchangeTraderTest, TheOrderStreamIsOnlyOfAMarketWithAnOrderListener) {
    for (auto [exchange, text] : {std::pair{exchanges::BinanceLinear, "binance_linear has no order stream"},
                                  {exchanges::BybitCopyTrade, "bybit_copy_trade has no order stream"}}) {
        auto trader = built(params_with({}), exchange);
        ASSERT_TRUE(trader);
        auto rx = run(trader->subscribe_order_update());
        ASSERT_FALSE(rx.has_value());
        EXPECT_EQ(rx.error().message(), text);
    }
    EXPECT_TRUE(fakes->connections.empty());
    fakes->refuse_stream = GeneralError("Connection rejected: denied");
    auto trader = built();
    auto rx = run(trader->subscribe_order_update());
    ASSERT_FALSE(rx.has_value());
    EXPECT_EQ(rx.error().message(), "Connection rejected: denied");
}

TEST_F(ExchangeTraderTest, AMarketListThatFailsToLoadLeavesTheTradersOwnSymbols) {
    auto trader = built();
    ASSERT_TRUE(trader);
    fakes->refuse_symbol_info = GeneralError("instruments unavailable");
    auto rx = run(trader->subscribe_order_update());
    ASSERT_TRUE(rx.has_value()) << rx.error().message();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .target = "kestrelon::trader::exchange_trader",
                                 .contains = "The market's symbol list could not be loaded, orders of other symbols "
                                             "than the trader's are not converted: "}))
        << capture->report();
    const auto& context = fakes->stream_context;
    ASSERT_TRUE(context.market_symbols.has_value());  // given, though empty: the stream loads nothing itself
    EXPECT_TRUE(context.market_symbols->empty());
    EXPECT_TRUE(context.own_symbols.contains(CurrencyPair("BTC", "USDT")));
}

TEST_F(ExchangeTraderTest, ASubscriberThatFallsBehindSlowsTheStreamAndLosesNothing) {
    ExchangeTraderOptions options;
    options.channel_capacity = 2;
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}), exchanges::BybitLinear, options);
    ASSERT_TRUE(trader);
    auto slow = run(trader->subscribe_order_update());
    auto dropped = run(trader->subscribe_order_update());
    ASSERT_TRUE(slow && dropped);
    dropped = std::unexpected(GeneralError("dropped"));  // a subscriber that is gone holds nothing up

    std::vector<UnifiedOrderUpdate> burst;
    for (int i = 0; i < 7; ++i) {
        burst.push_back(order_record());
        burst.back().exchange_order_id = "burst-" + std::to_string(i);
    }
    push(burst);
    // The stream stops at the channel's capacity until the subscriber takes its updates, then goes on.
    support::eventually(
        "the count of updates waiting for the slow receiver", [&] { return slow->len(); }, 2u);
    for (int i = 0; i < 7; ++i) {
        auto next = next_of(*slow);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->exchange_order_id, "burst-" + std::to_string(i));
    }
    auto after = order_record();
    after.exchange_order_id = "after";
    push({after});
    auto next = next_of(*slow);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->exchange_order_id, "after");
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
}

}  // namespace
}  // namespace trader_exchange_trader_stream_test
}  // namespace kestrelon::trader::exchange_trader_test

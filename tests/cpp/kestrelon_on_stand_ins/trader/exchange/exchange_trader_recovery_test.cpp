// The exchange trader through the production access against the Bybit stand-ins (signed REST, the private stream
// with its order and execution topics): what its account's orders fill from its stream's subscription on, while its
// start reads the open orders and after a restart, is each fill once at its own price; while its stream is down its
// account's orders fill, and what it learns when the stream is back is each fill once, at its own price, in the order
// it happened, whatever fills while the recovery's queries are being read; an order it never saw, known from the
// executions alone; a recovery refused for the rate limit past its retries, which goes on asking at its slower pace
// until it has read what it missed, and its lookup of one order refused so once, said in one line.

#include "exchange_trader_recovery_fixture.h"

namespace kestrelon::trader {
namespace exchange_trader_recovery_test {
namespace {

// A limit buy of 0.01 at 26000 rests on the account. A new trader subscribes its stream and reads the open orders; the
// order fills 0.004 at 26000 as the read arrives (pushed, and counted by the answer), or while an answer made before
// it is on its way; then the rest fills at 25950. Each fill is the trader's, at its own price.
TEST_F(RecoveryTest, AFillWhileTheStartReadsTheOpenOrdersIsDeliveredAtItsPrice) {
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "counted by the read's answer" : "after the read's answer was made");
        ins.bybit.clear_orders();
        capture->clear();
        const std::string order = place_resting(counted ? "resting-1" : "resting-2");
        build();
        if (HasFatalFailure()) return;
        if (counted) {
            ins.bybit.trade_on_next_request("/v5/order/realtime", kKey, order, "0.004", "26000");
            take(run(trader->subscribe_order_update()));
        } else {
            subscribe_while_the_read_is_held([&] { ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000")); });
        }
        if (HasFatalFailure()) return;
        expect_the_rest_at_its_price(order);
        forget_trader();
    }
}

// The stream drops while the start's read of the open orders is answered, and the resting buy fills 0.004 at 26000
// then, its pushes lost: as the read arrives (its answer counts the fill), the stream back after the answer or before
// it; or after the answer was made. When the stream is back the recovery lists the execution: each fill is the
// trader's, at its own price, with the rest at 25950.
TEST_F(RecoveryTest, AFillWhosePushesAreLostWhileTheStartReadsIsDeliveredAtItsPrice) {
    struct Case {
        const char* what;
        bool counted;
        bool back_before_the_answer;
    };
    const std::vector<Case> cases{
        {"counted by the read, the stream back after its answer", true, false},
        {"counted by the read, the stream back before its answer", true, true},
        {"after the read's answer was made", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ins.bybit.clear_orders();
        capture->clear();
        const std::string order = place_resting("lost-" + std::to_string(++n));
        build();
        if (HasFatalFailure()) return;
        lose_pushes = true;
        if (c.counted) ins.bybit.trade_on_next_request("/v5/order/realtime", kKey, order, "0.004", "26000");
        subscribe_while_the_read_is_held([&] {
            drop_stream();
            if (!c.counted) {
                ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
            }
            lose_pushes = false;
            if (c.back_before_the_answer) {
                back();
                support::eventually("the reconnect's WARN line", [&] {
                    return capture->logged({.level = Level::Warn, .contains = "Reconnected to"});
                });
            }
        });
        if (HasFatalFailure()) return;
        if (!c.back_before_the_answer) back();
        support::eventually("the order stream's recovery", [&] { return !trader->order_stream_behind(); });
        expect_the_rest_at_its_price(order);
        forget_trader();
    }
}

// Bybit's clock is 0.8 s behind this machine's, or 3 s ahead of it (every signature still accepted). A fill made just
// before the trader subscribes, which its start's read counts, is none of the trader's, even once an outage's recovery
// lists it; a fill made while the stream is down during the start's read, its pushes lost, is the trader's. Both are
// told apart on Bybit's own clock, as its answers measured it.
TEST_F(RecoveryTest, TheStartTellsEarlierFillsFromItsOwnByTheExchangesClock) {
    int n = 0;
    for (const auto offset : {-800ms, 3000ms}) {
        SCOPED_TRACE("Bybit's clock " + std::to_string(offset.count()) + " ms from this machine's");
        ins.bybit.set_clock_offset(offset);
        ins.bybit.clear_orders();
        capture->clear();
        const std::string before = place_resting("before-" + std::to_string(++n));
        ASSERT_TRUE(ins.bybit.trade(kKey, before, "0.004", "26000"));
        start();
        if (HasFatalFailure()) return;
        drop_stream();
        back();
        support::eventually("the order stream's recovery", [&] { return !trader->order_stream_behind(); });
        ASSERT_TRUE(ins.bybit.trade(kKey, before, "0.006", "25950"));
        EXPECT_EQ(trades_until(0.006), (std::vector<std::string>{"0.006@25950"})) << capture->report();
        EXPECT_EQ(all.back().status, OrderStatus::Filled);
        expect_nothing_more();
        expect_each_fill_once();
        expect_position(0.006, 25950);
        forget_trader();

        ins.bybit.clear_orders();
        capture->clear();
        const std::string lost = place_resting("lost-" + std::to_string(n));
        build();
        if (HasFatalFailure()) return;
        lose_pushes = true;
        ins.bybit.trade_on_next_request("/v5/order/realtime", kKey, lost, "0.004", "26000");
        subscribe_while_the_read_is_held([&] {
            drop_stream();
            lose_pushes = false;
        });
        if (HasFatalFailure()) return;
        back();
        support::eventually("the order stream's recovery", [&] { return !trader->order_stream_behind(); });
        expect_the_rest_at_its_price(lost);
        forget_trader();
    }
}

// While the stream is down a buy of 0.01 fills 0.004 at 26000 and then 0.006 at 25950; the recovery's list of the
// executions names the first twice, in one answer or on two pages whose boundary moved between the reads. Each is
// counted once, by its id: the order ends filled, each fill at its price, nothing set aside as an over-fill.
TEST_F(RecoveryTest, AnExecutionListedTwiceIsCountedOnce) {
    int n = 0;
    for (const auto how : {support::ListedTwice::InOneAnswer, support::ListedTwice::AcrossPages}) {
        SCOPED_TRACE(how == support::ListedTwice::InOneAnswer ? "in one answer" : "on two pages");
        ins.bybit.clear_orders();
        capture->clear();
        start();
        if (HasFatalFailure()) return;
        const std::string order = place_buy("twice-" + std::to_string(++n));
        drop_stream();
        ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
        ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.006", "25950"));
        ins.bybit.list_twice("/v5/execution/list", how);
        back();
        EXPECT_EQ(trades_until(0.01), (std::vector<std::string>{"0.004@26000", "0.006@25950"}));
        EXPECT_EQ(all.back().status, OrderStatus::Filled);
        EXPECT_EQ(all.back().filled_size, 0.01);
        expect_nothing_more();
        expect_each_fill_once();
        expect_position(0.01, 25970);
        EXPECT_FALSE(capture->logged({.level = Level::Warn, .target = "kestrelon::trader::exchange_trader"}))
            << capture->report();
        forget_trader();
    }
}

// The open orders listed over pages whose boundary moved: an order that filled before the trader started is on
// both, and is one order, named once by the start's line; the trader's own read of the open orders lists it once.
TEST_F(RecoveryTest, AnOpenOrderListedOnTwoPagesIsOneOrder) {
    ins.bybit.add_open_orders("BTCUSDT", 19);
    const std::string order = place_resting("on-two-pages");
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
    build();
    if (HasFatalFailure()) return;
    ins.bybit.list_twice("/v5/order/realtime", support::ListedTwice::AcrossPages);
    take(run(trader->subscribe_order_update()));
    if (HasFatalFailure()) return;
    EXPECT_EQ(capture->count({.level = Level::Info, .contains = "had filled 0.004 when the order stream opened"}), 1u)
        << capture->report();
    ins.bybit.list_twice("/v5/order/realtime", support::ListedTwice::AcrossPages);
    const auto open = run(trader->get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt));
    ASSERT_TRUE(open.has_value()) << open.error().message();
    EXPECT_EQ(open->size(), 20u);
    std::vector<std::string> ids;
    for (const auto& listed : *open) ids.push_back(listed.exchange_order_id.value);
    std::ranges::sort(ids);
    EXPECT_EQ(std::ranges::adjacent_find(ids), ids.end());
}

// Each read a trader starts with (the account's information, the symbol's position) that Bybit refuses for a reason
// that may pass (its internal error 10016, a gateway's 502 page, its rate limit) is asked again, said at INFO; one
// refused past its tries fails the start naming the read and what was answered, the 502's status included.
TEST_F(RecoveryTest, TheStartsReadsRefusedForAReasonThatMayPassAreAskedAgain) {
    const support::BybitFailure internal{.ret_code = 10016, .ret_msg = "Internal server error."};
    const support::BybitFailure gateway{.status = 502, .raw_body = std::string("<html>502 Bad Gateway</html>")};
    ins.bybit.fail_next("/v5/account/info", internal);
    ins.bybit.fail_next("/v5/position/list", gateway);
    ins.bybit.fail_next("/v5/position/list", rate_limited());
    build();
    if (HasFatalFailure()) return;
    EXPECT_EQ(capture->count({.level = Level::Info, .contains = "as the trader started was refused"}), 3u)
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .contains = "The BTC/USDT position as the trader started was refused (Failed to read "
                                             "the BTC/USDT position: Type: ServiceUnavailable Message: status 502, "
                                             "content: <html>502 Bad Gateway</html> Code None): asked again in"}))
        << capture->report();
    run(trader->close());
    trader.reset();

    for (int i = 0; i < 4; ++i) ins.bybit.fail_next("/v5/position/list", gateway);
    const auto refused = create();
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().message().starts_with("Failed to read the BTC/USDT position: "))
        << refused.error().message();
    EXPECT_NE(refused.error().message().find("status 502, content: <html>502 Bad Gateway</html>"), std::string::npos)
        << refused.error().message();
}

// The start's read of the open orders, refused once for Bybit's rate limit (its reset 300 ms away), for its internal
// error 10016 or by a gateway's 502 page, is asked again as the start's other reads are, said at INFO, and the stream
// opens; refused past its tries, the subscription fails naming the read.
TEST_F(RecoveryTest, TheStartsReadOfTheOpenOrdersRefusedForAReasonThatMayPassIsAskedAgain) {
    support::BybitFailure limited = rate_limited();
    limited.headers.clear();
    limited.limit_resets_in = 300ms;
    const support::BybitFailure internal{.ret_code = 10016, .ret_msg = "Internal server error."};
    const support::BybitFailure gateway{.status = 502, .raw_body = std::string("<html>502 Bad Gateway</html>")};
    struct Case {
        const char* what;
        support::BybitFailure refusal;
        const char* said;
    };
    for (const Case& c :
         {Case{"its rate limit", limited,
               "Code Some(10006)): asked again in 300ms, at the limit's "
               "reset the exchange named"},
          Case{"its internal error", internal, "Code Some(10016)): asked again in 50ms"},
          Case{"a gateway's page", gateway, "502 Bad Gateway</html> Code None): asked again in 50ms"}}) {
        SCOPED_TRACE(c.what);
        capture->clear();
        build();
        if (HasFatalFailure()) return;
        ins.bybit.fail_next("/v5/order/realtime", c.refusal);
        take(run(trader->subscribe_order_update()));
        if (HasFatalFailure()) return;
        EXPECT_EQ(capture->count({.level = Level::Info,
                                  .contains = "The read of the open orders of BTC/USDT as the trader started was "
                                              "refused ("}),
                  1u)
            << capture->report();
        EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = c.said})) << capture->report();
        forget_trader();
    }

    build();
    if (HasFatalFailure()) return;
    for (int i = 0; i < 4; ++i) ins.bybit.fail_next("/v5/order/realtime", internal);
    const auto refused = run(trader->subscribe_order_update());
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().message().starts_with(
        "Failed to read the open orders of BTC/USDT as the order stream opened: "))
        << refused.error().message();
}

// The same with two symbols: the first's read is answered before its order fills, the second's read counts its fill;
// both fills' pushes are lost with the connection. Each symbol's fills are the trader's, at their prices.
TEST_F(RecoveryTest, FillsLostWhileTheStartReadsTwoSymbolsAreEachDeliveredAtTheirPrices) {
    const std::string btc = place_resting("lost-btc");
    const std::string eth = place_resting("lost-eth", "ETHUSDT", "1600");
    build(std::chrono::minutes(1), std::chrono::seconds(5),
          {"candles-1m-BTC/USDT-bybit_linear", "candles-1m-ETH/USDT-bybit_linear"});
    if (HasFatalFailure()) return;
    lose_pushes = true;
    subscribe_while_the_read_is_held([&] {  // the first symbol's read
        drop_stream();
        ASSERT_TRUE(ins.bybit.trade(kKey, btc, "0.004", "26000"));
        ASSERT_TRUE(ins.bybit.trade(kKey, eth, "0.004", "1600"));  // before the second symbol's read
        lose_pushes = false;
    });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .contains = "of ETH/USDT had filled 0.004 when the order "
                                             "stream opened"}))
        << capture->report();
    back();
    ASSERT_TRUE(ins.bybit.trade(kKey, btc, "0.006", "25950"));
    ASSERT_TRUE(ins.bybit.trade(kKey, eth, "0.006", "1590"));
    auto booked = trades_until(0.02);
    std::ranges::sort(booked);
    EXPECT_EQ(booked, (std::vector<std::string>{"0.004@1600", "0.004@26000", "0.006@1590", "0.006@25950"}));
    expect_each_fill_once();
    expect_position(0.01, 25970);
    expect_position(0.01, 1594, CurrencyPair("ETH", "USDT"));
    EXPECT_FALSE(capture->logged({.level = Level::Warn, .target = "kestrelon::trader::exchange_trader"}))
        << capture->report();
}

// The start reads every page of the open orders: an inverse account's order that filled 10 of its 100 before the
// trader started sits on the second of Bybit's pages of 20, and its fill is known as not the trader's to count.
TEST_F(RecoveryTest, TheStartReadsEveryPageOfTheOpenOrders) {
    ins.bybit.add_open_orders("BTCUSD", 20, "inverse");
    const auto order = ins.bybit.place_order_of(
        kKey, R"({"category":"inverse","symbol":"BTCUSD","side":"Buy","orderType":"Limit","qty":"100",)"
              R"("price":"26000","timeInForce":"GTC","orderLinkId":"on-page-two"})");
    ASSERT_TRUE(order.has_value());
    ASSERT_TRUE(ins.bybit.trade(kKey, *order, "10", "26000"));
    const std::size_t asked_before = ins.bybit.requests("/v5/order/realtime").size();
    records::LiveStrategyParams params;
    params.candle_topics = {"candles-1m-BTC/USD-bybit_inverse"};
    params.active_order_interval = 0;
    auto credentials = zq_core::domain::ExchangeCredentials::make(
        exchanges::BybitInverse, zq_core::domain::Environment::Mainnet, kKey, "factory-secret");
    auto built = run(ExchangeTrader::create(std::move(credentials), std::nullopt, params, exchange_access()));
    ASSERT_TRUE(built.has_value()) << built.error().message();
    trader = *built;
    take(run(trader->subscribe_order_update()));
    if (HasFatalFailure()) return;
    const auto pages = ins.bybit.requests("/v5/order/realtime");
    ASSERT_EQ(pages.size(), asked_before + 2);
    EXPECT_NE(pages.back().target.find("cursor=20"), std::string::npos) << pages.back().target;
    EXPECT_EQ(capture->count({.level = Level::Info, .contains = "had filled 10 when the order stream opened"}), 1u)
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "on-page-two"})) << capture->report();
}

// An order placed and filled in part while the start's read is answered: delivered created, then its fill.
TEST_F(RecoveryTest, AnOrderPlacedWhileTheStartReadsIsDeliveredCreated) {
    build();
    std::string order;
    subscribe_while_the_read_is_held([&] {
        order = place_resting("during-the-read");
        ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
    });
    EXPECT_EQ(trades_until(0.004), (std::vector<std::string>{"0.004@26000"}));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].client_order_id, "during-the-read");
    EXPECT_EQ(all[0].status, OrderStatus::Created);
    EXPECT_EQ(all[1].status, OrderStatus::PartiallyFilled);
    expect_nothing_more();
    expect_position(0.004, 26000);
}

// An order the exchange made but answered with its own failure to serve it (Bybit's 10000 "Server Timeout") may have
// been sent: the placement fails so, naming the order's client order id, and what the stream tells under that id is the
// trader's (a run's, a Python `Trader`'s): its fill is booked once, at its price.
TEST_F(RecoveryTest, AnOrderAnsweredWithTheExchangesTimeoutAfterItWasMadeIsTheTradersByItsClientOrderId) {
    start();
    ins.bybit.answer_next("/v5/order/create",
                          support::ScriptedResponse{.headers = {{"Content-Type", "application/json"}},
                                                    .body = R"({"retCode":10000,"retMsg":"Server Timeout",)"
                                                            R"("result":{},"retExtInfo":{},"time":1})"});
    auto placed = run(trader->place_order(buy("unserved-1")));
    ASSERT_FALSE(placed.has_value());
    const auto* sent = zq_core::domain::maybe_sent_order_of(placed.error());
    ASSERT_NE(sent, nullptr) << placed.error().message();
    EXPECT_EQ(sent->client_order_id, "unserved-1");
    EXPECT_NE(placed.error().message().find("the order may have been sent: Server Timeout Code Some(10000)"),
              std::string::npos)
        << placed.error().message();
    EXPECT_EQ(next_update().status, OrderStatus::Created);
    ASSERT_TRUE(ins.bybit.trade(kKey, "unserved-1", "0.01", "26000"));
    EXPECT_EQ(trades_until(0.01), (std::vector<std::string>{"0.01@26000"}));
    expect_position(0.01, 26000);
    expect_nothing_more();
}

// A trader whose order filled 0.004 at 26000 is gone (a run killed), and a new one starts: it books what fills from
// its subscription on, 0.003 at 25900 and 0.003 at 25800, each at its price, and the order ends filled.
TEST_F(RecoveryTest, ARestartedTraderBooksEachLaterFillAtItsPrice) {
    start();
    const std::string order = place_buy("restarted-1");
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
    EXPECT_EQ(trades_until(0.004), (std::vector<std::string>{"0.004@26000"}));
    forget_trader();
    start();
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.003", "25900"));
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.003", "25800"));
    EXPECT_EQ(trades_until(0.006), (std::vector<std::string>{"0.003@25900", "0.003@25800"}));
    EXPECT_EQ(all.back().status, OrderStatus::Filled);
    EXPECT_EQ(all.back().filled_size, 0.01);
    expect_nothing_more();
    expect_each_fill_once();
    expect_position(0.006, 25850);
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "had filled 0.004 when the order stream opened"}))
        << capture->report();
}

// A limit buy part-fills 0.004 at 26000 while the stream is down. When it is back, the recovery reads the open orders
// (0.004 filled, value 104); before it reads the executions the order fills 0.003 at 25950, pushed on the stream.
// Each fill is delivered once at its own price, none above the limit.
TEST_F(RecoveryTest, AFillWhileTheRecoveryReadsIsDeliveredOnceAtItsOwnPrice) {
    start();
    const std::string order = place_buy("race-1");
    drop_stream();
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
    ins.bybit.trade_on_next_request("/v5/execution/list", kKey, order, "0.003", "25950");
    back();
    EXPECT_EQ(trades_until(0.007), (std::vector<std::string>{"0.004@26000", "0.003@25950"}));
    expect_nothing_more();
    expect_each_fill_once();
    const auto position = trader->position(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(position.has_value());
    EXPECT_DOUBLE_EQ(position->long_.quantity, 0.007);
    EXPECT_FALSE(capture->logged({.level = Level::Warn, .contains = "no execution"})) << capture->report();
}

// The same with one of the recovery's answers held: the open orders are read (0.004) and held back while the order
// fills twice more, 0.002 at 25980 and 0.002 at 25900, on the stream.
TEST_F(RecoveryTest, FillsWhileAnAnswerOfTheRecoveryIsHeldAreEachDeliveredOnce) {
    start();
    const std::string order = place_buy("race-2");
    drop_stream();
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
    ins.bybit.hold_next_answer("/v5/order/realtime");
    back();
    support::eventually(
        "the count of answers the exchange holds", [&] { return ins.bybit.answers_held(); }, 1u, 30s);
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.002", "25980"));
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.002", "25900"));
    ins.bybit.release_held_answers();
    EXPECT_EQ(trades_until(0.008), (std::vector<std::string>{"0.004@26000", "0.002@25980", "0.002@25900"}));
    expect_nothing_more();
    expect_each_fill_once();
    for (const auto& update : all) {
        if (update.exchange_order_id == order && update.filled_size > 0) {
            EXPECT_LE(update.price, 26000.0 + 1e-9);
        }
    }
}

// Another program's order opens and fills 0.01 at 25990 while the stream is down; the order history does not list it
// yet, the executions do: it is delivered from them, created then filled, and booked.
TEST_F(RecoveryTest, AnOrderItNeverSawIsKnownFromTheExecutionsAlone) {
    start();
    drop_stream();
    const auto other = ins.bybit.place_order_of(
        kKey, R"({"category":"linear","symbol":"BTCUSDT","side":"Buy","orderType":"Limit","qty":"0.01",)"
              R"("price":"26000","timeInForce":"GTC","orderLinkId":"another-program"})");
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(ins.bybit.trade(kKey, *other, "0.01", "25990"));
    ins.bybit.forget_ended_orders(true);
    back();
    EXPECT_EQ(trades_until(0.01), (std::vector<std::string>{"0.01@25990"}));
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].client_order_id, "another-program");
    EXPECT_EQ(all[0].status, OrderStatus::Created);
    EXPECT_EQ(all[1].status, OrderStatus::Filled);
    EXPECT_EQ(all[1].filled_size, 0.01);
    const auto position = trader->position(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(position.has_value());
    EXPECT_DOUBLE_EQ(position->long_.quantity, 0.01);
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "is known by its executions alone"}))
        << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "cannot be learned"})) << capture->report();
}

// The recovery's open-order query is refused for the rate limit past its retries: each refusal is one INFO line saying
// what was refused and when it is asked again (the refused answer itself only below INFO, as the recovery's line
// says it), one WARN says the updates may be missing and when it is asked again; at the slower pace (shortened here)
// it reads what it missed once the limit lifts, and says so.
TEST_F(RecoveryTest, ARecoveryRefusedForTheRateLimitKeepsTryingUntilItReadsWhatItMissed) {
    start(300ms);
    const std::string order = place_buy("limited-1");
    drop_stream();
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.01", "26000"));
    for (int i = 0; i < 6; ++i) ins.bybit.fail_next("/v5/order/realtime", rate_limited());
    back();
    EXPECT_EQ(trades_until(0.01), (std::vector<std::string>{"0.01@26000"}));
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .contains = "could not be read after the order stream was down (An error occurred while "
                                          "calling the exchange's rest API"}),
              1u)
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn, .contains = "asked again every 300ms until it is read"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "What changed on the orders of BTC/USDT since "}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "is read now"})) << capture->report();
    expect_refusals_said(
        "The query of what changed on the orders of BTC/USDT after the order stream was down was "
        "refused for the exchange's rate limit: asked again in 50ms, the shortest wait (the reset the exchange named "
        "had passed)",
        5, 6);
    expect_nothing_more();
}

// The recovery's open-order query is refused for its time stamp (Bybit's 10002, the machine's clock off): it is asked
// again on the refusal's own schedule (the first wait, doubling), as a rate limit is, not at the minute's pace, each
// try one line saying what was refused, why and when it is asked again (the refused answer only at DEBUG); once the
// refusals stop it reads what it missed, and the fill made while the stream was down comes before the one pushed
// after it came back.
TEST_F(RecoveryTest, ARecoveryRefusedForItsTimeStampIsSaidInOneLinePerTry) {
    start(std::chrono::minutes(1));
    const std::string order = place_buy("stamped-1");
    drop_stream();
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
    support::BybitFailure stamped;
    stamped.ret_code = 10002;
    stamped.ret_msg = "invalid request, please check your server timestamp or recv_window param";
    for (int i = 0; i < 2; ++i) ins.bybit.fail_next("/v5/order/realtime", stamped);
    back();
    support::eventually(
        "the recovery's first refused query", [&] { return capture->logged({.contains = "Code Some(10002)"}); }, 30s);
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.006", "25950"));
    EXPECT_EQ(trades_until(0.01), (std::vector<std::string>{"0.004@26000", "0.006@25950"})) << capture->report();
    EXPECT_EQ(capture->count({.level = Level::Info,
                              .contains = "The query of what changed on the orders of BTC/USDT after the order stream "
                                          "was down was refused (An error occurred while calling the exchange's rest "
                                          "API: "}),
              2u)
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .contains = "please check your server timestamp or recv_window param Code "
                                             "Some(10002)): asked again in 50ms"}))
        << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Warn, .contains = "could not be read"})) << capture->report();
    for (const Level level : {Level::Warn, Level::Error}) {
        EXPECT_FALSE(capture->logged({.level = level, .contains = "Response has an error"})) << capture->report();
    }
    EXPECT_EQ(capture->count({.level = Level::Debug, .contains = "Response has an error"}), 2u) << capture->report();
    expect_nothing_more();
    expect_each_fill_once();
}

// An order fills while the stream is down and no list of orders names it any more: the recovery asks it by its id,
// and Bybit refuses that query once for its rate limit. One INFO line says which query was refused and when it is
// asked again, the refused answer only at DEBUG; the fill is booked once.
TEST_F(RecoveryTest, ALookupRefusedForTheRateLimitIsSaidInOneLine) {
    start();
    const std::string order = place_buy("looked-up-1");
    drop_stream();
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.01", "26000"));
    ins.bybit.forget_ended_orders(true);
    ins.bybit.fail_next("/v5/order/realtime", rate_limited(1));  // after the open orders the recovery lists first
    back();
    EXPECT_EQ(trades_until(0.01), (std::vector<std::string>{"0.01@26000"}));
    expect_refusals_said("The query of the order " + order +
                             " (client order id looked-up-1) after the order stream was down was refused for the "
                             "exchange's rate limit: asked again in 50ms, the shortest wait (the reset the "
                             "exchange named had passed)",
                         1, 1);
    expect_nothing_more();
}

// Bybit refuses the execution topic as the stream reconnects: the stream goes on with the order topic (said once),
// and the fills its order records tell are asked over REST, each delivered at its own price.
TEST_F(RecoveryTest, AnExecutionTopicRefusedAtAReconnectLeavesTheOrderRecords) {
    start(std::chrono::minutes(1), 200ms);
    const std::string order = place_buy("refused-1");
    ins.bybit_stream.plan({.refuse_executions = true});
    ASSERT_EQ(ins.bybit_stream.act_on(kKey, support::BybitWsAction::drop()), 1u);
    support::eventually(
        "the WARN of the reconnection",
        [&] { return capture->logged({.level = Level::Warn, .contains = "Reconnected to"}); }, 30s);
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.006", "25950"));
    EXPECT_EQ(trades_until(0.01), (std::vector<std::string>{"0.004@26000", "0.006@25950"}));
    expect_nothing_more();
    expect_each_fill_once();
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .contains = "The order stream's subscription of execution.linear was refused by Bybit as "
                                          "it reconnected (Invalid topic: execution.linear): it goes on with the order "
                                          "records"}),
              1u)
        << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Warn, .contains = "no execution the exchange lists explains"}))
        << capture->report();
}

// The trader knows its stream is behind its account from the drop of its connection until the recovery after it has
// read what it missed. Asked meanwhile, it delivers what the exchange says its orders did, as the recovery would; the
// recovery, once the stream is back, delivers nothing of it again.
TEST_F(RecoveryTest, TheStreamIsBehindFromItsDropUntilItsRecoveryHasReadWhatItMissed) {
    start();
    const std::string order = place_buy("behind-1");
    EXPECT_FALSE(trader->order_stream_behind());
    drop_stream();
    EXPECT_TRUE(trader->order_stream_behind());
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.01", "26000"));
    const auto caught_up = run(trader->catch_up_orders(CurrencyPair("BTC", "USDT"), false));
    ASSERT_TRUE(caught_up.has_value()) << caught_up.error().message();
    EXPECT_EQ(trades_until(0.01), (std::vector<std::string>{"0.01@26000"}));
    EXPECT_TRUE(trader->order_stream_behind());
    back();
    support::eventually(
        "whether the order stream is behind", [&] { return trader->order_stream_behind(); }, false, 30s);
    expect_nothing_more();
    expect_each_fill_once();
}

// An update carries when what told it reached the trader, never what an earlier update of its order carried: a resting
// buy's fill pushed 300 ms after its creation, and its next fill read after an outage, are each stamped no earlier
// than the moment before the exchange made them (they carried the creation's, and a run said it was as far behind the
// exchange's pushes as the order was old, with nothing behind).
TEST_F(RecoveryTest, EachUpdateIsStampedWithTheArrivalOfWhatToldIt) {
    start();
    const std::string order = place_buy("stamped-by-arrival");
    const auto stamped_after = [&](std::chrono::steady_clock::time_point before) {
        const auto update = next_update();
        ASSERT_TRUE(update.received.at.has_value());
        EXPECT_GE(*update.received.at, before)
            << std::chrono::duration_cast<std::chrono::milliseconds>(before - *update.received.at).count()
            << " ms before";
    };
    std::this_thread::sleep_for(300ms);
    const auto before_push = std::chrono::steady_clock::now();
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
    stamped_after(before_push);
    drop_stream();
    std::this_thread::sleep_for(300ms);
    const auto before_read = std::chrono::steady_clock::now();
    ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.003", "25990"));
    back();
    stamped_after(before_read);
    expect_each_fill_once();
}

}  // namespace
}  // namespace exchange_trader_recovery_test
}  // namespace kestrelon::trader

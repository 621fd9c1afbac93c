// The exchange trader over stand-ins of its account: the direct account operations and listeners, and the end
// of its tasks with the trader.

#include <future>

#include "exchange_trader_fixture.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::trader::exchange_trader_test {

namespace exchanges = zq_core::domain::exchanges;
namespace trader_exchange_trader_tasks_test {
namespace {

// The refusal planted between the two order queries is used up by one request: the first query
// returns two orders, the second fails, and the cancel and position calls that follow succeed on
// the same trader. A failed request therefore must not leave the trader unusable.
TEST_F(ExchangeTraderTest, DirectOperationsLogTheirFailureOnce) {
    auto trader = built(params_with({}));
    ASSERT_TRUE(trader);
    auto orders = run(trader->get_open_orders(std::nullopt, std::nullopt));
    ASSERT_TRUE(orders.has_value());
    EXPECT_EQ(orders->size(), 2U);
    fakes->refuse_next_request = GeneralError("open orders unavailable");
    auto refused = run(trader->get_open_orders(std::nullopt, std::nullopt));
    ASSERT_FALSE(refused.has_value());
    // Two counts are needed to prove a single line. The first takes the error lines of the shared
    // logging target whatever they say, the second the error lines carrying the returned error's
    // text whatever their target. If a second layer logged the same failure under its own name,
    // the first count would stay at 1 and the second would rise to 2.
    EXPECT_EQ(capture->count({.level = Level::Error, .target = "kestrelon::utils"}), 1U);
    EXPECT_EQ(capture->count({.level = Level::Error, .message = refused.error().message()}), 1U);
    EXPECT_TRUE(run(trader->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt)).has_value());
    EXPECT_EQ(run(trader->get_open_positions(std::nullopt, std::nullopt))->size(), 1U);
}

// The two listeners announce themselves at different steps, and this test pins the difference. The
// position line is written once the listener exists, even if starting it then fails; the wallet
// line appears only when the start has succeeded. Moving either log statement across the start
// changes the result here.
TEST_F(ExchangeTraderTest, ListenersLogTheirSubscriptionAtTheirOwnStep) {
    auto trader = built(params_with({}));
    ASSERT_TRUE(trader);
    const std::string position_line = "Subscribed to bybit_linear(testnet)'s private position updates";
    const std::string wallet_line = "Subscribed to bybit_linear(testnet)'s private wallet updates";

    fakes->refuse_listener_start = GeneralError("subscription refused");
    auto positions = run(trader->subscribe_position_update());
    ASSERT_FALSE(positions.has_value());
    EXPECT_EQ(positions.error().message(), "Failed creating a position listener channel: subscription refused");
    EXPECT_TRUE(capture->logged({.level = Level::Info, .message = position_line}));

    // The refusal is planted again because the position subscription used up the first one. The
    // wallet subscriptions further down rely on the same behaviour: they succeed without anything
    // being reset.
    fakes->refuse_listener_start = GeneralError("subscription refused");
    auto wallets = run(trader->subscribe_wallet_update());
    ASSERT_FALSE(wallets.has_value());
    EXPECT_EQ(wallets.error().message(), "Failed creating a wallet listener channel: subscription refused");
    EXPECT_FALSE(capture->logged({.message = wallet_line}));

    fakes->refuse_listener = GeneralError("Spot market does not support position listener");
    // The position line was already captured by the first attempt. Without this clear, the check
    // that it is absent after a refused creation would find the old line and fail.
    capture->clear();
    positions = run(trader->subscribe_position_update());
    ASSERT_FALSE(positions.has_value());
    EXPECT_EQ(positions.error().message(),
              "Failed creating a position listener: Spot market does not support position listener");
    EXPECT_FALSE(capture->logged({.message = position_line}));

    auto first = run(trader->subscribe_wallet_update());
    ASSERT_TRUE(first.has_value());
    // The sender is copied before the second subscription, because that one puts its own sender
    // into fakes->wallets. The batches differ in size, 1 and 2, so the receives below show that
    // each subscription has its own channel and that the second neither replaces nor feeds the
    // first.
    auto first_sender = *fakes->wallets;
    auto second = run(trader->subscribe_wallet_update());
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(first_sender.send(WalletBatch(1)).has_value());
    ASSERT_TRUE(fakes->wallets->send(WalletBatch(2)).has_value());
    EXPECT_EQ(run(first->recv())->size(), 1U);
    EXPECT_EQ(run(second->recv())->size(), 2U);
    EXPECT_TRUE(capture->logged({.level = Level::Info, .message = wallet_line}));
}

// ---- tasks ----

TEST_F(ExchangeTraderTest, ActiveOrderListsFollowTheirPeriodAndNoneWithoutInterval) {
    ExchangeTraderOptions options;
    // A period of a few milliseconds keeps the wait for two lists short.
    options.active_order_period = 5ms;
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}), exchanges::BybitLinear, options);
    auto lists = run(trader->subscribe_active_order_interval());
    ASSERT_TRUE(lists.has_value());
    // One list could come from a single send at subscription; a second one shows that the sending
    // repeats. The contents of the lists are not checked, only that the channel delivers them.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(next_of(*lists).has_value());
}

// Dropping the trader without calling close() must still end what it started. The test holds on to
// both receivers while the trader goes away, so the channels can be seen closing from the outside.
// The one-hour delay keeps the later position check from coming due while the test runs.
TEST_F(ExchangeTraderTest, NoTaskOutlivesItsTrader) {
    ExchangeTraderOptions options;
    options.active_order_period = 5ms;
    options.position_check_delay = 1h;
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}), exchanges::BybitLinear, options);
    ASSERT_TRUE(trader);
    auto lists = run(trader->subscribe_active_order_interval());
    auto updates = run(trader->subscribe_order_update());
    ASSERT_TRUE(lists && updates);
    ASSERT_EQ(fakes->streams_alive.load(), 1);
    trader.reset();
    // Dropping the trader does not wait for its tasks, so the stream count is polled until it
    // falls from 1 to 0. The close() test below reads the same count at once, because close()
    // returns only after the stream is gone.
    support::eventually(
        "the count of the trader's streams alive", [&] { return fakes->streams_alive.load(); }, 0);
    // The forwarding tasks end once the trader's channels close.
    for (;;) {
        // With a 5 ms period, some lists may already be queued when the trader goes. They are
        // still delivered before the channel reports that it is closed, so the loop drains them
        // and stops at the first error, which has to be Closed. The order updates need no such
        // loop, since no update was sent.
        auto next = next_of(*lists);
        if (!next) {
            EXPECT_EQ(next.error().kind, platform::async::RecvError::Kind::Closed);
            break;
        }
    }
    auto closed = next_of(*updates);
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(closed.error().kind, platform::async::RecvError::Kind::Closed);
}

TEST_F(ExchangeTraderTest, ClosingEndsTheStreamAndTheClientsAndLaterCallsOpenNothing) {
    ExchangeTraderOptions options;
    options.position_check_delay = 1h;
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}), exchanges::BybitLinear, options);
    ASSERT_TRUE(trader);
    ASSERT_TRUE(run(trader->subscribe_order_update()).has_value());
    ASSERT_EQ(fakes->streams_alive.load(), 1);
    fakes->open_order_asks.clear();  // those of the stream's opening

    // Once close() has returned, the stream is gone and both clients are closed, the trader still held.
    run(trader->close());
    EXPECT_EQ(fakes->streams_alive.load(), 0);
    EXPECT_EQ(fakes->rest_closes.load(), 1);
    EXPECT_EQ(fakes->linear_closes.load(), 1);

    zq_core::domain::OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USDT");
    order.quantity = 0.1;
    order.price = 27000;
    zq_core::domain::CancelOrderRequest cancel;
    cancel.currency_pair = CurrencyPair("BTC", "USDT");
    cancel.order_id = zq_core::domain::ClientOrderId("c-9");
    const CurrencyPair btc("BTC", "USDT");
    // Each entry pairs a name for the failure output with a call that runs only when the loop
    // below invokes it, after close(). The lambdas capture by reference, so the trader, both
    // requests and the pair have to outlive the table. A call that reports no error gives an empty
    // optional, which never equals the expected text, so a call that still works fails the test
    // under its name.
    const std::vector<std::pair<std::string, std::function<std::optional<std::string>()>>> calls = {
        {"place_order", [&] { return error_of(run(trader->place_order(order))); }},
        {"send_order", [&] { return error_of(run(trader->send_order(order))); }},
        {"cancel_order", [&] { return error_of(run(trader->cancel_order(cancel))); }},
        {"cancel_all_orders", [&] { return error_of(run(trader->cancel_all_orders(btc, std::nullopt))); }},
        {"get_open_orders", [&] { return error_of(run(trader->get_open_orders(btc, std::nullopt))); }},
        {"get_open_positions", [&] { return error_of(run(trader->get_open_positions(btc, std::nullopt))); }},
        {"balance", [&] { return error_of(run(trader->get_current_available_balance(btc))); }},
        {"subscribe_order_update", [&] { return error_of(run(trader->subscribe_order_update())); }},
        {"subscribe_position_update", [&] { return error_of(run(trader->subscribe_position_update())); }},
        {"subscribe_wallet_update", [&] { return error_of(run(trader->subscribe_wallet_update())); }},
    };
    for (const auto& [name, call] : calls) EXPECT_EQ(call(), std::string(kTraderClosed)) << name;
    EXPECT_TRUE(fakes->placed.empty());
    EXPECT_TRUE(fakes->cancelled.empty());
    EXPECT_TRUE(fakes->balance_asks.empty());
    EXPECT_TRUE(fakes->open_order_asks.empty());
    EXPECT_EQ(fakes->connections.size(), 1U);  // no stream opened again

    run(trader->close());  // once is enough
    EXPECT_EQ(fakes->rest_closes.load(), 1);
}

// The same event, a stream's channel closing, is an error while the runtime runs and plain
// information while it shuts down. The first half ends the stream under a running trader; the
// second arranges the end and the shutdown so that the stream task sees both at once.
TEST_F(ExchangeTraderTest, AnOrderStreamEndingWithItsRuntimeIsNoFailure) {
    const platform::log::EventQuery failed{
        .level = Level::Error, .message = "The private order stream has ended: receiving on a closed channel"};
    const platform::log::EventQuery shut_down{.level = Level::Info,
                                              .message = "The private order stream has ended: shutting down"};
    {
        // While the trader runs, a stream that ends has failed.
        auto trader = built();
        ASSERT_TRUE(trader);
        ASSERT_TRUE(run(trader->subscribe_order_update()).has_value());
        fakes->end_stream();
        support::eventually("the line of the failed stream", [&] { return capture->logged(failed); });
    }
    // The first half has just logged the failure line. It has to go, or the final check that no
    // such line was written would fail on it.
    capture->clear();

    // At a shutdown (the runtime ending its tasks, as at Ctrl-C) the stream's own end may reach the stream task
    // before the task's cancellation does. One thread, held while the stream ends and the stop begins, makes it so.
    platform::async::Runtime own(1);
    // The trader is created directly rather than through built(), because its tasks must run on
    // the one-thread runtime `own` for the blocking below to hold them back.
    fakes->exchange = exchanges::BybitLinear;
    auto created = support::run_on_pool(
        own,
        ExchangeTrader::create(credentials(), std::nullopt, params_with({"candles-1m-BTC/USDT-bybit_linear"}),
                               kestrelon::testing::fake_access(fakes)),
        10s);
    ASSERT_TRUE(created.has_value()) << created.error().message();
    auto trader = std::move(*created);
    ASSERT_TRUE(support::run_on_pool(own, trader->subscribe_order_update(), 10s).has_value());
    std::promise<void> held;
    std::promise<void> release;
    // This handler occupies the runtime's only thread until release is set, so no task of the
    // trader can run meanwhile. Sharing the future makes the handler copyable.
    boost::asio::post(own.executor(), [&held, wait = release.get_future().share()] {
        held.set_value();
        wait.wait();
    });
    // The stream may be ended only once the thread is known to be held. Otherwise the stream task
    // could see the closed channel before the stop began and log it as a failure.
    held.get_future().wait();
    fakes->end_stream();
    // stop() gets a thread of its own so that this one stays free to watch for the shutdown and
    // then release the held thread. The join comes after the release for the same reason.
    std::thread stopping([&own] { own.stop(); });
    // The shutdown must be visible before the held thread is let go; when the stream task then
    // wakes to its closed channel, it can tell a shutdown from a failure.
    support::eventually("the shutdown of the trader's own runtime",
                        [&] { return platform::async::is_shutting_down(own.executor()); });
    release.set_value();
    stopping.join();
    EXPECT_TRUE(capture->logged(shut_down)) << capture->report();
    EXPECT_FALSE(capture->logged(failed)) << capture->report();
}

// The later check visits the symbols in topic order and meets a different outcome at each:
// BTCUSDT's request fails and gives a warning, ETHUSDT's index 3 passes, and SOLUSDT's index 2
// contradicts the one-way run and gives the error. Neither of the first two may end the check
// early.
TEST_F(ExchangeTraderTest, LaterPositionCheckReportsAContradictionAndSkipsFailuresAndOtherIndexes) {
    ExchangeTraderOptions options;
    options.position_check_delay = 20ms;
    fakes->symbols.emplace("SOLUSDT", info("SOL", "USDT", 1, 2));
    {
        // Construction asks once per symbol; the later check finds the account changed.
        std::lock_guard lock(fakes->mutex);
        fakes->position_indexes["SOLUSDT"] = {0};
        // Three symbols are asked about once each during construction, so requests 1 to 3 get the
        // ordinary answers and request 4 onwards the later ones. Adding a topic above means
        // raising this number, or the changed answers would already reach construction.
        fakes->asks_before_later = 3;
        fakes->later_refuse_positions.emplace("BTCUSDT", GeneralError("position list unavailable"));
        fakes->later_position_indexes["ETHUSDT"] = {3};  // neither side of a hedge-mode position: passes
        fakes->later_position_indexes["SOLUSDT"] = {2};
    }
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear", "candles-1m-ETH/USDT-bybit_linear",
                                     "candles-1m-SOL/USDT-bybit_linear"}),
                        exchanges::BybitLinear, options);
    ASSERT_TRUE(trader);
    const platform::log::EventQuery contradiction{
        .level = Level::Error,
        .message = "Contradicting account position modes. Assigned mode: 'One Way', Account mode: 'Hedge'"};
    // SOLUSDT comes last, so once its line is there the other two symbols have been dealt with.
    // That is why the BTCUSDT warning can be checked below without waiting.
    support::eventually("the line of the contradiction", [&] { return capture->logged(contradiction); });
    EXPECT_EQ(capture->count(contradiction), 1U);
    {
        std::lock_guard lock(fakes->mutex);
        EXPECT_EQ(fakes->position_asks.back(), "SOLUSDT");  // the check went on past ETHUSDT
    }
    EXPECT_TRUE(
        capture->logged({.level = Level::Warn,
                         .message = "Failed to verify User's account's real-time mode: position list unavailable"}));
}

}  // namespace
}  // namespace trader_exchange_trader_tasks_test
}  // namespace kestrelon::trader::exchange_trader_test

// The position and wallet listeners through the factory, against the Bybit private-stream and REST stand-ins.

#include "ri_vevizidav/client/listener_factory.h"

#include <algorithm>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/bybit/ws/private/unified_listener.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "support/fixtures.h"
#include "support/push_stamp.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace listener_factory_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using platform::log::Level;
using support::BybitWsAction;
using support::BybitWsPlan;

// The client id a linear listener has when the factory is given none; passing an id replaces it,
// as the last test does with "custom-id". Log lines carry it in square brackets, so the tests
// build their expected messages from this constant.
constexpr const char* linear_id = "bybit-linear_v5-websocket-private";

// The stamp as text, ready to be joined into JSON. The `support::` qualifier is needed: without it
// the name would find this function and recurse.
std::string later_stamp() { return std::to_string(support::later_stamp()); }

// A position of the stream with the fields its reader needs.
std::string position(std::string_view symbol, std::optional<std::string_view> category, std::string_view size = "1") {
    // `size` becomes the quantity the tests read back. The update time goes in as a quoted string,
    // while the creation time in `push` is a bare number.
    std::string text = R"({"positionIdx":0,"tradeMode":0,"riskId":1,"symbol":")" + std::string(symbol) +
                       R"(","side":"Buy","size":")" + std::string(size) +
                       R"(","entryPrice":"100","markPrice":"101","positionValue":"100","positionIM":"10",)"
                       R"("positionMM":"1","unrealisedPnl":"1","cumRealisedPnl":"0","createdTime":"1",)"
                       R"("updatedTime":")" +
                       later_stamp() + R"(","tpslMode":"Full","positionStatus":"Normal")";
    // With nullopt the key is left out altogether instead of being written empty, so the tests can
    // send a record that names no market. That is a case of its own: the linear listener keeps
    // such a record and the inverse and option ones drop it.
    if (category) text += R"(,"category":")" + std::string(*category) + "\"";
    return text + "}";
}

// Wraps records that are already JSON text into one stream message, keeping their order. The
// records are built as arguments, before this body runs, so their own stamps are drawn ahead of
// the message's creation time.
std::string push(std::string_view topic, const std::vector<std::string>& data) {
    std::string text =
        R"({"id":"p","topic":")" + std::string(topic) + R"(","creationTime":)" + later_stamp() + R"(,"data":[)";
    // The comma goes before each record but the first, so two records give "a,b" and an empty
    // vector gives "data":[], which the empty data cases rely on.
    for (std::size_t i = 0; i < data.size(); ++i) text += std::string(i > 0 ? "," : "") + data[i];
    return text + "]}";
}

// A wallet account whose coins' positions hold `initial_margin` each (the account's own totals are others).
std::string account(const std::vector<std::string>& coins, std::string_view initial_margin) {
    // The account totals are fixed at values the tests never ask for, such as 9 for the initial
    // margin. A balance that shows 1 or 2 must therefore have taken it from its coin.
    std::string text = R"({"accountType":"UNIFIED","accountIMRate":"0","accountMMRate":"0","totalEquity":"1",)"
                       R"("totalWalletBalance":"1","totalMarginBalance":"5","totalAvailableBalance":"1",)"
                       R"("totalPerpUPL":"0","totalInitialMargin":"9","totalMaintenanceMargin":"0","coin":[)";
    // One object for each coin, in the order given. An empty list leaves "coin":[], an account
    // that is valid but has no balances. Some amounts are empty strings, so the reader must accept
    // those as well as numbers.
    for (std::size_t i = 0; i < coins.size(); ++i) {
        text += std::string(i > 0 ? "," : "") + R"({"coin":")" + coins[i] +
                R"(","equity":"1","usdValue":"1","walletBalance":"2","borrowAmount":"0","availableToBorrow":"",)"
                R"("availableToWithdraw":"1.5","accruedInterest":"0","totalOrderIM":"","totalPositionIM":")" +
                std::string(initial_margin) + R"(","totalPositionMM":"","unrealisedPnl":"0","cumRealisedPnl":"0"})";
    }
    return text + "]}";
}

class ListenerFactoryTest : public ::testing::Test {
protected:
    ListenerFactoryTest() : stream(bybit_stand_ins().bybit_stream) {}

    // Lets a plain synchronous test body call the asynchronous client: the task is moved onto the
    // pool and its result handed back. `T` is often itself a result that may hold an error, which
    // the caller still has to check.
    template <class T>
    T run(platform::async::Awaitable<T> task) {
        return support::run_on_pool(pool, std::move(task), 10s);
    }

    // The key and secret are fixed, recognisable words because the last test searches the log for
    // them. Changing either here means changing the searches there too, or they would pass without
    // checking anything.
    ExchangeCredentials credentials(Exchange exchange, Environment environment = Environment::Mainnet) {
        return ExchangeCredentials::make(exchange, environment, "factory-key", "factory-secret");
    }

    // For tests that need a working listener. It throws on failure because gtest's fatal
    // assertions can't be used in a function that returns a value; the exception fails the test
    // with the error's text. Tests that expect a refusal call the factory themselves.
    std::unique_ptr<UnifiedPositionListener> positions(Exchange exchange) {
        // The first nullopt leaves the client id to the factory and the last one leaves out the
        // heartbeat settings; the final test of the file fills in both.
        auto listener =
            run(create_position_listener(credentials(exchange), std::nullopt, retry, {}, std::nullopt, cache));
        if (!listener) throw std::runtime_error("no position listener: " + listener.error().to_string());
        return std::move(*listener);
    }

    // The wallet counterpart of `positions`, with the same arguments and the same throw on
    // failure.
    std::unique_ptr<UnifiedWalletListener> wallets(Exchange exchange) {
        auto listener =
            run(create_wallet_listener(credentials(exchange), std::nullopt, retry, {}, std::nullopt, cache));
        if (!listener) throw std::runtime_error("no wallet listener: " + listener.error().to_string());
        return std::move(*listener);
    }

    // The next list, or nothing when the channel has ended.
    template <class T>
    std::optional<std::vector<T>> next(ListenerReceiver<T>& receiver, std::string_view what = "the next list") {
        // Two outcomes must stay apart: nullopt means the channel has ended, while an engaged but
        // empty vector is a list that was delivered with nothing in it. Callers check the optional
        // before looking at the size.
        auto item = support::receive_within(pool, receiver, what);
        if (!item) return std::nullopt;
        return std::move(*item);
    }

    // Connections are numbered from 1, so the count is also the number of the newest one and can
    // be passed to `open` or `client_texts`. Read it right after the listener is made, before
    // anything else connects.
    std::size_t latest() const { return stream.connections(); }

    support::BybitPrivateStandIn& stream;
    // Belongs to one test, as gtest builds a new fixture for each, so the exact log counts below
    // take in that test's messages.
    platform::log::ScopedCapture capture;
    zq_core::client::ws::WsRetryConfig retry{{3, 1s}, 5s};
    // Made anew for each test and passed to every listener and client in it, so those of one test
    // share a cache and those of different tests don't.
    SharedCache cache = new_string_cache(100);
    // Declared last, so it is destroyed first, while the cache and the log capture that tasks may
    // still use exist.
    platform::async::Runtime pool{2};
};

// Checks the listener's identity first, then one recorded push, then a table of made-up pushes.
// The log counts at the end cover everything pushed before them, so they depend on the whole
// table.
TEST_F(ListenerFactoryTest, LinearPositionsArriveConvertedAndFilteredByMarket) {
    auto listener = positions(exchanges::BybitLinear);
    EXPECT_EQ(listener->exchange(), exchanges::BybitLinear);
    EXPECT_EQ(listener->client_id(), linear_id);
    EXPECT_EQ(run(listener->base_url()), "wss://stream.bybit.com/v5/private");
    EXPECT_EQ(platform::text::debug(*listener), R"(Client { endpoint: "wss://stream.bybit.com/v5/private" })");
    auto receiver = run(listener->unified_position_listener());
    ASSERT_TRUE(receiver) << receiver.error().to_string();

    KN_LOAD_FIXTURE(recorded, "bybit/v5/ws/private/position.push.json");
    ASSERT_TRUE(stream.push(*recorded));
    auto first = next(*receiver);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ((*first)[0].symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ((*first)[0].exchange, exchanges::BybitLinear);
    // The recorded position is the flat sell-side leg of a hedge-mode account ("positionIdx" 2): the leg is kept.
    EXPECT_EQ((*first)[0].position_side, PositionSide::HedgeShort);
    EXPECT_EQ((*first)[0].quantity, 0.0);
    EXPECT_EQ((*first)[0].cumulative_realized_pnl, -25.06579337);

    // A push is held as a function, not as text, so that its stamps are drawn inside the loop.
    // Text built with the table would carry stamps older than those of the sentinels already sent.
    struct Case {
        std::string name;
        std::function<std::string()> push;  // made as it is pushed: stamped after the pushes before it
        std::vector<std::pair<std::string, double>> delivered;  // symbol and quantity of each position; none: nothing
    };
    const std::vector<Case> cases = {
        {"linear and absent kept in order",
         [] {
             // Of these four records the inverse and the option one are dropped, and the record
             // without a category counts as linear. What is left is BTC/USDT with 1 and ETH/USDT
             // with 2, in the order sent.
             return push("position", {position("BTCUSDT", "linear", "1"), position("ETHUSDT", std::nullopt, "2"),
                                      position("BTCUSD", "inverse"), position("BTC-30DEC22-20000-C", "option")});
         },
         {{"BTC/USDT", 1}, {"ETH/USDT", 2}}},
        {"only other markets",
         [] {
             return push("position", {position("BTCUSD", "inverse"), position("X", "option")});
         },
         {}},
        {"empty data", [] { return push("position", {}); }, {}},
        {"any topic that reads as positions",
         [] { return push("position.linear", {position("ETHUSDT", "linear", "3")}); },
         {{"ETH/USDT", 3}}},
        {"an unknown symbol costs only its own record",
         [] {
             // XRPUSDT is marked linear, so it passes the market filter and fails later, when its
             // symbol is looked up. The BTC record beside it must still arrive, and the failure
             // gives the one error line counted after the loop.
             return push("position", {position("BTCUSDT", "linear", "4"), position("XRPUSDT", "linear")});
         },
         {{"BTC/USDT", 4}}},
        {"a reply", [] { return std::string(R"({"success":true,"ret_msg":"","op":"subscribe","conn_id":"c"})"); }, {}},
        {"a pong", [] { return std::string(R"({"op":"pong","args":["1"],"conn_id":"c"})"); }, {}},
    };
    // Its quantity of 9 is used by no case, so a list that holds it can't be mistaken for a case's
    // own result.
    const auto sentinel = [] { return push("position", {position("BTCUSDT", "linear", "9")}); };
    // Each case is followed by a sentinel on the same ordered channel. If the case should deliver
    // nothing, the next list must already be the sentinel, which proves the silence without
    // waiting for a timeout.
    for (const auto& c : cases) {
        ASSERT_TRUE(stream.push(c.push()));
        ASSERT_TRUE(stream.push(sentinel()));
        auto list = next(*receiver);
        ASSERT_TRUE(list) << c.name;
        // A case that delivers has its list checked here, and then one more is taken, so both
        // kinds of case reach the sentinel check below. An extra list from the case would turn up
        // there in the sentinel's place.
        if (!c.delivered.empty()) {
            ASSERT_EQ(list->size(), c.delivered.size()) << c.name;
            for (std::size_t i = 0; i < list->size(); ++i) {
                EXPECT_EQ(platform::text::display((*list)[i].symbol), c.delivered[i].first) << c.name;
                EXPECT_EQ((*list)[i].quantity, c.delivered[i].second) << c.name;
            }
            list = next(*receiver);
            ASSERT_TRUE(list) << c.name;
        }
        ASSERT_EQ(list->size(), 1u) << c.name;
        EXPECT_EQ((*list)[0].quantity, 9.0) << c.name << ": the sentinel comes next";
    }
    EXPECT_EQ(capture->count({.level = Level::Error,
                              .target = "ri_vevizidav::bybit::linear::ws::private::unified_position_listener",
                              .message = std::string("[") + linear_id +
                                         "]: Failed to convert to unified position: Cannot find symbol info for "
                                         "XRPUSDT in exchange bybit_linear"}),
              1u)
        << capture->report();
    // The number is tied to the table: 1 recorded push + 3 cases + 7 sentinels. A new case adds
    // one for its sentinel, and one more if it holds a linear position, so the total would become
    // 12 or 13.
    EXPECT_EQ(capture->count({.level = Level::Info,
                              .target = "ri_vevizidav::bybit::linear::ws::private::position_listener",
                              .contains = "]: Received position response: PrivateWsResponse {"}),
              11u);  // the recorded push, the three cases with linear positions and the seven sentinels
}

// Follows the same scheme as the position test, a recorded push and then a table with sentinels,
// but the lists are flattened: the coins of all accounts in a push arrive as one list.
TEST_F(ListenerFactoryTest, LinearWalletsArriveAsBalancesOfEveryCoinOfEveryAccount) {
    auto listener = wallets(exchanges::BybitLinear);
    EXPECT_EQ(listener->client_id(), linear_id);
    auto receiver = run(listener->unified_wallet_listener());
    ASSERT_TRUE(receiver) << receiver.error().to_string();

    KN_LOAD_FIXTURE(recorded, "bybit/v5/ws/private/wallet.push.json");
    ASSERT_TRUE(stream.push(*recorded));
    auto first = next(*receiver);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ((*first)[0], (UnifiedBalance{exchanges::BybitLinear, "BTC", 0.00102964, 0.00102964, std::nullopt,
                                           0.00102964, std::nullopt}));

    // The coins are optional because an empty list and no list are different results here. An
    // account without coins delivers an empty list, while a push with no accounts delivers
    // nothing.
    struct Case {
        std::string name;
        std::function<std::string()> push;              // made as it is pushed
        std::optional<std::vector<std::string>> coins;  // the coins of the list; none: nothing delivered
    };
    const std::vector<Case> cases = {
        {"two accounts in order",
         [] {
             return push("wallet", {account({"A", "B"}, "1"), account({"C"}, "2")});
         },
         std::vector<std::string>{"A", "B", "C"}},
        {"an account without coins", [] { return push("wallet", {account({}, "1")}); }, std::vector<std::string>{}},
        {"empty data", [] { return push("wallet", {}); }, std::nullopt},
        {"a position push", [] { return push("position", {position("BTCUSDT", "linear")}); }, std::nullopt},
    };
    // No case uses the coin "S", so it marks the sentinel just as the quantity 9 does for
    // positions.
    const auto sentinel = [] { return push("wallet", {account({"S"}, "0")}); };
    for (const auto& c : cases) {
        ASSERT_TRUE(stream.push(c.push()));
        ASSERT_TRUE(stream.push(sentinel()));
        auto list = next(*receiver);
        ASSERT_TRUE(list) << c.name;
        if (c.coins) {
            std::vector<std::string> coins;
            for (const auto& balance : *list) coins.push_back(balance.coin);
            EXPECT_EQ(coins, *c.coins) << c.name;
            // Only the case with two accounts has three coins. Index 1 is B, from the first
            // account with margin 1, and index 2 is C, from the second with margin 2, so each
            // balance keeps the margin of its own account's coin.
            if (c.coins->size() == 3) {
                EXPECT_EQ((*list)[1].initial_margin, 1.0);
                EXPECT_EQ((*list)[2].initial_margin, 2.0);
            }
            list = next(*receiver);
            ASSERT_TRUE(list) << c.name;
        }
        ASSERT_EQ(list->size(), 1u) << c.name;
        EXPECT_EQ((*list)[0].coin, "S") << c.name << ": the sentinel comes next";
    }
}

// Runs each market twice: through the factory, to see what it keeps and which exchange it writes,
// and then through a client of its own that can be closed, to see how its streams end.
TEST_F(ListenerFactoryTest, EveryBybitMarketKeepsItsOwnPositionsAndWritesItsValueIntoEveryRecord) {
    namespace bybit_private = ri_vevizidav::bybit::ws::private_;
    struct Case {
        Exchange exchange;
        const bybit_private::PrivateMarket* market;
        std::string module;
        std::vector<double> kept;  // sizes of the positions kept from the mixed push; empty: no position listener
        // The two endings are matched as whole messages and the wording differs between markets,
        // so each row spells out its text exactly as it is logged.
        std::string position_ended;
        std::string wallet_ended;
    };
    const std::string unified_ended = "]: Failed to receive unified position response from websocket stream";
    const std::string wallet_ended = "]: Failed to receive wallet position response from websocket stream";
    // From the mixed push below, linear keeps sizes 1 and 4, since the record without a category
    // counts as linear, inverse keeps 2 and option keeps 3. Spot has no position listener, so its
    // empty `kept` skips every position step.
    const std::vector<Case> cases = {
        {exchanges::BybitSpot, &bybit_private::spot_private, "spot", {}, "", unified_ended},
        {exchanges::BybitLinear, &bybit_private::linear_private, "linear", {1, 4}, unified_ended, wallet_ended},
        {exchanges::BybitInverse,
         &bybit_private::inverse_private,
         "inverse",
         {2},
         "]: Failed to receive unified posititon response from websocket stream",
         unified_ended},
        {exchanges::BybitOption, &bybit_private::option_private, "option", {3}, unified_ended, wallet_ended},
    };
    // Built once and pushed again for each market that has positions. The four sizes differ, so a
    // size alone tells which record was kept.
    const auto mixed =
        push("position", {position("BTCUSDT", "linear", "1"), position("BTCUSD", "inverse", "2"),
                          position("BTC-30DEC22-20000-C", "option", "3"), position("ETHUSDT", std::nullopt, "4")});
    KN_LOAD_FIXTURE(recorded_wallet, "bybit/v5/ws/private/wallet.push.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        auto wallet_listener = wallets(c.exchange);
        EXPECT_EQ(wallet_listener->exchange(), c.exchange);
        auto balances = run(wallet_listener->unified_wallet_listener());
        ASSERT_TRUE(balances) << balances.error().to_string();
        ASSERT_TRUE(stream.push(*recorded_wallet));
        auto list = next(*balances);
        ASSERT_TRUE(list && list->size() == 1);
        EXPECT_EQ((*list)[0].exchange, c.exchange);

        if (!c.kept.empty()) {
            auto position_listener = positions(c.exchange);
            auto received = run(position_listener->unified_position_listener());
            ASSERT_TRUE(received) << received.error().to_string();
            ASSERT_TRUE(stream.push(mixed));
            auto kept = next(*received);
            ASSERT_TRUE(kept) << capture->report();
            std::vector<double> sizes;
            for (const auto& p : *kept) {
                sizes.push_back(p.quantity);
                EXPECT_EQ(p.exchange, c.exchange);
            }
            EXPECT_EQ(sizes, c.kept);
        }

        // When the connection ends for good, each listener says so once and its consumer sees the end.
        auto client = run(bybit_private::Client::create(*c.market, {retry, {}, std::nullopt, {}}, "factory-key",
                                                        "factory-secret", std::nullopt, Environment::Mainnet, cache));
        ASSERT_TRUE(client) << client.error().to_string();
        // Left without its closing bracket because the expected messages begin with "]: ". Joined
        // for linear they read "[bybit-linear_v5-websocket-private]: Failed to receive ...".
        const auto id = "[bybit-" + c.module + "_v5-websocket-private";
        auto wallet_stream = run(bybit_private::start_wallet_stream(*client));
        ASSERT_TRUE(wallet_stream);
        // Stays empty for spot, and the checks after the close use that to tell whether a position
        // stream was started.
        std::optional<ListenerReceiver<UnifiedPosition>> position_stream;
        if (!c.kept.empty()) {
            auto started = run(bybit_private::start_position_stream(*client));
            ASSERT_TRUE(started);
            position_stream.emplace(std::move(*started));
        }
        // Both streams have to be running by now, since what follows checks how a live stream
        // reacts. Each receiver must then report its end instead of waiting for another list.
        client->ws_client()->close();
        EXPECT_FALSE(next(*wallet_stream));
        if (position_stream) {
            EXPECT_FALSE(next(*position_stream));
        }
        // The target holds the market's module name, so a count of one for each market holds
        // although the capture runs through the whole loop. It also takes in the factory's
        // listeners made earlier in the same round, which must not have logged an end.
        const auto prefix = "ri_vevizidav::bybit::" + c.module + "::ws::private::";
        EXPECT_EQ(
            capture->count(
                {.level = Level::Error, .target = prefix + "unified_wallet_listener", .message = id + c.wallet_ended}),
            1u);
        // The wallet stream has two stages that log under separate targets: the one that reads raw
        // responses reports the closed channel here, and the one that converts them reported its
        // end above.
        EXPECT_EQ(capture->count({.level = Level::Error,
                                  .target = prefix + "wallet_listener",
                                  .message = id + "]: Failed to receive wallet response from websocket stream with "
                                                  "error receiving from an empty and closed channel"}),
                  1u);
        if (position_stream) {
            EXPECT_EQ(capture->count({.level = Level::Error,
                                      .target = prefix + "unified_position_listener",
                                      .message = id + c.position_ended}),
                      1u);
        }
    }
}

// Making the listener only connects and logs in; the topic is subscribed when the stream is asked
// for. So the construction succeeds and the refusal comes back as the error of the second call.
TEST_F(ListenerFactoryTest, ARefusedSubscriptionFailsTheStartAndLeavesNothingRunning) {
    BybitWsPlan refuse;
    refuse.refuse_subscription = true;
    stream.plan(refuse);  // taken by the next connection: the listener's
    auto listener = positions(exchanges::BybitLinear);
    const auto connection = latest();
    auto receiver = run(listener->unified_position_listener());
    ASSERT_FALSE(receiver);
    EXPECT_EQ(receiver.error().to_string(),
              "Websocket client: Topic 'position' was refused by the exchange: Request not authorized");

    // Nothing holds the connection but the listener object: it closes with it.
    listener.reset();
    EXPECT_TRUE(stream.wait_until([&](const auto& s) { return !s.open(connection); })) << capture->report();
}

// The receiver obtained before the drop is used again after it: reconnecting must not end the
// channel or need a new call by the consumer.
TEST_F(ListenerFactoryTest, AfterADropUpdatesResumeOnTheSameChannelAndNothingComesTwice) {
    auto listener = positions(exchanges::BybitLinear);
    auto receiver = run(listener->unified_position_listener());
    ASSERT_TRUE(receiver);
    const auto first_connection = latest();
    ASSERT_TRUE(stream.push(push("position", {position("BTCUSDT", "linear", "1")})));
    auto before = next(*receiver);
    ASSERT_TRUE(before && before->size() == 1);

    ASSERT_TRUE(stream.act(BybitWsAction::drop()));
    // Waits until the second connection has logged in and then subscribed, the first and second
    // texts it sends. The size is checked before the indexing because the connection is counted
    // before its texts have arrived.
    ASSERT_TRUE(stream.wait_until(
        [&](const auto& s) {
            if (s.connections() <= first_connection) return false;
            const auto texts = s.client_texts(first_connection + 1);
            return texts.size() >= 2 && texts[1] == R"({"args":["position"],"op":"subscribe"})";
        },
        5s))
        << capture->report();
    const auto texts = stream.client_texts(first_connection + 1);
    EXPECT_NE(texts[0].find(R"("op":"auth")"), std::string::npos);
    // Exactly one subscription after reconnecting; a second one could make the exchange's updates
    // or replies come twice.
    EXPECT_EQ(std::ranges::count(texts, R"({"args":["position"],"op":"subscribe"})"), 1);

    // Sent only once the new subscription has been seen, as a push before it would not show that
    // updates resume. The next list must be this ETH one, so the BTC list from before the drop was
    // not delivered again.
    ASSERT_TRUE(stream.push(push("position", {position("ETHUSDT", "linear", "2")})));
    auto after = next(*receiver);
    ASSERT_TRUE(after && after->size() == 1);
    EXPECT_EQ((*after)[0].symbol, CurrencyPair("ETH", "USDT"));
    EXPECT_EQ(stream.bad_logins(), 0u);
}

TEST_F(ListenerFactoryTest, TwoListenersShareTheTopicAndTheLastToEndUnsubscribesAndClosesTheConnection) {
    auto listener = positions(exchanges::BybitLinear);
    const auto connection = latest();
    auto one = run(listener->unified_position_listener());
    auto two = run(listener->unified_position_listener());
    ASSERT_TRUE(one && two);
    // Each running stream keeps the connection alive by itself, so destroying the object that
    // started them must not stop either.
    listener.reset();  // the listeners go on without it

    ASSERT_TRUE(stream.push(push("position", {position("BTCUSDT", "linear", "1")})));
    ASSERT_TRUE(next(*one) && next(*two));

    // Assigning an error destroys the receiver held in the result, which is how a consumer tells
    // its listener to stop.
    one = std::unexpected(GeneralError("ended"));  // drops the first receiver
    const std::string unsubscribing = std::string("[") + linear_id + "]: Unsubscribing from position topic: ";
    // The first listener notices this asynchronously. Its log line has to be seen before the next
    // push, or the check that the second one still receives could run while both are still
    // subscribed.
    ASSERT_TRUE(stream.wait_until(
        [&](const auto&) { return capture->logged({.level = Level::Info, .contains = unsubscribing}); }));
    ASSERT_TRUE(stream.push(push("position", {position("ETHUSDT", "linear", "2")})));
    auto still = next(*two);
    ASSERT_TRUE(still && still->size() == 1);
    EXPECT_EQ((*still)[0].quantity, 2.0);
    const auto unsubscribe = R"({"args":["position"],"op":"unsubscribe"})";
    // The first listener has logged that it is unsubscribing, yet nothing may go out on the wire
    // while the second still uses the topic. The single subscribe below shows that the two shared
    // one subscription from the start.
    EXPECT_EQ(std::ranges::count(stream.client_texts(connection), unsubscribe), 0);
    EXPECT_EQ(std::ranges::count(stream.client_texts(connection), R"({"args":["position"],"op":"subscribe"})"), 1);

    two = std::unexpected(GeneralError("ended"));
    // With the last receiver gone, both effects are awaited together: one unsubscribe message in
    // all, and the connection closed.
    EXPECT_TRUE(stream.wait_until([&](const auto& s) {
        return std::ranges::count(s.client_texts(connection), unsubscribe) == 1 && !s.open(connection);
    })) << capture->report();
}

TEST_F(ListenerFactoryTest, DemoAndMarketsWithoutAListenerAreRefusedWithoutConnecting) {
    // Compared again at the very end, so a refusal that came only after connecting to this stream
    // would fail the test.
    const auto before = stream.connections();
    auto demo = run(create_position_listener(credentials(exchanges::BybitLinear, Environment::Demo), std::nullopt,
                                             retry, {}, std::nullopt, cache));
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error().to_string(), "Unknown: not implemented: Demo environment is not supported on Bybit");

    struct Case {
        Exchange exchange;
        std::string position;  // the refusal of create_position_listener; empty: built
        std::string wallet;
    };
    // The texts leave out the "Unknown: " that every error here starts with; the loop adds it.
    const std::vector<Case> cases = {
        {exchanges::BybitSpot, "Spot market does not support position listener", ""},
        {exchanges::BybitCopyTrade, "This exchange has no support yet", "This exchange has no support yet"},
        {exchanges::BybitSpotMargin, "Spot market does not support position listener",
         "This exchange has no support yet"},
        {exchanges::GmexSpot, "Spot market does not support position listener", "This exchange has no support yet"},
        {exchanges::KucoinSpot, "Spot market does not support position listener", ""},
        {exchanges::MexcLinear, "This exchange has no support yet", "This exchange has no support yet"},
        {exchanges::GateIoSpot, "Spot market does not support position listener", "This exchange has no support yet"},
        // Its stream carries no positions: refused, naming why, rather than connected to end at once.
        {exchanges::ParadigmFutureSpreadDashboard,
         "ParadigmFutureSpreadDashboard has no position stream: Paradigm's private stream carries no positions",
         "This exchange has no support yet"},
    };
    for (const auto& c : cases) {
        auto p = run(create_position_listener(credentials(c.exchange), std::nullopt, retry, {}, std::nullopt, cache));
        ASSERT_FALSE(p) << platform::text::debug(c.exchange);
        EXPECT_EQ(p.error().to_string(), "Unknown: " + c.position);
        // An empty wallet text means no refusal is expected, so the wallet call is skipped. Bybit
        // spot, for one, does have a wallet listener, as the test of every market shows.
        if (c.wallet.empty()) continue;
        auto w = run(create_wallet_listener(credentials(c.exchange), std::nullopt, retry, {}, std::nullopt, cache));
        ASSERT_FALSE(w) << platform::text::debug(c.exchange);
        EXPECT_EQ(w.error().to_string(), "Unknown: " + c.wallet);
    }
    EXPECT_EQ(stream.connections(), before);
}

// The factory connects first and loads the instrument list afterwards. Spoiling that one REST
// reply makes the construction fail at a point where a connection is already open and has to be
// given up.
TEST_F(ListenerFactoryTest, AConstructionThatFailsAfterConnectingLeavesNoConnectionBehind) {
    support::BybitFailure failure;
    failure.raw_body = "not an instrument list";
    bybit_stand_ins().bybit.fail_next("/v5/market/instruments-info", failure);
    const auto before = stream.connections();
    auto listener = run(
        create_position_listener(credentials(exchanges::BybitLinear), std::nullopt, retry, {}, std::nullopt, cache));
    ASSERT_FALSE(listener);
    // `rfind` with position 0 can only match at the start, so this checks the prefix and leaves
    // the parser's own wording open.
    EXPECT_EQ(listener.error().to_string().rfind("Unknown: ", 0), 0u) << listener.error().to_string();
    ASSERT_EQ(stream.connections(), before + 1);  // it had connected
    EXPECT_TRUE(stream.wait_until([&](const auto& s) { return !s.open(before + 1); }));
}

TEST_F(ListenerFactoryTest, NoSecretOrSignatureIsLoggedEvenAtDebug) {
    auto listener = run(create_wallet_listener(credentials(exchanges::BybitLinear), std::string("custom-id"), retry, {},
                                               zq_core::client::ws::HeartbeatConfig{{}, 10s, 50ms}, cache));
    ASSERT_TRUE(listener) << listener.error().to_string();
    EXPECT_EQ((*listener)->client_id(), "custom-id");
    auto receiver = run((*listener)->unified_wallet_listener());
    ASSERT_TRUE(receiver);
    ASSERT_TRUE(stream.push(push("wallet", {account({"USDT"}, "1")})));
    ASSERT_TRUE(next(*receiver));
    // Two pings are awaited so that the log searched below covers heartbeats as well as the login,
    // the subscription and a wallet update.
    ASSERT_TRUE(stream.wait_until(
        [&](const auto& s) { return std::ranges::count(s.client_texts(latest()), R"({"op":"ping"})") >= 2; }));
    EXPECT_FALSE(capture->logged({.contains = "factory-secret"})) << capture->report();
    // The login message starts with its arguments, the key first. Finding this beginning in the
    // log would mean the message was written out, signature included.
    EXPECT_FALSE(capture->logged({.contains = R"({"args":["factory-key")"})) << capture->report();  // the login
    // Shows that the login step was captured at all; without it, the two searches above could pass
    // on an empty log.
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "[custom-id] Sent authentication"}))
        << capture->report();
    // The key and the secret both begin with "factory", so one search of the listener's debug text
    // covers the two.
    EXPECT_EQ(platform::text::debug(**listener).find("factory"), std::string::npos);
}

}  // namespace
}  // namespace listener_factory_test

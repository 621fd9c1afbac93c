// Bybit's order stream through the listener factory, against the loopback stand-ins: login and subscriptions (the
// executions', the orders') first on every connection and answered before it counts, the updates in order and the
// resumption marked after a drop or a close, refused attempts with growing waits, refused or unanswered logins and
// subscriptions, silence, records that do not convert or read, pings, and secrets kept out of the log.

#include <algorithm>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/ws/stream_messages.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "support/quick_reconnect.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace bybit_order_stream_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using platform::log::Level;
using ri_vevizidav::bybit::ws::login_refusal_hint;
using support::BybitWsAction;
using support::BybitWsPlan;

// Goes into the credentials of each listener built here, so a search of the captured log for this
// text tells whether a login leaked it.
constexpr const char* secret = "factory-secret";
// Log targets are compared exactly: the reconnection lines (Reconnecting, Failed to reconnect,
// Reconnected) come under this one, the connection's own lines under stream_target.
constexpr const char* reconnect_target = "bybit::ws::client::private";
constexpr const char* stream_target = "bybit::ws::client";
// Compared as whole text with what the client sent, so the order of the keys and the lack of
// spaces count.
constexpr const char* subscription = R"({"args":["order.linear"],"op":"subscribe"})";
constexpr const char* executions = R"({"args":["execution.linear"],"op":"subscribe"})";

// An order push of BTCUSDT whose order id is `id` (the recorded push, made linear).
std::string order_push(const std::string& recorded, const std::string& id, const std::string& symbol = "BTCUSDT") {
    // The replaced texts are those of the recorded file, with its space after the colon; a fixture
    // saved with other formatting would no longer match them.
    std::string text =
        support::replaced(recorded, R"("symbol": "ETH-30DEC22-1400-C")", R"("symbol": ")" + symbol + "\"");
    text =
        support::replaced(text, R"("orderId": "5cf98598-39a7-459e-97bf-76ca765ee020")", R"("orderId": ")" + id + "\"");
    // The tests open a linear account, whose stream skips records of another category, as the spot
    // order of a later test shows; an option record would therefore give no update.
    return support::replaced(text, R"("category": "option")", R"("category": "linear")");
}

// One push of several records of BTCUSDT: each is the recorded record under its order id, edited by `edit` (which
// takes the push with that record as its only one and the record's path).
std::string pushed_records(
    const std::string& recorded,
    const std::vector<std::pair<std::string, std::function<std::string(std::string)>>>& records) {
    // This push lends its envelope (the topic and the other outer members); its one record is
    // thrown away when the data is replaced below.
    auto push = platform::json::from_str<platform::json::Value>(order_push(recorded, "template"));
    platform::json::Value::Array data;
    for (const auto& [id, edit] : records) {
        // with_member takes its value as JSON text, hence the added quotes. The id goes in
        // unescaped, so it must hold no quote or backslash. The edit runs last and can therefore
        // change or remove what was set before it.
        const std::string one =
            edit(support::with_member(order_push(recorded, id), {"data", "0", "orderId"}, "\"" + id + "\""));
        // The parsed push is a temporary that ends with this statement, so its record is copied
        // into the array here rather than kept by pointer.
        data.push_back((*platform::json::from_str<platform::json::Value>(one)->find("data")->if_array())[0]);
    }
    // All the records travel in one push, so a test can see what one bad record does to its
    // neighbours: three good ones and a bad one should give one batch of three.
    push->if_object()->insert_or_assign("data", platform::json::Value(std::move(data)));
    return platform::json::to_string(*push);
}

class BybitOrderStreamTest : public ::testing::Test {
protected:
    BybitOrderStreamTest() : stream(bybit_stand_ins().bybit_stream) {}
    ~BybitOrderStreamTest() override { stream.accept_upgrades(); }

    template <class T>
    T run(platform::async::Awaitable<T> task) {
        // Blocks the test's thread until the task has finished on the pool, with 20 s as the
        // limit. The timeouts set in the tests have to stay below that for their own error to be
        // seen first.
        return support::run_on_pool(pool, std::move(task), 20s);
    }

    // The order stream of a linear account with quick reconnections: at once, then 10, 20, 40, 40 ... ms.
    std::expected<OrderUpdateReceiver, GeneralError> open(
        std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat = std::nullopt, OrderStreamContext context = {}) {
        // Credentials and listener are made anew on each call, so one test can open several
        // streams in turn, as the test of failing first connections does.
        auto credentials =
            ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "factory-key", secret);
        auto listener =
            run(create_order_update_listener(std::move(credentials), std::nullopt, retry, support::quick_reconnect(),
                                             std::move(heartbeat), cache, std::move(context)));
        // Creating the listener and starting its stream fail with different error types. Both
        // become a GeneralError here, so a test reads message() whichever step failed; an unknown
        // error is passed on as it is instead of being printed to text.
        if (!listener)
            return std::unexpected(listener.error().unknown() ? *listener.error().unknown()
                                                              : GeneralError(listener.error().to_string()));
        // The listener is destroyed when this returns and the tests read on from the receiver
        // alone: the receiver is enough to keep the stream going, reconnections included.
        return run((*listener)->unified_order_update_listener());
    }

    // Waits for one item. If the stream has ended, the test is marked as failed and an empty batch
    // comes back, so the caller goes on; a loop around this call needs its own way out on failure.
    UnifiedOrderUpdates next(OrderUpdateReceiver& receiver, std::string_view what = "the next order updates") {
        auto item = support::receive_within(pool, receiver, what);
        EXPECT_TRUE(item.has_value()) << "the order stream has ended";
        return item.value_or(UnifiedOrderUpdates{});
    }

    std::vector<std::string> client_texts(std::size_t connection) const { return stream.client_texts(connection); }

    // The number of the next connection the stand-in accepts (they count from 1).
    std::size_t first_connection() const { return stream.connections() + 1; }

    support::BybitPrivateStandIn& stream;
    // Declared before the pool, and members are destroyed in reverse order, so the capture is
    // still in place while the pool shuts down.
    platform::log::ScopedCapture capture;
    // The timeout in it bounds the wait for the answers to the login and subscription; the test of
    // failing first connections shortens it before it opens a stream.
    zq_core::client::ws::WsRetryConfig retry{{1, 1h}, 5s};
    SharedCache cache = new_string_cache(100);
    platform::async::Runtime pool{2};
};

// Three connections are planned: the first is dropped, the second closed with a CLOSE frame, the
// third stays. Both kinds of end must lead to the same resumption, though they are logged
// differently.
TEST_F(BybitOrderStreamTest, ResumesAfterADropOrACloseWithOneLoginAndOneSubscriptionEach) {
    KN_LOAD_FIXTURE(recorded, "bybit/v5/ws/private/order.push.json");
    // Read before the stream opens, because the number is one more than the connections accepted
    // so far.
    const std::size_t first = first_connection();
    // Plans are used in order, one for each connection, and are set before open() so that a quick
    // reconnection already finds its own.
    stream.plan({.after_subscription = {BybitWsAction::push(order_push(*recorded, "o-1")), BybitWsAction::drop()}});
    stream.plan(
        {.after_subscription = {BybitWsAction::push(order_push(*recorded, "o-2")), BybitWsAction::close(1000, "bye")}});
    stream.plan({.after_subscription = {BybitWsAction::push(order_push(*recorded, "o-3"))}});
    auto updates = open();
    ASSERT_TRUE(updates.has_value()) << updates.error().message();

    std::vector<std::string> seen;
    // Five entries are due: three orders and the two resumptions between them.
    while (seen.size() < 5) {
        auto batch = next(*updates);
        // A resumption comes as a batch of its own with no updates, ahead of what the new
        // connection brings, so a consumer can catch up on what it missed before it reads on.
        if (batch.resumed) {
            EXPECT_TRUE(batch.updates.empty());
            seen.emplace_back("resumed");
        }
        for (const auto& update : batch.updates) {
            EXPECT_EQ(update.symbol, CurrencyPair("BTC", "USDT"));
            EXPECT_EQ(update.status, OrderStatus::Filled);
            seen.push_back(update.exchange_order_id);
        }
        // next() gives empty batches once the stream has ended, so seen would stop growing and the
        // loop would not end without this.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"o-1", "resumed", "o-2", "resumed", "o-3"}));

    // With first as 1, the three connections are 1, 2 and 3, so the count is first + 2. It is
    // asserted because the loop below reads the texts of each of them.
    ASSERT_EQ(stream.connections(), first + 2);
    EXPECT_EQ(stream.bad_logins(), 0u);
    std::vector<std::string> logins;
    for (std::size_t c = first; c < first + 3; ++c) {
        const auto texts = client_texts(c);
        // The checks below index the first three texts, so fewer must stop the test here.
        ASSERT_GE(texts.size(), 3u);
        // The login first, with Bybit's number form of the expiry, then the subscriptions of the executions and the
        // orders; each once.
        EXPECT_TRUE(texts[0].starts_with(R"({"args":["factory-key",1)")) << texts[0];
        EXPECT_EQ(texts[1], executions);
        EXPECT_EQ(texts[2], subscription);
        // Position alone would not show a subscription sent twice; the counts over all the
        // connection's texts do.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), executions), 1);
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& t) { return t.find(R"("op":"auth")") != std::string::npos; }),
                  1);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), subscription), 1);
        logins.push_back(texts[0]);
    }
    EXPECT_NE(logins[0], logins[2]);  // a fresh expiry and signature each time
    const std::string address = stream.url();
    // One line for the drop and one for the close. The first connection is no reconnection and
    // adds none, whereas the stream's own Connecting and Connected lines below count three.
    EXPECT_EQ(capture->count(
                  {.level = Level::Warn, .target = reconnect_target, .message = "Reconnecting to " + address + "..."}),
              2u);
    EXPECT_EQ(capture->count(
                  {.level = Level::Warn, .target = reconnect_target, .message = "Reconnected to " + address + "..."}),
              2u);
    // The stream's own lines, as they always read.
    EXPECT_EQ(
        capture->count({.level = Level::Info, .target = stream_target, .message = "Connecting to " + address + "..."}),
        3u);
    EXPECT_EQ(capture->count({.level = Level::Info, .target = stream_target, .message = "Connected to " + address}),
              3u);
    // Just the second connection ends by a CLOSE frame, hence one line with the frame's reason and
    // code.
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .target = stream_target,
                              .message = "Connection closed (received CLOSE frame): bye (1000)"}),
              1u);
    EXPECT_TRUE(capture->logged(
        {.level = Level::Warn, .target = stream_target, .message = "Websocket sender task has been exited"}));
    // The log shows a sent text in its escaped debug form, so the expected line passes the
    // subscription through the same function.
    EXPECT_TRUE(capture->logged({.level = Level::Debug,
                                 .target = stream_target,
                                 .message = std::string("Sending websocket message: Text(") +
                                            platform::text::debug(std::string(subscription)) + ")"}))
        << capture->report();
    // The login is logged with its arguments withheld, as they hold the key and the signature,
    // while a subscription is logged in full. Three lines for three logins show that each went
    // through this form.
    EXPECT_EQ(
        capture->count({.level = Level::Debug,
                        .target = stream_target,
                        .message = R"(Sending websocket message: Text("{\"args\":[<withheld>],\"op\":\"auth\"}"))"}),
        3u);
    EXPECT_FALSE(capture->logged({.level = Level::Info, .target = "zq_core::client::ws::exchange_client"}));
    EXPECT_FALSE(capture->logged({.contains = secret})) << capture->report();
}

// A drop the stream did not ask for is a warning; the close its consumer asks for by letting the stream go is not.
TEST_F(BybitOrderStreamTest, ADropIsAWarningAndTheEndItsConsumerAsksForIsNone) {
    KN_LOAD_FIXTURE(recorded, "bybit/v5/ws/private/order.push.json");
    stream.plan({.after_subscription = {BybitWsAction::drop()}});
    stream.plan({.after_subscription = {BybitWsAction::push(order_push(*recorded, "o-1"))}});
    // Built by hand instead of through open(), because the test needs the listener itself for
    // ended() and lets it go at a moment of its own choosing.
    auto credentials = ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "factory-key", secret);
    auto listener = run(create_order_update_listener(std::move(credentials), std::nullopt, retry,
                                                     support::quick_reconnect(false), std::nullopt, cache));
    ASSERT_TRUE(listener.has_value()) << listener.error().to_string();
    // Taken while the listener exists; it is asked again after the listener has been reset.
    const auto ended = (*listener)->ended();
    auto updates = run((*listener)->unified_order_update_listener());
    ASSERT_TRUE(updates.has_value()) << updates.error().message();
    // The first connection drops without a push, so the first item is already the resumption and
    // the order comes after it.
    EXPECT_TRUE(next(*updates).resumed);
    // at() throws on an empty batch, which next() returns when the stream has ended; indexing
    // would be undefined there.
    EXPECT_EQ(next(*updates).updates.at(0).exchange_order_id, "o-1");
    // The colon matters: the line for a CLOSE frame reads "Connection closed (received CLOSE
    // frame)" and is not counted here.
    const auto dropped = [&] {
        return capture->count({.level = Level::Warn, .target = stream_target, .contains = "Connection closed: "});
    };
    EXPECT_EQ(dropped(), 1u) << capture->report();

    // Both the listener and the receiver are let go before the end is awaited.
    listener->reset();
    updates->close();
    // The stream ends on the pool's threads, so its end is waited for; counting the warnings
    // earlier could miss one still to come.
    ASSERT_TRUE(stream.wait_until([&](const auto&) { return ended.stop_requested(); })) << capture->report();
    // Still the one warning of the planned drop: the requested end has added none.
    EXPECT_EQ(dropped(), 1u) << capture->report();
    // The same text is a warning when a connection is lost, as the test above checks, and mere
    // information when the end was asked for.
    EXPECT_TRUE(capture->logged(
        {.level = Level::Info, .target = stream_target, .message = "Websocket sender task has been exited"}))
        << capture->report();
}

TEST_F(BybitOrderStreamTest, RefusedAttemptsWaitLongerUpToTheCapAndStartAgainAfterASuccess) {
    auto updates = open();
    ASSERT_TRUE(updates.has_value()) << updates.error().message();
    // Counts from the start of the test, across both rounds, so each round adds its five to the
    // count it finds.
    const auto failures = [&] { return capture->count({.level = Level::Error, .target = reconnect_target}); };
    for (int round = 0; round < 2; ++round) {
        // Refusals start before the close: the first attempt comes at once and could otherwise
        // succeed before any is refused.
        stream.refuse_upgrades(503, "maintenance");
        ASSERT_TRUE(stream.act(BybitWsAction::close(1001, "going")));
        // The count is taken after the close, when an attempt may already have failed, so a round
        // can have more than five failures; the checks below allow for that.
        const std::size_t enough = failures() + 5;
        // Upgrades are accepted again from a second thread because this one is blocked in next()
        // until a reconnection succeeds.
        std::thread opener([&] {
            EXPECT_TRUE(stream.wait_until([&](const auto&) { return failures() >= enough; }));
            stream.accept_upgrades();
        });
        EXPECT_TRUE(next(*updates).resumed);
        // The thread uses this round's locals by reference, so it must finish before the round
        // ends.
        opener.join();
        // The connection stays up longer than the longest wait (40 ms): a success that holds, after which the
        // waits start again (one that drops sooner goes on with growing ones).
        std::this_thread::sleep_for(60ms);
    }

    // One line per failed attempt: its number since the drop, why, and the wait before the next.
    std::vector<std::string> attempts;
    for (const auto& event : capture->matching({.level = Level::Error, .target = reconnect_target}))
        attempts.push_back(event.message);
    std::vector<std::string> expected;
    for (const char* wait : {"10ms", "20ms", "40ms", "40ms", "40ms"}) {
        // The number comes from the entries already made: with none yet it is attempt 1 waiting
        // 10ms, with two it is attempt 3 waiting 40ms. The wait doubles up to 40ms and then stays
        // there.
        expected.push_back("Failed to reconnect (attempt " + std::to_string(expected.size() + 1) +
                           "): Connection rejected: maintenance; trying again in " + wait);
    }
    // std::equal below reads five lines of attempts without checking its end, so the size is
    // asserted first.
    ASSERT_GE(attempts.size(), 10u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), attempts.begin())) << capture->report();
    // After the success the count and the waits start again at the first.
    const auto second_round = std::find(attempts.begin() + 5, attempts.end(), expected.front());
    ASSERT_NE(second_round, attempts.end());
    // Again five lines must remain, as the comparison does not look at the end of attempts.
    ASSERT_GE(attempts.end() - second_round, 5);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), second_round));
    EXPECT_FALSE(capture->logged({.target = reconnect_target, .contains = "Try again in"}));
}

TEST_F(BybitOrderStreamTest, ARefusedReconnectionIsRetriedAndCountsOnlyOnceSubscribed) {
    const std::size_t first = first_connection();
    // Connection first drops, first + 1 has its login refused, first + 2 its subscription, and
    // first + 3 has no plan of its own here and succeeds.
    stream.plan({.after_subscription = {BybitWsAction::drop()}});
    stream.plan({.refuse_login = true});
    stream.plan({.refuse_subscription = true});
    auto updates = open();
    ASSERT_TRUE(updates.has_value()) << updates.error().message();
    // The two refused connections reach the consumer as nothing at all; its first item is the
    // resumption of the fourth.
    EXPECT_TRUE(next(*updates).resumed);

    EXPECT_EQ(stream.connections(), first + 3);
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .target = reconnect_target,
                                 .message = "Failed to reconnect (attempt 1): Login refused by Bybit: Request not "
                                            "authorized" +
                                            std::string(login_refusal_hint) + "; trying again in 10ms"}))
        << capture->report();
    // This connection was opened and its login accepted, yet it counts as attempt 2 with the
    // longer wait of 20ms: had the login passed for a success, the count would have started again
    // at 1 and 10ms.
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .target = reconnect_target,
                                 .message = "Failed to reconnect (attempt 2): Subscription refused by Bybit: Request "
                                            "not authorized; trying again in 20ms"}));
    // The refusal is also logged under the stream's own target, without the attempt number and the
    // wait.
    EXPECT_TRUE(capture->logged(
        {.level = Level::Error,
         .target = "bybit::ws::client",
         .message = "Login refused by Bybit: Request not authorized" + std::string(login_refusal_hint)}));
}

// A stream that is one of several alike (a copy-trading follower's account) names whose it is on each line of its
// outage: the drop, the released connection, the reconnection and its attempts.
TEST_F(BybitOrderStreamTest, EachReconnectionLineBeginsWithTheConsumersPrefix) {
    stream.plan({.after_subscription = {BybitWsAction::drop()}});
    stream.plan({.refuse_login = true});
    OrderStreamContext context;
    // The prefix brings its own trailing space; the lines expected below have it directly before
    // their text.
    context.line_prefix = "[follower \"auth0|7\"] ";
    auto updates = open(std::nullopt, std::move(context));
    ASSERT_TRUE(updates.has_value()) << updates.error().message();
    EXPECT_TRUE(next(*updates).resumed);
    const std::string address = stream.url();
    // Whole messages are compared, so the prefix must stand once, at the very start. The refused
    // login is attempt 1; the next connection succeeds and gives the last line.
    for (const auto& [level, text] : std::vector<std::pair<Level, std::string>>{
             {Level::Warn, "Reconnecting to " + address + "..."},
             {Level::Error, "Failed to reconnect (attempt 1): Login refused by Bybit: Request not authorized" +
                                std::string(login_refusal_hint) + "; trying again in 10ms"},
             {Level::Warn, "Reconnected to " + address + "..."}}) {
        EXPECT_TRUE(
            capture->logged({.level = level, .target = reconnect_target, .message = "[follower \"auth0|7\"] " + text}))
            << text << "\n"
            << capture->report();
    }
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .target = stream_target,
                                 .message = "[follower \"auth0|7\"] Websocket sender task has been exited"}))
        << capture->report();
    // Looked up without its prefix, since the text after the colon is left open; the loop below
    // checks the prefix on this line too.
    EXPECT_TRUE(capture->logged({.level = Level::Warn, .target = stream_target, .contains = "Connection closed: "}))
        << capture->report();
    for (const auto& line : capture->matching({.target = std::string(stream_target)})) {
        // Levels grow with verbosity, so errors, warnings and information lines go on to the
        // check.
        if (line.level > Level::Info) continue;  // DEBUG and TRACE: the frames
        EXPECT_TRUE(line.message.starts_with("[follower \"auth0|7\"] ")) << line.message;
    }
}

// A first connection that fails is reported to the caller of open() and not retried in the
// background, unlike a reconnection.
TEST_F(BybitOrderStreamTest, ARefusedOrUnansweredFirstConnectionFailsWithBybitsText) {
    struct Case {
        BybitWsPlan plan;
        std::string error;
    };
    const std::vector<Case> cases{
        // Bybit's answer does not say why: the machine's clock may be behind Bybit's.
        {{.refuse_login = true},
         "Login refused by Bybit: Request not authorized (a wrong key or secret, or the machine's clock off: the login "
         "is valid for 10s from the machine's time, by Bybit's clock)"},
        {{.refuse_subscription = true}, "Subscription refused by Bybit: Request not authorized"},
        {{.subscription_reply_delay = 3s}, "No answer to the login and subscription within 300ms"},
    };
    // The last case answers after 3s, ten times this limit, so the timeout comes first; its error
    // names the limit set here.
    retry.timeout = 300ms;
    for (const auto& [plan, error] : cases) {
        // One plan for one open(): the failed call uses it up, and the next case starts with its
        // own.
        stream.plan(plan);
        auto updates = open();
        ASSERT_FALSE(updates.has_value()) << error;
        EXPECT_EQ(updates.error().message(), error);
    }
    // Here the upgrade itself is refused, so no login is sent; in the cases above the connection
    // opens first.
    stream.refuse_upgrades(401, "");
    auto updates = open();
    ASSERT_FALSE(updates.has_value());
    EXPECT_EQ(updates.error().message(), "Connection rejected: Unknown reason");
    EXPECT_FALSE(capture->logged({.contains = secret}));
}

TEST_F(BybitOrderStreamTest, ASilentConnectionIsReplacedAndPingsAreTheTextPingAlone) {
    const std::size_t first = first_connection();
    // Both are needed: an answered ping would count as something received and keep the connection
    // from stalling.
    stream.plan({.answer_pings = false, .after_subscription = {BybitWsAction::silence()}});
    zq_core::client::ws::HeartbeatConfig heartbeat;
    heartbeat.interval = 100ms;  // silent for three intervals: replaced
    auto updates = open(heartbeat);
    ASSERT_TRUE(updates.has_value()) << updates.error().message();
    // The resumption shows that the stalled connection was replaced, not just reported.
    EXPECT_TRUE(next(*updates).resumed);

    EXPECT_TRUE(capture->logged(
        {.level = Level::Warn, .target = stream_target, .message = "Connection stalled: nothing received for 300ms"}))
        << capture->report();
    // Holds the texts alone; a ping frame of the WebSocket protocol would not appear here, so the
    // journal is searched for one as well.
    const auto texts = client_texts(first);
    EXPECT_NE(std::find(texts.begin(), texts.end(), R"({"op":"ping"})"), texts.end());
    const auto journal = stream.journal(first);
    EXPECT_FALSE(std::any_of(journal.begin(), journal.end(), [](const support::BybitWsFrame& frame) {
        return frame.from_client && frame.message.kind == platform::net::ws::MessageKind::ping;
    }));
}

// The stalled connection is closed when the stall is declared, not once a new connection has logged in: here none
// can (every later upgrade is refused), and the stalled one closes all the same.
TEST_F(BybitOrderStreamTest, AStalledConnectionIsClosedWhenTheStallIsDeclared) {
    const std::size_t first = first_connection();
    stream.plan({.answer_pings = false, .after_subscription = {BybitWsAction::silence()}});
    zq_core::client::ws::HeartbeatConfig heartbeat;
    // Longer than in the test above, which leaves 3 s after the subscription to start refusing
    // upgrades before the stall is declared.
    heartbeat.interval = 1s;  // silent for three intervals: stalled
    auto updates = open(heartbeat);
    ASSERT_TRUE(updates.has_value()) << updates.error().message();
    // Set after open(), which needs an accepted upgrade itself.
    stream.refuse_upgrades(503, "");

    EXPECT_TRUE(stream.wait_until([&](const support::BybitPrivateStandIn& s) { return !s.open(first); },
                                  std::chrono::seconds(30)))
        << capture->report();
    EXPECT_TRUE(capture->logged(
        {.level = Level::Warn, .target = stream_target, .message = "Connection stalled: nothing received for 3s"}))
        << capture->report();
    // Refused upgrades are not counted as connections, so the count still stands at the stalled
    // one.
    EXPECT_EQ(stream.connections(), first);
}

TEST_F(BybitOrderStreamTest, RecordsThatDoNotConvertOrReadAreSkippedAndPingsAreAnswered) {
    KN_LOAD_FIXTURE(recorded, "bybit/v5/ws/private/order.push.json");
    const std::size_t first = first_connection();
    // The order matters: what cannot be read or converted comes before the two good orders, so
    // these arrive only if the stream survived the rest.
    stream.plan({.after_subscription = {
                     BybitWsAction::push(R"({"topic":"order","id":"1"})"),
                     BybitWsAction::send(platform::net::ws::Message::ping("abc")),
                     BybitWsAction::push(order_push(*recorded, "ex-unconvertible", "XRPUSDC")),
                     // A spot order of BTCUSDT, which the linear market lists too: not the linear account's.
                     BybitWsAction::push(
                         support::with_member(order_push(*recorded, "ex-spot"), {"data", "0", "category"}, "\"spot\"")),
                     BybitWsAction::push(order_push(*recorded, "o-1")),
                     BybitWsAction::push(order_push(*recorded, "o-sol", "SOLUSDT")),
                 }});
    zq_core::client::ws::HeartbeatConfig heartbeat;
    heartbeat.interval = 50ms;  // keeps the client sending, so that its pongs reach the journal
    // The consumer's own symbols are the fallback of a symbol the market's list lacks; its target takes the lines.
    UnifiedSymbolInfo sol;
    sol.symbol = CurrencyPair("SOL", "USDT");
    // The context gives the log target and the symbols to fall back on. SOLUSDT is in them and
    // converts; XRPUSDC is in neither list and is skipped.
    auto updates = open(heartbeat, {"test::consumer", std::nullopt, {{sol.symbol, sol}}});
    ASSERT_TRUE(updates.has_value()) << updates.error().message();
    // The first batch is already o-1: a push whose records are all skipped gives no batch, not an
    // empty one.
    const auto batch = next(*updates);
    ASSERT_EQ(batch.updates.size(), 1u);
    EXPECT_EQ(batch.updates[0].exchange_order_id, "o-1");
    const auto fallback = next(*updates);
    ASSERT_EQ(fallback.updates.size(), 1u);
    EXPECT_EQ(fallback.updates[0].symbol, CurrencyPair("SOL", "USDT"));

    // A skipped record is reported under the consumer's target with its order id, while a push
    // that cannot be read at all is reported under the stream's target.
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .target = "test::consumer",
                                 .message = "Order update of order ex-unconvertible skipped: no symbol information "
                                            "for XRPUSDC"}));
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .target = "test::consumer",
                                 .message = "Order update of order ex-spot skipped: a spot order on the bybit_linear "
                                            "order stream"}));
    for (const char* answer : {"Authentication", "Subscription"}) {
        EXPECT_TRUE(capture->logged({.level = Level::Debug,
                                     .target = "test::consumer",
                                     .contains = std::string("Received operation websocket response: ") + answer}))
            << answer;
    }
    EXPECT_TRUE(
        capture->logged({.level = Level::Debug, .target = stream_target, .message = "Received PING frame: abc"}));
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .target = "bybit::ws::client",
                                 .message = "Failed to deserialize message (skipped 1): data did not match any "
                                            "variant of untagged enum Message"}));
    EXPECT_TRUE(
        capture->logged({.level = Level::Warn, .target = "bybit::ws::client", .contains = "Message not read: "}));
    // The WebSocket layer's echo and the stream's own empty pong.
    EXPECT_TRUE(stream.wait_until([&](const support::BybitPrivateStandIn& s) {
        std::vector<std::string> pongs;
        for (const auto& frame : s.journal(first))
            if (frame.message.kind == platform::net::ws::MessageKind::pong) pongs.push_back(frame.message.payload);
        return std::find(pongs.begin(), pongs.end(), "abc") != pongs.end() &&
               std::find(pongs.begin(), pongs.end(), "") != pongs.end();
    }));
}

// An execution push gives the fills of its records that fill an order, each with the exchange's id, its price,
// quantity, value and time and what it tells of its order; one of another market, or of no fill (a funding
// payment), gives none; the listener tells that its stream carries the fills.
TEST_F(BybitOrderStreamTest, AnExecutionPushGivesItsFillsByTheirIds) {
    KN_LOAD_FIXTURE(recorded, "bybit/v5/ws/private/execution.push.json");
    // The two pushes that give no fill come first, so the first batch received must be that of the
    // third.
    stream.plan({.after_subscription = {
                     BybitWsAction::push(support::with_member(*recorded, {"data", "0", "category"}, "\"spot\"")),
                     BybitWsAction::push(support::with_member(*recorded, {"data", "0", "execType"}, "\"Funding\"")),
                     BybitWsAction::push(*recorded),
                 }});
    auto credentials = ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "factory-key", secret);
    auto listener = run(create_order_update_listener(std::move(credentials), std::nullopt, retry, {}, std::nullopt,
                                                     cache, {"test::consumer", std::nullopt, {}}));
    ASSERT_TRUE(listener.has_value()) << listener.error().to_string();
    // Asked before the stream is started: it is the listener that tells this, not what has
    // arrived.
    EXPECT_TRUE((*listener)->tells_fills());
    auto updates = run((*listener)->unified_order_update_listener());
    ASSERT_TRUE(updates.has_value()) << updates.error().message();
    const auto batch = next(*updates, "the execution");
    // Executions and orders share one receiver but fill different members of the batch, so a
    // consumer has to look at both.
    EXPECT_TRUE(batch.updates.empty());
    ASSERT_EQ(batch.fills.size(), 1u);
    const UnifiedFill& fill = batch.fills[0];
    // The execution's own id, by which one fill can be told from another of the same order; the
    // order's id is a separate field.
    EXPECT_EQ(fill.fill_id, "0ab1bdf7-4219-438b-b30a-32ec863018f7");
    EXPECT_EQ(fill.exchange_order_id.value, "9aac161b-8ed6-450d-9cab-c5cc67c21784");
    EXPECT_EQ(fill.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(fill.side, OrderSide::Sell);
    EXPECT_EQ(fill.order_type, OrderType::market());
    EXPECT_EQ(fill.price, 95900.1);
    EXPECT_EQ(fill.quantity, 0.5);
    // Price times quantity: 95900.1 x 0.5 = 47950.05. The order's quantity is 0.5 too with nothing
    // left, so this one fill completes the order.
    EXPECT_EQ(fill.value, 47950.05);
    EXPECT_EQ(fill.order_quantity, 0.5);
    EXPECT_EQ(fill.leaves_quantity, 0.0);
    // The time is in milliseconds since the epoch; reading it as seconds would fail here.
    EXPECT_EQ(fill.time, UtcTime(std::chrono::milliseconds(1746270400353)));
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .target = "test::consumer",
                                 .message = "Execution of order 9aac161b-8ed6-450d-9cab-c5cc67c21784 skipped: a "
                                            "spot execution on the bybit_linear order stream"}))
        << capture->report();
}

TEST_F(BybitOrderStreamTest, ARecordThatDoesNotReadCostsOnlyItselfAndAFilledValueMayBeLeftOut) {
    KN_LOAD_FIXTURE(recorded, "bybit/v5/ws/private/order.push.json");
    using support::with_member;
    using support::without_member;
    const auto as_recorded = [](std::string push) { return push; };
    // Four records in one push: a good one, one with a quantity that is no number, one without the
    // filled value and one whose filled value is an empty text.
    stream.plan({.after_subscription = {BybitWsAction::push(pushed_records(
                     *recorded, {{"o-1", as_recorded},
                                 {"bad-1",
                                  [](std::string push) {
                                      // a text that is no number
                                      return with_member(push, {"data", "0", "cumExecQty"}, R"("1 unit")");
                                  }},
                                 {"no-value",
                                  [](std::string push) {
                                      return without_member(push, {"data", "0", "cumExecValue"});
                                  }},
                                 {"empty-value", [](std::string push) {
                                      return with_member(push, {"data", "0", "cumExecValue"}, R"("")");
                                  }}}))}});
    auto updates = open();
    ASSERT_TRUE(updates.has_value()) << updates.error().message();
    const auto batch = next(*updates);
    // One batch of three: the bad record is dropped, the others keep their order, and the size is
    // asserted because the loop below indexes by it.
    ASSERT_EQ(batch.updates.size(), 3u);
    // A filled value left out or empty stays without a value. It is not worked out as 1.0 x 75.0 =
    // 75.0 and is not 0 either, which would read as a fill worth nothing.
    const std::vector<std::pair<std::string, std::optional<double>>> expected{
        {"o-1", 75.0}, {"no-value", std::nullopt}, {"empty-value", std::nullopt}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(batch.updates[i].exchange_order_id, expected[i].first);
        EXPECT_EQ(batch.updates[i].filled_value, expected[i].second) << expected[i].first;
        EXPECT_EQ(batch.updates[i].filled_size, 1.0) << expected[i].first;
        EXPECT_EQ(batch.updates[i].price, 75.0) << expected[i].first;  // the average price prices a part then
    }
    // One line for the one bad record, naming the order and the field. No consumer target was
    // given to open(), so it comes under the listener's own.
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .target = "ri_vevizidav::bybit::linear::ws::private::order_listener",
                              .message = "Order update of order bad-1 skipped: `cumExecQty`: error while parsing a "
                                         "float"}),
              1u)
        << capture->report();
    // That text would mean the whole push had been rejected, its three good records with it.
    EXPECT_FALSE(capture->logged({.contains = "Failed to deserialize message"}));
}

}  // namespace
}  // namespace bybit_order_stream_test

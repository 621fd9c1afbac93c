#include "zq_core/client/ws/exchange_client.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/async/race.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/capture_sink.h"
#include "support/test_ca.h"
#include "support/ws_exchange_stand_in.h"
#include "test_builder.h"
#include "support/run_on_pool.h"

namespace zq_core::client::ws {
namespace exchange_client_test {
namespace {

using namespace std::chrono_literals;
using platform::log::Level;
using platform::net::ws::Message;
using platform::net::ws::MessageKind;
using testing::planted_secret;
using testing::TestBuilder;

constexpr const char* target = "zq_core::client::ws::exchange_client";

domain::SubscriptionMessage entry(const std::string& topic) { return {topic, domain::CurrencyPair("BTC", "USDT"), {}}; }

class WsExchangeClientTest : public ::testing::Test {
protected:
    WsClientConfig config() {
        WsClientConfig c;
        c.url = "wss://unused.example/private";
        c.client_id = "test-client";
        c.builder = builder;
        c.reconnect_policy.retry_delays = SharedFn<ReconnectDelays()>([] { return ReconnectDelays(5, 10ms); });
        c.reconnect_policy.max_delay = 40ms;
        c.reconnect_policy.on_connect_failed = SharedFn<void()>([this] { ++failed_openings; });
        c.retry_config = WsRetryConfig{RetryConfig{3, 100ms}, 3s};
        c.connect_options.ca_file = ca.ca_file();
        c.connect_options.connect_timeout = 3s;
        c.connect_options.close_timeout = 3s;
        return c;
    }

    template <class T>
    T run(platform::async::Awaitable<T> task) {
        return support::run_on_pool(pool, std::move(task), 10s);
    }

    std::shared_ptr<WsExchangeClient> connect(WsClientConfig c) {
        auto client = run(WsExchangeClient::connect(std::move(c)));
        if (!client) throw std::runtime_error("connect failed: " + client.error().display());
        return *client;
    }

    std::string next_text(platform::async::BackpressuredReceiver<SharedMessage>& rx) {
        auto message = support::receive_within(pool, rx, "the next message");
        return message ? (*message)->payload : "<" + message.error().display() + ">";
    }

    std::size_t count(Level level, const std::string& message) {
        return capture->count({.level = level, .target = target, .message = message});
    }

    platform::log::ScopedCapture capture;
    std::atomic<int> failed_openings{0};
    support::TestCa ca;
    support::WsExchangeStandIn stand_in{ca};
    std::shared_ptr<TestBuilder> builder = std::make_shared<TestBuilder>(stand_in.url());
    platform::async::Runtime pool{2};
};

// The stand-in numbers its connections from 1, as the REST stand-in does; a number it has not given fails the test,
// naming it, rather than reading as a connection that received nothing.
TEST_F(WsExchangeClientTest, TheStandInsConnectionsCountFromOneAndOneNotMadeFailsNamingIt) {
    auto client = connect(config());
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() >= 1 && !stand_in.texts(1).empty(); }));
    EXPECT_EQ(stand_in.connections(), 1u);
    EXPECT_NONFATAL_FAILURE(stand_in.texts(2),
                            "The stream stand-in has no connection 2: it accepted 1, numbered from 1");
    EXPECT_NONFATAL_FAILURE(stand_in.frames(0), "The stream stand-in has no connection 0: it accepted 1");
}

TEST_F(WsExchangeClientTest, LoginFirstThenAfterADropLoginResubscriptionsAndNothingLostOrRepeated) {
    auto client = connect(config());
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() >= 1 && !stand_in.texts(1).empty(); }));
    EXPECT_EQ(stand_in.texts(1).front(), std::string("auth:key:") + planted_secret);

    ASSERT_TRUE(run(client->subscribe_topic({entry("a"), entry("b")})));
    EXPECT_EQ(client->subscriptions->size(), 2u);
    auto rx = client->message_receiver();
    for (auto text : {"m1", "m2", "m3"}) stand_in.send(Message::text(text));
    stand_in.drop();

    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() >= 2 && stand_in.texts(2).size() >= 3; }))
        << capture->report();
    auto second = stand_in.texts(2);
    EXPECT_EQ(second[0], std::string("auth:key:") + planted_secret);
    std::sort(second.begin() + 1, second.end());
    EXPECT_EQ(std::vector<std::string>(second.begin() + 1, second.end()), (std::vector<std::string>{"sub:a", "sub:b"}));

    EXPECT_EQ(next_text(rx), "m1");
    EXPECT_EQ(next_text(rx), "m2");
    EXPECT_EQ(next_text(rx), "m3");
    stand_in.send(Message::text("m4"));
    // The new connection's answers and m4, in the order the stand-in wrote them: it may answer a subscription it
    // has recorded only after m4 went out.
    std::vector<std::string> after;
    for (int i = 0; i < 3; ++i) after.push_back(next_text(rx));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::string>{"m4", "ok:a", "ok:b"}));
    EXPECT_EQ(stand_in.texts(2).size(), 3u);  // exactly one subscription per recorded topic

    EXPECT_EQ(count(Level::Info, "[test-client] Sent authentication"), 2u);
    EXPECT_EQ(
        capture->count({.level = Level::Info,
                        .target = target,
                        .contains = "[test-client] (establish) Sent a subscription message: SubscriptionMessage {"}),
        2u);
    EXPECT_FALSE(capture->logged({.contains = planted_secret})) << capture->report();
}

TEST_F(WsExchangeClientTest, ABuilderThatAwaitsTheLoginAnswerHoldsTheResubscriptionsUntilItCame) {
    builder->awaits_login = true;
    auto connecting = platform::async::spawn_future(pool.executor(), WsExchangeClient::connect(config()));
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() >= 1 && stand_in.texts(1).size() == 1; }));
    stand_in.send(Message::text("hello"));  // not the answer
    EXPECT_NE(connecting.wait_for(0s), std::future_status::ready);
    stand_in.send(Message::text("login:ok"));
    ASSERT_EQ(connecting.wait_for(10s), std::future_status::ready);
    auto client = connecting.get();
    ASSERT_TRUE(client) << client.error().display();
    ASSERT_TRUE(run((*client)->subscribe_topic({entry("a")})));

    stand_in.drop();
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() >= 2 && stand_in.texts(2).size() == 1; }));
    EXPECT_EQ(stand_in.texts(2).front(), std::string("auth:key:") + planted_secret);
    stand_in.send(Message::text("login:ok"));
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() >= 2 && stand_in.texts(2).size() == 2; }))
        << capture->report();
    EXPECT_EQ(stand_in.texts(2)[1], "sub:a");

    // A refused login fails the opening; the first connection's schedule ends with it here.
    builder->awaits_login = true;
    auto refused_config = config();
    refused_config.reconnect_policy.stop_after_first_failure = true;
    const auto before = stand_in.connections();
    auto refusing =
        platform::async::spawn_future(pool.executor(), WsExchangeClient::connect(std::move(refused_config)));
    ASSERT_TRUE(
        stand_in.wait_until([&] { return stand_in.connections() > before && stand_in.texts(before + 1).size() == 1; }));
    stand_in.send(Message::text("login:no:60009 Login failed."));
    ASSERT_EQ(refusing.wait_for(10s), std::future_status::ready);
    auto refused = refusing.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(),
              "Websocket error: WebSocket protocol error: Login refused by the exchange: 60009 Login failed.");
    EXPECT_EQ(count(Level::Error, "[test-client] Login refused by the exchange: 60009 Login failed."), 1u)
        << capture->report();
}

// What an opening read while it waited for the re-subscriptions' answers, the answers included, is read at the
// opening and delivered once, before what comes after it.
TEST_F(WsExchangeClientTest, WhatTheOpeningReadIsDeliveredOnce) {
    auto client = connect(config());
    ASSERT_TRUE(run(client->subscribe_topic({entry("a")})));
    auto rx = client->message_receiver();
    builder->awaits_subscriptions = true;  // from the next opening on
    stand_in.ignore_topic("a");            // answered by the test below
    stand_in.drop();
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() >= 2 && stand_in.texts(2).size() == 2; }))
        << capture->report();
    ASSERT_EQ(stand_in.texts(2)[1], "sub:a");
    const std::vector<std::string> sent = {"before the answer", "ok:a", "after the answer", "last"};
    for (const auto& text : sent) stand_in.send(Message::text(text));
    std::vector<std::string> received;
    for (std::size_t i = 0; i < sent.size(); ++i) received.push_back(next_text(rx));
    EXPECT_EQ(received, sent) << "what the opening read is delivered once";
}

TEST_F(WsExchangeClientTest, OutageFarLongerThanTheScheduleAndAServerCloseBothEndInAReconnection) {
    auto client = connect(config());
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() >= 1 && !stand_in.texts(1).empty(); }));
    // 5 × 10 ms of schedule, then 40 ms pauses: thirty refusals are an outage of over a second.
    stand_in.server().refuse_upgrades(503, "maintenance", 30);
    stand_in.drop();
    // The login read on the new connection: the stand-in now takes frames to push to it.
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() == 2 && !stand_in.texts(2).empty(); }, 20s));
    EXPECT_GE(failed_openings.load(), 30);
    // One line per failed attempt, numbered, with why and the pause that follows (the schedule's, then doubling up
    // to the longest), and no line of the opening's own besides.
    std::vector<std::string> attempts;
    for (const auto& event : capture->matching({.level = Level::Error, .target = target}))
        if (event.message.starts_with("[test-client] Reconnection attempt ")) attempts.push_back(event.message);
    ASSERT_GE(attempts.size(), 30u) << capture->report();
    for (std::size_t n = 1; n <= attempts.size(); ++n) {
        const std::string pause = n < 5 ? "10ms" : n == 5 ? "20ms" : "40ms";
        EXPECT_TRUE(
            attempts[n - 1].starts_with("[test-client] Reconnection attempt " + std::to_string(n) + " failed: "))
            << attempts[n - 1];
        EXPECT_TRUE(attempts[n - 1].ends_with("503 Service Unavailable; trying again in " + pause)) << attempts[n - 1];
    }
    EXPECT_FALSE(
        capture->logged({.level = Level::Error, .target = target, .contains = "(establish) Failed to connect"}))
        << capture->report();

    stand_in.close(1001, "rotation");
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() == 3 && !stand_in.texts(3).empty(); }));
    EXPECT_EQ(stand_in.texts(3).front(), std::string("auth:key:") + planted_secret);
    EXPECT_EQ(count(Level::Info, "[test-client] Received Close frame, closing this websocket connection"), 1u);
}

TEST_F(WsExchangeClientTest, AReconnectRequestEndsTheConnectionAfterWhatIsQueuedAndOpensAFreshOne) {
    auto client = connect(config());
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() >= 1 && !stand_in.texts(1).empty(); }));
    ASSERT_TRUE(run(client->subscribe_topic({entry("a")})));
    const int urls = builder->url_calls.load();
    ASSERT_TRUE(client->reconnect());
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() == 2 && stand_in.texts(2).size() >= 2; }))
        << capture->report();
    EXPECT_EQ(builder->url_calls.load(), urls + 1);  // the new opening asked for its address
    EXPECT_EQ(stand_in.texts(2), (std::vector<std::string>{std::string("auth:key:") + planted_secret, "sub:a"}));
    const auto frames = stand_in.frames(1);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().kind, MessageKind::close);
    EXPECT_EQ(count(Level::Info, "[test-client] Sent a Close frame to reconnect"), 1u);
    // Its answer can only come once the fresh connection is the stream's: a client dropped while the reconnection
    // is still under way ends the half-opened connection with the reconnection, without a Close frame.
    ASSERT_TRUE(run(client->subscribe_topic({entry("b")})));
    client.reset();
    EXPECT_TRUE(stand_in.wait_until([&] {
        return stand_in.connections() >= 2 && stand_in.frames(2).size() > 0 &&
               stand_in.frames(2).back().kind == MessageKind::close;
    })) << capture->report();
}

TEST_F(WsExchangeClientTest, EndsWithItsLastOwner) {
    auto c = config();
    // The first beat goes at once; a long interval keeps a busy machine from taking the stream for silent.
    c.heartbeat_config = HeartbeatConfig{RetryConfig{5, 1s}, 10s, 500ms};
    auto client = connect(c);
    auto rx = client->message_receiver();
    ASSERT_TRUE(stand_in.wait_until(
        [&] { return stand_in.connections() >= 1 && stand_in.texts(1).size() >= 2; }));  // login, then a heartbeat
    const auto ended = client->ended();
    client.reset();

    ASSERT_TRUE(stand_in.wait_until([&] {
        auto frames = stand_in.frames(1);
        return std::any_of(frames.begin(), frames.end(),
                           [](const Message& m) { return m.kind == MessageKind::close && m.close_code == 1000; });
    })) << capture->report();
    ASSERT_TRUE(stand_in.wait_until([&] { return ended.stop_requested(); })) << capture->report();
    // The heartbeat's answers received before the end come first.
    auto text = next_text(rx);
    while (text == "pong") text = next_text(rx);
    EXPECT_EQ(text, "<receiving from an empty and closed channel>");
    EXPECT_EQ(stand_in.connections(), 1u);  // and nothing reconnects
    EXPECT_EQ(count(Level::Info, "[test-client]: Websocket stream closed successfully"), 1u);
}

TEST_F(WsExchangeClientTest, HeartbeatAndPingAnswers) {
    auto c = config();
    c.heartbeat_config = HeartbeatConfig{RetryConfig{5, 1s}, 10s, 500ms};
    auto client = connect(c);
    auto rx = client->message_receiver();  // the reader reads on while someone receives (the pings' answers)
    // The stand-in takes frames to push once it reads the connection (the login has arrived).
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() >= 1 && !stand_in.texts(1).empty(); }));
    stand_in.send(Message::ping("hello"));
    ASSERT_TRUE(stand_in.wait_until([&] {
        auto frames = stand_in.frames(1);
        const auto has = [&](const Message& m) { return std::find(frames.begin(), frames.end(), m) != frames.end(); };
        return has(Message::pong("hello")) && has(Message::pong()) && has(Message::ping()) &&
               has(Message::text("ping"));
    })) << capture->report();
    EXPECT_TRUE(
        capture->logged({.level = Level::Debug, .target = target, .message = "[test-client] Received Ping frame"}));
    EXPECT_TRUE(
        capture->logged({.level = Level::Debug, .target = target, .message = "[test-client] Sent a Pong frame"}));
    EXPECT_TRUE(stand_in.wait_until([&] {
        return capture->logged(
                   {.level = Level::Debug, .target = target, .message = "[test-client] Sent heartbeat: Ping frame"}) &&
               capture->logged(
                   {.level = Level::Debug, .target = target, .message = "[test-client] Sent heartbeat: ping"});
    }));
}

TEST_F(WsExchangeClientTest, AConnectionSilentForThreeHeartbeatsIsTakenAsDroppedAndReplaced) {
    auto c = config();
    c.heartbeat_config = HeartbeatConfig{RetryConfig{5, 1s}, 10s, 100ms};
    auto client = connect(c);
    // The reader reads on while someone receives: without a receiver it would hold the first connection's last
    // message (the heartbeat's answer) and read nothing more, so no silence could be seen.
    auto rx = client->message_receiver();
    ASSERT_TRUE(run(client->subscribe_topic({entry("a")})));
    // The connection after the drop is opened and then answers nothing, not even a ping.
    stand_in.silence_next();
    stand_in.drop();
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() == 3 && stand_in.texts(3).size() >= 2; }))
        << capture->report();
    EXPECT_EQ(stand_in.texts(3)[0], std::string("auth:key:") + planted_secret);
    EXPECT_EQ(stand_in.texts(3)[1], "sub:a");
    EXPECT_GE(count(Level::Warn, "[test-client] Nothing received on the websocket stream for 300ms, reconnecting"), 1u)
        << capture->report();
}

// A venue that answers its ping message in a message of its own is heard by its messages alone: a connection whose
// pings go unanswered stalls although the WebSocket layer goes on answering the Ping frames.
TEST_F(WsExchangeClientTest, AConnectionAnsweredByPongFramesAloneStalls) {
    auto c = config();
    c.heartbeat_config = HeartbeatConfig{RetryConfig{5, 1s}, 10s, 100ms};
    auto client = connect(c);
    auto rx = client->message_receiver();  // the reader reads while someone receives
    ASSERT_TRUE(run(client->subscribe_topic({entry("a")})));
    stand_in.answer_pings(false);
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() == 2 && stand_in.texts(2).size() >= 2; }))
        << capture->report();
    stand_in.answer_pings(true);
    EXPECT_EQ(count(Level::Warn, "[test-client] Nothing received on the websocket stream for 300ms, reconnecting"), 1u)
        << capture->report();
    const auto frames = stand_in.frames(1);
    EXPECT_NE(std::find(frames.begin(), frames.end(), Message::ping()), frames.end());  // the Pong frames' pings
}

// The keep-alive a venue asks of a connection (KuCoin's token answer) replaces the settings': the heartbeat beats at
// its interval, and a connection that hears nothing for its interval and timeout together stalls.
TEST_F(WsExchangeClientTest, TheKeepAliveTheVenueAsksSetsTheBeatAndTheStall) {
    builder->ask_keep_alive(KeepAlive{50ms, 100ms});
    auto c = config();
    c.heartbeat_config = HeartbeatConfig{RetryConfig{5, 1s}, 10s, 20s};
    auto client = connect(c);
    auto rx = client->message_receiver();  // the reader reads while someone receives
    const auto pings = [&](std::size_t connection) {
        const auto texts = stand_in.texts(connection);
        return std::count(texts.begin(), texts.end(), "ping");
    };
    ASSERT_TRUE(stand_in.wait_until([&] { return pings(1) >= 5; })) << pings(1);

    stand_in.answer_pings(false);
    ASSERT_TRUE(stand_in.wait_until([&] { return stand_in.connections() == 2; })) << capture->report();
    stand_in.answer_pings(true);
    EXPECT_EQ(count(Level::Warn, "[test-client] Nothing received on the websocket stream for 150ms, reconnecting"), 1u)
        << capture->report();
}

TEST_F(WsExchangeClientTest, AnAddressTheBuilderCannotObtainIsAFailedAttemptAndNeverDialled) {
    builder->fail_urls = 2;
    auto client = connect(config());
    EXPECT_EQ(builder->url_calls.load(), 3);
    EXPECT_EQ(failed_openings.load(), 2);
    EXPECT_EQ(stand_in.connections(), 1u);
    EXPECT_EQ(count(Level::Error,
                    "[test-client] (establish) Failed to obtain the websocket address: listen key request failed"),
              2u);

    auto fail_fast = config();
    fail_fast.reconnect_policy.stop_after_first_failure = true;
    builder->fail_urls = 1;
    auto refused = run(WsExchangeClient::connect(fail_fast));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "Websocket error: URL error: listen key request failed");
}

TEST_F(WsExchangeClientTest, Subscriptions) {
    auto c = config();
    c.retry_config = WsRetryConfig{RetryConfig{2, 60ms}, 200ms};
    auto client = connect(c);

    ASSERT_TRUE(run(client->subscribe_topic({entry("a")})));
    EXPECT_TRUE(client->subscriptions->contains(entry("a")));
    EXPECT_EQ(count(Level::Info, "[test-client]: Successfully subscribed to topic 'a'."), 1u);
    EXPECT_EQ(count(Level::Debug, "Finished subscription."), 1u);

    auto again = run(client->subscribe_topic({entry("b"), entry("a")}));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().display(), "Topic 'a' is already subscribed");
    EXPECT_TRUE(client->subscriptions->contains(entry("b")));  // done before the error stays done

    stand_in.refuse_topic("r", "unknown topic");
    auto refused = run(client->subscribe_topic({entry("r")}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "Topic 'r' was refused by the exchange: unknown topic");
    EXPECT_EQ(count(Level::Warn, "[test-client]: Topic 'r' was refused by the exchange: unknown topic"), 1u);
    EXPECT_FALSE(client->subscriptions->contains(entry("r")));

    stand_in.ignore_topic("x");
    auto timed_out = run(client->subscribe_topic({entry("x")}));
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error().display(), "Timeout after 200ms when subscribing to 'x'");
    EXPECT_EQ(count(Level::Warn, "[test-client]: Timeout when subscribing to topic 'x'."), 1u);
    EXPECT_LE(count(Level::Warn, "[test-client]: Trying to subscribe to topic 'x'."), 2u);  // at most max_retries
    EXPECT_FALSE(client->subscriptions->contains(entry("x")));

    // Cancelled midway: nothing recorded.
    auto cancelled = run(platform::async::race(platform::async::RaceStart::InOrder,
                                               client->subscribe_topic({entry("x")}), platform::async::sleep(20ms)));
    EXPECT_EQ(cancelled.index(), 1u);
    EXPECT_FALSE(client->subscriptions->contains(entry("x")));

    ASSERT_TRUE(run(client->unsubscribe_topic({entry("b")})));
    EXPECT_FALSE(client->subscriptions->contains(entry("b")));
    EXPECT_EQ(count(Level::Info, "[test-client]: Successfully unsubscribed from topic 'b'."), 1u);
    auto unknown = run(client->unsubscribe_topic({entry("b")}));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().display(), "Topic 'b' has not been subscribed before");

    stand_in.ignore_topic("a");
    auto unsub_timeout = run(client->unsubscribe_topic({entry("a")}));
    ASSERT_FALSE(unsub_timeout);
    EXPECT_EQ(unsub_timeout.error().display(), "Timeout after 200ms when subscribing to 'a'");
    EXPECT_EQ(count(Level::Warn, "[test-client]: Timeout when unsubscribing from topic 'a'."), 1u);
    EXPECT_TRUE(client->subscriptions->contains(entry("a")));  // still recorded
}

TEST_F(WsExchangeClientTest, SharedTopicsAreSubscribedByTheFirstHolderAndUnsubscribedByTheLast) {
    auto client = connect(config());
    const auto texts = [&] { return stand_in.texts(1); };
    const auto sent = [&](const std::string& text) { return std::ranges::count(texts(), text); };

    ASSERT_TRUE(run(client->hold_topic({entry("a")})));
    ASSERT_TRUE(run(client->hold_topic({entry("a")})));
    EXPECT_EQ(sent("sub:a"), 1);
    ASSERT_TRUE(run(client->release_topic({entry("a")})));
    EXPECT_TRUE(client->subscriptions->contains(entry("a")));
    EXPECT_EQ(sent("unsub:a"), 0);
    ASSERT_TRUE(run(client->release_topic({entry("a")})));
    EXPECT_EQ(sent("unsub:a"), 1);
    EXPECT_FALSE(client->subscriptions->contains(entry("a")));

    // A topic recorded by a plain subscription counts as subscribed; a refused one holds nothing.
    ASSERT_TRUE(run(client->subscribe_topic({entry("b")})));
    ASSERT_TRUE(run(client->hold_topic({entry("b")})));
    EXPECT_EQ(sent("sub:b"), 1);
    stand_in.refuse_topic("r", "unknown topic");
    auto refused = run(client->hold_topic({entry("c"), entry("r")}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "Topic 'r' was refused by the exchange: unknown topic");
    ASSERT_TRUE(stand_in.wait_until([&] { return sent("unsub:c") == 1; }));  // "c" of the failed call released
    EXPECT_FALSE(client->subscriptions->contains(entry("c")));
}

TEST_F(WsExchangeClientTest, ASubscriptionEndsAtOnceWhenTheStreamEnds) {
    auto c = config();
    c.retry_config = WsRetryConfig{RetryConfig{std::nullopt, 50ms}, 5s};
    auto client = connect(c);
    stand_in.ignore_topic("x");
    auto waiting = platform::async::spawn_future(pool.executor(), client->subscribe_topic({entry("x")}));
    ASSERT_TRUE(stand_in.wait_until(
        [&] { return stand_in.connections() >= 1 && stand_in.texts(1).size() >= 3; }));  // login, sub, a re-send
    client->close();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    auto ended = waiting.get();
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().display(), "Websocket stream had ended");

    ASSERT_TRUE(stand_in.wait_until([&] { return client->ended().stop_requested(); }));
    auto closed_queue = run(client->subscribe_topic({entry("y")}));
    ASSERT_FALSE(closed_queue);
    EXPECT_EQ(closed_queue.error().display(), "Send error: sending on a closed channel");
    ASSERT_NE(closed_queue.error().refused_item(), nullptr);
    EXPECT_EQ(closed_queue.error().refused_item()->message, Message::text("sub:y"));
}

}  // namespace
}  // namespace exchange_client_test
}  // namespace zq_core::client::ws

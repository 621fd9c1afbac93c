// The private stream against the loopback Bybit stand-in: login and subscription first on every connection, and
// confirmed before it counts, pushes in order and exactly once across a reconnection, refused attempts with growing
// waits, silence, refused or unanswered logins and subscriptions, pings, and secrets kept out of the log.

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "bybit/ws/client/private_client.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "support/bybit_stand_in.h"
#include "support/bybit_ws_stand_in.h"
#include "support/fixtures.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"

namespace bybit::ws::client {
namespace {

namespace asio = boost::asio;
namespace json = platform::json;
using namespace std::chrono_literals;
using platform::log::Level;
using support::BybitPrivateStandIn;
using support::BybitWsAction;
using support::BybitWsPlan;

constexpr const char* key = "the-key";
constexpr const char* secret = "planted-secret-7f3a";
constexpr const char* reconnect_target = "bybit::ws::client::private";

const support::TestCa& test_ca() {
    static const support::TestCa ca;
    return ca;
}

ClientOptions quick_options() {
    ClientOptions options;
    options.api_key = key;
    options.api_secret = secret;
    options.ca_file = test_ca().ca_file();
    options.connect_timeout = 5s;
    options.first_retry_wait = 10ms;
    options.max_retry_wait = 40ms;
    return options;
}

// An order push whose id is `id` (the recorded push, relabelled).
std::string order_push(const std::string& recorded, int id) {
    std::string text = recorded;
    const std::string from = R"("id": "5923240c6880ab-c59f-420b-9adb-3639adc9dd90")";
    text.replace(text.find(from), from.size(), R"("id": ")" + std::to_string(id) + "\"");
    return text;
}

// Runs `body` with a stream connected to the stand-in.
void with_stream(BybitPrivateStandIn& stand_in, const std::function<asio::awaitable<void>(ReconnectingStream&)>& body,
                 ClientOptions options = quick_options(),
                 std::vector<models::Topic> topics = {models::Topic::OrderLinear}) {
    support::run_coroutine([&]() -> asio::awaitable<void> {
        PrivateClient client;
        auto connecting = client.connect_to(stand_in.url(), std::move(topics), std::move(options));
        auto stream = co_await std::move(connecting);
        if (!stream) {
            ADD_FAILURE() << stream.error().display();
            co_return;
        }
        co_await body(**stream);
    });
}

// Pulls until `count` order pushes have come out; their ids in order. Empty items and replies are counted.
struct Pulled {
    std::vector<std::string> push_ids;
    std::size_t empty = 0;
    std::vector<models::Operation> operations;
};

asio::awaitable<void> pull_pushes(ReconnectingStream& stream, Pulled& pulled, std::size_t count) {
    while (pulled.push_ids.size() < count) {
        Item item = co_await stream.next();
        if (!item) {
            ++pulled.empty;
            continue;
        }
        if (const auto* operation = std::get_if<models::Operation>(&*item)) {
            pulled.operations.push_back(*operation);
        } else if (const auto* push = std::get_if<models::OrderPush>(&std::get<models::Response>(*item))) {
            pulled.push_ids.push_back(push->id);
        }
    }
}

std::vector<std::string> client_texts(const BybitPrivateStandIn& stand_in, std::size_t connection) {
    std::vector<std::string> texts;
    for (const auto& frame : stand_in.journal(connection))
        if (frame.from_client && frame.message.kind == platform::net::ws::MessageKind::text)
            texts.push_back(frame.message.payload);
    return texts;
}

TEST(BybitPrivateStream, LogsInSubscribesAndReconnectsAfterADropWithEveryPushOnce) {
    KN_LOAD_FIXTURE(recorded, "bybit/v5/ws/private/order.push.json");
    platform::log::ScopedCapture capture;
    BybitPrivateStandIn stand_in(test_ca(), key, secret);
    stand_in.plan({.after_subscription = {BybitWsAction::push(order_push(*recorded, 1)),
                                          BybitWsAction::push(order_push(*recorded, 2)), BybitWsAction::drop()}});
    stand_in.plan(
        {.after_subscription = {BybitWsAction::push(order_push(*recorded, 3)), BybitWsAction::close(1000, "bye")}});
    stand_in.plan({.after_subscription = {BybitWsAction::push(order_push(*recorded, 4))}});

    Pulled pulled;
    with_stream(stand_in,
                [&](ReconnectingStream& stream) -> asio::awaitable<void> { co_await pull_pushes(stream, pulled, 4); },
                quick_options(), {models::Topic::OrderLinear, models::Topic::ExecutionLinear});

    EXPECT_EQ(pulled.push_ids, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(pulled.empty, 2u);  // one per reconnection
    ASSERT_EQ(stand_in.connections(), 3u);
    EXPECT_EQ(stand_in.bad_logins(), 0u);
    std::vector<std::string> logins;
    for (std::size_t c = 0; c < 3; ++c) {
        const auto texts = client_texts(stand_in, c);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_TRUE(texts[0].starts_with(R"({"args":["the-key",)")) << texts[0];
        EXPECT_EQ(texts[1], R"({"args":["order.linear","execution.linear"],"op":"subscribe"})");
        logins.push_back(texts[0]);
    }
    EXPECT_NE(logins[0], logins[1]);  // a fresh expiry and signature each time, or the same millisecond at best
    EXPECT_EQ(
        capture->count(
            {.level = Level::Warn, .target = reconnect_target, .message = "Reconnecting to " + stand_in.url() + "..."}),
        2u);
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .target = "bybit::ws::client",
                              .message = "Connection closed (received CLOSE frame): bye (1000)"}),
              1u);
    EXPECT_FALSE(capture->logged({.contains = secret})) << capture->dump();
    for (const auto& login : logins) {
        const auto parsed = json::from_str<json::Value>(login);
        ASSERT_TRUE(parsed);
        const std::string signature = *(*parsed->find("args")->if_array())[2].if_string();
        EXPECT_FALSE(capture->logged({.contains = signature}));
    }
}

TEST(BybitPrivateStream, RefusedAttemptsWaitLongerUpToTheCapAndStartAgainAfterASuccess) {
    platform::log::ScopedCapture capture;
    BybitPrivateStandIn stand_in(test_ca(), key, secret);
    const auto failures = [&] { return capture->count({.level = Level::Error, .target = reconnect_target}); };

    with_stream(stand_in, [&](ReconnectingStream& stream) -> asio::awaitable<void> {
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(
                stand_in.wait_until([&](const BybitPrivateStandIn& s) { return s.connections() == round + 1u; }));
            stand_in.refuse_upgrades(503, "maintenance");
            EXPECT_TRUE(stand_in.act(BybitWsAction::close(1001, "going")));
            const std::size_t enough = failures() + 5;
            std::thread opener([&] {
                EXPECT_TRUE(stand_in.wait_until([&](const auto&) { return failures() >= enough; }));
                stand_in.accept_upgrades();
            });
            // Replies of the connection, then the one empty item of the reconnection.
            for (;;) {
                Item item = co_await stream.next();
                if (!item) break;
            }
            opener.join();
        }
    });

    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .target = reconnect_target,
                                 .message = "Failed to reconnect: Connection rejected: maintenance"}));
    std::vector<std::string> waits;
    for (const auto& event : capture->matching({.level = Level::Warn, .target = reconnect_target}))
        if (event.message.starts_with("Try again in ")) waits.push_back(event.message);
    const std::vector<std::string> expected{"Try again in 0.01 second", "Try again in 0.02 second",
                                            "Try again in 0.04 second", "Try again in 0.04 second",
                                            "Try again in 0.04 second"};
    ASSERT_GE(waits.size(), 10u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), waits.begin())) << capture->dump();
    // After the success the waits start again at the first.
    const auto second_round = std::find(waits.begin() + 5, waits.end(), "Try again in 0.01 second");
    ASSERT_NE(second_round, waits.end());
    ASSERT_GE(waits.end() - second_round, 5);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), second_round));
    EXPECT_TRUE(stand_in.wait_until([](const BybitPrivateStandIn& s) { return s.connections() == 3u; }));
}

TEST(BybitPrivateStream, ASilentConnectionIsReplaced) {
    platform::log::ScopedCapture capture;
    BybitPrivateStandIn stand_in(test_ca(), key, secret);
    stand_in.plan({.answer_pings = false, .after_subscription = {BybitWsAction::silence()}});
    ClientOptions options = quick_options();
    options.heartbeat_interval = 100ms;
    options.stall_limit = 500ms;

    with_stream(
        stand_in,
        [&](ReconnectingStream& stream) -> asio::awaitable<void> {
            for (;;) {
                Item item = co_await stream.next();
                if (!item) break;
            }
        },
        options);

    // The stand-in counts the new connection on its own thread, maybe after the client already has it.
    EXPECT_TRUE(stand_in.wait_until([](const BybitPrivateStandIn& s) { return s.connections() >= 2; }));
    EXPECT_EQ(stand_in.connections(), 2u);
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .target = "bybit::ws::client",
                                 .message = "Connection stalled: nothing received for 500ms"}))
        << capture->dump();
    const auto texts = client_texts(stand_in, 0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), R"({"op":"ping"})"), texts.end());
}

TEST(BybitPrivateStream, ConnectedOnlyOnceBybitHasAnsweredTheLoginAndTheSubscriptionAndPingsAreAnswered) {
    platform::log::ScopedCapture capture;
    BybitPrivateStandIn stand_in(test_ca(), key, secret);
    stand_in.plan({.subscription_reply_delay = 300ms,
                   .after_subscription = {BybitWsAction::send(platform::net::ws::Message::ping("abc"))}});
    ClientOptions options = quick_options();
    options.heartbeat_interval = 50ms;

    std::vector<Item> items;
    with_stream(
        stand_in,
        [&](ReconnectingStream& stream) -> asio::awaitable<void> {
            // The late answer had been sent when the connection was handed out.
            const auto journal = stand_in.journal(0);
            EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const support::BybitWsFrame& frame) {
                return !frame.from_client && frame.message.payload.find(R"("op":"subscribe")") != std::string::npos;
            }));
            for (int i = 0; i < 3; ++i) items.push_back(co_await stream.next());
            // The heartbeat's pings keep the client sending (and Bybit answering), so the pongs reach the journal.
            const auto pongs = [&] {
                std::size_t count = 0;
                for (const auto& frame : stand_in.journal(0))
                    count += frame.message.kind == platform::net::ws::MessageKind::pong ? 1 : 0;
                return count;
            };
            for (int pulls = 0; pulls < 200 && pongs() < 2; ++pulls) (void)co_await stream.next();
        },
        options);

    // The answers are still handed out, first.
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(items[0] && items[1]);
    EXPECT_TRUE(std::get<models::Authentication>(std::get<models::Operation>(*items[0])).success);
    EXPECT_TRUE(std::get<models::Subscription>(std::get<models::Operation>(*items[1])).success);
    EXPECT_FALSE(items[2]);  // the ping
    EXPECT_TRUE(capture->logged({.level = Level::Debug, .message = "Received PING frame: abc"}));
    std::vector<std::string> pongs;
    for (const auto& frame : stand_in.journal(0))
        if (frame.message.kind == platform::net::ws::MessageKind::pong) pongs.push_back(frame.message.payload);
    // The WebSocket layer's echo and the stream's own empty pong.
    EXPECT_NE(std::find(pongs.begin(), pongs.end(), "abc"), pongs.end());
    EXPECT_NE(std::find(pongs.begin(), pongs.end(), ""), pongs.end());
}

TEST(BybitPrivateStream, ARefusedOrUnansweredLoginOrSubscriptionFailsTheFirstConnectionWithBybitsText) {
    struct Case {
        BybitWsPlan plan;
        std::string error;
    };
    const std::vector<Case> cases{
        {{.refuse_login = true}, "Login refused by Bybit: Request not authorized"},
        {{.refuse_subscription = true}, "Subscription refused by Bybit: Request not authorized"},
        {{.subscription_reply_delay = 3s}, "No answer to the login and subscription within 300ms"},
    };
    for (const auto& [plan, error] : cases) {
        platform::log::ScopedCapture capture;
        BybitPrivateStandIn stand_in(test_ca(), key, secret);
        stand_in.plan(plan);
        ClientOptions options = quick_options();
        options.connect_timeout = 300ms;
        support::run_coroutine([&]() -> asio::awaitable<void> {
            PrivateClient client;
            auto connecting = client.connect_to(stand_in.url(), {models::Topic::OrderLinear}, options);
            auto stream = co_await std::move(connecting);
            if (stream) {
                ADD_FAILURE() << "connected: " << error;
                co_return;
            }
            EXPECT_EQ(stream.error().display(), error);
        });
        EXPECT_FALSE(capture->logged({.contains = secret}));
    }
}

TEST(BybitPrivateStream, ARefusedReconnectionIsRetriedAndCountsOnlyOnceConfirmed) {
    platform::log::ScopedCapture capture;
    BybitPrivateStandIn stand_in(test_ca(), key, secret);
    stand_in.plan({.after_subscription = {BybitWsAction::drop()}});
    stand_in.plan({.refuse_login = true});
    stand_in.plan({.refuse_subscription = true});

    with_stream(stand_in, [&](ReconnectingStream& stream) -> asio::awaitable<void> {
        EXPECT_EQ(stream.connections(), 1u);
        for (;;) {
            Item item = co_await stream.next();
            if (!item) break;  // the reconnection
        }
        EXPECT_EQ(stream.connections(), 2u);
    });

    EXPECT_EQ(stand_in.connections(), 4u);
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .target = reconnect_target,
                                 .message = "Failed to reconnect: Login refused by Bybit: Request not authorized"}));
    EXPECT_TRUE(
        capture->logged({.level = Level::Error,
                         .target = reconnect_target,
                         .message = "Failed to reconnect: Subscription refused by Bybit: Request not authorized"}));
}

TEST(BybitPrivateStream, FirstConnectionFailureGoesToTheCaller) {
    BybitPrivateStandIn stand_in(test_ca(), key, secret);
    stand_in.refuse_upgrades(401, "");
    support::run_coroutine([&]() -> asio::awaitable<void> {
        PrivateClient client;
        auto connecting = client.connect_to(stand_in.url(), {models::Topic::OrderSpot}, quick_options());
        auto stream = co_await std::move(connecting);
        if (stream) {
            ADD_FAILURE() << "connected";
            co_return;
        }
        EXPECT_EQ(stream.error().kind(), ClientError::Kind::ConnectRejected);
        EXPECT_EQ(stream.error().status(), 401);
        EXPECT_EQ(stream.error().display(), "Connection rejected: Unknown reason");
    });
}

}  // namespace
}  // namespace bybit::ws::client

// The live stream against a loopback WebSocket stand-in: subscription, rows, pings, the service's error
// messages, refused and failed connections, and reconnection after a drop, a close or a silence.

#include <deque>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <gtest/gtest.h>

#include "kestrelon/datasource/client.h"
#include "kestrelon/datasource/test_env.h"
#include "platform/async/time.h"
#include "platform/log/capture_sink.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"
#include "support/ws_server.h"

namespace kestrelon::datasource {
namespace datasource_stream_test {
namespace {

namespace asio = boost::asio;
namespace ws = platform::net::ws;
using namespace std::chrono_literals;
using platform::log::Level;
using support::WsServer;
using support::WsServerSession;
using testing::ScopedEnv;

constexpr const char* topic = "candles-1m-BTC/USDT-x|Normalized";
constexpr const char* target = "kestrelon::datasource::client";

const support::TestCa& test_ca() {
    static const support::TestCa ca;
    return ca;
}

DataSourceOptions quick_options() {
    DataSourceOptions options;
    options.ca_file = test_ca().ca_file();
    options.connect_timeout = 2s;
    options.first_backoff = 10ms;
    options.max_backoff = 40ms;
    return options;
}

std::string row_message(int index) {
    return std::string("[\"") + topic + "\",{\"start\":\"" + std::to_string(index) + "\",\"confirm\":\"true\"}]";
}

StreamItem row_item(int index) { return StreamRow(topic, {{"start", std::to_string(index)}, {"confirm", "true"}}); }

// The item that marks a reconnection.
const StreamItem resubscribed = Resubscribed{};

// What the server side saw, shared with the test thread.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> subscriptions;
    std::vector<ws::Message> controls;           // pings and pongs the client sent, over all sessions
    std::deque<std::vector<ws::Message>> plans;  // per session, in order: the messages the server sends

    std::vector<ws::Message> next_plan() {
        std::lock_guard lock(mutex);
        if (plans.empty()) return {};
        auto plan = std::move(plans.front());
        plans.pop_front();
        return plan;
    }
};

// Reads the subscription, sends the session's planned messages (a "!drop" text drops the connection, a
// "!silent" text stops sending and reading with the connection left open, a binary message "!raw<bytes>" sends the
// bytes as they are), then reads until the client goes.
support::WsSessionScript planned_script(Seen& seen) {
    return [&seen](WsServerSession& session) -> asio::awaitable<void> {
        auto subscription = co_await session.read();
        if (!subscription) co_return;
        {
            std::lock_guard lock(seen.mutex);
            seen.subscriptions.push_back(subscription->payload);
        }
        for (auto& message : seen.next_plan()) {
            if (message.kind == ws::MessageKind::text && message.payload == "!drop") {
                session.drop();
                co_return;
            }
            if (message.kind == ws::MessageKind::binary && message.payload.starts_with("!raw")) {
                co_await session.send_raw(message.payload.substr(4));
                continue;
            }
            if (message.kind == ws::MessageKind::text && message.payload == "!silent") {
                // Until the server is destroyed.
                co_await platform::async::sleep(std::chrono::hours(24));
                co_return;
            }
            co_await session.send(std::move(message));
        }
        for (;;) {
            auto message = co_await session.read();
            if (!message || message->kind == ws::MessageKind::close) break;
        }
        std::lock_guard lock(seen.mutex);
        for (auto& frame : session.control_frames()) seen.controls.push_back(frame);
    };
}

// Runs `body` with a stream connected to the server's address.
void with_stream(const std::string& url, const std::function<asio::awaitable<void>(DataStream&)>& body,
                 DataSourceOptions options = quick_options()) {
    ScopedEnv address("DATASOURCE_WS_URL", url);
    support::run_coroutine([&]() -> asio::awaitable<void> {
        DataSourceClient client(options);
        auto connecting = client.connect_stream("the-key", "the-secret", {topic, "d|x|y"});
        auto stream = co_await std::move(connecting);
        if (!stream) {
            ADD_FAILURE() << stream.error().display();
            co_return;
        }
        co_await body(*stream);
    });
}

// The next `count` items.
asio::awaitable<std::vector<StreamItem>> take(DataStream& stream, std::size_t count) {
    std::vector<StreamItem> items;
    while (items.size() < count) items.push_back(co_await stream.next());
    co_return items;
}

TEST(DatasourceStream, SubscribesAndYieldsRowsPingsAndErrorMessages) {
    platform::log::ScopedCapture capture;
    Seen seen;
    seen.plans.push_back({ws::Message::text(row_message(1)), ws::Message::ping("hb-1"),
                          ws::Message::text(R"({"_error":"Invalid topic: d|x|y"})"),
                          ws::Message::binary(R"({"_error":"not as binary"})"), ws::Message::text("garbage"),
                          ws::Message::binary(row_message(2)), ws::Message::pong("p")});
    WsServer server(test_ca(), planned_script(seen));

    std::vector<StreamItem> items;
    with_stream(server.url("/ws"),
                [&](DataStream& stream) -> asio::awaitable<void> { items = co_await take(stream, 7); });

    const StreamItem invalid(StreamRow("invalid_topic", {{"_error", "Invalid topic: d|x|y"}}));
    // An error body counts only as a text message; other messages that hold no row are handed on unread, said why.
    const auto unread = [](std::string message) {
        return StreamItem(UnreadMessage{
            "", "", R"(not a stream message of a topic and a row ["<topic>", {...}]: it is no JSON array)", message});
    };
    const std::vector<StreamItem> expected{
        row_item(1),       StreamItem{}, invalid,     unread(R"({"_error":"not as binary"})"),
        unread("garbage"), row_item(2),  StreamItem{}};
    EXPECT_EQ(items, expected);
    ASSERT_TRUE(server.wait_until([](const WsServer& s) { return s.sessions_finished() == 1; }));
    std::lock_guard lock(seen.mutex);
    ASSERT_EQ(seen.subscriptions.size(), 1u);
    EXPECT_EQ(
        seen.subscriptions[0],
        R"({"api_key":"the-key","api_secret":"the-secret","topics":["candles-1m-BTC/USDT-x|Normalized","d|x|y"]})");
    // The ping is answered exactly once, echoing its payload; the client sends no pings of its own.
    ASSERT_EQ(seen.controls.size(), 1u);
    EXPECT_EQ(seen.controls[0], ws::Message::pong("hb-1"));
    EXPECT_EQ(server.handshakes().size(), 1u);
    EXPECT_EQ(server.handshakes()[0].target, "/ws");

    EXPECT_EQ(capture->count(
                  {.level = Level::Info, .target = target, .message = "Connected to DataSource server successfully"}),
              1u);
    EXPECT_TRUE(capture->logged({.level = Level::Debug, .target = target, .message = "Received ping"}));
    EXPECT_TRUE(capture->logged({.level = Level::Debug, .target = target, .message = "Received pong frame"}));
    EXPECT_FALSE(capture->logged({.contains = "the-secret"})) << capture->report();
}

TEST(DatasourceStream, ReconnectsAfterDropAndCloseWithTheSameSubscription) {
    platform::log::ScopedCapture capture;
    Seen seen;
    seen.plans.push_back(
        {ws::Message::text(row_message(1)), ws::Message::text(row_message(2)), ws::Message::text("!drop")});
    seen.plans.push_back({ws::Message::text(row_message(3)), ws::Message::close(1001, "going away")});
    seen.plans.push_back({ws::Message::text(row_message(4))});
    WsServer server(test_ca(), planned_script(seen));

    std::vector<StreamItem> items;
    with_stream(server.url("/ws"),
                [&](DataStream& stream) -> asio::awaitable<void> { items = co_await take(stream, 6); });

    // Every row once, in order; one item marks each reconnection.
    const std::vector<StreamItem> expected{row_item(1), row_item(2),  resubscribed,
                                           row_item(3), resubscribed, row_item(4)};
    EXPECT_EQ(items, expected);
    {
        std::lock_guard lock(seen.mutex);
        ASSERT_EQ(seen.subscriptions.size(), 3u);
        EXPECT_EQ(seen.subscriptions[1], seen.subscriptions[0]);
        EXPECT_EQ(seen.subscriptions[2], seen.subscriptions[0]);
    }
    EXPECT_EQ(server.handshakes().size(), 3u);
    EXPECT_TRUE(capture->logged({.level = Level::Warn, .target = target, .message = "Received close frame"}));
    EXPECT_TRUE(capture->logged({.level = Level::Warn, .target = target, .contains = "Connection closed: "}));
    EXPECT_EQ(capture->count({.level = Level::Debug, .message = "[DataSourceClient] Successfully reconnected."}), 2u);
    EXPECT_TRUE(server.wait_until([](const WsServer& s) { return s.sessions_finished() == 3; }));
}

// A read its caller gives up (as a run's end does) ends without the line of a dropped connection.
// A frame whose header announces more than a message may hold, or a length with its top bit set, is refused at its
// header: the stream reconnects at once instead of reading the next frames as its payload, and the next row comes.
TEST(DatasourceStream, AnImpossibleFrameLengthIsRefusedAtItsHeaderAndTheStreamReconnects) {
    for (const std::uint64_t length : {std::uint64_t{1} << 63, std::uint64_t{1} << 40}) {
        platform::log::ScopedCapture capture;
        std::string header = {'\x81', '\x7f'};
        for (int shift = 56; shift >= 0; shift -= 8) header.push_back(static_cast<char>((length >> shift) & 0xff));
        const std::string next_frame = std::string{'\x81', static_cast<char>(row_message(1).size())} + row_message(1);
        Seen seen;
        seen.plans.push_back({ws::Message::binary("!raw" + header + next_frame)});
        seen.plans.push_back({ws::Message::text(row_message(2))});
        WsServer server(test_ca(), planned_script(seen));

        std::vector<StreamItem> items;
        with_stream(server.url("/ws"),
                    [&](DataStream& stream) -> asio::awaitable<void> { items = co_await take(stream, 2); });

        const std::vector<StreamItem> expected{resubscribed, row_item(2)};
        EXPECT_EQ(items, expected) << length;
        EXPECT_TRUE(
            capture->logged({.level = Level::Warn,
                             .target = target,
                             .contains = "WebSocket protocol error: A frame's length exceeds the message limit of "}))
            << length << "\n"
            << capture->report();
        EXPECT_EQ(server.handshakes().size(), 2u) << length;
    }
}

TEST(DatasourceStream, AReadItsCallerCancelsIsNoDroppedConnection) {
    platform::log::ScopedCapture capture;
    Seen seen;
    seen.plans.push_back({ws::Message::text(row_message(1))});
    WsServer server(test_ca(), planned_script(seen));
    with_stream(server.url("/ws"), [&](DataStream& stream) -> asio::awaitable<void> {
        EXPECT_EQ(co_await stream.next(), row_item(1));
        auto waited = co_await platform::async::timeout(std::chrono::milliseconds(200), stream.next());
        EXPECT_FALSE(waited.has_value()) << "nothing more was sent";
    });
    EXPECT_FALSE(capture->logged({.level = Level::Warn, .target = target, .contains = "Connection closed"}))
        << capture->report();
}

TEST(DatasourceStream, SilentConnectionIsClosedAndReplaced) {
    platform::log::ScopedCapture capture;
    Seen seen;
    // The first server goes silent with TCP still open: it neither sends nor reads (so answers no ping).
    seen.plans.push_back({ws::Message::text(row_message(1)), ws::Message::text("!silent")});
    seen.plans.push_back({ws::Message::text(row_message(2))});
    WsServer server(test_ca(), planned_script(seen));

    DataSourceOptions options = quick_options();
    options.stream_stall_timeout = 300ms;
    std::vector<StreamItem> items;
    with_stream(
        server.url("/ws"), [&](DataStream& stream) -> asio::awaitable<void> { items = co_await take(stream, 3); },
        options);

    const std::vector<StreamItem> expected{row_item(1), resubscribed, row_item(2)};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(server.handshakes().size(), 2u);
    EXPECT_EQ(
        capture->count(
            {.level = Level::Warn, .target = target, .message = "Connection stalled: nothing received for 300ms"}),
        1u)
        << capture->report();
    EXPECT_EQ(capture->count({.level = Level::Debug, .message = "[DataSourceClient] Successfully reconnected."}), 1u);
}

TEST(DatasourceStream, QuietServiceThatAnswersPingsStaysConnected) {
    platform::log::ScopedCapture capture;
    Seen seen;
    // The server sends one row, then only answers the client's pings (it keeps reading).
    seen.plans.push_back({ws::Message::text(row_message(1))});
    WsServer server(test_ca(), planned_script(seen));

    DataSourceOptions options = quick_options();
    options.stream_stall_timeout = 2s;  // a ping after 1 s of silence, its pong due within the next second
    std::vector<StreamItem> items;
    with_stream(
        server.url("/ws"), [&](DataStream& stream) -> asio::awaitable<void> { items = co_await take(stream, 3); },
        options);

    // Each pong is an empty item of the same connection; nothing is reconnected.
    const std::vector<StreamItem> expected{row_item(1), StreamItem{}, StreamItem{}};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(server.handshakes().size(), 1u);
    EXPECT_EQ(capture->count({.level = Level::Debug, .target = target, .message = "Received pong frame"}), 2u);
    EXPECT_FALSE(capture->logged({.level = Level::Warn, .contains = "stalled"}));
    ASSERT_TRUE(server.wait_until([](const WsServer& s) { return s.sessions_finished() == 1; }));
    std::lock_guard lock(seen.mutex);
    // Two pings, nothing else.
    EXPECT_EQ(seen.controls, std::vector<ws::Message>(2, ws::Message::ping()));
}

// Lets upgrades through again once the server has seen `count` handshakes.
asio::awaitable<void> accept_after_handshakes(WsServer* server, std::size_t count) {
    while (server->handshakes().size() < count) co_await platform::async::sleep(2ms);
    server->accept_upgrades();
}

TEST(DatasourceStream, FailedReconnectionAttemptsBackOffAndAreLogged) {
    platform::log::ScopedCapture capture;
    Seen seen;
    seen.plans.push_back({ws::Message::text(row_message(1)), ws::Message::text("!drop")});
    seen.plans.push_back({ws::Message::text(row_message(2))});
    WsServer server(test_ca(), planned_script(seen));

    std::vector<StreamItem> items;
    with_stream(server.url("/ws"), [&](DataStream& stream) -> asio::awaitable<void> {
        items = co_await take(stream, 1);
        server.refuse_upgrades(503, "maintenance");
        // Once four attempts have failed, let the next one through.
        auto executor = co_await asio::this_coro::executor;
        asio::co_spawn(executor, accept_after_handshakes(&server, 5), asio::detached);
        auto rest = co_await take(stream, 2);
        items.insert(items.end(), rest.begin(), rest.end());
    });

    const std::vector<StreamItem> expected{row_item(1), resubscribed, row_item(2)};
    EXPECT_EQ(items, expected);
    const auto failures = capture->matching(
        {.level = Level::Warn, .target = target, .contains = "[DataSourceClient] Reconnection failed: "});
    ASSERT_GE(failures.size(), 4u) << capture->report();
    EXPECT_EQ(failures[0].message,
              "[DataSourceClient] Reconnection failed: Connection rejected: [Code: 503 Service Unavailable] "
              "maintenance; next attempt in 10ms");
    EXPECT_NE(failures[1].message.find("next attempt in 20ms"), std::string::npos);
    EXPECT_NE(failures[2].message.find("next attempt in 40ms"), std::string::npos);
    EXPECT_NE(failures[3].message.find("next attempt in 40ms"), std::string::npos);  // capped
}

TEST(DatasourceStream, FirstConnectionFailuresReachTheCaller) {
    support::TestCa ca;  // not trusted by the client
    Seen seen;
    WsServer refusing(test_ca(), planned_script(seen));
    refusing.refuse_upgrades(403, R"({"_error":"Unauthorized"})");
    WsServer silent(test_ca(), planned_script(seen));
    silent.refuse_upgrades(401, "");
    WsServer stalling(test_ca(), planned_script(seen));
    stalling.stall_upgrades();
    WsServer untrusted(ca.issue_server_certificate(), planned_script(seen));

    auto connect = [](const std::string& url, DataSourceOptions options = quick_options()) {
        ScopedEnv address("DATASOURCE_WS_URL", url);
        std::optional<DataSourceClientError> error;
        support::run_coroutine([&]() -> asio::awaitable<void> {
            DataSourceClient client(options);
            auto connecting = client.connect_stream("k", "s", {topic});
            auto stream = co_await std::move(connecting);
            if (!stream) error = stream.error();
        });
        return error;
    };

    auto rejected = connect(refusing.url("/ws"));
    ASSERT_TRUE(rejected.has_value());
    EXPECT_EQ(rejected->kind(), DataSourceClientError::Kind::ConnectRejected);
    EXPECT_EQ(rejected->display(), R"(Connection rejected: [Code: 403 Forbidden] {"_error":"Unauthorized"})");
    EXPECT_EQ(connect(silent.url("/ws"))->display(), "Connection rejected: [Code: 401 Unauthorized] Unknown reason");

    DataSourceOptions impatient = quick_options();
    impatient.connect_timeout = 200ms;
    auto stalled = connect(stalling.url("/ws"), impatient);
    ASSERT_TRUE(stalled.has_value());
    EXPECT_EQ(stalled->kind(), DataSourceClientError::Kind::ConnectFailed);

    auto distrusted = connect(untrusted.url("/ws"));
    ASSERT_TRUE(distrusted.has_value());
    EXPECT_EQ(distrusted->kind(), DataSourceClientError::Kind::ConnectFailed);
    EXPECT_EQ(distrusted->ws_error()->kind(), ws::WsErrorKind::tls);

    // Credentials never go in the clear to a host that is not loopback.
    auto plain = connect("ws://192.0.2.1:18080/ws");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->kind(), DataSourceClientError::Kind::ConnectFailed);
    EXPECT_EQ(plain->ws_error()->kind(), ws::WsErrorKind::url);
}

TEST(DatasourceStream, AddressIsReadAtConnectAndKeptForReconnection) {
    Seen seen;
    seen.plans.push_back({ws::Message::text("!drop")});
    seen.plans.push_back({ws::Message::text(row_message(1))});
    WsServer first(test_ca(), planned_script(seen));
    WsServer second(test_ca(), planned_script(seen));

    ScopedEnv address("DATASOURCE_WS_URL", first.url("/live"));
    support::run_coroutine([&]() -> asio::awaitable<void> {
        DataSourceClient client(quick_options());
        auto connecting = client.connect_stream("k", "s", {topic});
        auto stream = co_await std::move(connecting);
        if (!stream) co_return;
        ::setenv("DATASOURCE_WS_URL", second.url("/live").c_str(), 1);
        EXPECT_EQ(co_await stream->next(), resubscribed);
        EXPECT_EQ(co_await stream->next(), row_item(1));
        EXPECT_EQ(stream->address(), first.url("/live"));
    });
    EXPECT_EQ(first.handshakes().size(), 2u);
    EXPECT_EQ(second.handshakes().size(), 0u);
}

}  // namespace
}  // namespace datasource_stream_test
}  // namespace kestrelon::datasource

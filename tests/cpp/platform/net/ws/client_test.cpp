/*
 * Runs the WebSocket client against a scripted server. A test connects, sends a text to echo or a
 * "!" command, and reads back the script's answer, so the client's own messages steer what the
 * server does next. Failures arrive as values from connect, from the reader and from the writer,
 * and the tests compare their kind or display text. What the server recorded (handshakes, frames,
 * finished sessions) is checked after the client coroutine has returned, by polling where the
 * server may still be catching up.
 */
#include "platform/net/ws/client.h"

#include <cstdlib>
#include <sstream>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "support/run_coroutine.h"
#include "support/test_ca.h"
#include "support/ws_server.h"

namespace platform::net::ws {
namespace client_test {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using support::run_coroutine;
using support::WsServer;
using support::WsServerSession;

// gtest's ASSERT_* return from the function, which a coroutine cannot do.
#define CO_ASSERT_TRUE(condition, message)                        \
    if (!(condition)) {                                           \
        ADD_FAILURE() << "failed: " #condition ": " << (message); \
        co_return;                                                \
    }

// The server side of most tests: echoes text and binary messages and obeys commands starting with "!":
//   "!ping <payload>", "!close <code> <reason>", "!drop", "!pongs" (answers "pongs:" and the payloads of
//   the pongs received so far, separated by ","), "!controls" (answers "controls:" and every control frame
//   received so far as kind and payload, each followed by ","), "!wait" (answers "late" after the next message),
//   "!announce <n>" (a text frame's header announcing n bytes, of the 64-bit form, then a whole text frame "next").
//
// A text frame's header of the 64-bit length form, unmasked as a server's is.
std::string frame_header(std::uint64_t length) {
    // The first byte marks a final text frame. The second has the mask bit clear and 127 in its
    // length field, which says that eight length bytes follow, highest first: 70000 (0x11170)
    // becomes 00 00 00 00 00 01 11 70. The length goes in unchecked, which the limit test relies
    // on to announce 2^63.
    std::string header = {'\x81', '\x7f'};
    for (int shift = 56; shift >= 0; shift -= 8) header.push_back(static_cast<char>((length >> shift) & 0xff));
    return header;
}

// Each command is finished before the next message is read, so answers leave in the order of the
// commands. The loop ends on a failed read, on the client's close or after a drop. A text that
// starts with "!" but matches no command gets no answer, so a test that mistypes one would be left
// waiting in its read.
asio::awaitable<void> command_script(WsServerSession& session) {
    for (;;) {
        auto message = co_await session.read();
        if (!message || message->kind == MessageKind::close) co_return;
        const std::string& text = message->payload;
        // The kind is tested before the "!", so a binary message that happens to start with "!" is
        // echoed and not taken for a command.
        if (message->kind != MessageKind::text || !text.starts_with("!")) {
            co_await session.send(*message);
        } else if (text.starts_with("!ping ")) {
            co_await session.send(Message::ping(text.substr(6)));
        } else if (text.starts_with("!close ")) {
            // Extraction stops at white space: "4001 maintenance" gives code 4001 and reason
            // "maintenance", while a reason of several words would be cut to its first.
            std::istringstream in(text.substr(7));
            std::uint16_t code = 0;
            std::string reason;
            in >> code >> reason;
            // The loop goes on after sending the close, so the next read can take in the client's
            // reply before the session ends.
            co_await session.send(Message::close(code, reason));
        } else if (text == "!drop") {
            session.drop();
            co_return;
        } else if (text == "!pongs") {
            std::string answer = "pongs:";
            // The whole session's pongs are listed, not just those since the last command, so a
            // ping answered twice would show as a second entry.
            for (const auto& frame : session.control_frames())
                if (frame.kind == MessageKind::pong) answer += frame.payload + ",";
            co_await session.send(Message::text(answer));
        } else if (text == "!controls") {
            std::string answer = "controls:";
            for (const auto& frame : session.control_frames())
                answer += std::string(kind_name(frame.kind)) + " " + frame.payload + ",";
            co_await session.send(Message::text(answer));
        } else if (text.starts_with("!announce ")) {
            // The announced bytes never follow. What comes next is a complete frame of six bytes:
            // two of header, then the four letters of "next". A reader that believed the first
            // header would swallow them as payload and wait for the rest. The \x04 escape ends
            // where it should because n is no hex digit.
            co_await session.send_raw(frame_header(std::stoull(text.substr(10))) + "\x81\x04next");
        } else if (text == "!wait") {
            // The message that ends the wait is swallowed, not echoed, so "late" is the next
            // message the client sees.
            co_await session.read();
            co_await session.send(Message::text("late"));
        }
    }
}

class WsClientTest : public ::testing::Test {
protected:
    // Names the CA's file as the source of trust and keeps the timeouts to seconds, so a stuck
    // connect or close fails its test soon. The options are returned by value, and tests adjust
    // single fields of their own copy.
    static ConnectOptions trusting(const support::TestCa& ca) {
        ConnectOptions options;
        options.ca_file = ca.ca_file();
        options.connect_timeout = 5s;
        options.close_timeout = 2s;
        return options;
    }

    // Must stay above server: members are initialised in the order of declaration, and server's
    // initialiser uses ca.
    support::TestCa ca;
    WsServer server{ca, command_script};
};

// split() is called on an rvalue, so the Connection is given up for its two halves. Callers move
// theirs in and work only with the reader and writer afterwards.
std::pair<Reader, Writer> split(Connection connection) { return std::move(connection).split(); }

// A failed read is recorded as a test failure and yields a default Message, so the caller's
// comparison still has a value to work on. The streamed error() is evaluated only when the
// expectation fails, that is, only when there is an error.
asio::awaitable<Message> expect_message(Reader& reader) {
    auto message = co_await reader.next();
    EXPECT_TRUE(message) << message.error().display();
    co_return message ? *message : Message{};
}

TEST_F(WsClientTest, ExchangesMessagesOverVerifiedTlsWithExtraHeaders) {
    run_coroutine([&]() -> asio::awaitable<void> {
        const Headers headers{{"x-kestrelon-api-key", "key-1"}};
        auto connection = co_await connect(server.url("/stream?x=1"), headers, trusting(ca));
        CO_ASSERT_TRUE(connection, connection.error().display());
        auto [reader, writer] = split(std::move(*connection));

        EXPECT_TRUE(co_await writer.send_text("hello"));
        EXPECT_EQ(co_await expect_message(reader), Message::text("hello"));
        // The length is given because the data starts with a zero byte: built from the literal
        // alone, the string would be empty and the test would prove nothing about binary content.
        EXPECT_TRUE(co_await writer.send_binary(std::string("\0\x01\xff", 3)));
        EXPECT_EQ(co_await expect_message(reader), Message::binary(std::string("\0\x01\xff", 3)));
    });
    const auto handshakes = server.handshakes();
    // An ASSERT, since indexing the first handshake needs one to exist. It may return early here
    // because this part runs in the test function, not in the coroutine.
    ASSERT_EQ(handshakes.size(), 1u);
    EXPECT_EQ(handshakes[0].target, "/stream?x=1");
    const auto& headers = handshakes[0].headers;
    // Header names are compared without regard to case, as HTTP treats them. The "<absent>" result
    // keeps a missing header apart from one that is present but empty.
    auto header = [&](const std::string& name) {
        for (const auto& [key, value] : headers)
            if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
        return std::string("<absent>");
    };
    EXPECT_EQ(header("x-kestrelon-api-key"), "key-1");
    // Host must carry the port, since the server does not listen on the scheme's default one.
    EXPECT_EQ(header("Host"), "127.0.0.1:" + std::to_string(server.port()));
}

TEST_F(WsClientTest, TrustsRootsFromSslCertFile) {
    ::setenv("SSL_CERT_FILE", ca.ca_file().c_str(), 1);
    // No options are passed, so the test CA can be found only through the environment variable set
    // above. It is process-wide, hence its removal once the coroutine is done.
    run_coroutine([&]() -> asio::awaitable<void> {
        auto connection = co_await connect(server.url());
        EXPECT_TRUE(connection) << connection.error().display();
    });
    ::unsetenv("SSL_CERT_FILE");
}

TEST_F(WsClientTest, RefusesUntrustedOrMismatchedCertificates) {
    // The two refusals have separate causes. Here the server's certificate comes from a CA the
    // client was not told to trust; wrong_name's comes from the trusted one but is issued for
    // another name and address.
    support::TestCa other_ca;
    WsServer wrong_name(ca.issue_server_certificate({"other.example"}, {"10.1.2.3"}), command_script);
    run_coroutine([&]() -> asio::awaitable<void> {
        auto untrusted = co_await connect(server.url(), {}, trusting(other_ca));
        CO_ASSERT_TRUE(!untrusted, "expected a failure");
        EXPECT_EQ(untrusted.error().kind(), WsErrorKind::tls) << untrusted.error().display();
        // The roots that did not vouch for it are named; a name the certificate does not hold is no matter of roots.
        EXPECT_TRUE(untrusted.error().detail().ends_with(": the trusted roots are those of " + other_ca.ca_file()))
            << untrusted.error().display();

        // The chain is in order this time, so only the name check can fail. The error kind is the
        // same as above, and only the detail tells the two apart.
        auto mismatched = co_await connect(wrong_name.url(), {}, trusting(ca));
        CO_ASSERT_TRUE(!mismatched, "expected a failure");
        EXPECT_EQ(mismatched.error().kind(), WsErrorKind::tls) << mismatched.error().display();
        EXPECT_EQ(mismatched.error().detail().find("trusted roots"), std::string::npos) << mismatched.error().display();
    });
    // The client must give up during TLS: an upgrade request, with whatever headers it carries,
    // never reaches either server.
    EXPECT_TRUE(server.handshakes().empty());
    EXPECT_TRUE(wrong_name.handshakes().empty());
}

TEST_F(WsClientTest, RefusedUpgradeCarriesStatusAndBody) {
    // The display text holds only the status and its phrase. A caller that needs the server's
    // explanation has to take it from body().
    server.refuse_upgrades(403, R"({"_error":"Unauthorized"})");
    run_coroutine([&]() -> asio::awaitable<void> {
        auto connection = co_await connect(server.url(), {}, trusting(ca));
        CO_ASSERT_TRUE(!connection, "expected a failure");
        EXPECT_EQ(connection.error().kind(), WsErrorKind::http_response);
        EXPECT_EQ(connection.error().status(), 403);
        EXPECT_EQ(connection.error().body(), R"({"_error":"Unauthorized"})");
        EXPECT_EQ(connection.error().display(), "HTTP error: 403 Forbidden");
    });
}

TEST_F(WsClientTest, ConnectTimesOutOnAStalledUpgrade) {
    server.stall_upgrades();
    run_coroutine([&]() -> asio::awaitable<void> {
        auto options = trusting(ca);
        // Replaces the fixture's 5 s to keep the test quick. The server stalls at the upgrade, so
        // this shows that the timeout covers the WebSocket handshake and not just the TCP connect.
        options.connect_timeout = 100ms;
        auto connection = co_await connect(server.url(), {}, options);
        CO_ASSERT_TRUE(!connection, "expected a failure");
        EXPECT_EQ(connection.error().display(), "IO error: Connection timed out");
    });
}

TEST_F(WsClientTest, RefusesBadHeadersBeforeSendingAnything) {
    // The CR LF in the first value would begin a header line of its own, and the second name holds
    // a space, which a header name may not. The error text must also leave out the refused value,
    // as it may be a credential.
    run_coroutine([&]() -> asio::awaitable<void> {
        for (Headers headers :
             {Headers{{"x-kestrelon-api-secret", "s3cret\r\nX-Injected: 1"}}, Headers{{"bad name", "value"}}}) {
            auto connection = co_await connect(server.url(), headers, trusting(ca));
            CO_ASSERT_TRUE(!connection, "expected a failure");
            EXPECT_EQ(connection.error().kind(), WsErrorKind::http_format);
            EXPECT_EQ(connection.error().display().find("s3cret"), std::string::npos);
        }
    });
    // An empty list shows that both calls failed before an upgrade request went out.
    EXPECT_TRUE(server.handshakes().empty());
}

TEST(WsClientPlain, AllowsPlainWsOnlyToLoopback) {
    // Uses no fixture, as a plain server needs no CA or certificate.
    WsServer plain(WsServer::Plain{}, command_script);
    run_coroutine([&]() -> asio::awaitable<void> {
        auto connection = co_await connect(plain.url("/ws"));
        CO_ASSERT_TRUE(connection, connection.error().display());
        auto [reader, writer] = split(std::move(*connection));
        EXPECT_TRUE(co_await writer.send_text("plain"));
        EXPECT_EQ(co_await expect_message(reader), Message::text("plain"));

        // The URL error shows that the scheme and host alone decide. An attempt to connect would
        // have ended in a network error or a timeout instead.
        auto remote = co_await connect("ws://10.255.255.1:9/ws");
        CO_ASSERT_TRUE(!remote, "expected a failure");
        EXPECT_EQ(remote.error().display(), "URL error: plain ws:// is only allowed to loopback addresses");
    });
}

TEST_F(WsClientTest, AnswersAPingOnceEchoingItsPayloadAndSurfacesIt) {
    run_coroutine([&]() -> asio::awaitable<void> {
        auto connection = co_await connect(server.url(), {}, trusting(ca));
        CO_ASSERT_TRUE(connection, connection.error().display());
        auto [reader, writer] = split(std::move(*connection));
        EXPECT_TRUE(co_await writer.send_text("!ping heartbeat-1"));
        EXPECT_EQ(co_await expect_message(reader), Message::ping("heartbeat-1"));
        // The test never calls pong(), so the one entry in the list is the client's automatic
        // answer. It must have gone out before this command, or the list would come back empty.
        EXPECT_TRUE(co_await writer.send_text("!pongs"));
        EXPECT_EQ(co_await expect_message(reader), Message::text("pongs:heartbeat-1,"));
    });
}

TEST_F(WsClientTest, OwnPingAndPongGoOutOnceEach) {
    run_coroutine([&]() -> asio::awaitable<void> {
        auto connection = co_await connect(server.url(), {}, trusting(ca));
        CO_ASSERT_TRUE(connection, connection.error().display());
        auto [reader, writer] = split(std::move(*connection));
        EXPECT_TRUE(co_await writer.ping("a"));
        EXPECT_EQ(co_await expect_message(reader), Message::pong("a"));  // the server's answer
        // A pong nobody asked for gets no reply, so the next message read is the answer to
        // "!controls". That answer shows both frames once each and in the order they were sent.
        EXPECT_TRUE(co_await writer.pong("b"));
        EXPECT_TRUE(co_await writer.send_text("!controls"));
        EXPECT_EQ(co_await expect_message(reader), Message::text("controls:Ping a,Pong b,"));
    });
}

TEST_F(WsClientTest, PeerCloseIsDeliveredThenTheReaderReportsClosed) {
    run_coroutine([&]() -> asio::awaitable<void> {
        auto connection = co_await connect(server.url(), {}, trusting(ca));
        CO_ASSERT_TRUE(connection, connection.error().display());
        auto [reader, writer] = split(std::move(*connection));
        EXPECT_TRUE(co_await writer.send_text("!close 4001 maintenance"));
        EXPECT_EQ(co_await expect_message(reader), Message::close(4001, "maintenance"));
        // The end is reported in steps: first the close frame as a message, then closed_normally
        // once, then already_closed. A read loop can thus tell a clean end from a read on a dead
        // connection. Sending fails with already_closed too.
        auto after = co_await reader.next();
        CO_ASSERT_TRUE(!after, "expected a failure");
        EXPECT_EQ(after.error().kind(), WsErrorKind::closed_normally);
        auto later = co_await reader.next();
        CO_ASSERT_TRUE(!later, "expected a failure");
        EXPECT_EQ(later.error().kind(), WsErrorKind::already_closed);
        auto send = co_await writer.send_text("too late");
        CO_ASSERT_TRUE(!send, "expected a failure");
        EXPECT_EQ(send.error().kind(), WsErrorKind::already_closed);
    });
}

TEST_F(WsClientTest, OwnCloseCompletesWhileAReaderWaits) {
    run_coroutine([&]() -> asio::awaitable<void> {
        auto connection = co_await connect(server.url(), {}, trusting(ca));
        CO_ASSERT_TRUE(connection, connection.error().display());
        auto [reader, writer] = split(std::move(*connection));
        using namespace asio::experimental::awaitable_operators;
        // The && runs both operations at once and resumes when both are done. The read takes the
        // server's close frame while close() is waiting, and neither may starve the other or lose
        // its result.
        auto [received, closed] = co_await (reader.next() && writer.close(1000, "done"));
        EXPECT_TRUE(closed) << closed.error().display();
        CO_ASSERT_TRUE(received, received.error().display());
        EXPECT_EQ(received->kind, MessageKind::close);
        EXPECT_EQ(received->close_code, 1000);
    });
    // The server finishes its session on its own time, perhaps after the client is done, so the
    // count is waited for.
    EXPECT_TRUE(server.wait_until([](const WsServer& s) { return s.sessions_finished() == 1; }));
}

TEST_F(WsClientTest, DroppedConnectionIsAProtocolError) {
    run_coroutine([&]() -> asio::awaitable<void> {
        auto connection = co_await connect(server.url(), {}, trusting(ca));
        CO_ASSERT_TRUE(connection, connection.error().display());
        auto [reader, writer] = split(std::move(*connection));
        EXPECT_TRUE(co_await writer.send_text("!drop"));
        // The first read after the loss reports the reset, and is_disconnect() recognises it
        // although its kind is a protocol error. Later reads report already_closed, so the cause
        // is given once.
        auto message = co_await reader.next();
        CO_ASSERT_TRUE(!message, "expected a failure");
        EXPECT_TRUE(message.error().is_disconnect()) << message.error().display();
        EXPECT_EQ(message.error().display(), "WebSocket protocol error: Connection reset without closing handshake");
        auto later = co_await reader.next();
        CO_ASSERT_TRUE(!later, "expected a failure");
        EXPECT_EQ(later.error().kind(), WsErrorKind::already_closed);
    });
}

// A frame whose header announces more than the limit, a length with its top bit set (which RFC 6455 forbids) among
// them, is refused at its header: the bytes it claims, which are the next frame's, are never waited for, and the
// connection is closed as too big.
TEST_F(WsClientTest, AFrameLongerThanTheLimitIsRefusedAtItsHeader) {
    // The first case is an ordinary message whose echo is over the limit. The others announce
    // 2^63, 2^40 and 70000 bytes that never come.
    for (const std::string& sent : {std::string(2048, 'x'), std::string("!announce 9223372036854775808"),
                                    std::string("!announce 1099511627776"), std::string("!announce 70000")}) {
        // The same server is used for all four cases, so the final check needs the number of this
        // round's connection. It is taken before connecting, when the count does not yet include
        // it.
        const std::size_t connection_index = server.connections() + 1;  // the one made next (numbered from 1)
        run_coroutine([&]() -> asio::awaitable<void> {
            using namespace asio::experimental::awaitable_operators;
            auto options = trusting(ca);
            // The limit applies to what is received: the 2048 byte text must still go out, and it
            // is the echo that is refused.
            options.max_message_size = 1024;
            auto connection = co_await connect(server.url(), {}, options);
            CO_ASSERT_TRUE(connection, connection.error().display());
            auto [reader, writer] = split(std::move(*connection));
            EXPECT_TRUE(co_await writer.send_text(sent));
            asio::steady_timer limit(co_await asio::this_coro::executor, 10s);
            // The || resumes with whichever finishes first and cancels the other; index 0 is the
            // read. A client that waited for the claimed bytes would lose to the 10 s timer and
            // fail here instead of hanging.
            auto read = co_await (reader.next() || limit.async_wait(asio::use_awaitable));
            CO_ASSERT_TRUE(read.index() == 0, "the read waited for the bytes the header claims: " + sent.substr(0, 40));
            const auto& message = std::get<0>(read);
            CO_ASSERT_TRUE(!message, "expected a failure");
            EXPECT_EQ(message.error().kind(), WsErrorKind::protocol) << message.error().display();
            EXPECT_EQ(message.error().display(),
                      "WebSocket protocol error: A frame's length exceeds the message limit of 1024 bytes");
        });
        // Code 1009 is the protocol's "message too big". The close must be the last frame
        // recorded, so nothing may follow it.
        EXPECT_TRUE(server.wait_until([&](const WsServer& s) {
            const auto frames = s.frames(connection_index);
            return !frames.empty() && frames.back().kind == MessageKind::close && frames.back().close_code == 1009;
        })) << sent.substr(0, 40);
    }
}

TEST_F(WsClientTest, CancelledReadLosesNoMessage) {
    run_coroutine([&]() -> asio::awaitable<void> {
        auto connection = co_await connect(server.url(), {}, trusting(ca));
        CO_ASSERT_TRUE(connection, connection.error().display());
        auto [reader, writer] = split(std::move(*connection));
        // Keeps the server silent until it gets another message, so the read below has nothing to
        // receive and the timer is sure to win.
        EXPECT_TRUE(co_await writer.send_text("!wait"));

        using namespace asio::experimental::awaitable_operators;
        asio::steady_timer timer(co_await asio::this_coro::executor, 20ms);
        auto raced = co_await (reader.next() || timer.async_wait(asio::use_awaitable));
        // Index 1 is the timer. Had the read finished first, nothing would have been cancelled and
        // the rest would prove nothing.
        CO_ASSERT_TRUE(raced.index() == 1, "the read was not cancelled");

        EXPECT_TRUE(co_await writer.send_text("go"));
        // The answer comes after one read was abandoned. It must reach the next call, not vanish
        // with the cancelled one.
        EXPECT_EQ(co_await expect_message(reader), Message::text("late"));
    });
}

TEST_F(WsClientTest, ConcurrentWritersFromSeveralThreadsAreSerialised) {
    constexpr int writers = 4;
    constexpr int per_writer = 50;
    // Several threads run the coroutines, so writers can truly call send_text at the same moment.
    asio::thread_pool pool(4);
    auto done = asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<void> {
            auto connection = co_await connect(server.url(), {}, trusting(ca));
            // An exception thrown here travels through use_future and comes out of done.get(),
            // which turns it into a test failure.
            if (!connection) throw std::runtime_error(connection.error().display());
            auto [reader, writer] = split(std::move(*connection));
            for (int w = 0; w < writers; ++w) {
                // Every writer coroutine holds its own copy of the handle, and co_spawn keeps the
                // lambda with its captures alive until it ends. The copies share one connection.
                asio::co_spawn(
                    pool,
                    [writer, w]() mutable -> asio::awaitable<void> {
                        for (int i = 0; i < per_writer; ++i)
                            co_await writer.send_text(std::to_string(w) + ":" + std::to_string(i));
                    },
                    asio::detached);
            }
            // Holds the next number due from each writer. The echoes of different writers may mix
            // freely, as in 0:0, 2:0, 0:1, but each writer's own numbers must rise by one.
            std::vector<int> next_expected(writers, 0);
            // Reads exactly 4 * 50 = 200 echoes. A lost message leaves the loop short, and a
            // doubled or reordered one breaks the count of its writer.
            for (int received = 0; received < writers * per_writer; ++received) {
                auto message = co_await reader.next();
                if (!message) throw std::runtime_error(message.error().display());
                const auto colon = message->payload.find(':');
                const int w = std::stoi(message->payload.substr(0, colon));
                const int i = std::stoi(message->payload.substr(colon + 1));
                EXPECT_EQ(i, next_expected[w]) << "writer " << w;
                next_expected[w] = i + 1;
            }
        },
        asio::use_future);
    EXPECT_NO_THROW(done.get());
    // Waits for the detached writers as well, so no coroutine is still running when the test's
    // locals go away.
    pool.join();
}

TEST_F(WsClientTest, DroppingEveryHandleClosesTheSocketEvenWithAReadInFlight) {
    run_coroutine([&]() -> asio::awaitable<void> {
        auto connection = co_await connect(server.url(), {}, trusting(ca));
        CO_ASSERT_TRUE(connection, connection.error().display());
        // Takes only a reader and leaves the Connection whole, so both are handles that must go
        // before the socket can close.
        auto reader = connection->reader();
        using namespace asio::experimental::awaitable_operators;
        asio::steady_timer timer(co_await asio::this_coro::executor, 10ms);
        // The server has been sent nothing and stays silent, so the timer ends the race.
        co_await (reader.next() || timer.async_wait(asio::use_awaitable));
        // The background read is still pending here; the handles go out of scope.
    });
    // No close was called, and the script sits in its read until the connection ends. A finished
    // session therefore shows that dropping the handles closed the socket.
    EXPECT_TRUE(server.wait_until([](const WsServer& s) { return s.sessions_finished() == 1; }));
}

}  // namespace
}  // namespace client_test
}  // namespace platform::net::ws

// Ends with this file: the files compiled after it in the same unit do not see it.
#undef CO_ASSERT_TRUE

#include "platform/net/http/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdlib>
#include <future>

#include "support/https_stand_in.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"
#include "support/thread_names.h"

namespace platform::net::http {
namespace http_client_test {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;
using support::HttpsStandIn;
using support::RecordedRequest;
using support::ScriptedResponse;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// One CA for the whole process, made on the first call and kept until exit, so the certificates
// servers present and the CA file clients load belong together in whichever test asks first.
const support::TestCa& test_ca() {
    static const support::TestCa ca;
    return ca;
}

// Hands out a fresh value, so a test can set more options on its own copy, as the plain HTTP and
// stall limit tests do.
ClientOptions trusting_test_ca() { return ClientOptions{.ca_file = test_ca().ca_file()}; }

// Test coroutines build their arguments as named values first: g++ 12 destroys class temporaries
// inside a co_await expression twice.
asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor, duration);
    // With as_tuple a cancelled wait hands back an error code, which is ignored here, instead of
    // throwing it.
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

// Ends once the server has received `count` requests (polled; 10 s at most).
asio::awaitable<void> until_received(const HttpsStandIn& server, std::size_t count) {
    // Running out of time ends the wait just as success does, so a caller must tell the two apart
    // itself. The racing test does so by requiring that less than 10 s have passed.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    const std::chrono::milliseconds step = 5ms;
    while (server.requests().size() < count && std::chrono::steady_clock::now() < deadline) co_await sleep_for(step);
}

// Sends and reads the whole body; the error's debug form on failure.
asio::awaitable<std::expected<std::pair<std::uint16_t, std::string>, std::string>> round_trip(HttpClient& client,
                                                                                              Request request) {
    // There are two places to fail, the head and then the body. Both are flattened to text, so a
    // test can print the failure or search it for a kind, but can no longer call the error's own
    // methods.
    auto response = co_await client.send(std::move(request));
    if (!response) co_return std::unexpected(response.error().debug());
    auto body = co_await response->body(5s);
    if (!body) co_return std::unexpected(body.error().debug());
    // Any status counts as success here; a test that cares about it compares the first half of the
    // pair.
    co_return std::pair{response->status(), std::move(*body)};
}

// Names are compared byte by byte, so removing "Host" would leave a "host" in place. Order and
// duplicates survive, which lets callers compare the remainder with an exact list.
Pairs without(const Pairs& headers, std::initializer_list<std::string_view> names) {
    Pairs kept;
    for (const auto& header : headers) {
        if (std::find(names.begin(), names.end(), header.first) == names.end()) kept.push_back(header);
    }
    return kept;
}

// Gives the first match, with case counting. An absent header is nullopt while an empty one is an
// empty string, a difference the Content-Length checks depend on. The value is copied out, so it
// stays valid after a temporary header list is gone.
std::optional<std::string> find_header(const Pairs& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// A loopback port that refuses connections while this lives: its socket is bound but never listens, so
// connecting is refused at once, and no other process can take the port meanwhile (a port merely found
// free could be bound by a parallel test and answer, or stall, instead).
class RefusingPort {
public:
    RefusingPort() : socket_(io_) {
        socket_.open(asio::ip::tcp::v4());
        // Port 0 lets the system choose a free port, which is why port() has to ask the socket for
        // the number.
        socket_.bind({asio::ip::make_address("127.0.0.1"), 0});
    }
    std::uint16_t port() const { return socket_.local_endpoint().port(); }

private:
    // Must stay declared before socket_: the socket is built on this context and has to be
    // destroyed before it.
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
};

// One row of the method table: what to send, and the Content-Length it must produce. An empty
// optional means the header must be absent, which is not the same as "0".
struct MethodCase {
    Method method;
    std::string body;
    std::optional<std::string> content_length;  // as the server must see it
};

TEST(HttpClient, EachMethodSendsTargetHeadersAndBodyExactlyAsGiven) {
    HttpsStandIn server(test_ca());
    server.set_responder([](const RecordedRequest&) {
        // The answer repeats a header name in two spellings and pads a value with spaces. The
        // client is expected to lower-case names, trim values and keep both duplicates in order.
        return ScriptedResponse{.status = 201,
                                .headers = {{"X-Dup", "1"}, {"x-dup", "2"}, {"Content-Type", " application/json "}},
                                .body = R"({"ok":true})"};
    });
    HttpClient client(trusting_test_ca());
    // Unnormalised path segments and mixed-case percent escapes must reach the server untouched.
    const std::string target = "/v5/./order/../create?category=linear&symbol=BTC%2dUSDT&path=a%2Fb&sig=AB%3d%3D&empty=";
    // Mixed-case names, an empty value and a connection header are included because a client
    // library might rewrite or drop them; they must arrive as written and in this order.
    const Pairs headers = {
        {"X-BAPI-API-KEY", "key-1"}, {"x-lower", "v"}, {"Empty-Value", ""}, {"connection", "keep-alive"}};
    // An empty body is announced as "0" for POST but not at all for GET and DELETE, while DELETE
    // with "{}" announces its 2 bytes. The lengths count bytes: the first POST body has 26.
    const std::vector<MethodCase> cases = {
        {Method::Get, "", std::nullopt},  {Method::Post, R"({"qty":"0.5","side":"Buy"})", "26"},
        {Method::Post, "", "0"},          {Method::Put, "put body", "8"},
        {Method::Patch, R"([1,2])", "5"}, {Method::Delete, "", std::nullopt},
        {Method::Delete, "{}", "2"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(method_text(test.method)) + " with body '" + test.body + "'");
        Request request{.method = test.method, .url = server.origin() + target, .body = test.body};
        for (const auto& [name, value] : headers) request.headers.push_back({name, value});
        support::run_coroutine([&]() -> asio::awaitable<void> {
            auto response = co_await client.send(request);
            if (!response) {
                ADD_FAILURE() << response.error().debug();
                co_return;
            }
            EXPECT_EQ(response->status(), 201);
            // The server adds the last header itself: {"ok":true} is 11 bytes long.
            const std::vector<Header> expected_headers = {
                {"x-dup", "1"}, {"x-dup", "2"}, {"content-type", "application/json"}, {"content-length", "11"}};
            EXPECT_EQ(response->headers(), expected_headers);
            auto body = co_await response->body(5s);
            EXPECT_EQ(body.value_or("<error>"), R"({"ok":true})");
        });
        // The server is shared by all the rows, so the newest record is the one belonging to this
        // row.
        const auto recorded = server.requests().back();
        EXPECT_EQ(recorded.method, method_text(test.method));
        EXPECT_EQ(recorded.target, target);
        EXPECT_EQ(recorded.body, test.body);
        // Host and Content-Length are set aside because the client supplies them. Comparing all
        // the rest with the given list also proves that nothing else, such as a default Accept or
        // User-Agent, was added.
        EXPECT_EQ(without(recorded.headers, {"Host", "Content-Length"}), headers);
        EXPECT_EQ(find_header(recorded.headers, "Host"), "127.0.0.1:" + std::to_string(server.port()));
        EXPECT_EQ(find_header(recorded.headers, "Content-Length"), test.content_length);
    }
}

TEST(HttpClient, LargeBodyGoesOutWithoutExpectOrDefaultContentType) {
    HttpsStandIn server(test_ca());
    HttpClient client(trusting_test_ca());
    // 3 MiB is large enough for libcurl's own habit of sending "Expect: 100-continue" ahead of big
    // uploads to show. It would also label a POST body as form data unless told otherwise.
    const std::string body(3 * 1024 * 1024, 'x');
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request request_1{.method = Method::Post, .url = server.origin() + "/big", .body = body};

        auto result = co_await round_trip(client, std::move(request_1));
        EXPECT_TRUE(result.has_value()) << result.error();
    });
    // Has to stop the test on a mismatch, since front() on an empty list is undefined.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto recorded = server.requests().front();
    EXPECT_EQ(recorded.body.size(), body.size());
    // With the two expected headers removed nothing may remain, so an Expect or Content-Type
    // header would fail here.
    EXPECT_EQ(without(recorded.headers, {"Host", "Content-Length"}), Pairs{});
}

TEST(HttpClient, ConnectionsAreReusedWithinAClientButNotAcrossClients) {
    HttpsStandIn server(test_ca());
    HttpClient first(trusting_test_ca());
    HttpClient second(trusting_test_ca());
    support::run_coroutine([&]() -> asio::awaitable<void> {
        // Methods are mixed to show that reuse does not depend on them. round_trip reads each body
        // to its end before the next send, which is what leaves the connection free to carry
        // another request.
        for (Method method : {Method::Get, Method::Post, Method::Get, Method::Delete}) {
            Request request_2{.method = method, .url = server.origin() + "/a", .body = ""};

            auto result = co_await round_trip(first, std::move(request_2));
            EXPECT_TRUE(result.has_value()) << result.error();
        }
        Request request_3{.url = server.origin() + "/b"};

        auto other = co_await round_trip(second, std::move(request_3));
        EXPECT_TRUE(other.has_value()) << other.error();
    });
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    // Connections are numbered from 1 as the server accepts them: the first client's four requests
    // share number 1, and the second client, though it goes to the same origin, opens number 2.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(requests[i].connection, 1u);
    EXPECT_EQ(requests[4].connection, 2u);
    EXPECT_EQ(server.connections_accepted(), 2u);
}

TEST(HttpClient, ServersWithoutAValidCertificateAreRefusedBeforeAnythingIsSent) {
    support::TestCa other_ca;
    struct Case {
        const char* name;
        support::ServerCertificate certificate;
        bool roots_said;  // the cause names the CA file trusted
    };
    const std::vector<Case> cases = {
        {"issued by an untrusted CA", other_ca.issue_server_certificate(), true},
        {"issued for other names", test_ca().issue_server_certificate({"api.example.com"}, {"10.1.2.3"}), false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        HttpsStandIn server(test.certificate);
        HttpClient client(trusting_test_ca());
        support::run_coroutine([&]() -> asio::awaitable<void> {
            Request request_4{.url = server.origin() + "/x"};

            auto response = co_await client.send(std::move(request_4));
            if (response) {
                ADD_FAILURE() << "accepted";
                co_return;
            }
            // A failed TLS handshake counts as a connect error, so the caller may conclude that
            // the request itself never left.
            EXPECT_EQ(response.error().kind(), HttpErrorKind::Connect);
            EXPECT_FALSE(response.error().may_have_been_sent());
            EXPECT_EQ(response.error().display(), "error sending request for url (" + server.origin() + "/x)");
            // Compared with the flag rather than merely expected, so a note about the roots that
            // appears in the wrong case fails as well.
            EXPECT_EQ(response.error().source().ends_with(": the trusted roots are those of " + test_ca().ca_file()),
                      test.roots_said)
                << response.error().source();
        });
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST(HttpClient, TrustedRootsComeFromSslCertFileWhenNoCaFileIsGiven) {
    HttpsStandIn server(test_ca());
    ::setenv("SSL_CERT_FILE", test_ca().ca_file().c_str(), 1);
    // The variable is set only around this line and is gone before the request is made, so the
    // test passes only if the client takes up the path while it is being constructed.
    HttpClient client;
    ::unsetenv("SSL_CERT_FILE");
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request request_5{.url = server.origin() + "/"};

        auto result = co_await round_trip(client, std::move(request_5));
        EXPECT_TRUE(result.has_value()) << result.error();
    });
}

TEST(HttpClient, RefusedConnectionIsAConnectErrorThatWasNotSent) {
    HttpClient client(trusting_test_ca());
    const RefusingPort refusing;
    const std::string url = "https://127.0.0.1:" + std::to_string(refusing.port()) + "/v5/order/create";
    support::run_coroutine([&]() -> asio::awaitable<void> {
        // A POST is used because the distinction matters most there: may_have_been_sent() being
        // false tells the caller that repeating the order cannot duplicate it.
        Request request_6{.method = Method::Post, .url = url, .body = "{}"};

        auto response = co_await client.send(std::move(request_6));
        if (response) {
            ADD_FAILURE() << "connected";
            co_return;
        }
        EXPECT_EQ(response.error().kind(), HttpErrorKind::Connect);
        EXPECT_FALSE(response.error().may_have_been_sent());
        EXPECT_EQ(response.error().display(), "error sending request for url (" + url + ")");
        // Only the start is compared, which fixes the layout of the debug form but leaves the
        // wording of the cause open.
        EXPECT_THAT(response.error().debug(),
                    testing::StartsWith("HttpError { kind: Connect, url: \"" + url + "\", source: \""));
    });
}

TEST(HttpClient, FailuresAfterTheRequestWentOutMayHaveBeenSent) {
    HttpsStandIn server(test_ca());
    // The server takes the request and closes without a byte of answer, so the client cannot know
    // whether the order was acted on.
    server.enqueue(ScriptedResponse{.close_without_answer = true});
    // Announces 10 bytes, sends 4 and closes. The server's own Content-Length is turned off so
    // that the scripted, larger one is the only length the client sees.
    server.enqueue(ScriptedResponse{.headers = {{"Content-Length", "10"}},
                                    .body = "0123",
                                    .add_content_length = false,
                                    .close_after_answer = true});
    support::run_coroutine([&]() -> asio::awaitable<void> {
        HttpClient client(trusting_test_ca());
        Request request_7{.method = Method::Post, .url = server.origin() + "/order", .body = "{}"};

        auto unanswered = co_await client.send(std::move(request_7));
        if (unanswered) {
            ADD_FAILURE() << "answered";
            co_return;
        }
        // Request rather than Connect: the connection stood and the bytes went out, so
        // may_have_been_sent() must be true.
        EXPECT_EQ(unanswered.error().kind(), HttpErrorKind::Request);
        EXPECT_TRUE(unanswered.error().may_have_been_sent());

        Request request_8{.url = server.origin() + "/cut"};

        // This send succeeds, because the head arrived complete; the missing 6 bytes come to light
        // only when the body is read.
        auto cut = co_await client.send(std::move(request_8));
        if (!cut) {
            ADD_FAILURE() << cut.error().debug();
            co_return;
        }
        auto body = co_await cut->body(5s);
        if (body) {
            ADD_FAILURE() << "whole body";
            co_return;
        }
        EXPECT_EQ(body.error().kind(), HttpErrorKind::Body);
        EXPECT_EQ(body.error().display(), "request or response body error");
    });
}

// libcurl resends a request whose reused keep-alive connection ends before any answer byte. Only a request
// that may be repeated goes out again; any other ends as possibly sent, and the server sees it once.
TEST(HttpClient, ARequestIsResentOnADeadReusedConnectionOnlyWhenItMayBeRepeated) {
    // With resendable unset the method decides; a set value overrides it in either direction.
    struct Case {
        Method method;
        std::optional<bool> resendable;
        bool resent;
    };
    // The first two rows show the default, where GET is repeated and POST is not. The last two
    // turn each of these around with an explicit value.
    const Case cases[] = {
        {Method::Post, std::nullopt, false},
        {Method::Get, std::nullopt, true},
        {Method::Get, false, false},
        {Method::Post, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(method_text(c.method)) + (c.resendable ? " marked" : ""));
        HttpsStandIn server(test_ca());
        server.enqueue({});  // the first request keeps its connection open for the next
        // Meets the second request on the connection the first one left open, which is the
        // situation in which libcurl would resend.
        server.enqueue({.close_without_answer = true});
        // Used only if the request goes out again; otherwise it stays in the queue.
        server.enqueue({.body = "done"});
        HttpClient client(trusting_test_ca());
        support::run_coroutine([&]() -> asio::awaitable<void> {
            Request first{.url = server.origin() + "/first"};
            auto answered = co_await round_trip(client, std::move(first));
            EXPECT_TRUE(answered.has_value()) << answered.error();

            const std::string body = c.method == Method::Get ? "" : "{\"qty\":1}";
            Request order{
                .method = c.method, .url = server.origin() + "/order", .body = body, .resendable = c.resendable};
            auto outcome = co_await round_trip(client, std::move(order));
            if (c.resent) {
                // Success must carry the third scripted answer, which shows that it came from the
                // repeat.
                EXPECT_EQ(outcome, (std::pair<std::uint16_t, std::string>{200, "done"}));
                co_return;
            }
            if (outcome) {
                ADD_FAILURE() << "answered";
                co_return;
            }
            EXPECT_THAT(outcome.error(), testing::HasSubstr("kind: Request"));
            // The cause must say that a resend was refused, so that this ending can be told from
            // an ordinary lost connection.
            EXPECT_THAT(outcome.error(), testing::HasSubstr(std::string(resend_refused_cause)));
        });
        const auto requests = server.requests();
        // Guards the index on the next line.
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[1].connection, 1u);  // the order went out on the reused connection
        // The opening request plus the order make 2; a resend adds the third.
        EXPECT_EQ(requests.size(), c.resent ? 3u : 2u);
    }
}

TEST(HttpClient, PlainHttpIsRefusedUnlessAllowedAndTowardsLoopback) {
    HttpsStandIn server(HttpsStandIn::Plain{});
    support::run_coroutine([&]() -> asio::awaitable<void> {
        // This client has default rules apart from its CA, so an http URL is turned down before
        // any request goes out, and the error says so.
        HttpClient https_only(trusting_test_ca());
        Request request_9{.url = server.origin() + "/"};

        auto refused = co_await https_only.send(std::move(request_9));
        EXPECT_FALSE(refused.has_value());
        if (!refused) {
            EXPECT_EQ(refused.error().kind(), HttpErrorKind::Connect);
            EXPECT_FALSE(refused.error().may_have_been_sent());
        }

        ClientOptions options = trusting_test_ca();
        options.allow_plain_http_to_loopback = true;
        HttpClient loopback(options);
        Request request_10{.url = server.origin() + "/"};

        auto allowed = co_await round_trip(loopback, std::move(request_10));
        EXPECT_TRUE(allowed.has_value()) << allowed.error();
        // The permission covers loopback only, so the same client must still refuse a remote host.
        Request request_11{.url = "http://example.com/"};

        auto remote = co_await loopback.send(std::move(request_11));
        EXPECT_FALSE(remote.has_value());
    });
    // Of the three attempts only the permitted loopback one may have reached the server.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, HeaderBytesThatCouldSplitTheHeadAreRefusedBeforeSending) {
    HttpsStandIn server(test_ca());
    HttpClient client(trusting_test_ca());
    // A CR or LF would end the header line and let the rest pass as a header of its own; NUL and
    // DEL are control bytes; a name may be neither empty nor contain a space. The NUL case gives
    // its length, 8, explicitly, since a plain literal would stop at the NUL and leave the
    // acceptable value "s3cr3t".
    const std::vector<Header> bad = {
        {"X-Sign", "s3cr3t\r\nX-Injected: 1"},
        {"X-Sign", "s3cr3t\n"},
        {"X-Sign", std::string("s3cr3t\0x", 8)},
        {"X-Sign", "s3cr3t\x7f"},
        {"X-Injected: 1\r\nX-Sign", "v"},
        {"Bad Name", "v"},
        {"", "v"},
    };
    for (const auto& header : bad) {
        support::run_coroutine([&]() -> asio::awaitable<void> {
            Request request{.url = server.origin() + "/", .headers = {header}};
            auto response = co_await client.send(std::move(request));
            if (response) {
                ADD_FAILURE() << "sent a bad header";
                co_return;
            }
            EXPECT_EQ(response.error().kind(), HttpErrorKind::Builder);
            EXPECT_FALSE(response.error().may_have_been_sent());
            // Header values can hold signatures or keys, so the error may report the problem but
            // must not repeat the value.
            EXPECT_THAT(response.error().debug(), testing::Not(testing::HasSubstr(std::string("s3cr3t"))));
        });
    }
    // Not even a connection was opened, so the check runs before any network work.
    EXPECT_EQ(server.connections_accepted(), 0u);

    // Tabs and bytes above 0x7F are legal in values.
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request request{.url = server.origin() + "/", .headers = {{"X-Note", "a\tb\xc3\xa9"}}};
        auto result = co_await round_trip(client, std::move(request));
        EXPECT_TRUE(result.has_value()) << result.error();
    });
    EXPECT_EQ(find_header(server.requests().back().headers, "X-Note"), "a\tb\xc3\xa9");
}

TEST(HttpClient, RacingTheHeadAgainstATimerRemovesTheTransferAtOnce) {
    HttpsStandIn server(test_ca());
    // Far longer than the test may take, so the head cannot win the race.
    server.enqueue(ScriptedResponse{.delay_before_head = 30s});
    HttpClient client(trusting_test_ca());
    const auto started = std::chrono::steady_clock::now();
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request request{.url = server.origin() + "/slow"};
        // An Asio awaitable does nothing until it is awaited, so the request starts together with
        // the wait at the co_await below.
        auto sending = client.send(std::move(request));
        // The timer wins only once the request has arrived, so it races the awaited head, whatever the load.
        auto waiting = until_received(server, 1);
        // The operator cancels the loser and resumes only when both sides have finished, so a send
        // that ignored cancellation would hold this line up. Index 1 means the second operand, the
        // wait, came first.
        auto outcome = co_await (std::move(sending) || std::move(waiting));
        EXPECT_EQ(outcome.index(), 1u);
    });
    // Also rules out that the wait merely ran into its own 10 s deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(server.wait_until([](const HttpsStandIn& s) { return s.connections_dropped_by_client() == 1; }));

    // The client stays usable: the next request gets a new connection.
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request request_12{.url = server.origin() + "/next"};

        auto result = co_await round_trip(client, std::move(request_12));
        EXPECT_TRUE(result.has_value()) << result.error();
    });
    // The abandoned connection still had an answer outstanding and cannot carry another request,
    // hence number 2.
    EXPECT_EQ(server.requests().back().connection, 2u);
}

TEST(HttpClient, BodyThatStallsAfterTheHeadEndsAtItsDeadlineAndDropsTheConnection) {
    HttpsStandIn server(test_ca());
    // The head and 4 of the 10 body bytes arrive, then nothing more, so send() succeeds and only
    // the body read can time out.
    server.enqueue(ScriptedResponse{.body = "0123456789", .stall_after_head = true, .body_bytes_before_stall = 4});
    HttpClient client(trusting_test_ca());
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request request_13{.url = server.origin() + "/stall"};

        auto response = co_await client.send(std::move(request_13));
        if (!response) {
            ADD_FAILURE() << response.error().debug();
            co_return;
        }
        EXPECT_EQ(response->status(), 200);
        auto body = co_await response->body(100ms);
        if (body) {
            ADD_FAILURE() << "body arrived";
            co_return;
        }
        // The display text is the same as for a body cut short by the server; kind() and
        // is_timeout() are what tell a deadline apart.
        EXPECT_EQ(body.error().kind(), HttpErrorKind::BodyTimeout);
        EXPECT_TRUE(body.error().is_timeout());
        EXPECT_EQ(body.error().display(), "request or response body error");
    });
    EXPECT_TRUE(server.wait_until([](const HttpsStandIn& s) { return s.connections_dropped_by_client() == 1; }));
}

// A body read piece by piece arrives whole, in order, in pieces of about the size asked for; one that stalls
// ends at its deadline like a body read at once, after handing over what came.
TEST(HttpClient, BodyReadPieceByPieceArrivesWholeOrStopsAtItsDeadline) {
    HttpsStandIn server(test_ca());
    std::string large;
    // Counting numbers make the text differ from place to place, so a lost, repeated or swapped
    // piece shows up in the comparison. The loop stops once 3 MiB is reached, so the length may be
    // slightly above that.
    for (int i = 0; large.size() < 3 * 1024 * 1024; ++i) large += std::to_string(i) + ",";
    // A later part of the large body goes out only after the reader got a piece: however busy the machine,
    // the body cannot be all there before the read starts.
    server.enqueue(ScriptedResponse{.body = large, .body_parts = 3});
    server.enqueue(ScriptedResponse{.body = "0123456789", .stall_after_head = true, .body_bytes_before_stall = 4});
    HttpClient client(trusting_test_ca());
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request whole{.url = server.origin() + "/large"};
        auto response = co_await client.send(std::move(whole));
        if (!response) {
            ADD_FAILURE() << response.error().debug();
            co_return;
        }
        EXPECT_EQ(response->announced_length(), large.size());
        std::string received;
        std::size_t pieces = 0;
        // The callback gets a reference it may empty. Releasing the next part from in here is what
        // ties the server's progress to the reader's, so a reader that delivered nothing until the
        // end would never see the later parts.
        const std::function<void(std::string&)> collect = [&](std::string& bytes) {
            received += std::move(bytes);  // the reader may take the piece
            ++pieces;
            server.release_body_part();
        };
        // The arguments are the deadline for the body, the receiver and the piece size to aim for,
        // here 256 KiB.
        auto read = co_await response->read_body(5s, collect, 256 * 1024);
        EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().debug());
        EXPECT_EQ(received, large);
        EXPECT_GE(pieces, 3u);  // not all at the end

        Request stalling{.url = server.origin() + "/stall"};
        auto stalled = co_await client.send(std::move(stalling));
        if (!stalled) {
            ADD_FAILURE() << stalled.error().debug();
            co_return;
        }
        received.clear();
        const std::function<void(std::string&)> keep = [&](std::string& bytes) { received += bytes; };
        // A piece size of 1 lets the 4 bytes be handed over without waiting for more to gather.
        auto cut = co_await stalled->read_body(100ms, keep, 1);
        if (cut) {
            ADD_FAILURE() << "body arrived";
            co_return;
        }
        EXPECT_EQ(cut.error().kind(), HttpErrorKind::BodyTimeout);
        // What came before the deadline has already been passed on, even though the call itself
        // ends in an error.
        EXPECT_EQ(received, "0123");
    });
    EXPECT_TRUE(server.wait_until([](const HttpsStandIn& s) { return s.connections_dropped_by_client() == 1; }));
}

// The stall limit ends a body that stops arriving long before the body deadline, and its clock starts
// with the head: a slow head alone is no stall.
TEST(HttpClient, BodyStallLimitEndsASilentBodyAndCountsFromTheHead) {
    HttpsStandIn server(test_ca());
    server.enqueue(ScriptedResponse{.body = "0123456789", .stall_after_head = true, .body_bytes_before_stall = 4});
    // The head takes 300 ms, three times the stall limit set below, so a clock started with the
    // request would end this exchange wrongly.
    server.enqueue(ScriptedResponse{.body = "whole body", .delay_before_head = 300ms});
    ClientOptions options = trusting_test_ca();
    options.body_stall_limit = 100ms;
    HttpClient client(options);
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request stalling{.url = server.origin() + "/stall"};
        auto response = co_await client.send(std::move(stalling));
        if (!response) {
            ADD_FAILURE() << response.error().debug();
            co_return;
        }
        // The 30 s deadline is far away, so an early end can come only from the 100 ms stall
        // limit.
        auto body = co_await response->body(30s);
        if (body) {
            ADD_FAILURE() << "body arrived";
            co_return;
        }
        EXPECT_EQ(body.error().kind(), HttpErrorKind::BodyTimeout);
        EXPECT_TRUE(body.error().is_timeout());
        // A stall shares its kind with a missed body deadline; this flag is what separates the
        // two.
        EXPECT_TRUE(body.error().is_body_stall());
        EXPECT_EQ(body.error().source(), "the body stalled: no bytes for 100ms");
        EXPECT_EQ(body.error().display(), "request or response body error");

        Request slow_head{.url = server.origin() + "/slow"};
        auto result = co_await round_trip(client, std::move(slow_head));
        EXPECT_EQ(result, (std::pair<std::uint16_t, std::string>{200, "whole body"}));
    });
    // One drop, that of the stalled body; the slow exchange ended normally.
    EXPECT_TRUE(server.wait_until([](const HttpsStandIn& s) { return s.connections_dropped_by_client() == 1; }));
}

TEST(HttpClient, DroppingAResponseWithItsBodyUnreadClosesTheConnection) {
    HttpsStandIn server(test_ca());
    server.enqueue(ScriptedResponse{.body = "0123456789", .stall_after_head = true});
    HttpClient client(trusting_test_ca());
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request request_14{.url = server.origin() + "/stall"};

        auto response = co_await client.send(std::move(request_14));
        // The body is deliberately left unread: the response is destroyed as the coroutine ends,
        // and that alone must give up the transfer.
        EXPECT_TRUE(response.has_value());
    });
    EXPECT_TRUE(server.wait_until([](const HttpsStandIn& s) { return s.connections_dropped_by_client() == 1; }));
}

TEST(HttpClient, ClosingTheClientEndsTransfersInFlight) {
    HttpsStandIn server(test_ca());
    server.enqueue(ScriptedResponse{.delay_before_head = 30s});
    // Held by pointer so the client can be destroyed while its request is still running.
    auto client = std::make_unique<HttpClient>(trusting_test_ca());
    asio::thread_pool pool(2);
    std::promise<std::expected<Response, HttpError>> outcome;
    asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<void> {
            Request request{.url = server.origin() + "/slow"};
            auto result = co_await client->send(std::move(request));
            outcome.set_value(std::move(result));
        },
        asio::detached);
    // Dropping the client before the request had arrived would not test a transfer in flight.
    ASSERT_TRUE(server.wait_until([](const HttpsStandIn& s) { return s.requests().size() == 1; }));
    // Dropped on a pool thread, as a coroutine's last owner would: the transport thread is told to stop and
    // finishes by itself.
    std::promise<void> dropped;
    asio::post(pool, [&] {
        client.reset();
        dropped.set_value();
    });
    // The drop must return promptly although the answer is 30 s away.
    ASSERT_EQ(dropped.get_future().wait_for(5s), std::future_status::ready);
    auto future = outcome.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    auto result = future.get();
    ASSERT_FALSE(result.has_value());
    // The waiting send is completed with an error instead of being left hanging, so its coroutine
    // can finish.
    EXPECT_EQ(result.error().kind(), HttpErrorKind::Canceled);
    // The coroutine and the posted task refer to local variables, so the pool's threads must be
    // done before those go out of scope.
    pool.join();
}

// The transport threads the process has now.
std::size_t transport_threads() { return support::threads_named("kn-http"); }

TEST(HttpClient, CloseCompletesOnceTheTransportThreadAndItsConnectionsAreGone) {
    HttpsStandIn server(test_ca());
    // Later counts are taken relative to this one, so transport threads that belong to other
    // clients in the process do not upset them.
    const std::size_t before = transport_threads();
    HttpClient client(trusting_test_ca());
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request request{.url = server.origin() + "/kept"};
        auto result = co_await round_trip(client, std::move(request));
        EXPECT_TRUE(result.has_value()) << result.error();
        // One client runs exactly one transport thread, and it stays after the request is
        // finished.
        EXPECT_EQ(transport_threads(), before + 1);
        co_await client.close();
        EXPECT_EQ(support::threads_named_once_exited("kn-http", before), before);  // ended and joined
        Request later{.url = server.origin() + "/later"};
        // A closed client answers with an error of kind Canceled rather than starting a new thread
        // or connection.
        auto refused = co_await client.send(std::move(later));
        EXPECT_FALSE(refused.has_value());
        if (!refused) {
            EXPECT_EQ(refused.error().kind(), HttpErrorKind::Canceled);
        }
        co_await client.close();  // again: nothing left to end
    });
    // Only the request made before close() arrived.
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace http_client_test
}  // namespace platform::net::http

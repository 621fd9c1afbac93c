#include "zq_core/client/rest/exchange_client.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <map>
#include <mutex>

#include "platform/log/capture_sink.h"
#include "support/https_stand_in.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace zq_core::client::rest {

namespace exchanges = zq_core::domain::exchanges;
namespace exchange_client_test {
namespace {

using namespace std::chrono_literals;
using domain::Exchange;
using domain::ExchangeError;
using domain::ExchangeErrorKind;
using platform::log::Level;
using platform::log::ScopedCapture;
using support::HttpsStandIn;
using support::ScriptedResponse;

// The two log targets tell apart who wrote a line: the REQUEST and RESPONSE lines come under the
// handler's target, the warnings about failed sends and remaining retries under the client's.
// Tests that expect no retry count the warnings of the second one and want zero.
constexpr std::string_view handler_target = "zq_core::client::rest::exchange_error_handler";
constexpr std::string_view client_target = "zq_core::client::rest::exchange_client";

const support::TestCa& test_ca() {
    static const support::TestCa ca;
    return ca;
}

// Passes every body but {"error": ...} and a page ("<...", which it cannot read).
struct TestHook {
    // Judges by the start of the body alone. {"error":1} gives InvalidOrder with a code, <html> a
    // ParsingError, and {"retCode":0,...} or an empty body passes. The ParsingError is the verdict
    // that the status can change: under a 404 it ends as a refusal of kind Unknown, under a 200 to
    // an order request as MaybeSent.
    static std::optional<ExchangeError> handle(const ErrorHandlerBase&, const RestResponse& response) {
        if (response.content.starts_with("{\"error\"")) {
            return ExchangeError::make(ExchangeErrorKind::InvalidOrder, "rejected", 170130);
        }
        if (response.content.starts_with("<")) return ExchangeError::parsing_error("unreadable page");
        return std::nullopt;
    }
};

// What the builder was given on each attempt.
struct Signed {
    HttpMethod method;
    // Owned copies of the request's parts, so that a test can still read them after the call has
    // ended.
    std::string url, path, query, body;
    // Kept apart from body because the two differ for a GET, whose payload is offered for signing
    // but not sent. It is nullopt when the call had no payload at all.
    std::optional<std::string> payload_json;
    // Records only that extra header parameters were passed, not what they held.
    bool has_extra;
};

// Adds an API key and a "signature" of everything it is given, so the test sees what was signed.
struct RecordingBuilder {
    // Shared by all copies of the builder: the client owns one copy and the test keeps another,
    // and both see the same list. The pointer also lets build_headers, which is const, append to
    // it.
    std::shared_ptr<std::vector<Signed>> seen = std::make_shared<std::vector<Signed>>();
    std::string api_key = "test-key";

    // Runs once for each attempt, so the length of seen is the number of times a request was
    // signed. The entry is added before X-Attempt is written, so the first attempt carries 1, not
    // 0, and the count goes on across later calls of the same client.
    void build_headers(HeaderList& headers, const RequestToSign& r) const {
        seen->push_back(Signed{r.method, std::string(r.url), std::string(r.path), std::string(r.query),
                               std::string(r.body),
                               r.payload_json ? std::optional<std::string>(std::string(*r.payload_json)) : std::nullopt,
                               r.extra != nullptr});
        headers.push_back({"X-Api-Key", api_key});
        headers.push_back({"X-Attempt", std::to_string(seen->size())});
    }
};

using Client = ExchangeClient<TestHook, RecordingBuilder>;

// Returns a new object each time, so a test may change a field without touching the others. Two
// seconds leave ample room for a loopback answer, and the pause of 1ms keeps a run of five
// attempts, with its four pauses, short. The number of attempts stays at the client's default.
ExchangeClientSettings fast_settings() {
    ExchangeClientSettings settings;
    settings.http.ca_file = test_ca().ca_file();
    settings.request_timeout = 2s;
    settings.body_timeout = 2s;
    settings.retry_pause = 1ms;
    return settings;
}

// The false is the handler's flag for letting empty bodies pass unasked, so here the hook decides
// on those too. The account acct-7 is the one the expected log lines quote. The builder is taken
// by value: a test that wants to read what was signed keeps its own copy, which shares the list.
std::unique_ptr<Client> make_client(RecordingBuilder builder = {}, ExchangeClientSettings settings = fast_settings(),
                                    Exchange exchange = exchanges::BybitLinear) {
    return std::make_unique<Client>(Client::error_handler_type(false, "acct-7", exchange), std::move(builder),
                                    std::move(settings));
}

// A loopback port that refuses connections while this lives: its socket is bound but never listens, so
// connecting is refused at once, and no other process can take the port meanwhile (a port merely found
// free could be bound by a parallel test and answer, or stall, instead).
class RefusingPort {
public:
    RefusingPort() : socket_(io_) {
        socket_.open(boost::asio::ip::tcp::v4());
        // Port 0 lets the kernel choose a free port, and port() reads the choice back from the
        // socket. The socket stays open as a member, because closing it would give the port up.
        socket_.bind({boost::asio::ip::make_address("127.0.0.1"), 0});
    }
    std::uint16_t port() const { return socket_.local_endpoint().port(); }

private:
    // Must stay declared before socket_: members are built in this order and destroyed in the
    // reverse one, so the socket is gone before the context it depends on. The context is never
    // run, as opening and binding need no event loop.
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
};

// Compares names exactly, including case, and gives the value of the first match as a copy, or
// nullopt when there is none. Ask for a name as the builder wrote it, such as X-Api-Key; the
// client's own header.get finds names whatever their case.
std::optional<std::string> header(const support::RecordedRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.headers) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// The payload type of these tests. The client can turn it into JSON only through the Writer
// specialization that follows.
struct Params {
    std::string symbol;
    double qty = 0;
};

}  // namespace
}  // namespace exchange_client_test
}  // namespace zq_core::client::rest

// A specialization has to be declared in a namespace that encloses the template, and before the
// first use that would instantiate it. That is why the test's namespaces are closed here and
// opened again below.
template <>
struct platform::json::Writer<zq_core::client::rest::exchange_client_test::Params> {
    static void write(Output& out, const zq_core::client::rest::exchange_client_test::Params& p) {
        // The order of the emplace calls does not show in the text: the members come out sorted by
        // name, so Params{"BTCUSDT", 0.5} becomes {"qty":0.5,"symbol":"BTCUSDT"}. The tests
        // compare this text byte for byte.
        platform::json::Value::Object object;
        object.emplace("symbol", p.symbol);
        object.emplace("qty", p.qty);
        platform::json::write_value(out, platform::json::Value(std::move(object)));
    }
};

namespace zq_core::client::rest {
namespace exchange_client_test {
namespace {

TEST(ExchangeClient, GetSendsTheUrlByteForByteSignsEachAttemptAndLogsTheCall) {
    HttpsStandIn server(test_ca());
    ScriptedResponse reply;
    reply.body = "{\"retCode\":0,\"result\":{\"list\":[]}}";
    reply.headers = {{"X-Bapi-Limit", "10"}};
    server.enqueue(reply);
    RecordingBuilder builder;
    auto client = make_client(builder);
    ScopedCapture capture;

    // The %2D and the + are there on purpose: a client that took the address apart and wrote it
    // again could turn them into other spellings of the same query. The signature covers the query
    // as text, so the bytes sent must be the bytes signed.
    const std::string url = server.origin() + "/v5/order/realtime?category=linear&symbol=BTC%2DUSDT&x=a+b";
    RestResult result;
    // The coroutine writes to the locals of the test by reference. That holds because
    // run_coroutine returns only when the call has ended, and result is read after that.
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        HeaderParams extra{{"environment", platform::json::Value("Testnet")}};
        std::optional<HeaderParams> extra_arg(std::move(extra));
        std::optional<Params> payload(Params{"BTCUSDT", 0.5});
        result =
            co_await client->get(url, std::move(payload), std::move(extra_arg), "get_open_orders", "Get open orders");
    });

    ASSERT_TRUE(result.has_value()) << result.error().debug();
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->content, reply.body);
    // The server sent this header as X-Bapi-Limit, so the lookup in a response must ignore case.
    EXPECT_EQ(result->header.get("x-bapi-limit"), "10");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/v5/order/realtime?category=linear&symbol=BTC%2DUSDT&x=a+b");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(header(requests[0], "X-Api-Key"), "test-key");
    EXPECT_EQ(header(requests[0], "Connection"), "keep-alive");

    ASSERT_EQ(builder.seen->size(), 1u);
    const Signed& s = builder.seen->at(0);
    EXPECT_EQ(s.method, HttpMethod::Get);
    EXPECT_EQ(s.url, url);
    EXPECT_EQ(s.path, "/v5/order/realtime");
    EXPECT_EQ(s.query, "category=linear&symbol=BTC%2DUSDT&x=a+b");
    EXPECT_EQ(s.body, "");
    // The payload of a GET goes to the builder only: the body above is empty both on the wire and
    // in what was signed, and the address was not extended with it.
    EXPECT_EQ(s.payload_json, "{\"qty\":0.5,\"symbol\":\"BTCUSDT\"}");
    EXPECT_TRUE(s.has_extra);

    const auto request_lines =
        capture.sink().matching({.level = Level::Info, .target = std::string(handler_target), .contains = "REQUEST: "});
    const auto response_lines = capture.sink().matching(
        {.level = Level::Info, .target = std::string(handler_target), .contains = "RESPONSE: "});
    ASSERT_EQ(request_lines.size(), 1u) << capture.sink().report();
    ASSERT_EQ(response_lines.size(), 1u);
    // REQUEST: [get_open_orders] on acct-7, with body: , uri: /v5/order/realtime, request_id: <36> at <ns>
    const std::string& req = request_lines[0].message;
    // The uri in the log is the path alone, and the payload is not logged in its place. The check
    // further down that "symbol" does not occur holds both the query and the payload to that.
    ASSERT_TRUE(
        req.starts_with("REQUEST: [get_open_orders] on acct-7, with body: , uri: /v5/order/realtime, "
                        "request_id: "))
        << req;
    // Skips the 12 characters of "request_id: " and takes the 36 of a UUID's text form. Parsing it
    // checks the form, and version 4 means a random id.
    const std::string request_id = req.substr(req.find("request_id: ") + 12, 36);
    EXPECT_EQ(platform::text::Uuid::parse(request_id).value().version(), 4u);
    EXPECT_EQ(req.find("symbol"), std::string::npos);
    const std::string start = req.substr(req.find(" at ") + 4);

    const std::string& resp = response_lines[0].message;
    EXPECT_TRUE(
        resp.starts_with("RESPONSE: [get_open_orders] on acct-7, status: 200, content: " + reply.body + ", header: {"))
        << resp;
    EXPECT_NE(resp.find("\"x-bapi-limit\": \"10\""), std::string::npos);
    // The response line must repeat the id taken from the request line, which is what lets the two
    // be matched in a log.
    EXPECT_NE(resp.find(", | params Get open orders, request_id: " + request_id + " at "), std::string::npos);
    // "at <now> took <now - start>ns"
    const auto at = resp.rfind(" at "), took = resp.rfind(" took ");
    // The two marks are searched from the end, since the logged body and headers come earlier and
    // could hold the same words. Skipping the 4 characters of " at " and stopping at " took "
    // leaves the digits of the time; in the next line stoll stops by itself at the "ns".
    const std::int64_t now = std::stoll(resp.substr(at + 4, took - at - 4));
    const std::int64_t elapsed = std::stoll(resp.substr(took + 6));
    EXPECT_TRUE(resp.ends_with("ns"));
    // An exact match, not a tolerance: the elapsed time has to be the difference of the two times
    // that were logged, so a third reading of the clock would fail here.
    EXPECT_EQ(now - std::stoll(start), elapsed);
    EXPECT_GE(elapsed, 0);
}

TEST(ExchangeClient, EveryMethodSendsThePayloadAsItsCompactJsonBody) {
    HttpsStandIn server(test_ca());
    RecordingBuilder builder;
    auto client = make_client(builder);
    std::vector<RestResult> results;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        const std::string url = server.origin() + "/v5/order/create";
        std::optional<Params> p1(Params{"BTCUSDT", 1.5});
        results.push_back(co_await client->post(url, std::move(p1), std::nullopt, "place_order", "Place order"));
        std::optional<Params> p2(Params{"ETHUSDT", 2});
        results.push_back(co_await client->put(url, std::move(p2), std::nullopt, "put", ""));
        std::optional<Params> p3(Params{"é", 3});
        results.push_back(co_await client->patch(url, std::move(p3), std::nullopt, "patch", ""));
        std::optional<Params> p4(Params{"X", 4});
        results.push_back(co_await client->delete_(url, std::move(p4), std::nullopt, "cancel", ""));
        // A call without a payload must send an empty body, not "null" or "{}", and the builder
        // must see no payload_json for it.
        results.push_back(co_await client->post(url, std::nullopt, std::nullopt, "login", ""));
    });
    for (const auto& r : results) EXPECT_TRUE(r.has_value());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    const std::pair<std::string, std::string> expected[] = {
        {"POST", "{\"qty\":1.5,\"symbol\":\"BTCUSDT\"}"},
        {"PUT", "{\"qty\":2.0,\"symbol\":\"ETHUSDT\"}"},
        {"PATCH", "{\"qty\":3.0,\"symbol\":\"\xC3\xA9\"}"},
        {"DELETE", "{\"qty\":4.0,\"symbol\":\"X\"}"},
        {"POST", ""},
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, expected[i].first);
        EXPECT_EQ(requests[i].body, expected[i].second);
        // The builder signs exactly the bytes that were sent.
        EXPECT_EQ(builder.seen->at(i).body, requests[i].body);
    }
    EXPECT_FALSE(builder.seen->at(4).payload_json.has_value());
    // One keep-alive connection served every call.
    EXPECT_EQ(server.connections_accepted(), 1u);
}

TEST(ExchangeClient, HttpErrorStatusesAreMappedAfterTheResponseIsLogged) {
    struct Case {
        Exchange exchange;
        ScriptedResponse reply;
        ExchangeError expected;
    };
    const auto rate_limit = domain::ExchangeErrorType::rate_limit(std::nullopt);
    // Where a rule names its own text, as for the 418 and the 403 here, the body does not appear
    // in the error; otherwise the body is the text. The 429 carries a Retry-After of 3 and still
    // expects no wait, because that header is not read for this exchange. In the last case the
    // status is 200 and the hook alone makes the error.
    const Case cases[] = {
        {exchanges::BybitLinear,
         {.status = 401, .body = "invalid api key"},
         ExchangeError::authentication("invalid api key")},
        {exchanges::BinanceLinear,
         {.status = 418, .body = "{}"},
         ExchangeError::make(rate_limit, "IP banned by Binance", {})},
        {exchanges::BybitLinear,
         {.status = 429, .headers = {{"Retry-After", "3"}}, .body = "slow down"},
         ExchangeError::make(rate_limit, "slow down", {})},
        {exchanges::ZoomexLinear,
         {.status = 403, .body = ""},
         ExchangeError::make(domain::ExchangeErrorType::rate_limit(std::chrono::seconds(1800)),
                             "Your IP has been either temporarily banned by Zoomex.", {})},
        {exchanges::BybitLinear,
         {.status = 503, .body = "maintenance"},
         ExchangeError::make(ExchangeErrorKind::ServiceUnavailable, "maintenance", {})},
        {exchanges::BybitLinear,
         {.status = 200, .body = "{\"error\":1}"},
         ExchangeError::make(ExchangeErrorKind::InvalidOrder, "rejected", 170130)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.status);
        // A new server for each case, so that the count of requests starts at zero and no scripted
        // answer is left over for the next one.
        HttpsStandIn server(test_ca());
        server.enqueue(c.reply);
        auto client = make_client({}, fast_settings(), c.exchange);
        ScopedCapture capture;
        RestResult result;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            result = co_await client->get(server.origin() + "/x", std::nullopt, std::nullopt, "get_x", "Get x");
        });
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.expected);
        // An HTTP error status is a response: sent once, logged as a response, then judged.
        EXPECT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(capture.sink().count({.level = Level::Info, .contains = "RESPONSE: [get_x]"}), 1u);
        // The client warns only about sends that failed. An answer with an error status is no such
        // failure, so the message about it comes from the handler.
        EXPECT_EQ(capture.sink().count({.target = std::string(client_target)}), 0u);
        EXPECT_TRUE(capture.sink().logged({.contains = "Response has an error"}));
    }
}

TEST(ExchangeClient, RefusedConnectionsAreRetriedFiveTimesForEveryMethod) {
    for (const HttpMethod method : {HttpMethod::Get, HttpMethod::Post}) {
        // Created inside the loop, so the list of signed attempts starts empty for each method.
        RecordingBuilder builder;
        auto client = make_client(builder);
        ScopedCapture capture;
        // Has to outlive the call: once it is destroyed another process could take the port and
        // answer.
        const RefusingPort refusing;
        const std::string url = "https://127.0.0.1:" + std::to_string(refusing.port()) + "/v5/order/create";
        RestResult result;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            if (method == HttpMethod::Get) {
                result = co_await client->get(url, std::nullopt, std::nullopt, "get_order", "Get order");
            } else {
                result = co_await client->post(url, std::nullopt, std::nullopt, "place_order", "Place order");
            }
        });
        ASSERT_FALSE(result.has_value());
        // A refused connection proves that nothing was sent, so even a POST may be tried again,
        // and the final error is Send, not MaybeSent.
        EXPECT_EQ(result.error().kind(), ExchangeErrorKind::Send);
        const std::string prefix = std::string("Unable to send ") +
                                   std::string(platform::net::http::method_text(method)) + " request, request_id: ";
        EXPECT_TRUE(result.error().message.starts_with(prefix)) << result.error().message;
        EXPECT_NE(result.error().message.find("HttpError { kind: Connect"), std::string::npos);
        EXPECT_EQ(builder.seen->size(), 5u);  // signed afresh on every attempt
        // The text searched for occurs in the 5 request lines and also in the 8 warnings, which
        // quote the request they are about, so 13 lines match.
        EXPECT_EQ(capture.sink().count({.contains = "REQUEST: ["}), 5u + 8u);
        const auto warnings = capture.sink().matching({.level = Level::Warn, .target = std::string(client_target)});
        ASSERT_EQ(warnings.size(), 8u) << capture.sink().report();
        // Five attempts leave four failures that are followed by another try, and each of those
        // logs a pair: the cause, then the tries left. For i = 0 that is warnings 0 and 1 with "4
        // retries remaining", for i = 3 warnings 6 and 7 with "1 retries remaining". The fifth
        // failure is not warned about; it becomes the result.
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(warnings[2 * i].message.find("] Failed to send request: HttpError { kind: Connect") !=
                        std::string::npos);
            EXPECT_TRUE(warnings[2 * i + 1].message.ends_with("] " + std::to_string(4 - i) + " retries remaining"));
        }
        EXPECT_FALSE(capture.sink().logged({.contains = "RESPONSE: "}));
    }
}

TEST(ExchangeClient, RequestsThatMayHaveBeenSentAreRetriedOnlyWhenIdempotent) {
    struct Case {
        HttpMethod method;
        // Without a value the method decides: a GET counts as idempotent, a POST or DELETE does
        // not. A value overrides that, as in the PUT case, which is sent twice.
        std::optional<bool> idempotent;
        std::size_t expected_requests;
    };
    const Case cases[] = {
        {HttpMethod::Post, std::nullopt, 1},
        {HttpMethod::Delete, std::nullopt, 1},
        {HttpMethod::Get, std::nullopt, 2},
        {HttpMethod::Put, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::net::http::method_text(c.method));
        HttpsStandIn server(test_ca());
        // The first request is read and its connection closed without an answer, so the client
        // cannot know whether it was acted on. The second answer is a trap for the calls that must
        // not repeat: a second sending would succeed and show as "done".
        server.enqueue({.close_without_answer = true});
        server.enqueue({.body = "done"});
        auto client = make_client();
        ScopedCapture capture;
        RestResult result;
        CallOptions options;
        options.idempotent = c.idempotent;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            const std::string url = server.origin() + "/order";
            switch (c.method) {
                case HttpMethod::Post:
                    result = co_await client->post(url, std::nullopt, std::nullopt, "n", "", options);
                    break;
                case HttpMethod::Delete:
                    result = co_await client->delete_(url, std::nullopt, std::nullopt, "n", "", options);
                    break;
                case HttpMethod::Put:
                    result = co_await client->put(url, std::nullopt, std::nullopt, "n", "", options);
                    break;
                default: result = co_await client->get(url, std::nullopt, std::nullopt, "n", "", options); break;
            }
        });
        EXPECT_EQ(server.requests().size(), c.expected_requests);
        if (c.expected_requests == 1) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind(), ExchangeErrorKind::MaybeSent);
            EXPECT_EQ(capture.sink().count({.level = Level::Warn, .target = std::string(client_target)}), 0u);
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().debug();
            EXPECT_EQ(result->content, "done");
        }
    }
}

// An order request that went out on a reused keep-alive connection, which then ended without an answer, is
// never sent a second time underneath: the call ends as "may have been sent". A GET is sent again and succeeds.
TEST(ExchangeClient, ARequestLostOnAReusedConnectionIsSentAgainOnlyForGet) {
    // An HTTP client may well resend a request by itself when a pooled connection turns out to be
    // dead, below the retry loop and without its warnings. Counting what the server received is
    // what shows such a repeat, so all five methods are tried.
    for (const HttpMethod method :
         {HttpMethod::Post, HttpMethod::Put, HttpMethod::Patch, HttpMethod::Delete, HttpMethod::Get}) {
        const std::string_view text = platform::net::http::method_text(method);
        SCOPED_TRACE(text);
        HttpsStandIn server(test_ca());
        server.enqueue({.body = "{}"});  // the first call leaves its connection open for the next
        server.enqueue({.close_without_answer = true});
        server.enqueue({.body = "done"});
        auto client = make_client();
        ScopedCapture capture;
        RestResult result;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            auto first = co_await client->get(server.origin() + "/v5/market/time", std::nullopt, std::nullopt, "n", "");
            // Not an ASSERT: that macro leaves the function with a plain return, which a coroutine
            // does not allow.
            EXPECT_TRUE(first.has_value());
            std::optional<Params> payload(Params{"BTCUSDT", 0.001});
            const std::string url = server.origin() + "/v5/order";
            switch (method) {
                case HttpMethod::Post: result = co_await client->post(url, payload, std::nullopt, "n", ""); break;
                case HttpMethod::Put: result = co_await client->put(url, payload, std::nullopt, "n", ""); break;
                case HttpMethod::Patch: result = co_await client->patch(url, payload, std::nullopt, "n", ""); break;
                case HttpMethod::Delete: result = co_await client->delete_(url, payload, std::nullopt, "n", ""); break;
                case HttpMethod::Get: result = co_await client->get(url, payload, std::nullopt, "n", ""); break;
            }
        });
        // Counts by target, because the call that opened the connection went to another path and
        // must not be included.
        std::size_t sent = 0;
        for (const auto& request : server.requests()) {
            if (request.target != "/v5/order") continue;
            EXPECT_EQ(request.method, text);
            ++sent;
        }
        // Has to stop the test when it fails, since the next line reads the second request. That
        // request must have come over the first connection; on a new one the case would say
        // nothing about reuse.
        ASSERT_GE(server.requests().size(), 2u);
        EXPECT_EQ(server.requests()[1].connection, 1u);  // reused
        if (method == HttpMethod::Get) {
            EXPECT_EQ(sent, 2u);
            ASSERT_TRUE(result.has_value()) << result.error().debug();
            EXPECT_EQ(result->content, "done");
            continue;
        }
        EXPECT_EQ(sent, 1u);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), ExchangeErrorKind::MaybeSent);
        EXPECT_TRUE(result.error().message.starts_with(std::string(text) + " request, request_id: "))
            << result.error().message;
        EXPECT_NE(result.error().message.find(", may have been sent: HttpError { kind: Request"), std::string::npos);
        EXPECT_EQ(capture.sink().count({.level = Level::Warn, .target = std::string(client_target)}), 0u);
    }
}

TEST(ExchangeClient, HeadAndBodyAreEachBoundedByADeadline) {
    {
        HttpsStandIn server(test_ca());
        // The head would come after 2s, far beyond the 100ms the client waits, so the deadline for
        // the head ends the call, and no response is logged.
        server.enqueue({.body = "late", .delay_before_head = 2s});
        auto settings = fast_settings();
        settings.request_timeout = 100ms;
        auto client = make_client({}, settings);
        ScopedCapture capture;
        RestResult result;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            result = co_await client->get(server.origin() + "/slow", std::nullopt, std::nullopt, "n", "");
        });
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(),
                  ExchangeError::timeout("Request timed out in 100ms (no answer from " + server.origin() + "/slow)"));
        EXPECT_FALSE(capture.sink().logged({.contains = "RESPONSE: "}));
        // The server notices the closed connection in its own time, so this waits for it instead
        // of reading the count at once. It shows that the client drops a connection whose answer
        // is late, where a pooled one could deliver that answer to the next request.
        EXPECT_TRUE(server.wait_until([](const HttpsStandIn& s) { return s.connections_dropped_by_client() == 1; }));
    }
    {
        HttpsStandIn server(test_ca());
        // The head and 4 of the body's 16 bytes arrive, then nothing. The head came in time, so
        // the deadline for the body is the one that has to end the call.
        server.enqueue({.body = "{\"partial\":true}", .stall_after_head = true, .body_bytes_before_stall = 4});
        auto settings = fast_settings();
        settings.body_timeout = 100ms;
        auto client = make_client({}, settings);
        RestResult result;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            result = co_await client->get(server.origin() + "/stall", std::nullopt, std::nullopt, "n", "");
        });
        ASSERT_FALSE(result.has_value());
        // For a GET a body that breaks off is a ParsingError. The same stall in the answer to a
        // POST is MaybeSent, as a later test shows, because there the request may have had an
        // effect.
        EXPECT_EQ(result.error().kind(), ExchangeErrorKind::ParsingError);
        EXPECT_TRUE(result.error().message.starts_with("Unable to convert response body to bytes, request_id: "));
        EXPECT_NE(result.error().message.find("BodyTimeout"), std::string::npos) << result.error().message;
    }
}

// The deadline of an order request: before the request left (here its TLS handshake is never answered) it is a
// timeout and the request never goes out; after, the request may have been sent.
TEST(ExchangeClient, AnOrderRequestsDeadlineSaysWhetherTheRequestHadLeft) {
    // Shared by both halves; the second one raises request_timeout again before it makes its
    // client.
    auto settings = fast_settings();
    settings.request_timeout = 300ms;
    {
        boost::asio::io_context io;  // never run: connections wait in the backlog, unanswered
        // Listening is enough for the kernel to complete the TCP connection, so this is not a
        // refused connection: the client gets as far as its TLS handshake and waits there. No part
        // of the HTTP request can have left, which is why the result is a plain timeout even for a
        // POST.
        boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        auto client = make_client({}, settings);
        RestResult result;
        std::string url;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            url = "https://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/order";
            // The query is added only for the call, while url stays without it. The expected
            // message is built from url, so a query in the error text would fail the comparison.
            result = co_await client->post(url + "?symbol=BTCUSDT&sign=secret", std::nullopt, std::nullopt,
                                           "place_order", "");
        });
        ASSERT_FALSE(result.has_value());
        // The address, without the query, which may hold a signature.
        EXPECT_EQ(result.error(), ExchangeError::timeout("Request timed out in 300ms (no answer from " + url + ")"));
    }
    {
        HttpsStandIn server(test_ca());
        // One minute is far more than the deadline of 2s, so the answer cannot come first even on
        // a slow machine.
        server.enqueue({.body = "{}", .delay_before_head = std::chrono::minutes(1)});
        settings.request_timeout = 2s;  // long enough for the request to leave on a busy machine
        auto client = make_client({}, settings);
        RestResult result;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            result = co_await client->post(server.origin() + "/order", std::nullopt, std::nullopt, "place_order", "");
        });
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), ExchangeErrorKind::MaybeSent);
        EXPECT_TRUE(result.error().message.starts_with("POST request, request_id: ")) << result.error().message;
        EXPECT_TRUE(result.error().message.ends_with(", may have been sent: Request timed out in 2s (no answer from " +
                                                     server.origin() + "/order)"))
            << result.error().message;
        // Exactly one request: the server did receive it, and the client did not send it again
        // after the deadline.
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

// An answer to an order request that does not tell what became of it: a server error, or a body that cannot be
// read. The exchange's verdicts stay what they are.
TEST(ExchangeClient, AnOrderAnswerThatDoesNotTellTheOrdersFateMayHaveBeenSent) {
    struct Case {
        ScriptedResponse reply;
        std::optional<std::string> cause;  // of "may have been sent"; none: the verdict below
        // Looked at only when cause is empty; the cases with a cause expect MaybeSent and leave
        // this at its default.
        ExchangeErrorKind verdict = ExchangeErrorKind::Unknown;
    };
    // The 500 with "{}" is in doubt by its status alone, since the hook passes that body; its
    // cause is then just "status 500", whereas the 503 also quotes the mapped error. The bodies
    // that stall, are not UTF-8 or cannot be read come with a 200, so the order may well have been
    // placed. A 4xx or an error the hook could read is a clear answer, and its own kind must
    // survive.
    const Case cases[] = {
        {{.status = 503, .body = "maintenance"},
         "status 503: ExchangeError { error_type: ServiceUnavailable, message: \"maintenance\", code: None }"},
        {{.status = 500, .body = "{}"}, "status 500"},
        {{.body = "<html>"}, "unreadable page"},
        {{.body = "{\"partial\":true}", .stall_after_head = true, .body_bytes_before_stall = 4},
         "Unable to convert response body to bytes: HttpError { kind: BodyTimeout"},
        {{.body = std::string("{\"a\":\"\xFF\"}")}, "Unable to convert response content from utf8: "},
        {{.body = "{\"error\":1}"}, std::nullopt, ExchangeErrorKind::InvalidOrder},
        {{.status = 401, .body = "bad key"}, std::nullopt, ExchangeErrorKind::Authentication},
        // A 4xx answer refused the order, whether its body reads or not; Bybit's 403 is its IP rate limit.
        {{.status = 404, .body = "<html>"}, std::nullopt, ExchangeErrorKind::Unknown},
        {{.status = 403, .body = "<html>"}, std::nullopt, ExchangeErrorKind::RateLimit},
        {{.status = 429, .body = ""}, std::nullopt, ExchangeErrorKind::RateLimit},
    };
    auto settings = fast_settings();
    // Matters only to the case that stalls after 4 bytes; the others deliver their whole body at
    // once.
    settings.body_timeout = 100ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.body);
        HttpsStandIn server(test_ca());
        server.enqueue(c.reply);
        auto client = make_client({}, settings);
        RestResult result;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            result = co_await client->post(server.origin() + "/order", std::nullopt, std::nullopt, "place_order", "");
        });
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(server.requests().size(), 1u);
        if (!c.cause) {
            EXPECT_EQ(result.error().kind(), c.verdict) << result.error().debug();
            continue;
        }
        EXPECT_EQ(result.error().kind(), ExchangeErrorKind::MaybeSent);
        // Searched for inside the message, because the text before it holds a request id that
        // differs from run to run.
        EXPECT_NE(result.error().message.find(", may have been sent: " + *c.cause), std::string::npos)
            << result.error().message;
    }
}

TEST(ExchangeClient, InvalidUtf8BodyIsAParsingErrorWithTheEscapedBytes) {
    HttpsStandIn server(test_ca());
    // The length of 6 is needed: the literal ends in a NUL that belongs to the body, and without a
    // length the string would stop before it, at 5 bytes. The bytes are f, o, FF, a tab, a quote
    // and the NUL.
    server.enqueue({.status = 401, .body = std::string("fo\xFF\t\"\0", 6)});
    auto client = make_client();
    ScopedCapture capture;
    RestResult result;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        result = co_await client->get(server.origin() + "/x", std::nullopt, std::nullopt, "n", "");
    });
    ASSERT_FALSE(result.has_value());
    // The status is 401, which otherwise maps to Authentication. The body is checked for UTF-8
    // before the response is logged or handed to the error handler, so the ParsingError wins, and
    // neither of their lines may appear.
    EXPECT_EQ(result.error().kind(), ExchangeErrorKind::ParsingError);
    const std::string& message = result.error().message;
    EXPECT_TRUE(
        message.starts_with("Unable to convert response content from utf8: b\"fo\\xff\\t\\\"\\0\", request_id: "))
        << message;
    // The two bytes "fo" are valid, so the first bad one is at offset 2, and that one byte is the
    // whole invalid sequence.
    EXPECT_TRUE(message.ends_with(": Utf8Error { valid_up_to: 2, error_len: Some(1) }"));
    EXPECT_FALSE(capture.sink().logged({.contains = "RESPONSE: "}));
    EXPECT_FALSE(capture.sink().logged({.contains = "Response has an error"}));
}

TEST(ExchangeClient, HeadersThatCouldSplitTheRequestAreRefusedBeforeAnythingIsSent) {
    HttpsStandIn server(test_ca());
    RecordingBuilder builder;
    // The line break would end the header and make the rest of the value a header of its own, so a
    // value like this must never be written to the connection.
    builder.api_key = "planted-secret\r\nX-Injected: 1";
    auto client = make_client(builder);
    ScopedCapture capture;
    RestResult result;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        std::optional<Params> payload(Params{"BTCUSDT", 1});
        result = co_await client->patch(server.origin() + "/x", std::move(payload), std::nullopt, "amend", "");
    });
    ASSERT_FALSE(result.has_value());
    const std::string& message = result.error().message;
    EXPECT_TRUE(message.starts_with("Error during creation of http PATCH request ")) << message;
    EXPECT_NE(message.find("invalid byte in header value"), std::string::npos);
    // The error says what is wrong with the value without quoting it, since error texts end up in
    // logs.
    EXPECT_EQ(message.find("planted-secret"), std::string::npos);
    // The headers are built once and then refused. Another attempt would build the same ones, so
    // this failure is not retried, unlike a refused connection.
    EXPECT_EQ(builder.seen->size(), 1u);  // no further attempt
    EXPECT_EQ(server.requests().size(), 0u);
    EXPECT_EQ(server.connections_accepted(), 0u);
    // No request line either: it is written only once the request could be put together, so such a
    // line stands for an attempt to send.
    EXPECT_FALSE(capture.sink().logged({.contains = "REQUEST: ["}));
    EXPECT_FALSE(capture.sink().logged({.contains = "planted-secret"}));
}

TEST(ExchangeClient, RedactedCallsKeepSecretContentOutOfTheLogs) {
    HttpsStandIn server(test_ca());
    server.enqueue({.body = "{\"listenKey\":\"planted-listen-key\"}"});
    auto client = make_client();
    ScopedCapture capture;
    RestResult result;
    CallOptions options;
    // Redaction concerns the log alone. The caller still receives the full body, and the log puts
    // its length in its place: 34 bytes for the one scripted above.
    options.redaction.response_content = true;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        result = co_await client->post(server.origin() + "/fapi/v1/listenKey", std::nullopt, std::nullopt, "login", "",
                                       options);
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->content, "{\"listenKey\":\"planted-listen-key\"}");
    EXPECT_TRUE(
        capture.sink().logged({.contains = "RESPONSE: [login] on acct-7, status: 200, content: [redacted 34 bytes]"}))
        << capture.sink().report();
    EXPECT_FALSE(capture.sink().logged({.contains = "planted-listen-key"}));
}

TEST(ExchangeClient, PlainHttpAddressesFailWithoutSendingAnything) {
    HttpsStandIn server(HttpsStandIn::Plain{});
    auto settings = fast_settings();
    // One attempt, so that the result is that of a single try, without pauses or repeats.
    settings.max_attempts = 1;
    auto client = make_client({}, settings);
    RestResult result;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        result = co_await client->get(server.origin() + "/x", std::nullopt, std::nullopt, "n", "");
    });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ExchangeErrorKind::Send);
    // The server speaks plain HTTP and would have recorded a request, so zero shows that the
    // client did not fall back to sending without TLS.
    EXPECT_EQ(server.requests().size(), 0u);
}

// Signs nothing and is never called by a request here; it serves only to have a debug form the
// client can include in its own.
struct DebugBuilder {
    void build_headers(HeaderList&, const RequestToSign&) const {}
};

}  // namespace
}  // namespace exchange_client_test
}  // namespace zq_core::client::rest

// Defined at global scope, outside the test's namespaces, and ahead of the test that prints the
// client, for the same reason as the JSON Writer above.
template <>
struct platform::text::Debug<zq_core::client::rest::exchange_client_test::DebugBuilder> {
    static void write(std::string& out, const zq_core::client::rest::exchange_client_test::DebugBuilder&) {
        out.append("HeadersBuilderTest { api_key: \"k\" }");
    }
};

namespace zq_core::client::rest {
namespace exchange_client_test {
namespace {

TEST(ExchangeClient, DebugFormShowsNeitherThePoolNorTheAccount) {
    // No request is made, so the settings are left out and the builder adds no headers. The
    // handler is given the account acct-7 so that its absence from the expected text means
    // something: the handler and the HTTP client print as bare names, and only the builder's own
    // form is written out.
    const ExchangeClient<NoErrorBodyHook, DebugBuilder> client(
        ExchangeErrorHandler<NoErrorBodyHook>(false, "acct-7", exchanges::GmexSpot), DebugBuilder{});
    EXPECT_EQ(platform::text::debug(client),
              "ExchangeClient { client: Client, error_handler: ExchangeErrorHandler, headers_builder: "
              "HeadersBuilderTest { api_key: \"k\" } }");
}

}  // namespace
}  // namespace exchange_client_test
}  // namespace zq_core::client::rest

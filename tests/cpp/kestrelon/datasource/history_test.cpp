// History over HTTP against a loopback stand-in: the request on the wire, several topics, the service's
// refusal, credentials, and the bounds on a silent or vanishing server.

#include <gtest/gtest.h>

#include "kestrelon/datasource/history.h"
#include "kestrelon/datasource/history_rows.h"
#include "kestrelon/datasource/test_env.h"
#include "platform/log/capture_sink.h"
#include "platform/net/http/http_error.h"
#include "support/https_stand_in.h"
#include "support/refused_port.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"

namespace kestrelon::datasource {
namespace datasource_history_test {
namespace {

using namespace std::chrono_literals;
using support::HttpsStandIn;
using support::ScriptedResponse;
using testing::ScopedEnv;

const support::TestCa& test_ca() {
    static const support::TestCa ca;
    return ca;
}

DataSourceOptions quick_options() {
    DataSourceOptions options;
    options.ca_file = test_ca().ca_file();
    options.connect_timeout = 2s;
    options.stall_timeout = 2s;
    options.body_timeout = 2s;
    return options;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Long waits: only a read that waits for the rest of a body would see them.
DataSourceOptions patient_options() {
    DataSourceOptions options = quick_options();
    options.stall_timeout = 30s;
    options.body_timeout = 60s;
    return options;
}

std::string header(const support::RecordedRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.headers) {
        if (key == name) return value;
    }
    return "<absent>";
}

HistoryResult candles(std::vector<std::string> topics, std::uint64_t count,
                      std::optional<zq_core::utils::DateTime> start, DataSourceOptions options = quick_options(),
                      std::string key = "the-key", std::string secret = "the-secret") {
    HistoryResult result = std::unexpected(zq_core::domain::GeneralError("not run"));
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        auto fetching = fetch_historical_candles(std::move(topics), count, start, std::move(key), std::move(secret),
                                                 std::move(options));
        result = co_await std::move(fetching);
    });
    return result;
}

HistoryResult data(std::vector<std::string> topics, DataSourceOptions options = quick_options()) {
    HistoryResult result = std::unexpected(zq_core::domain::GeneralError("not run"));
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        auto fetching = fetch_historical_data(std::move(topics), "the-key", "the-secret", std::move(options));
        result = co_await std::move(fetching);
    });
    return result;
}

TEST(DatasourceHistory, CandlesOfSeveralTopicsOverTls) {
    HttpsStandIn server(test_ca());
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin());
    server.enqueue(ScriptedResponse{
        .status = 200,
        .body = R"({"candles-1m-BTC/USDT-x|Normalized":[{"start":"1","close":"10"},{"start":"2","close":"11"}],)"
                R"("candles-1h-ETH/USDT-x|Normalized":[{"start":"3","close":"12"}]})"});
    using namespace std::chrono;
    const zq_core::utils::DateTime start = sys_days(year(2024) / January / 1) + nanoseconds(999'900'000);

    auto result = candles({"candles-1m-BTC/USDT-x|Normalized", "candles-1h-ETH/USDT-x|Normalized"}, 500, start);

    ASSERT_TRUE(result.has_value()) << result.error().message();
    ASSERT_EQ(result->size(), 2u);
    const auto& btc = result->at("candles-1m-BTC/USDT-x|Normalized");
    ASSERT_EQ(btc.size(), 2u);
    EXPECT_EQ(btc[1].at("close"), "11");
    EXPECT_EQ(result->at("candles-1h-ETH/USDT-x|Normalized")[0].at("start"), "3");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target,
              "/historical_candles_normalized?topics=%5B%22candles-1m-BTC%2FUSDT-x%7CNormalized%22%2C%22"
              "candles-1h-ETH%2FUSDT-x%7CNormalized%22%5D&count=500&start=1704067200999");
    EXPECT_EQ(header(requests[0], "x-kestrelon-api-key"), "the-key");
    EXPECT_EQ(header(requests[0], "x-kestrelon-api-secret"), "the-secret");
    EXPECT_TRUE(requests[0].body.empty());
}

TEST(DatasourceHistory, DataAndCandlesWithoutStartOverLoopbackHttp) {
    HttpsStandIn server(HttpsStandIn::Plain{});
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin());
    server.set_responder([](const support::RecordedRequest&) { return ScriptedResponse{.body = R"({"d|x|y":[]})"}; });

    auto fetched = data({"d|x|y"});
    ASSERT_TRUE(fetched.has_value()) << fetched.error().message();
    EXPECT_TRUE(fetched->at("d|x|y").empty());
    ASSERT_TRUE(candles({"c"}, 7, std::nullopt).has_value());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/historical_data_normalized?topics=%5B%22d%7Cx%7Cy%22%5D");
    EXPECT_EQ(requests[1].target, "/historical_candles_normalized?topics=%5B%22c%22%5D&count=7");
}

TEST(DatasourceHistory, RefusalsAndFailingStatusesAreErrors) {
    HttpsStandIn server(test_ca());
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin());
    server.enqueue(ScriptedResponse{.status = 401, .body = R"({"_error":"Unauthorized"})"});
    server.enqueue(ScriptedResponse{.status = 200, .body = R"({"_error":"Invalid topic: x"})"});
    server.enqueue(ScriptedResponse{.status = 503, .body = "<html>maintenance</html>"});
    server.enqueue(ScriptedResponse{.status = 302, .headers = {{"Location", "https://elsewhere.example/"}}});

    EXPECT_EQ(data({"a|b|c"}).error().message(), R"(DatasourceError { _error: "Unauthorized" })");
    EXPECT_EQ(data({"a|b|c"}).error().message(), R"(DatasourceError { _error: "Invalid topic: x" })");
    auto unavailable = data({"a|b|c"});
    ASSERT_NE(unavailable.error().get_if<HistoryStatusError>(), nullptr);
    EXPECT_EQ(unavailable.error().get_if<HistoryStatusError>()->status, 503);
    // A redirect is not followed: the credentials stay with the address they were meant for.
    auto redirected = data({"a|b|c"});
    ASSERT_NE(redirected.error().get_if<HistoryStatusError>(), nullptr);
    EXPECT_EQ(redirected.error().get_if<HistoryStatusError>()->status, 302);
    EXPECT_TRUE(redirected.error().message().ends_with(
        "): the service redirects to https://elsewhere.example/, and no redirect is followed (the credentials go "
        "only to the address given): set DATASOURCE_RESTFUL_HOST to the address the service answers at"))
        << redirected.error().message();
    EXPECT_EQ(server.requests().size(), 4u);
}

// The failures a setting or the service's set-up causes say what to do about them, after the text they had.
TEST(DatasourceHistory, FailuresOfTheSetUpSayWhatToDo) {
    HttpsStandIn server(test_ca());
    const std::string gzip_head("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    server.enqueue(ScriptedResponse{.headers = {{"Content-Encoding", "gzip"}}, .body = gzip_head + "compressed"});
    server.enqueue(ScriptedResponse{.body = gzip_head + "no header"});
    server.enqueue(ScriptedResponse{.body = R"({"t":[]})"});
    {
        ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin());
        for (int i = 0; i < 2; ++i) {
            auto compressed = data({"t"});
            ASSERT_FALSE(compressed.has_value());
            const std::string& text = compressed.error().message();
            EXPECT_NE(text.find("): not a history answer at byte 0: b\"\\x1f\\x8b\\x08"), std::string::npos) << text;
            EXPECT_TRUE(
                text.ends_with(": the answer is compressed (gzip), though this client asks for no compression "
                               "(it sends no Accept-Encoding): have the service, or a proxy before it, "
                               "answer uncompressed"))
                << text;
        }
    }
    {
        // A base address with a trailing slash is the same address.
        ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin() + "/");
        ASSERT_TRUE(data({"t"}).has_value());
        EXPECT_TRUE(server.requests().back().target.starts_with("/historical_data_normalized?"))
            << server.requests().back().target;
    }
    {
        ScopedEnv host("DATASOURCE_RESTFUL_HOST", "http://192.0.2.1:18080");
        auto plain = candles({"c"}, 1, std::nullopt);
        ASSERT_FALSE(plain.has_value());
        EXPECT_TRUE(plain.error().message().ends_with(
            ": invalid URL, scheme is not https: the market-data credentials travel only over TLS, and plain http:// "
            "reaches loopback addresses only (127.0.0.0/8, [::1], localhost): give DATASOURCE_RESTFUL_HOST as "
            "https://<host>"))
            << plain.error().message();
    }
    {
        // A CA file that lacks the service's CA: what SSL_CERT_FILE does is said.
        const support::TestCa other_ca;
        ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin());
        ScopedEnv roots("SSL_CERT_FILE", other_ca.ca_file().c_str());
        DataSourceOptions from_environment = quick_options();
        from_environment.ca_file.reset();
        auto untrusted = data({"t"}, from_environment);
        ASSERT_FALSE(untrusted.has_value());
        EXPECT_NE(untrusted.error().message().find("certificate"), std::string::npos) << untrusted.error().message();
        EXPECT_TRUE(untrusted.error().message().ends_with(
            ": SSL_CERT_FILE (" + other_ca.ca_file() +
            ") replaces the system's roots, so the file must hold the CA of every server the process reaches (for a "
            "run, the market-data service's and the exchange's)"))
            << untrusted.error().message();
    }
}

TEST(DatasourceHistory, CredentialsNeverLeaveInTheClearOrUnchecked) {
    platform::log::ScopedCapture capture;
    HttpsStandIn server(test_ca());
    {
        // Plain http to a host that is not loopback is refused before anything is sent.
        ScopedEnv host("DATASOURCE_RESTFUL_HOST", "http://192.0.2.1:18080");
        auto refused = candles({"c"}, 1, std::nullopt);
        ASSERT_FALSE(refused.has_value());
        ASSERT_NE(refused.error().get_if<platform::net::http::HttpError>(), nullptr);
        EXPECT_FALSE(refused.error().get_if<platform::net::http::HttpError>()->may_have_been_sent());
    }
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin());
    // A credential that would split the header is refused before sending.
    auto smuggled = candles({"c"}, 1, std::nullopt, quick_options(), "key\r\nx-evil: 1", "planted-secret-42");
    ASSERT_FALSE(smuggled.has_value());
    EXPECT_EQ(server.requests().size(), 0u);
    EXPECT_EQ(smuggled.error().message().find("planted-secret-42"), std::string::npos);
    EXPECT_FALSE(capture->logged({.contains = "planted-secret-42"})) << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "the-secret"})) << capture->report();
    EXPECT_TRUE(capture->logged(
        {.level = platform::log::Level::Debug,
         .target = "kestrelon::datasource::client",
         .message = "[Runtime] this is [\"c\"] & " + server.origin() + "/historical_candles_normalized"}))
        << capture->report();
}

TEST(DatasourceHistory, SilentOrVanishingServerEndsInError) {
    HttpsStandIn server(test_ca());
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin());
    DataSourceOptions options = quick_options();
    options.stall_timeout = 200ms;
    options.body_timeout = 200ms;

    server.enqueue(ScriptedResponse{.body = R"({"a":[]})", .delay_before_head = 5s});
    auto no_head = data({"a"}, options);
    ASSERT_FALSE(no_head.has_value());
    EXPECT_NE(no_head.error().message().find("no answer within 200ms"), std::string::npos) << no_head.error().message();

    server.enqueue(
        ScriptedResponse{.body = R"({"a":[{"x":"y"}]})", .stall_after_head = true, .body_bytes_before_stall = 2});
    auto stalled = data({"a"}, options);
    ASSERT_FALSE(stalled.has_value());
    ASSERT_NE(stalled.error().get_if<platform::net::http::HttpError>(), nullptr);
    EXPECT_TRUE(stalled.error().get_if<platform::net::http::HttpError>()->is_timeout());

    // The stall limit also ends a body that stops arriving, long before a generous body deadline.
    DataSourceOptions patient_body = options;
    patient_body.body_timeout = 30s;
    server.enqueue(
        ScriptedResponse{.body = R"({"a":[{"x":"y"}]})", .stall_after_head = true, .body_bytes_before_stall = 2});
    auto silent_body = data({"a"}, patient_body);
    ASSERT_FALSE(silent_body.has_value());
    EXPECT_NE(silent_body.error().message().find("): no bytes for 200ms"), std::string::npos)
        << silent_body.error().message();

    // A dropped connection is a transport error however long the machine takes to notice it: no short limit here.
    server.enqueue(ScriptedResponse{.close_without_answer = true});
    auto dropped = data({"a"}, patient_options());
    ASSERT_FALSE(dropped.has_value());
    EXPECT_NE(dropped.error().get_if<platform::net::http::HttpError>(), nullptr);

    EXPECT_TRUE(server.wait_until([](const HttpsStandIn& s) { return s.connections_dropped_by_client() >= 3; }));
}

// A misbehaving service cannot fill the memory or the error texts: the read stops at the first byte that
// cannot belong to an answer, keeps no more than an error body's worth of any other answer, and its error
// quotes a short excerpt only.
TEST(DatasourceHistory, InvalidOrOversizedAnswersEndEarlyWithShortErrors) {
    HttpsStandIn server(test_ca());
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin());
    const DataSourceOptions options = patient_options();

    // A megabyte of rows, a value that is no text, and more that never arrives.
    std::string rows = R"({"t":[)";
    while (rows.size() < kMiB) rows += R"({"start":"1","close":"2"},)";
    std::string body = rows + R"({"start":5}]})" + std::string(3 * kMiB, ' ');
    server.enqueue(ScriptedResponse{.body = body, .stall_after_head = true, .body_bytes_before_stall = 3 * kMiB});
    // Junk from the first byte, an error body far beyond an error body's size, a failing status with a large page.
    server.enqueue(ScriptedResponse{.body = std::string(4 * kMiB, 'x')});
    server.enqueue(ScriptedResponse{.body = R"({"_error":")" + std::string(3 * kMiB, 'y') + R"("})"});
    server.enqueue(ScriptedResponse{.status = 502, .body = std::string(3 * kMiB, 'z')});
    // A long refusal that fits: the service's text, cut to an excerpt.
    server.enqueue(ScriptedResponse{.status = 401, .body = R"({"_error":")" + std::string(5000, 'w') + R"("})"});

    auto bad_value = data({"t"}, options);
    ASSERT_FALSE(bad_value.has_value());
    // The row's place in its list, after the good ones: its start is the value that is not text.
    const std::size_t place = (rows.size() - 6) / std::string_view(R"({"start":"1","close":"2"},)").size() + 1;
    EXPECT_TRUE(bad_value.error().message().ends_with(
        "): the history of t row " + std::to_string(place) +
        R"(: "start" is 5, not a JSON string: every value of a history row must be a JSON string)"))
        << bad_value.error().message();

    auto junk = data({"t"}, options);
    ASSERT_FALSE(junk.has_value());
    EXPECT_TRUE(
        junk.error().message().ends_with("): not a history answer at byte 0: b\"" + std::string(32, 'x') + "\""))
        << junk.error().message();

    auto huge_refusal = data({"t"}, options);
    ASSERT_FALSE(huge_refusal.has_value());
    EXPECT_NE(huge_refusal.error().message().find("): not a history answer at byte 1: "), std::string::npos);

    auto failing = data({"t"}, options);
    ASSERT_FALSE(failing.has_value());
    ASSERT_NE(failing.error().get_if<HistoryStatusError>(), nullptr);
    EXPECT_EQ(failing.error().get_if<HistoryStatusError>()->status, 502);

    auto refusal = data({"t"}, options);
    ASSERT_FALSE(refusal.has_value());
    ASSERT_NE(refusal.error().get_if<DatasourceError>(), nullptr);
    EXPECT_EQ(refusal.error().message(),
              "DatasourceError { _error: \"" + std::string(229, 'w') + " ... (4774 more bytes)");

    for (const auto* result : {&bad_value, &junk, &huge_refusal, &failing, &refusal}) {
        EXPECT_LT(result->error().message().size(), 600u) << result->error().message().substr(0, 600);
    }
}

// A value or a row beyond its limit ends the read there, naming the limit, whether the answer arrives in pieces
// or whole; the rest of the body is never waited for.
TEST(DatasourceHistory, AValueOrARowBeyondItsLimitEndsTheRead) {
    HttpsStandIn server(test_ca());
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin());
    const DataSourceOptions options = patient_options();
    const std::string head = R"({"t":[{"start":"1","close":"2"},)";
    const std::string row_step = std::to_string(head.size() - 1);  // the step of the next row begins at its comma
    std::string wide_row = "{";
    for (int i = 0; wide_row.size() <= 2 * kMiB; ++i) wide_row += "\"k" + std::to_string(i) + R"(":"1",)";
    struct Case {
        std::string name;
        std::string body;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"value", head + R"({"start":"2","close":")" + std::string(3 * kMiB, '7'),
         "a value longer than 65536 bytes at byte " + row_step},
        {"escaped value", head + R"({"start":"2","close":"\n)" + std::string(3 * kMiB, '7'),
         "a value longer than 65536 bytes at byte " + row_step},
        {"key", head + R"({")" + std::string(3 * kMiB, 'k'), "a value longer than 65536 bytes at byte " + row_step},
        {"topic", R"({")" + std::string(3 * kMiB, 't'), "a value longer than 65536 bytes at byte 1"},
        {"row", head + wide_row, "a row longer than 1048576 bytes at byte " + row_step},
    };
    for (const auto& c : cases) {
        server.enqueue(ScriptedResponse{
            .body = c.body + "]}", .stall_after_head = true, .body_bytes_before_stall = c.body.size()});
        auto result = data({"t"}, options);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_TRUE(result.error().message().ends_with("): " + c.failure))
            << c.name << ": " << result.error().message();
        // Read whole, at once: the same limit.
        HistoricalData rows;
        HistoryRowsReader reader;
        reader.add(std::string_view(c.body + "\"]}"));
        EXPECT_FALSE(reader.finish(rows)) << c.name;
        EXPECT_EQ(c.failure.starts_with(reader.failure_limit()) && !reader.failure_limit().empty(), true)
            << c.name << ": " << reader.failure_limit();
    }
    // At the limit itself, a value is read.
    HistoricalData rows;
    ASSERT_TRUE(read_history_rows(R"({"t":[{"v":")" + std::string(65536, '1') + R"("}]})", rows));
    EXPECT_EQ(rows.at("t").front().at("v").size(), 65536u);
}

// The transport's cause reaches the error text: an untrusted certificate and a refused connection read apart
// (they read alike, "error sending request for url (...)", without it).
TEST(DatasourceHistory, TransportFailuresKeepTheirCause) {
    HttpsStandIn server(test_ca());
    DataSourceOptions untrusting = quick_options();
    untrusting.ca_file.reset();  // the system's roots, which do not hold the test CA
    const support::RefusedPort refused;
    const std::string refused_origin = refused.origin();
    std::vector<std::string> messages;
    for (const auto& [origin, options] :
         {std::pair{server.origin(), untrusting}, std::pair{refused_origin, quick_options()}}) {
        ScopedEnv host("DATASOURCE_RESTFUL_HOST", origin);
        auto result = data({"t"}, options);
        ASSERT_FALSE(result.has_value()) << origin;
        messages.push_back(result.error().message());
    }
    EXPECT_NE(messages[0].find("certificate"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("Failed to connect to 127.0.0.1"), std::string::npos) << messages[1];
}

// An answer whose head is beyond what the transport takes fails naming that limit, not as "Out of memory".
TEST(DatasourceHistory, AHeadBeyondItsLimitIsRefusedNamingIt) {
    HttpsStandIn server(test_ca());
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", server.origin());
    server.enqueue(ScriptedResponse{.headers = {{"X-Padding", std::string(kMiB, 'p')}}, .body = R"({"t":[]})"});
    auto result = data({"t"}, quick_options());
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message().ends_with(
        "): the answer's head holds a line longer than 102400 bytes, the most a header line may hold"))
        << result.error().message();
}

// Past an error body's size the reader keeps none of the body, only the rows read from it.
TEST(DatasourceHistory, TheRowReaderHoldsRowsNotTheBody) {
    HistoryRowsReader reader;
    reader.add(std::string(R"({"t":[)"));
    std::string piece;
    for (int i = 0; i < 20'000; ++i) piece += R"({"start":"1","close":"2"},)";
    for (int i = 0; i < 6; ++i) reader.add(piece);  // about 3 MB
    reader.add(std::string(R"({"start":"3"}]})"));
    EXPECT_FALSE(reader.holds_body());
    EXPECT_TRUE(reader.body().empty());
    HistoricalData rows;
    ASSERT_TRUE(reader.finish(rows));
    ASSERT_EQ(rows.at("t").size(), 120'001u);
    EXPECT_EQ(rows.at("t").back().at("start"), "3");
}

TEST(DatasourceHistory, EmptyBaseAddressFails) {
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", "");
    auto result = data({"a"});
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().get_if<platform::net::http::HttpError>(), nullptr);
}

}  // namespace
}  // namespace datasource_history_test
}  // namespace kestrelon::datasource

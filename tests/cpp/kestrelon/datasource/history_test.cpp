// History over HTTP against a loopback stand-in: the request on the wire, several topics, the service's
// refusal, credentials, and the bounds on a silent or vanishing server.

#include <gtest/gtest.h>

#include "kestrelon/datasource/history.h"
#include "kestrelon/datasource/test_env.h"
#include "platform/log/capture_sink.h"
#include "platform/net/http/http_error.h"
#include "support/https_stand_in.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"

namespace kestrelon::datasource {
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
    EXPECT_EQ(server.requests().size(), 4u);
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
    EXPECT_FALSE(capture->logged({.contains = "planted-secret-42"})) << capture->dump();
    EXPECT_FALSE(capture->logged({.contains = "the-secret"})) << capture->dump();
    EXPECT_TRUE(capture->logged(
        {.level = platform::log::Level::Debug,
         .target = "kestrelon::datasource::client",
         .message = "[Runtime] this is [\"c\"] & " + server.origin() + "/historical_candles_normalized"}))
        << capture->dump();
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

    server.enqueue(ScriptedResponse{.close_without_answer = true});
    auto dropped = data({"a"}, options);
    ASSERT_FALSE(dropped.has_value());
    EXPECT_NE(dropped.error().get_if<platform::net::http::HttpError>(), nullptr);

    EXPECT_TRUE(server.wait_until([](const HttpsStandIn& s) { return s.connections_dropped_by_client() >= 3; }));
}

TEST(DatasourceHistory, EmptyBaseAddressFails) {
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", "");
    auto result = data({"a"});
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().get_if<platform::net::http::HttpError>(), nullptr);
}

}  // namespace
}  // namespace kestrelon::datasource

// The Bybit error hook: return codes, error bodies under Bybit's several spellings, rate limits with their
// reset time, and bodies that do not read.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ri_vevizidav/bybit/error_codes.h"
#include "ri_vevizidav/bybit/error_handler.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace ri_vevizidav::bybit {
namespace error_handler_test {
namespace {

using zq_core::client::rest::RestResponse;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;

std::optional<ExchangeError> judge(std::string body, std::uint16_t status = 200,
                                   std::optional<std::string> reset = std::nullopt) {
    const ExchangeErrorHandler handler(false, "bybit-linear_v5", exchanges::BybitLinear);
    RestResponse response;
    response.status = status;
    response.content = std::move(body);
    if (reset) response.header.append("x-bapi-limit-reset-timestamp", *reset);
    return handler.fallback(response);
}

TEST(BybitErrorHook, ReturnCodes) {
    KN_LOAD_FIXTURE(ok, "bybit/v5/order/create.response.json");
    EXPECT_EQ(judge(*ok), std::nullopt);

    struct Case {
        std::string body;
        ExchangeErrorKind kind;
        std::int64_t code;
        std::string message;
    };
    const Case cases[] = {
        {R"({"retCode":110007,"retMsg":"ab not enough","result":{},"retExtInfo":{},"time":1})",
         ExchangeErrorKind::InsufficientFunds, 110007, "ab not enough"},
        {R"({"ret_code":10003,"ret_msg":"invalid api key"})", ExchangeErrorKind::Authentication, 10003,
         "invalid api key"},
        {R"({"code":100028,"msg":"m"})", ExchangeErrorKind::Authentication, 100028, "m"},
        {R"({"code":110001,"msg":"order not exists"})", ExchangeErrorKind::OrderNotFound, 110001, "order not exists"},
        {R"({"msg":"m","code":111010})", ExchangeErrorKind::InvalidOrder, 111010, "m"},
        {R"({"retCode":10016,"retMsg":"m"})", ExchangeErrorKind::ServiceUnavailable, 10016, "m"},
        {R"({"retCode":-1,"retMsg":"m"})", ExchangeErrorKind::Unknown, -1, "m"},
    };
    for (const Case& c : cases) {
        const auto error = judge(c.body);
        ASSERT_TRUE(error) << c.body;
        EXPECT_EQ(*error, ExchangeError::make(c.kind, c.message, c.code)) << c.body;
    }
}

TEST(BybitErrorHook, RateLimits) {
    const auto in_two_seconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch() + std::chrono::seconds(2))
                                    .count();
    const auto limited = judge(R"({"retCode":10006,"retMsg":"Too many visits!"})", 200, std::to_string(in_two_seconds));
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->kind(), ExchangeErrorKind::RateLimit);
    EXPECT_EQ(limited->message, "Too many visits!");
    EXPECT_EQ(limited->code, 10006);
    ASSERT_TRUE(limited->error_type.retry_after());
    EXPECT_GT(*limited->error_type.retry_after(), std::chrono::milliseconds(1500));
    EXPECT_LE(*limited->error_type.retry_after(), std::chrono::seconds(2));

    // Without a usable reset header the wait is unknown; the refusal is still a rate limit with its code and text.
    for (const std::optional<std::string>& header :
         {std::optional<std::string>{}, std::optional<std::string>{"soon"}}) {
        EXPECT_EQ(judge(R"({"retCode":10018,"retMsg":"m"})", 200, header),
                  ExchangeError::make(zq_core::domain::ExchangeErrorType::rate_limit(std::nullopt), "m", 10018));
    }

    // Exact arithmetic, and the unusable header values.
    const platform::text::UtcTime now{std::chrono::milliseconds(1'000'000)};
    EXPECT_EQ(rate_limit_wait("1002500", std::nullopt, now), std::chrono::milliseconds(2500));
    EXPECT_EQ(rate_limit_wait("1000000", std::nullopt, now), std::chrono::nanoseconds(0));
    EXPECT_EQ(rate_limit_wait("999000", std::nullopt, now), std::chrono::nanoseconds(0));
    for (const char* bad : {"soon", "", "-5", "99999999999999999999", "12\x01"}) {
        EXPECT_EQ(rate_limit_wait(bad, std::nullopt, now), std::nullopt) << bad;
    }
    EXPECT_EQ(rate_limit_wait(std::nullopt, std::nullopt, now), std::nullopt);
}

// Bybit names its reset on its own clock, and stamps its answer on the same clock: the wait is the one from the other,
// whatever the machine's clock says. A machine 0.8 s ahead measured the reset 0.8 s short and asked again before it.
TEST(BybitErrorHook, ARateLimitsResetIsWaitedForByBybitsOwnClock) {
    const std::uint64_t answered = 1'700'000'000'000;
    const std::string body = R"({"retCode":10006,"retMsg":"Too many visits!","result":{},"retExtInfo":{},"time":)" +
                             std::to_string(answered) + "}";
    const std::string reset = std::to_string(answered + 1000);
    for (const auto skew : {std::chrono::milliseconds(-3000), std::chrono::milliseconds(800),
                            std::chrono::milliseconds(0), std::chrono::milliseconds(5000)}) {
        SCOPED_TRACE(skew.count());
        const platform::text::UtcTime machine{std::chrono::milliseconds(answered) + skew};
        const auto limited = error_from_body(body, reset, machine);
        ASSERT_TRUE(limited);
        EXPECT_EQ(limited->kind(), ExchangeErrorKind::RateLimit);
        EXPECT_EQ(limited->error_type.retry_after(), std::chrono::milliseconds(1000));
    }
    // A reset the answer's time has reached is no wait; an answer time that does not read leaves the machine's clock.
    EXPECT_EQ(rate_limit_wait(std::to_string(answered), answered, platform::text::UtcTime{}),
              std::chrono::nanoseconds(0));
    const platform::text::UtcTime machine{std::chrono::milliseconds(answered)};
    const auto unread = error_from_body(R"({"retCode":10006,"retMsg":"m","time":"soon"})", reset, machine);
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->error_type.retry_after(), std::chrono::milliseconds(1000));
}

TEST(BybitErrorHook, UnreadableBodies) {
    const std::string bodies[] = {
        "",
        "<html><body>502 Bad Gateway</body></html>",
        R"({"retCode":0,"code":0,"retMsg":"OK"})",  // the code twice, under two of its names
        R"({"retCode":"0","retMsg":"OK"})",
        R"({"retCode":0,"retMsg":"OK","result":{"list":[)",
        R"({"retCode":0})",
    };
    for (const std::string& body : bodies) {
        const auto error = judge(body, body.starts_with("<html>") ? 502 : 200);
        ASSERT_TRUE(error) << body;
        EXPECT_EQ(error->kind(), ExchangeErrorKind::ParsingError) << body;
        EXPECT_EQ(error->code, std::nullopt);
        EXPECT_TRUE(error->message.starts_with("Unable to parse response.content: ")) << error->message;
        EXPECT_TRUE(error->message.ends_with("\n" + body)) << error->message;
    }
    EXPECT_NE(judge(R"({"retCode":0,"code":0,"retMsg":"OK"})")->message.find("duplicate field `code`"),
              std::string::npos);
    EXPECT_NE(judge(R"({"retCode":0})")->message.find("missing field `msg`"), std::string::npos);
}

}  // namespace
}  // namespace error_handler_test
}  // namespace ri_vevizidav::bybit

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/log/capture_sink.h"
#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace zq_core::client::rest {

namespace exchanges = zq_core::domain::exchanges;
namespace error_mapping_test {
namespace {

using domain::Exchange;
using domain::ExchangeError;
using domain::ExchangeErrorKind;
using domain::ExchangeErrorType;
using platform::log::Level;
using platform::log::ScopedCapture;

constexpr std::string_view target = "zq_core::client::rest::exchange_error_handler";

std::atomic<int> hook_calls{0};

// Bodies "ok" and "" pass; "order-not-found" and "no-funds" are errors of those kinds with a code, "throttled" a rate
// limit without one (a venue without codes); a body starting "unread" does not read (ParsingError); anything else
// Unknown without a code.
struct BodyKindHook {
    static std::optional<ExchangeError> handle(const ErrorHandlerBase&, const RestResponse& response) {
        ++hook_calls;
        if (response.content == "ok" || response.content.empty()) return std::nullopt;
        if (response.content == "order-not-found") {
            return ExchangeError::make(ExchangeErrorKind::OrderNotFound, "Order does not exist", 110001);
        }
        if (response.content == "no-funds") {
            return ExchangeError::make(ExchangeErrorKind::InsufficientFunds, "Insufficient balance", 110007);
        }
        if (response.content == "throttled") {
            return ExchangeError::make(ExchangeErrorKind::RateLimit, "TOO_MANY_REQUESTS: slow down", std::nullopt);
        }
        if (response.content.starts_with("unread")) return ExchangeError::parsing_error("Unable to parse it");
        return ExchangeError::make(ExchangeErrorKind::Unknown, response.content, std::nullopt);
    }
};

using Handler = ExchangeErrorHandler<BodyKindHook>;

const platform::text::Uuid request_id = platform::text::Uuid::parse("0b9a1c2d-3e4f-4a5b-8c6d-7e8f90a1b2c3").value();

struct Mapped {
    std::optional<ExchangeError> error;
    int hook_calls = 0;
    std::vector<platform::log::CapturedEvent> events;
};

Mapped map(Exchange exchange, std::uint16_t status, std::string content, bool allow_empty_body = false,
           HeaderMap header = {}) {
    ScopedCapture capture;
    const Handler handler(allow_empty_body, "acct-7", exchange);
    hook_calls = 0;
    const RestResponse response{status, std::move(content), std::move(header)};
    Mapped out;
    out.error = handler.map_error_response(response, "Get order", request_id);
    out.hook_calls = hook_calls.load();
    out.events = capture.sink().events();
    return out;
}

TEST(MapErrorResponse, StatusRulesByExchange) {
    const auto rate_limit = ExchangeErrorType::rate_limit(std::nullopt);
    struct Case {
        Exchange exchange;
        std::uint16_t status;
        std::optional<ExchangeError> expected;  // nullopt: left to the hook, which passes "ok"
    };
    const Case cases[] = {
        {exchanges::BybitLinear, 401, ExchangeError::authentication("ok")},
        {exchanges::KucoinSpot, 403,
         ExchangeError::make(rate_limit, "The request is forbidden or Access limit breached in kucoin.", {})},
        {exchanges::KucoinLinear, 403,
         ExchangeError::make(rate_limit, "The request is forbidden or Access limit breached in kucoin.", {})},
        {exchanges::KucoinInverse, 403,
         ExchangeError::make(rate_limit, "The request is forbidden or Access limit breached in kucoin.", {})},
        {exchanges::KucoinSpotMargin, 403, std::nullopt},
        {exchanges::ZoomexInverse, 403,
         ExchangeError::make(ExchangeErrorType::rate_limit(std::chrono::seconds(1800)),
                             "Your IP has been either temporarily banned by Zoomex.", {})},
        {exchanges::ZoomexLinear, 403,
         ExchangeError::make(ExchangeErrorType::rate_limit(std::chrono::seconds(1800)),
                             "Your IP has been either temporarily banned by Zoomex.", {})},
        {exchanges::BinanceSpot, 403, std::nullopt},
        {exchanges::BybitLinear, 403, ExchangeError::make(rate_limit, "ok", {})},
        {exchanges::BybitSpot, 403, ExchangeError::make(rate_limit, "ok", {})},
        {exchanges::BybitSpotMargin, 403, ExchangeError::make(rate_limit, "ok", {})},
        {exchanges::OkxLinear, 403, std::nullopt},
        {exchanges::BinanceSpot, 418, ExchangeError::make(rate_limit, "IP banned by Binance", {})},
        {exchanges::BinanceLinear, 418, ExchangeError::make(rate_limit, "IP banned by Binance", {})},
        {exchanges::BinanceInverse, 418, ExchangeError::make(rate_limit, "IP banned by Binance", {})},
        {exchanges::BinanceOption, 418, ExchangeError::make(rate_limit, "IP banned by Binance", {})},
        {exchanges::BinanceSpotMargin, 418, ExchangeError::make(rate_limit, "IP banned by Binance", {})},
        {exchanges::KucoinSpot, 418, std::nullopt},
        {exchanges::ZoomexLinear, 429, ExchangeError::make(rate_limit, "ok", {})},
        {exchanges::BinanceSpot, 429, ExchangeError::make(rate_limit, "ok", {})},
        {exchanges::GmexSpot, 503, ExchangeError::make(ExchangeErrorKind::ServiceUnavailable, "ok", {})},
        {exchanges::GmexSpot, 504, ExchangeError::make(ExchangeErrorKind::ServiceUnavailable, "ok", {})},
        {exchanges::OkxLinear, 500, std::nullopt},
        {exchanges::OkxLinear, 502, std::nullopt},
        {exchanges::OkxLinear, 505, std::nullopt},
        {exchanges::OkxLinear, 200, std::nullopt},
        {exchanges::OkxLinear, 404, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " exchange " << static_cast<int>(c.exchange));
        const Mapped mapped = map(c.exchange, c.status, "ok");
        EXPECT_EQ(mapped.error, c.expected);
        // Every status asks the hook once: for its verdict, or for the venue's code and text under a rule.
        EXPECT_EQ(mapped.hook_calls, 1);
        if (!c.expected) {
            EXPECT_TRUE(mapped.events.empty());
        }
    }
}

// Under a status with a rule the rule decides the type, and a refusal the venue's body states gives its code and text;
// a rate limit keeps the rule's wait.
TEST(MapErrorResponse, StatusRulesCarryTheVenuesCodeAndText) {
    const auto rate_limit = ExchangeErrorType::rate_limit(std::nullopt);
    struct Case {
        Exchange exchange;
        std::uint16_t status;
        ExchangeErrorType type;
    };
    const Case cases[] = {
        {exchanges::BybitLinear, 429, rate_limit},
        {exchanges::BybitLinear, 401, ExchangeErrorKind::Authentication},
        {exchanges::OkxLinear, 503, ExchangeErrorKind::ServiceUnavailable},
        {exchanges::OkxLinear, 504, ExchangeErrorKind::ServiceUnavailable},
        {exchanges::KucoinLinear, 403, rate_limit},
        {exchanges::ZoomexInverse, 403, ExchangeErrorType::rate_limit(std::chrono::seconds(1800))},
        {exchanges::BybitInverse, 403, rate_limit},
        {exchanges::BinanceInverse, 418, rate_limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " exchange " << static_cast<int>(c.exchange));
        EXPECT_EQ(map(c.exchange, c.status, "no-funds").error,
                  ExchangeError::make(c.type, "Insufficient balance", 110007));
    }
    // A venue without codes: the refusal the hook typed keeps its text under the rule's type, where an error of no
    // kind (a body it read nothing of) leaves the rule's own text.
    EXPECT_EQ(map(exchanges::BybitLinear, 429, "throttled").error,
              ExchangeError::make(rate_limit, "TOO_MANY_REQUESTS: slow down", {}));
    EXPECT_EQ(map(exchanges::KucoinLinear, 403, "throttled").error,
              ExchangeError::make(rate_limit, "TOO_MANY_REQUESTS: slow down", {}));
    EXPECT_EQ(map(exchanges::KucoinLinear, 403, "other").error,
              ExchangeError::make(rate_limit, "The request is forbidden or Access limit breached in kucoin.", {}));
    // An empty body states nothing and is not asked about.
    const Mapped empty = map(exchanges::BybitLinear, 429, "");
    EXPECT_EQ(empty.error, ExchangeError::make(rate_limit, "", {}));
    EXPECT_EQ(empty.hook_calls, 0);
}

// Binance says how long to wait in the "Retry-After" header of its 429 and 418 answers (whole seconds): a short
// throttle is then told from a ban. A wait the rule or the body names is kept; a header that is no count of seconds
// names none, and on another venue's answer (Bybit names its reset in a header of its own) the header is not read.
TEST(MapErrorResponse, ARateLimitsRetryAfterHeaderIsItsWait) {
    const auto with_retry_after = [](std::string value) {
        HeaderMap header;
        header.append("Retry-After", std::move(value));
        return header;
    };
    const auto waited = [](std::optional<std::chrono::seconds> wait) {
        return ExchangeErrorType::rate_limit(wait ? std::optional<ExchangeErrorType::RetryAfter>(*wait) : std::nullopt);
    };
    struct Case {
        Exchange exchange;
        std::uint16_t status;
        std::string retry_after;
        std::optional<ExchangeErrorType> type;  // none: no error
    };
    const Case cases[] = {
        {exchanges::BinanceLinear, 429, "7", waited(std::chrono::seconds(7))},
        {exchanges::BinanceInverse, 418, "120", waited(std::chrono::seconds(120))},
        {exchanges::BinanceOption, 418, "3600", waited(std::chrono::seconds(3600))},
        {exchanges::BinanceSpot, 429, "Wed, 21 Oct 2015 07:28:00 GMT", waited(std::nullopt)},
        {exchanges::BinanceSpot, 429, "-1", waited(std::nullopt)},
        {exchanges::ZoomexLinear, 403, "5", waited(std::chrono::seconds(1800))},
        {exchanges::BybitLinear, 429, "5", waited(std::nullopt)},  // Bybit names its reset otherwise
        {exchanges::BinanceSpot, 200, "7", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " Retry-After " << c.retry_after);
        const Mapped mapped = map(c.exchange, c.status, "ok", false, with_retry_after(c.retry_after));
        if (!c.type) {
            EXPECT_FALSE(mapped.error);
            continue;
        }
        ASSERT_TRUE(mapped.error);
        EXPECT_EQ(mapped.error->error_type, *c.type);
    }
    const Mapped ban = map(exchanges::BinanceLinear, 418, "ok", false, with_retry_after("120"));
    EXPECT_EQ(ban.error->message, "IP banned by Binance");
    EXPECT_EQ(domain::exchange_error_type_debug(ban.error->error_type), "RateLimit(Some(120s))");
}

TEST(MapErrorResponse, ErrorsAreLoggedOnceWithTheirLevelAndTheWholeContext) {
    const Mapped auth = map(exchanges::BybitLinear, 401, "");
    ASSERT_EQ(auth.events.size(), 1u);
    EXPECT_EQ(auth.events[0].level, Level::Error);
    EXPECT_EQ(auth.events[0].target, target);
    EXPECT_EQ(auth.events[0].field("log_msg"),
              "Request_id: 0b9a1c2d-3e4f-4a5b-8c6d-7e8f90a1b2c3. Message: Response has an error Authentication, on "
              "exchange_account_id acct-7, request_id: 0b9a1c2d-3e4f-4a5b-8c6d-7e8f90a1b2c3: ExchangeError { "
              "error_type: Authentication, message: \"\", code: None }, params: Get order. Response: status: 401, "
              "content: , header: {}");

    const Mapped zoomex = map(exchanges::ZoomexInverse, 403, "banned");
    ASSERT_EQ(zoomex.events.size(), 1u);
    EXPECT_NE(zoomex.events[0].field("log_msg")->find("Response has an error RateLimit(Some(1800s))"),
              std::string::npos);

    const Mapped unavailable = map(exchanges::BybitLinear, 503, "maintenance");
    ASSERT_EQ(unavailable.events.size(), 1u);
    EXPECT_EQ(unavailable.events[0].level, Level::Warn);

    // Hook errors: level by kind.
    const Mapped not_found = map(exchanges::BybitLinear, 200, "order-not-found");
    ASSERT_EQ(not_found.events.size(), 1u);
    EXPECT_EQ(not_found.events[0].level, Level::Warn);
    EXPECT_EQ(not_found.error->code, 110001);
    const Mapped no_funds = map(exchanges::BybitLinear, 200, "no-funds");
    ASSERT_EQ(no_funds.events.size(), 1u);
    EXPECT_EQ(no_funds.events[0].level, Level::Error);

    // A Binance ban: the ban event first, then the error event.
    const Mapped ban = map(exchanges::BinanceLinear, 418, "{\"code\":-1003}");
    ASSERT_EQ(ban.events.size(), 2u);
    EXPECT_EQ(ban.events[0].level, Level::Error);
    EXPECT_EQ(ban.events[0].message, "Binance ip banned response status: 418, content: {\"code\":-1003}, header: {}");
    EXPECT_EQ(ban.events[1].level, Level::Error);
    EXPECT_TRUE(ban.events[1].field("log_msg").has_value());
}

// An error's text quotes a short excerpt of a long body (a misbehaving server may send any size); the log's
// response form keeps its own, longer cut.
TEST(MapErrorResponse, LongBodyIsAnExcerptInTheErrorAndShortenedInTheResponseForm) {
    const std::string body(2000, 'x');
    const std::string excerpt = std::string(256, 'x') + " ... (1744 more bytes)";
    for (const std::uint16_t status : {401, 503}) {
        const Mapped mapped = map(exchanges::BybitLinear, status, body);
        ASSERT_TRUE(mapped.error);
        EXPECT_EQ(mapped.error->message, excerpt);
    }
    const Mapped mapped = map(exchanges::BybitLinear, 401, body);
    const std::string log_msg = *mapped.events.at(0).field("log_msg");
    EXPECT_NE(log_msg.find("message: \"" + excerpt + "\""), std::string::npos);
    EXPECT_TRUE(log_msg.ends_with("content: " + std::string(1500, 'x') + ", header: {}"));
    EXPECT_EQ(log_msg.find("Response has an error"), log_msg.find("Message: ") + 9);
}

// A 4xx answer is a refusal: a body the hook cannot read makes it "status <N>, content: <start of the body>", never a
// ParsingError (which would leave a placement in doubt). A 5xx one is the exchange failing to serve the request
// (ServiceUnavailable, which may pass), with the same text: a gateway's page names its status. Under other statuses
// the hook's verdict stands.
TEST(MapErrorResponse, AnUnreadBodyUnderA4xxStatusIsARefusalAndUnderA5xxOneTheServiceFailing) {
    const std::string page = "unread <html>\r\n\"Forbidden\"</html>" + std::string(300, '.');
    const std::string start =
        R"(unread <html>\r\n\"Forbidden\"</html>)" + std::string(256 - 33, '.') + " ... (77 more bytes)";
    for (const std::uint16_t status : {400, 403, 404, 499}) {
        SCOPED_TRACE(status);
        const Mapped mapped = map(exchanges::OkxLinear, status, page);
        EXPECT_EQ(mapped.error, ExchangeError::make(ExchangeErrorKind::Unknown,
                                                    "status " + std::to_string(status) + ", content: " + start, {}));
        ASSERT_EQ(mapped.events.size(), 1u);
        EXPECT_NE(mapped.events[0].field("log_msg")->find("Response has an error Unknown"), std::string::npos);
    }
    for (const std::uint16_t status : {500, 502}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(map(exchanges::OkxLinear, status, page).error,
                  ExchangeError::make(ExchangeErrorKind::ServiceUnavailable,
                                      "status " + std::to_string(status) + ", content: " + start, {}));
    }
    for (const std::uint16_t status : {200, 302}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(map(exchanges::OkxLinear, status, page).error, ExchangeError::parsing_error("Unable to parse it"));
    }
    // A 4xx answer the hook read keeps the hook's error.
    EXPECT_EQ(map(exchanges::OkxLinear, 400, "no-funds").error->kind(), ExchangeErrorKind::InsufficientFunds);
}

TEST(MapErrorResponse, EmptyBodyRuleAppliesOnlyInTheFallbackStep) {
    // With the flag set an empty body passes without asking the hook, whatever status reached the fallback.
    for (std::uint16_t status : {200, 404, 500}) {
        const Mapped mapped = map(exchanges::BybitLinear, status, "", true);
        EXPECT_FALSE(mapped.error);
        EXPECT_EQ(mapped.hook_calls, 0);
    }
    // A blank is not empty.
    EXPECT_EQ(map(exchanges::BybitLinear, 200, " ", true).hook_calls, 1);
    // Without the flag the hook decides even for an empty body.
    EXPECT_EQ(map(exchanges::BybitLinear, 200, "", false).hook_calls, 1);
    // Statuses with a rule ignore the flag.
    EXPECT_EQ(map(exchanges::BybitLinear, 401, "", true).error->kind(), ExchangeErrorKind::Authentication);
}

TEST(MapErrorResponse, RedactedCallsKeepSecretBodiesOutOfTheLog) {
    ScopedCapture capture;
    const Handler handler(false, "acct-7", exchanges::BinanceLinear);
    const RestResponse response{401, "{\"listenKey\":\"planted-secret-key\"}", {}};
    const auto error = handler.map_error_response(response, "", request_id, Redaction{.response_content = true});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, platform::text::escaped(response.content));  // the caller still gets the body
    EXPECT_EQ(capture.sink().count(), 1u);
    EXPECT_FALSE(capture.sink().logged({.contains = "planted-secret-key"})) << capture.sink().report();
}

TEST(ExchangeErrorHandler, DebugFormShowsNothingOfTheHandler) {
    const Handler handler(false, "acct-7", exchanges::BybitLinear);
    EXPECT_EQ(platform::text::debug(handler), "ExchangeErrorHandler");
}

}  // namespace
}  // namespace error_mapping_test
}  // namespace zq_core::client::rest

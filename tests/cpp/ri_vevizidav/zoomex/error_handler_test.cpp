/*
 * Feeds literal answer bodies and a fixed clock to `error_from_body` and compares the error it
 * derives, if one comes back. One test walks a table of readable answers, where the code, the
 * message text and the reset time together decide the kind and the wait. The other passes bodies
 * whose code cannot be read and checks that the parsing error quotes a bounded part of them. No
 * client or network takes part.
 */
#include "ri_vevizidav/zoomex/error_handler.h"

#include <chrono>

#include <gtest/gtest.h>

namespace error_handler_test {
namespace {

using namespace ri_vevizidav::zoomex;
using zq_core::domain::ExchangeErrorKind;
using namespace std::chrono_literals;

TEST(ZoomexErrorHook, JudgesEveryAnswerByItsCodeAndMessage) {
    // A fixed instant keeps the expected waits exact, since the wait is the reset minus the
    // current time.
    const platform::text::UtcTime now{std::chrono::milliseconds(1'700'000'000'000)};
    struct Row {
        const char* name;
        std::string body;
        std::optional<ExchangeErrorKind> kind;  // none: no error
        std::string message = {};
        std::optional<std::int64_t> code = {};
        std::optional<std::chrono::nanoseconds> retry_after = {};
    };
    // The wait is counted from the answer's own `time` when it has one, otherwise from `now`. A
    // reset at 1700000001500 against `now` 1700000000000 gives 1500 ms, while 1700000003000
    // against `time` 1700000002000 gives 1000 ms, not 3000. A reset that is past, absent or too
    // large still means a rate limit, but without a wait. Code 10006 counts as one only with the
    // exact text, so the lower-case variant is Unknown.
    const Row rows[] = {
        {"success with the rate fields",
         R"({"ret_code":0,"ret_msg":"OK","rate_limit_status":1,"rate_limit":2,"rate_limit_reset_ms":3})",
         {}},
        {"success without them (an accepted order)", R"({"ret_code":0,"ret_msg":"OK","result":{"order_id":"1"}})", {}},
        {"code 0 wins over the rate-limit text", R"({"ret_code":0,"ret_msg":"Too many visits!"})", {}},
        {"rate limit until a future reset",
         R"({"ret_code":10006,"ret_msg":"Too many visits!","rate_limit_reset_ms":1700000001500})",
         ExchangeErrorKind::RateLimit, "Too many visits!", 10006, 1500ms},
        {"rate limit until a reset on Zoomex's clock, from the answer's own time (the machine's 2 s behind)",
         R"({"ret_code":10006,"ret_msg":"Too many visits!","rate_limit_reset_ms":1700000003000,"time":1700000002000})",
         ExchangeErrorKind::RateLimit, "Too many visits!", 10006, 1000ms},
        {"rate limit with a past reset", R"({"ret_code":10006,"ret_msg":"Too many visits!","rate_limit_reset_ms":5})",
         ExchangeErrorKind::RateLimit, "Too many visits!", 10006},
        {"rate limit without a reset", R"({"ret_code":10006,"ret_msg":"Too many visits!"})",
         ExchangeErrorKind::RateLimit, "Too many visits!", 10006},
        {"rate limit beyond any instant",
         R"({"ret_code":10006,"ret_msg":"Too many visits!","rate_limit_reset_ms":9223372036854775807})",
         ExchangeErrorKind::RateLimit, "Too many visits!", 10006},
        {"another text in lower case", R"({"ret_code":10006,"ret_msg":"too many visits!"})", ExchangeErrorKind::Unknown,
         "too many visits!", 10006},
        {"another code, negative", R"({"ret_code":-2,"ret_msg":"order not exists"})", ExchangeErrorKind::Unknown,
         "order not exists", -2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto error = error_from_body(row.body, now);
        ASSERT_EQ(error.has_value(), row.kind.has_value());
        // Rows without a kind end here, because there is no error to look into.
        if (!error) continue;
        EXPECT_EQ(error->error_type.kind(), *row.kind);
        EXPECT_EQ(error->message, row.message);
        EXPECT_EQ(error->code, row.code);
        EXPECT_EQ(error->error_type.retry_after(), row.retry_after);
    }
}

TEST(ZoomexErrorHook, UnreadableBodiesAreParsingErrorsShowingTheContentCut) {
    const platform::text::UtcTime now{};
    // The code must be a JSON integer: `"0"` as a string and `0.0` are refused like a missing
    // code, although both look like success.
    for (const std::string& body :
         {std::string(R"({"ret_code":"0","ret_msg":"OK"})"), std::string(R"({"ret_code":0.0,"ret_msg":"OK"})"),
          std::string(R"({"ret_msg":"OK"})"), std::string(""), "<html>" + std::string(3000, 'x') + "</html>"}) {
        SCOPED_TRACE(body.substr(0, 40));
        const auto error = error_from_body(body, now);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->error_type.kind(), ExchangeErrorKind::ParsingError);
        EXPECT_TRUE(error->message.starts_with("Unable to parse response.content: ")) << error->message;
        // The long page has 3013 characters, so its message must end after `<html>` and 1494 of
        // the `x`. Shorter bodies appear whole, and the empty one leaves just the line break.
        const std::string shown = "\n" + body.substr(0, 1500);
        EXPECT_TRUE(error->message.ends_with(shown)) << error->message;
    }
}

}  // namespace
}  // namespace error_handler_test

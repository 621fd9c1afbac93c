// Gmex's answers carry no documented refusal codes: HTTP 429 is a rate limit, and under every other refusal status
// Gmex's answer gives the error its code and text, or the body is the text. A 2xx answer whose code is not 0 is
// Gmex's refusal too, its words those of its "message", or the body where it has none.

#include <gtest/gtest.h>

#include "ri_vevizidav/gmex/error_handler.h"
#include "support/refusal_table.h"
#include "zq_core/domain/exchanges/gmex.h"

namespace ri_vevizidav::gmex {
namespace refusals_test {
namespace {

using support::RefusalRow;
using support::throttled;
using zq_core::domain::ExchangeErrorKind;
namespace exchanges = zq_core::domain::exchanges;

TEST(GmexRefusals, RefusalsKeepTheirBodies) {
    const RefusalRow rows[] = {
        {429, R"({"code":429,"msg":"busy"})", throttled, std::nullopt, R"({\"code\":429,\"msg\":\"busy\"})"},
        {500, R"({"code":1,"msg":"internal"})", ExchangeErrorKind::Unknown, std::nullopt,
         R"(status 500, content: {\"code\":1,\"msg\":\"internal\"})"},
        {400, R"({"code":10001,"message":"invalid api-key","data":null})", ExchangeErrorKind::Unknown, 10001,
         "invalid api-key"},
        {401, R"({"code":401,"message":"invalid api-key","data":null})", ExchangeErrorKind::Authentication, 401,
         "invalid api-key"},
        {200, R"({"code":1001,"message":"insufficient balance","data":null})", ExchangeErrorKind::Unknown, 1001,
         "insufficient balance"},
        {201, R"({"code":1002,"data":null})", ExchangeErrorKind::Unknown, 1002, R"({"code":1002,"data":null})"},
    };
    support::expect_refusals<ExchangeErrorHandler>(exchanges::GmexSpot, rows);
    // What says it was done, or says nothing a code could, is the operation's to read.
    for (const char* body : {R"({"code":0,"message":"success","data":"1"})", R"({"message":"x"})", "[]", "<html>"}) {
        EXPECT_FALSE(support::judged_answer<ExchangeErrorHandler>(exchanges::GmexSpot, 200, body)) << body;
    }
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::gmex

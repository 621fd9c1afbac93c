// Gmex's answers carry no documented refusal codes: HTTP 429 is a rate limit, and under every other refusal status
// Gmex's answer gives the error its code and text, or the body is the text.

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
    };
    support::expect_refusals<ExchangeErrorHandler>(exchanges::GmexSpot, rows);
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::gmex

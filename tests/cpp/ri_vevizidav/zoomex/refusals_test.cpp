// Zoomex's refusals, under every status they come with. Zoomex's code table is not among the documents
// collected here: its rate limit is known by its text, and HTTP 429 and 403 by their status.

#include <gtest/gtest.h>

#include "ri_vevizidav/zoomex/error_handler.h"
#include "support/refusal_table.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace ri_vevizidav::zoomex {
namespace refusals_test {
namespace {

using support::RefusalRow;
using support::throttled;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::ExchangeErrorType;
namespace exchanges = zq_core::domain::exchanges;

TEST(ZoomexRefusals, EveryRefusalCarriesItsCodeAndText) {
    const RefusalRow rows[] = {
        {200, R"({"ret_code":10006,"ret_msg":"Too many visits!","rate_limit_reset_ms":0})", throttled, 10006,
         "Too many visits!"},
        {429, R"({"ret_code":10006,"ret_msg":"Too many visits!"})", throttled, 10006, "Too many visits!"},
        {403, R"({"ret_code":10006,"ret_msg":"Too many visits!"})",
         ExchangeErrorType::rate_limit(std::chrono::seconds(1800)), 10006, "Too many visits!"},
        {200, R"({"ret_code":10002,"ret_msg":"invalid request, please check your timestamp"})",
         ExchangeErrorKind::Unknown, 10002, "invalid request, please check your timestamp"},
        {401, R"({"ret_code":10003,"ret_msg":"Invalid apikey"})", ExchangeErrorKind::Authentication, 10003,
         "Invalid apikey"},
    };
    support::expect_refusals<ExchangeErrorHandler>(exchanges::ZoomexLinear, rows);
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::zoomex

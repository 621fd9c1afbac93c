// KuCoin's documented refusals, under every status they come with, as the REST framework judges them.

#include <gtest/gtest.h>

#include "ri_vevizidav/kucoin/error_handler.h"
#include "support/refusal_table.h"
#include "zq_core/domain/exchanges/kucoin.h"

namespace ri_vevizidav::kucoin {
namespace refusals_test {
namespace {

using support::RefusalRow;
using support::throttled;
using zq_core::domain::ExchangeErrorKind;
namespace exchanges = zq_core::domain::exchanges;

// Each row pairs an HTTP status and raw body with the kind, code and text that
// ExchangeErrorHandler must give. The body 429000 stands under both 429 and 200 and is throttled
// both times, so a 200 alone never passes for success. Code 300000 has no narrower kind here and
// is expected as Unknown, with its code and text still kept.
TEST(KucoinRefusals, EveryRefusalCarriesItsCodeAndText) {
    // The code arrives as quoted text and is expected as a number, so "400005" must come out as
    // 400005.
    const RefusalRow rows[] = {
        {429, R"({"code":"429000","msg":"Too Many Requests"})", throttled, 429000, "Too Many Requests"},
        {200, R"({"code":"429000","msg":"Too Many Requests"})", throttled, 429000, "Too Many Requests"},
        {401, R"({"code":"400005", "msg":"Invalid KC-API-SIGN"})", ExchangeErrorKind::Authentication, 400005,
         "Invalid KC-API-SIGN"},
        {400, R"({"code":"400002","msg":"Invalid KC-API-TIMESTAMP"})", ExchangeErrorKind::Authentication, 400002,
         "Invalid KC-API-TIMESTAMP"},
        {400, R"({"code":"411100","msg":"User is frozen"})", ExchangeErrorKind::Authentication, 411100,
         "User is frozen"},
        {200, R"({"code":"200001","msg":"Order creation for this pair suspended"})", ExchangeErrorKind::InvalidOrder,
         200001, "Order creation for this pair suspended"},
        {400, R"({"code":"300000","msg":"Order does not exist"})", ExchangeErrorKind::Unknown, 300000,
         "Order does not exist"},
    };
    support::expect_refusals<ExchangeErrorHandler>(exchanges::KucoinSpot, rows);
    // The futures' 403 stays a rate limit, with the code and text its body states.
    const RefusalRow forbidden[] = {
        {403, R"({"code":"429000","msg":"Too Many Requests"})", throttled, 429000, "Too Many Requests"},
        {403, "", throttled, std::nullopt, "The request is forbidden or Access limit breached in kucoin."},
    };
    // An empty body states no code, so the second row expects none, and a fixed text naming the
    // exchange takes the place of the missing message.
    support::expect_refusals<ExchangeErrorHandler>(exchanges::KucoinLinear, forbidden);
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::kucoin

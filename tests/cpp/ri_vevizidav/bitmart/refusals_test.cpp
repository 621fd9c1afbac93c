// Bitmart's refusals: the request form's (Binance's codes) under every status, and Bitmart's own form's codes.

#include <gtest/gtest.h>

#include "ri_vevizidav/bitmart/error_handler.h"
#include "support/refusal_table.h"
#include "zq_core/domain/exchanges/bitmart.h"

namespace ri_vevizidav::bitmart {
namespace refusals_test {
namespace {

using support::RefusalRow;
using support::throttled;
using zq_core::domain::ExchangeErrorKind;
namespace exchanges = zq_core::domain::exchanges;

TEST(BitmartRefusals, EveryRefusalCarriesItsCodeAndText) {
    const RefusalRow rows[] = {
        {429, R"({"code":-1003,"msg":"Too much request weight used."})", throttled, -1003,
         "Too much request weight used."},
        {200, R"({"code":-2015,"msg":"Invalid API-key"})", ExchangeErrorKind::Authentication, -2015, "Invalid API-key"},
    };
    support::expect_refusals<ExchangeErrorHandler>(exchanges::BitmartSpot, rows);

    using zq_core::domain::ExchangeError;
    EXPECT_EQ(refusal(30005, "Header X-BM-SIGN is wrong"),
              ExchangeError::make(ExchangeErrorKind::Authentication, "Header X-BM-SIGN is wrong", 30005));
    EXPECT_EQ(
        refusal(30007, "Header X-BM-TIMESTAMP range. Within a minute"),
        ExchangeError::make(ExchangeErrorKind::Authentication, "Header X-BM-TIMESTAMP range. Within a minute", 30007));
    EXPECT_EQ(refusal(50000, "Bad Request"), ExchangeError::make(ExchangeErrorKind::Unknown, "Bad Request", 50000));
    EXPECT_EQ(refusal(success_code, "OK"), std::nullopt);
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::bitmart

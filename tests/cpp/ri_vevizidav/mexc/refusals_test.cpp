// MEXC's refusals in the request form ({"code", "msg"}, Binance's codes), under every status they come with.
// MEXC's own code table (700002, 30002, ...) is typed Unknown, with its code and text.

#include <gtest/gtest.h>

#include "ri_vevizidav/mexc/error_handler.h"
#include "support/refusal_table.h"
#include "zq_core/domain/exchanges/mexc.h"

namespace ri_vevizidav::mexc {
namespace refusals_test {
namespace {

using support::RefusalRow;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::ExchangeErrorType;
namespace exchanges = zq_core::domain::exchanges;

const ExchangeErrorType throttled = ExchangeErrorType::rate_limit(std::nullopt);

TEST(MexcRefusals, EveryRefusalCarriesItsCodeAndText) {
    const RefusalRow rows[] = {
        {429, R"({"code":-1003,"msg":"Too much request weight used."})", throttled, -1003,
         "Too much request weight used."},
        {429, "Too Many Requests", throttled, std::nullopt, "Too Many Requests"},
        {400, R"({"code":30002,"msg":"The minimum transaction volume cannot be less than:0.5USDT"})",
         ExchangeErrorKind::Unknown, 30002, "The minimum transaction volume cannot be less than:0.5USDT"},
    };
    support::expect_refusals<ExchangeErrorHandler>(exchanges::MexcSpot, rows);
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::mexc

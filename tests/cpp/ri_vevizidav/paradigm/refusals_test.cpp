// Paradigm's answers carry no documented refusal codes: HTTP 429 is a rate limit and every other refusal
// status keeps its body as the text.

#include <gtest/gtest.h>

#include "ri_vevizidav/paradigm/error_handler.h"
#include "support/refusal_table.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace ri_vevizidav::paradigm {
namespace refusals_test {
namespace {

using support::RefusalRow;
using support::throttled;
using zq_core::domain::ExchangeErrorKind;
namespace exchanges = zq_core::domain::exchanges;

TEST(ParadigmRefusals, RefusalsKeepTheirBodies) {
    const RefusalRow rows[] = {
        {429, R"({"detail":"Request was throttled."})", throttled, std::nullopt,
         R"({\"detail\":\"Request was throttled.\"})"},
        {400, R"({"code":3001,"message":"Invalid"})", ExchangeErrorKind::Unknown, std::nullopt,
         R"(status 400, content: {\"code\":3001,\"message\":\"Invalid\"})"},
    };
    support::expect_refusals<ExchangeErrorHandler>(exchanges::ParadigmFutureSpreadDashboard, rows);
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::paradigm

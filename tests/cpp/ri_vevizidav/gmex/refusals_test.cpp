// Gmex's answers carry no documented refusal codes: HTTP 429 is a rate limit and every other refusal
// status keeps its body as the text.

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
        {429, R"({"code":429,"msg":"busy"})", throttled, std::nullopt, R"({"code":429,"msg":"busy"})"},
        {500, R"({"code":1,"msg":"internal"})", ExchangeErrorKind::Unknown, std::nullopt,
         R"(status 500, content: {"code":1,"msg":"internal"})"},
    };
    support::expect_refusals<ExchangeErrorHandler>(exchanges::GmexSpot, rows);
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::gmex

// MEXC's refusals in the request form ({"code", "msg"}), under every status they come with: each market's handler
// reads the codes its row names (MEXC's spot API's or futures API's documented codes), then Binance's.

#include <gtest/gtest.h>

#include "ri_vevizidav/mexc/error_handler.h"
#include "ri_vevizidav/mexc/rest/market.h"
#include "support/refusal_table.h"

namespace ri_vevizidav::mexc {
namespace refusals_test {
namespace {

using support::RefusalRow;
using support::throttled;
using zq_core::domain::ExchangeErrorKind;

TEST(MexcRefusals, EveryRefusalCarriesItsCodeAndItsMarketsType) {
    const RefusalRow spot_rows[] = {
        {429, R"({"code":-1003,"msg":"Too much request weight used."})", throttled, -1003,
         "Too much request weight used."},
        {429, "Too Many Requests", throttled, std::nullopt, "Too Many Requests"},
        {400, R"({"code":30002,"msg":"The minimum transaction volume cannot be less than:0.5USDT"})",
         ExchangeErrorKind::InvalidOrder, 30002, "The minimum transaction volume cannot be less than:0.5USDT"},
        {400, R"({"code":700002,"msg":"Signature for this request is not valid."})", ExchangeErrorKind::Authentication,
         700002, "Signature for this request is not valid."},
        {401, R"({"code":700002,"msg":"Signature for this request is not valid."})", ExchangeErrorKind::Authentication,
         700002, "Signature for this request is not valid."},
        {400, R"({"code":-2011,"msg":"Unknown order sent."})", ExchangeErrorKind::OrderNotFound, -2011,
         "Unknown order sent."},
        {200, R"({"code":-2011,"msg":"Unknown order sent."})", ExchangeErrorKind::OrderNotFound, -2011,
         "Unknown order sent."},
        // A code of the futures API's table is no code of the spot API's.
        {400, R"({"code":2005,"msg":"Balance insufficient"})", ExchangeErrorKind::Unknown, 2005,
         "Balance insufficient"},
    };
    support::expect_refusals<ExchangeErrorHandler>(spot_market.exchange, spot_rows, spot_market.refusal_codes);

    const RefusalRow futures_rows[] = {
        {200, R"({"code":602,"msg":"Verify failed"})", ExchangeErrorKind::Authentication, 602, "Verify failed"},
        {401, R"({"code":602,"msg":"Verify failed"})", ExchangeErrorKind::Authentication, 602, "Verify failed"},
        {200, R"({"code":2005,"msg":"Balance insufficient"})", ExchangeErrorKind::InsufficientFunds, 2005,
         "Balance insufficient"},
        {429, R"({"code":-1003,"msg":"Too much request weight used."})", throttled, -1003,
         "Too much request weight used."},
        {429, "Too Many Requests", throttled, std::nullopt, "Too Many Requests"},
        // The futures API's own answer of an unknown order; Binance's form's, read after it, as Binance reads it.
        {200, R"({"code":2040,"msg":"order not exist"})", ExchangeErrorKind::OrderNotFound, 2040, "order not exist"},
        {400, R"({"code":-2011,"msg":"Unknown order sent."})", ExchangeErrorKind::OrderNotFound, -2011,
         "Unknown order sent."},
        {400, R"({"code":-2011,"msg":"Order was not canceled due to cancel restrictions."})",
         ExchangeErrorKind::Unknown, -2011, "Order was not canceled due to cancel restrictions."},
    };
    for (const FuturesMarket* market : {&linear_market, &inverse_market}) {
        SCOPED_TRACE(zq_core::domain::exchange_name(market->row.exchange));
        support::expect_refusals<ExchangeErrorHandler>(market->row.exchange, futures_rows, market->row.refusal_codes);
    }
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::mexc

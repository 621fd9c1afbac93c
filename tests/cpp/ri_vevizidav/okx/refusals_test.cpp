// OKX's documented refusals, under every status they come with, as the REST framework judges them.

#include <gtest/gtest.h>

#include "ri_vevizidav/okx/error_handler.h"
#include "support/refusal_table.h"
#include "zq_core/domain/exchanges/okx.h"

namespace ri_vevizidav::okx {
namespace refusals_test {
namespace {

using support::RefusalRow;
using support::throttled;
using zq_core::domain::ExchangeErrorKind;
namespace exchanges = zq_core::domain::exchanges;

// OKX's error-code table's text of 50004.
const std::string okx_timeout_text =
    "Endpoint request timeout (does not mean that the request was successful or failed, please check the request "
    "result)";
// The body is built from the text constant above so that the rows can expect the very text they
// send. Constants at namespace scope in one file are initialised from top to bottom, so the text
// has to stay declared before this line.
const std::string okx_timeout = R"({"code":"50004","msg":")" + okx_timeout_text + R"(","data":[]})";

// What is pinned here is that the code in the body decides the kind, not the HTTP status: 50011 is
// throttling under both 200 and 429, and 50004 is a timeout under both 200 and 400. A 200 is
// therefore no proof that a request was accepted.
TEST(OkxRefusals, EveryRefusalCarriesItsCodeAndText) {
    // A row reads: HTTP status, body, expected kind, expected numeric code, expected text. The
    // code is a string in the body and a number in the expectation.
    const RefusalRow rows[] = {
        {200, R"({"code":"50011","msg":"Too Many Requests","data":[]})", throttled, 50011, "Too Many Requests"},
        {429, R"({"code":"50011","msg":"Too Many Requests","data":[]})", throttled, 50011, "Too Many Requests"},
        {401, R"({"code":"50113","msg":"Invalid Sign","data":[]})", ExchangeErrorKind::Authentication, 50113,
         "Invalid Sign"},
        {200, R"({"code":"50102","msg":"Timestamp request expired","data":[]})", ExchangeErrorKind::Authentication,
         50102, "Timestamp request expired"},
        {200, R"({"code":"51008","msg":"Order failed. Insufficient USDT balance in account.","data":[]})",
         ExchangeErrorKind::InsufficientFunds, 51008, "Order failed. Insufficient USDT balance in account."},
        {200, R"({"code":"51131","msg":"Insufficient balance.","data":[]})", ExchangeErrorKind::InsufficientFunds,
         51131, "Insufficient balance."},
        {200, R"({"code":"51001","msg":"Instrument ID doesn't exist.","data":[]})", ExchangeErrorKind::InvalidOrder,
         51001, "Instrument ID doesn't exist."},
        {503, R"({"code":"50001","msg":"Service temporarily unavailable. Please try again later.","data":[]})",
         ExchangeErrorKind::ServiceUnavailable, 50001, "Service temporarily unavailable. Please try again later."},
        // OKX's failures to serve, whatever the status they come with: no refusal (a placement may have been made).
        {200, R"({"code":"50001","msg":"Service temporarily unavailable. Please try again later.","data":[]})",
         ExchangeErrorKind::ServiceUnavailable, 50001, "Service temporarily unavailable. Please try again later."},
        {200, okx_timeout, ExchangeErrorKind::Timeout, 50004, okx_timeout_text},
        {400, okx_timeout, ExchangeErrorKind::Timeout, 50004, okx_timeout_text},
    };
    // The rows go through the handler type as the REST framework uses it. The check after it calls
    // entry_error directly with a code given as text, and expects the same kind, text and number
    // 51008 that the row with that body expects.
    support::expect_refusals<ExchangeErrorHandler>(exchanges::OkxLinear, rows);
    // An order's own verdict reads the same codes.
    EXPECT_EQ(entry_error(std::string("51008"), "Order failed. Insufficient USDT balance in account."),
              zq_core::domain::ExchangeError::make(ExchangeErrorKind::InsufficientFunds,
                                                   "Order failed. Insufficient USDT balance in account.", 51008));
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::okx

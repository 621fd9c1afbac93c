// Bybit's documented refusals, under every status they come with, as the REST framework judges them.

#include <gtest/gtest.h>

#include "ri_vevizidav/bybit/error_handler.h"
#include "support/refusal_table.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace ri_vevizidav::bybit {
namespace refusals_test {
namespace {

using support::RefusalRow;
using support::throttled;
using zq_core::domain::ExchangeErrorKind;
namespace exchanges = zq_core::domain::exchanges;

// Hands each answer to the error handler and expects three things of it: the kind of error, the
// exchange's code if the body states one, and the text. The kind is what callers can branch on, so
// a code moved to another kind changes behaviour even where the text stays the same. The short
// bodies hold just retCode and retMsg, which shows that result, retExtInfo and time are not needed
// to read a refusal.
TEST(BybitRefusals, EveryRefusalCarriesItsCodeAndText) {
    // Each row is the HTTP status, the body, the expected kind, the code and the text. Where a
    // code appears under two statuses the kind stays the same: 10006 is throttling under 200 and
    // 429, 10003 is an authentication failure under 200 and 401. A 200 is therefore no sign of
    // success. Without a readable code the status and the wording decide: 403 with "access too
    // frequent" is throttling, while the 400 and 404 bodies end as Unknown, with the status put
    // before their content.
    const RefusalRow rows[] = {
        {200, R"({"retCode":10006,"retMsg":"Too many visits!","result":{},"retExtInfo":{},"time":1})", throttled, 10006,
         "Too many visits!"},
        {429, R"({"retCode":10006,"retMsg":"Too many visits!","result":{},"retExtInfo":{},"time":1})", throttled, 10006,
         "Too many visits!"},
        {200, R"({"retCode":10018,"retMsg":"Exceeded the IP rate limit."})", throttled, 10018,
         "Exceeded the IP rate limit."},
        {200,
         R"({"retCode":10002,"retMsg":"invalid request, please check your server timestamp or recv_window param"})",
         ExchangeErrorKind::Authentication, 10002,
         "invalid request, please check your server timestamp or recv_window param"},
        {200, R"({"retCode":10003,"retMsg":"API key is invalid."})", ExchangeErrorKind::Authentication, 10003,
         "API key is invalid."},
        {401, R"({"retCode":10003,"retMsg":"API key is invalid."})", ExchangeErrorKind::Authentication, 10003,
         "API key is invalid."},
        {200, R"({"retCode":110007,"retMsg":"ab not enough for new order"})", ExchangeErrorKind::InsufficientFunds,
         110007, "ab not enough for new order"},
        {200, R"({"retCode":170213,"retMsg":"Order does not exist."})", ExchangeErrorKind::OrderNotFound, 170213,
         "Order does not exist."},
        {200, R"({"retCode":110001,"retMsg":"order not exists or too late to cancel"})",
         ExchangeErrorKind::OrderNotFound, 110001, "order not exists or too late to cancel"},
        {503, R"({"retCode":10016,"retMsg":"Server Error."})", ExchangeErrorKind::ServiceUnavailable, 10016,
         "Server Error."},
        {200, R"({"retCode":10004,"retMsg":"error sign!"})", ExchangeErrorKind::Authentication, 10004, "error sign!"},
        {200, R"({"retCode":110004,"retMsg":"Insufficient wallet balance"})", ExchangeErrorKind::InsufficientFunds,
         110004, "Insufficient wallet balance"},
        {200, R"({"retCode":110012,"retMsg":"Insufficient available balance"})", ExchangeErrorKind::InsufficientFunds,
         110012, "Insufficient available balance"},
        // The derivatives' margin and wallet refusals and spot's balance refusal, as Bybit's error list names them.
        {200, R"({"retCode":110044,"retMsg":"Available margin is insufficient"})", ExchangeErrorKind::InsufficientFunds,
         110044, "Available margin is insufficient"},
        {200, R"({"retCode":110045,"retMsg":"Wallet balance is insufficient"})", ExchangeErrorKind::InsufficientFunds,
         110045, "Wallet balance is insufficient"},
        {200, R"({"retCode":170131,"retMsg":"Insufficient balance."})", ExchangeErrorKind::InsufficientFunds, 170131,
         "Insufficient balance."},
        {200, R"({"retCode":170222,"retMsg":"Too many requests in this time frame."})", throttled, 170222,
         "Too many requests in this time frame."},
        {200, R"({"retCode":170136,"retMsg":"Order quantity lower than the minimum."})",
         ExchangeErrorKind::InvalidOrder, 170136, "Order quantity lower than the minimum."},
        {400, R"({"retCode":10001,"retMsg":"params error: side invalid"})", ExchangeErrorKind::UnviableParameter, 10001,
         "params error: side invalid"},
        {200, R"({"retCode":110094,"retMsg":"Order does not meet minimum order value"})",
         ExchangeErrorKind::InvalidOrder, 110094, "Order does not meet minimum order value"},
        {200, R"({"retCode":110017,"retMsg":"Reduce-only rule not satisfied"})", ExchangeErrorKind::InvalidOrder,
         110017, "Reduce-only rule not satisfied"},
        // The exchange's own failures to serve, which may pass.
        {200, R"({"retCode":10016,"retMsg":"Internal server error."})", ExchangeErrorKind::ServiceUnavailable, 10016,
         "Internal server error."},
        {200, R"({"retCode":10000,"retMsg":"Server Timeout"})", ExchangeErrorKind::Timeout, 10000, "Server Timeout"},
        // A throttling proxy's page states no code: the page is the text.
        {429, "<html><body>Too Many Requests</body></html>", throttled, std::nullopt,
         "<html><body>Too Many Requests</body></html>"},
        // Bybit's IP rate limit, as text or as a page (an unread body is shown escaped).
        {403, "access too frequent", throttled, std::nullopt, "access too frequent"},
        {403, "<html>\n<h1>403 Forbidden</h1>\naccess too frequent\n</html>", throttled, std::nullopt,
         R"(<html>\n<h1>403 Forbidden</h1>\naccess too frequent\n</html>)"},
        // Any other 4xx answer is a refusal, its body shown cut and escaped, whether it reads or not.
        {400, "Bad Request\r\nINFO forged line", ExchangeErrorKind::Unknown, std::nullopt,
         "status 400, content: Bad Request\\r\\nINFO forged line"},
        {404, std::string(300, 'x'), ExchangeErrorKind::Unknown, std::nullopt,
         "status 404, content: " + std::string(256, 'x') + " ... (44 more bytes)"},
    };
    // One exchange is enough for the whole table, spot codes such as 170213 included, since the
    // same handler type judges them. When adding rows, mind the two ways of writing a line break:
    // "\n" in an ordinary literal is a real one, as in the bodies sent, while inside R"(...)" it
    // is a backslash and an n, as in the escaped text expected back. For a long body the expected
    // text keeps 256 bytes and counts the rest: 300 - 256 = 44.
    support::expect_refusals<ExchangeErrorHandler>(exchanges::BybitLinear, rows);
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::bybit

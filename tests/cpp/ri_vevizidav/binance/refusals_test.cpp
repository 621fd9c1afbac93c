// Binance's documented refusals (errors.md, rest-api.md), under every status they come with.

#include <gtest/gtest.h>

#include "ri_vevizidav/binance/error_handler.h"
#include "support/refusal_table.h"
#include "zq_core/domain/exchanges/binance.h"

namespace ri_vevizidav::binance {
namespace refusals_test {
namespace {

using support::RefusalRow;
using support::throttled;
using zq_core::domain::ExchangeErrorKind;
namespace exchanges = zq_core::domain::exchanges;

// A row gives the HTTP status, the body, and the kind, code and text expected from it. Code -1015
// stands under both 400 and 200, because a refusal may come with a successful status and must
// still be read from its body. Code -2011 stands twice under 400 with different kinds, so for that
// code the text decides: "Unknown order sent." gives OrderNotFound, the restriction text gives
// Unknown.
TEST(BinanceRefusals, EveryRefusalCarriesItsCodeAndText) {
    // The 418 row uses this text twice, spliced into the JSON body and as the expected message. It
    // goes into the body without escaping, so it must hold no quote or backslash.
    const std::string banned =
        "Way too much request weight used; IP banned until 1659146400000. Please use WebSocket Streams for live "
        "updates to avoid bans.";
    // The array takes its length from the rows, so a new refusal needs one more row and nothing
    // else. The expected code repeats the number in the body, and the expected text is the body's
    // "msg" word for word.
    const RefusalRow rows[] = {
        {429, R"({"code":-1003,"msg":"Too much request weight used."})", throttled, -1003,
         "Too much request weight used."},
        {418, R"({"code":-1003,"msg":")" + banned + R"("})", throttled, -1003, banned},
        {400, R"({"code":-1015,"msg":"Too many new orders; current limit is 1 orders per 10 SECOND."})", throttled,
         -1015, "Too many new orders; current limit is 1 orders per 10 SECOND."},
        {200, R"({"code":-1015,"msg":"Too many new orders; current limit is 1 orders per 10 SECOND."})", throttled,
         -1015, "Too many new orders; current limit is 1 orders per 10 SECOND."},
        {401, R"({"code":-2015,"msg":"Invalid API-key, IP, or permissions for action."})",
         ExchangeErrorKind::Authentication, -2015, "Invalid API-key, IP, or permissions for action."},
        {400, R"({"code":-1121,"msg":"Invalid symbol."})", ExchangeErrorKind::InvalidOrder, -1121, "Invalid symbol."},
        {400, R"({"code":-2010,"msg":"Account has insufficient balance for requested action."})",
         ExchangeErrorKind::InvalidOrder, -2010, "Account has insufficient balance for requested action."},
        // Binance's refusal of a cancel: an unknown order's is OrderNotFound, any other reason's has no type of its
        // own.
        {400, R"({"code":-2011,"msg":"Order was not canceled due to cancel restrictions."})",
         ExchangeErrorKind::Unknown, -2011, "Order was not canceled due to cancel restrictions."},
        {400, R"({"code":-2011,"msg":"Unknown order sent."})", ExchangeErrorKind::OrderNotFound, -2011,
         "Unknown order sent."},
        {400, R"({"code":-2013,"msg":"Order does not exist."})", ExchangeErrorKind::OrderNotFound, -2013,
         "Order does not exist."},
        {400, R"({"code":-2022,"msg":"ReduceOnly Order is rejected."})", ExchangeErrorKind::InvalidOrder, -2022,
         "ReduceOnly Order is rejected."},
        {400, R"({"code":-1145,"msg":"Invalid cancelRestrictions"})", ExchangeErrorKind::Unknown, -1145,
         "Invalid cancelRestrictions"},
        {503, R"({"code":-1008,"msg":"Server is currently overloaded with other requests."})",
         ExchangeErrorKind::ServiceUnavailable, -1008, "Server is currently overloaded with other requests."},
    };
    // The rows go through Binance's error handler for the spot market only.
    support::expect_refusals<ExchangeErrorHandler>(exchanges::BinanceSpot, rows);
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::binance

// Gate.io's refusals ({"label", "message"} or "detail": the label is Gate.io's code), under every status they come
// with.

#include <gtest/gtest.h>

#include "ri_vevizidav/gateio/error_handler.h"
#include "support/refusal_table.h"
#include "zq_core/domain/exchanges/gateio.h"

namespace ri_vevizidav::gateio {
namespace refusals_test {
namespace {

using support::RefusalRow;
using support::throttled;
using zq_core::domain::ExchangeErrorKind;
namespace exchanges = zq_core::domain::exchanges;

TEST(GateIoRefusals, EveryRefusalCarriesItsLabelAndText) {
    const std::string throttled_body = R"({"label":"TOO_MANY_REQUESTS","message":"Request Rate limit Exceeded"})";
    const RefusalRow rows[] = {
        {400, R"({"label": "INVALID_PARAM_VALUE", "message": "Invalid parameter `text` with value: abc"})",
         ExchangeErrorKind::UnviableParameter, std::nullopt,
         "INVALID_PARAM_VALUE: Invalid parameter `text` with value: abc"},
        {400, R"({"label":"INSUFFICIENT_AVAILABLE","message":"Insufficient available balance"})",
         ExchangeErrorKind::InsufficientFunds, std::nullopt, "INSUFFICIENT_AVAILABLE: Insufficient available balance"},
        {404, R"({"label":"ORDER_NOT_FOUND","message":""})", ExchangeErrorKind::OrderNotFound, std::nullopt,
         "ORDER_NOT_FOUND"},
        // No numeric code to carry: the label is Gate.io's code, and it and the text are the refusal's text.
        {429, throttled_body, throttled, std::nullopt, "TOO_MANY_REQUESTS: Request Rate limit Exceeded"},
        {401, R"({"label":"INVALID_KEY","message":"Invalid key provided"})", ExchangeErrorKind::Authentication,
         std::nullopt, "INVALID_KEY: Invalid key provided"},
        // The text under "detail", as Gate.io documents it may be named: the label is read all the same.
        {400, R"({"label":"INVALID_PARAM_VALUE","detail":"Invalid parameter `text` with value: abc"})",
         ExchangeErrorKind::UnviableParameter, std::nullopt,
         "INVALID_PARAM_VALUE: Invalid parameter `text` with value: abc"},
        {400, R"({"label":"INSUFFICIENT_AVAILABLE","detail":"Insufficient available balance"})",
         ExchangeErrorKind::InsufficientFunds, std::nullopt, "INSUFFICIENT_AVAILABLE: Insufficient available balance"},
        {404, R"({"label":"ORDER_NOT_FOUND","detail":"Order not found"})", ExchangeErrorKind::OrderNotFound,
         std::nullopt, "ORDER_NOT_FOUND: Order not found"},
    };
    for (const auto market : {exchanges::GateIoLinear, exchanges::GateIoOption}) {
        support::expect_refusals<zq_core::client::rest::ExchangeErrorHandler<MarketErrorHook>>(market, rows);
    }
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::gateio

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

TEST(BybitRefusals, EveryRefusalCarriesItsCodeAndText) {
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
         ExchangeErrorKind::InvalidOrder, 110001, "order not exists or too late to cancel"},
        {503, R"({"retCode":10016,"retMsg":"Server Error."})", ExchangeErrorKind::ServiceUnavailable, 10016,
         "Server Error."},
        {200, R"({"retCode":10001,"retMsg":"params error: side invalid"})", ExchangeErrorKind::Unknown, 10001,
         "params error: side invalid"},
        // A throttling proxy's page states no code: the page is the text.
        {429, "<html><body>Too Many Requests</body></html>", throttled, std::nullopt,
         "<html><body>Too Many Requests</body></html>"},
    };
    support::expect_refusals<ExchangeErrorHandler>(exchanges::BybitLinear, rows);
}

}  // namespace
}  // namespace refusals_test
}  // namespace ri_vevizidav::bybit

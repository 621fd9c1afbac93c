/*
 * Checks the conversion of a millisecond timestamp, passed as text, into the delivery date used in
 * option names. Input goes through strict whole-number parsing and then a format picked by
 * exchange, so the tests cover the formats, the refused texts and the exchanges without a format.
 * Failures come back as an error result, whereas an exchange that is not an option market yields a
 * placeholder value and a logged warning.
 */
#include "zq_core/domain/delivery_date.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/okx.h"

namespace zq_core::domain {
namespace delivery_date_test {
namespace {

using platform::log::Level;

// Both instants are exactly midnight UTC, so subtracting one millisecond lands on the previous day
// and exposes rounding or a local time zone.
constexpr std::int64_t march_29_2024_millis = 1711670400000;  // 2024-03-29T00:00:00Z
constexpr std::int64_t april_5_2024_millis = 1712275200000;   // 2024-04-05T00:00:00Z

// Binance and OKX use year, month, day with two digits each; Gate.io writes the year in full;
// Bybit puts the day first with an upper-case month. Bybit's day is padded with a space, so 5
// April 2024 is ` 5APR24`. A leading plus is accepted, and a negative value counts back from 1970:
// -86400000 is 31 December 1969.
TEST(GetDeliveryDate, FormatsPerOptionExchange) {
    struct Case {
        std::string millis;
        Exchange exchange;
        const char* expected;
    };
    const std::string march = std::to_string(march_29_2024_millis);
    const std::string day_before = std::to_string(march_29_2024_millis - 1);
    const std::string april = std::to_string(april_5_2024_millis);
    const Case cases[] = {
        {march, exchanges::BinanceOption, "240329"},       {march, exchanges::OkxOption, "240329"},
        {march, exchanges::BybitOption, "29MAR24"},        {march, exchanges::GateIoOption, "20240329"},
        {day_before, exchanges::BinanceOption, "240328"},  {day_before, exchanges::BybitOption, "28MAR24"},
        {day_before, exchanges::GateIoOption, "20240328"}, {april, exchanges::BybitOption, " 5APR24"},
        {"+" + april, exchanges::BybitOption, " 5APR24"},  {"-86400000", exchanges::OkxOption, "691231"},
    };
    for (const auto& c : cases) {
        const auto date = get_delivery_date(c.millis, c.exchange);
        ASSERT_TRUE(date.has_value()) << c.millis;
        EXPECT_EQ(*date, c.expected) << c.millis;
    }
}

// The whole text has to be one integer, so surrounding spaces, a fraction or two signs are
// refused. The twenty-digit value overflows 64 bits; 9223372036854775807 still fits in a signed
// 64-bit integer but is refused too.
TEST(GetDeliveryDate, RefusesTextThatIsNotAWholeNumber) {
    for (const char* bad : {"", "+", "-", "1711670400000.0", " 1711670400000", "1711670400000 ", "+-5", "abc",
                            "99999999999999999999", "9223372036854775807"}) {
        const auto date = get_delivery_date(bad, exchanges::BinanceOption);
        EXPECT_FALSE(date.has_value()) << bad;
    }
    EXPECT_EQ(get_delivery_date("x1", exchanges::OkxOption).error().message(), "Invalid delivery date timestamp: x1");
}

TEST(GetDeliveryDate, OtherExchangesWarnAndGiveNotImplemented) {
    // Has to exist before the call below, since it is what collects the warning counted at the
    // end.
    platform::log::ScopedCapture capture;
    EXPECT_EQ(get_delivery_date(std::to_string(march_29_2024_millis), exchanges::BybitLinear).value(),
              "NOTIMPLEMENTED");
    EXPECT_EQ(
        capture.sink().count(
            {.level = Level::Warn, .target = "zq_core::utils::time", .message = "Only option need delivery date"}),
        1U);
}

}  // namespace
}  // namespace delivery_date_test
}  // namespace zq_core::domain

#include "zq_core/utils/time.h"

#include <chrono>

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"

namespace zq_core::utils {
namespace {

using domain::Exchange;
using platform::log::Level;

constexpr std::int64_t march_29_2024_millis = 1711670400000;  // 2024-03-29T00:00:00Z
constexpr std::int64_t april_5_2024_millis = 1712275200000;   // 2024-04-05T00:00:00Z

TEST(TimeNow, UnitsAgreeWithEachOtherAndTheClock) {
    const auto before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::uint64_t secs = now_secs();
    const std::uint64_t millis = now_millis();
    const std::int64_t nanos = now_nanos();
    EXPECT_GE(millis, static_cast<std::uint64_t>(before));
    EXPECT_LE(secs, millis / 1000);
    EXPECT_LE(millis, static_cast<std::uint64_t>(nanos / 1'000'000));
    EXPECT_LT(static_cast<std::uint64_t>(nanos / 1'000'000) - millis, 1000U);
}

TEST(TimeNow, Rfc3339MillisHasThreeFractionDigitsAndZ) {
    const std::string text = now_rfc3339_millis();
    ASSERT_EQ(text.size(), 24U) << text;
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[10], 'T');
    EXPECT_EQ(text[19], '.');
    EXPECT_EQ(text.back(), 'Z');
    const auto parsed = platform::text::parse_rfc3339(text);
    ASSERT_TRUE(parsed.has_value());
    const auto diff = std::chrono::system_clock::now() - *parsed;
    EXPECT_LT(std::chrono::abs(diff), std::chrono::seconds(5));
}

TEST(DatetimeFromMillis, EpochNegativeAndRange) {
    EXPECT_EQ(platform::text::format_rfc3339(*datetime_from_millis(0)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(platform::text::format_rfc3339(*datetime_from_millis(-1)), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(platform::text::format_rfc3339(*datetime_from_millis(march_29_2024_millis + 45)),
              "2024-03-29T00:00:00.045Z");
    EXPECT_TRUE(datetime_from_millis(9'223'372'036'854).has_value());
    EXPECT_FALSE(datetime_from_millis(9'223'372'036'855).has_value());
    EXPECT_FALSE(datetime_from_millis(std::numeric_limits<std::int64_t>::min()).has_value());
}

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
        {march, Exchange::BinanceOption, "240329"},       {march, Exchange::OkxOption, "240329"},
        {march, Exchange::BybitOption, "29MAR24"},        {march, Exchange::GateIoOption, "20240329"},
        {day_before, Exchange::BinanceOption, "240328"},  {day_before, Exchange::BybitOption, "28MAR24"},
        {day_before, Exchange::GateIoOption, "20240328"}, {april, Exchange::BybitOption, " 5APR24"},
        {"+" + april, Exchange::BybitOption, " 5APR24"},  {"-86400000", Exchange::OkxOption, "691231"},
    };
    for (const auto& c : cases) {
        const auto date = get_delivery_date(c.millis, c.exchange);
        ASSERT_TRUE(date.has_value()) << c.millis;
        EXPECT_EQ(*date, c.expected) << c.millis;
    }
}

TEST(GetDeliveryDate, RefusesTextThatIsNotAWholeNumber) {
    for (const char* bad : {"", "+", "-", "1711670400000.0", " 1711670400000", "1711670400000 ", "+-5", "abc",
                            "99999999999999999999", "9223372036854775807"}) {
        const auto date = get_delivery_date(bad, Exchange::BinanceOption);
        EXPECT_FALSE(date.has_value()) << bad;
    }
    EXPECT_EQ(get_delivery_date("x1", Exchange::OkxOption).error().message(), "Invalid delivery date timestamp: x1");
}

TEST(GetDeliveryDate, OtherExchangesWarnAndGiveNotImplemented) {
    platform::log::ScopedCapture capture;
    EXPECT_EQ(get_delivery_date(std::to_string(march_29_2024_millis), Exchange::BybitLinear).value(), "NOTIMPLEMENTED");
    EXPECT_EQ(
        capture.sink().count(
            {.level = Level::Warn, .target = "zq_core::utils::time", .message = "Only option need delivery date"}),
        1U);
}

}  // namespace
}  // namespace zq_core::utils

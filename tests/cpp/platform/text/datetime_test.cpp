#include "platform/text/datetime.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform::text {
namespace datetime_test {
namespace {

using namespace std::chrono;

UtcTime at(int y, unsigned mo, unsigned d, int h, int mi, int s, std::int64_t ns = 0) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{ns};
}

TEST(DateTimeTest, FormatsEachFractionAndZoneForm) {
    struct Case {
        UtcTime time;
        FractionDigits digits;
        ZoneForm zone;
        std::string_view text;
    };
    const UtcTime base = at(2024, 1, 2, 3, 4, 5);
    const Case cases[] = {
        {base, FractionDigits::Auto, ZoneForm::Z, "2024-01-02T03:04:05Z"},
        {base, FractionDigits::Millis, ZoneForm::Z, "2024-01-02T03:04:05.000Z"},
        {base + 250ms, FractionDigits::Auto, ZoneForm::Z, "2024-01-02T03:04:05.250Z"},
        {base + 250ms, FractionDigits::None, ZoneForm::Z, "2024-01-02T03:04:05Z"},
        {base + 250ms, FractionDigits::Micros, ZoneForm::Z, "2024-01-02T03:04:05.250000Z"},
        {base + 250ms, FractionDigits::Nanos, ZoneForm::Z, "2024-01-02T03:04:05.250000000Z"},
        {base + 250'001us, FractionDigits::Auto, ZoneForm::Z, "2024-01-02T03:04:05.250001Z"},
        {base + 123'456'789ns, FractionDigits::Auto, ZoneForm::Z, "2024-01-02T03:04:05.123456789Z"},
        {base + 999'999'999ns, FractionDigits::Millis, ZoneForm::Z, "2024-01-02T03:04:05.999Z"},  // truncated
        {base + 250ms, FractionDigits::Auto, ZoneForm::Offset, "2024-01-02T03:04:05.250+00:00"},
        {base, FractionDigits::None, ZoneForm::Offset, "2024-01-02T03:04:05+00:00"},
        {UtcTime{}, FractionDigits::Auto, ZoneForm::Z, "1970-01-01T00:00:00Z"},
        {UtcTime{} - 1ms, FractionDigits::Millis, ZoneForm::Z, "1969-12-31T23:59:59.999Z"},
        {UtcTime::min(), FractionDigits::Auto, ZoneForm::Z, "1677-09-21T00:12:43.145224192Z"},
        {UtcTime::max(), FractionDigits::Auto, ZoneForm::Z, "2262-04-11T23:47:16.854775807Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_rfc3339(c.time, c.digits, c.zone), c.text);
    }
}

TEST(DateTimeTest, YearsOutsideFourDigitsCarryASign) {
    EXPECT_EQ(format_rfc3339(sys_seconds{sys_days{year{10000} / 1 / 1}}), "+10000-01-01T00:00:00Z");
    EXPECT_EQ(format_rfc3339(sys_seconds{sys_days{year{-1} / 12 / 31}}), "-0001-12-31T00:00:00Z");
    EXPECT_EQ(format_rfc3339(sys_seconds{sys_days{year{0} / 1 / 1}}), "0000-01-01T00:00:00Z");
    EXPECT_EQ(format_rfc3339(sys_seconds{sys_days{year{9999} / 12 / 31}} + 86399s), "9999-12-31T23:59:59Z");
    // Beyond the calendar the date library covers: a fixed text, not a wrong date.
    EXPECT_EQ(format_rfc3339(sys_seconds::max()), "(date-time out of range)");
    EXPECT_EQ(format_rfc3339(sys_seconds::min()), "(date-time out of range)");
    EXPECT_EQ(format_rfc3339(sys_time<minutes>::max()), "(date-time out of range)");
    EXPECT_EQ(format_rfc3339(sys_time<minutes>{minutes{-1}}), "1969-12-31T23:59:00Z");
}

TEST(DateTimeTest, DebugAndDisplayForms) {
    const UtcTime time = at(2024, 1, 2, 3, 4, 5, 250'000'000);
    EXPECT_EQ(debug(time), "2024-01-02T03:04:05.250Z");
    EXPECT_EQ(display(time), "2024-01-02 03:04:05.250 UTC");
    EXPECT_EQ(display(at(2024, 1, 2, 3, 4, 5)), "2024-01-02 03:04:05 UTC");
    EXPECT_EQ(fmt::format("{} {:?}", time, time), "2024-01-02 03:04:05.250 UTC 2024-01-02T03:04:05.250Z");
    EXPECT_EQ(debug(std::optional<UtcTime>(time)), "Some(2024-01-02T03:04:05.250Z)");
}

TEST(DateTimeTest, ParsesOffsetsAndFractions) {
    const UtcTime base = at(2024, 1, 2, 3, 4, 5);
    const std::pair<std::string_view, UtcTime> cases[] = {
        {"2024-01-02T03:04:05Z", base},
        {"2024-01-02t03:04:05.25z", base + 250ms},
        {"2024-01-02 03:04:05.123456789Z", base + 123'456'789ns},
        {"2024-01-02T03:04:05.1234567891234Z", base + 123'456'789ns},  // digits past the nanosecond dropped
        {"2024-01-02T05:34:05+02:30", base},
        {"2024-01-01T22:04:05.5-05:00", base + 500ms},
        {"2024-01-02T03:04:05-00:00", base},
        {"2016-12-31T23:59:60Z", at(2017, 1, 1, 0, 0, 0)},  // leap second
        {"2024-02-29T00:00:00Z", at(2024, 2, 29, 0, 0, 0)},
        {"1969-12-31T23:59:59.999Z", UtcTime{} - 1ms},
        {"1677-09-21T00:12:43.145224192Z", UtcTime::min()},
        {"2262-04-11T23:47:16.854775807Z", UtcTime::max()},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = parse_rfc3339(text);
        ASSERT_TRUE(parsed.has_value()) << text << ": " << platform::text::text(parsed.error());
        EXPECT_EQ(*parsed, expected) << text;
    }
}

TEST(DateTimeTest, RefusesMalformedAndImpossibleTexts) {
    const std::pair<std::string_view, DateTimeParseError> cases[] = {
        {"", DateTimeParseError::TooShort},
        {"2024-01-02T03:04:05", DateTimeParseError::TooShort},
        {"2024-01-02T03:04:05.", DateTimeParseError::TooShort},
        {"2024-01-02T03:04:05+02", DateTimeParseError::TooShort},
        {"2024-01-02T03:04:05.Z", DateTimeParseError::Invalid},
        {"2024-01-02X03:04:05Z", DateTimeParseError::Invalid},
        {"2024-1-02T03:04:05Z", DateTimeParseError::Invalid},
        {"2024-01-02T03:04:05+0200", DateTimeParseError::Invalid},
        {"+2024-01-02T03:04:05Z", DateTimeParseError::Invalid},
        {"1700000000", DateTimeParseError::Invalid},
        {"2024-01-02T03:04:05Z ", DateTimeParseError::TooLong},
        {"2024-01-02T03:04:05+02:00Z", DateTimeParseError::TooLong},
        {"2023-02-29T00:00:00Z", DateTimeParseError::OutOfRange},
        {"2024-13-01T00:00:00Z", DateTimeParseError::OutOfRange},
        {"2024-00-01T00:00:00Z", DateTimeParseError::OutOfRange},
        {"2024-01-02T24:00:00Z", DateTimeParseError::OutOfRange},
        {"2024-01-02T03:60:00Z", DateTimeParseError::OutOfRange},
        {"2024-01-02T03:04:61Z", DateTimeParseError::OutOfRange},
        {"2024-01-02T03:04:05+05:60", DateTimeParseError::OutOfRange},
        {"2024-01-02T03:04:05+24:00", DateTimeParseError::OutOfRange},
        // Valid texts for instants a nanosecond time point cannot hold.
        {"2262-04-11T23:47:16.854775808Z", DateTimeParseError::Unrepresentable},
        {"1677-09-21T00:12:43.145224191Z", DateTimeParseError::Unrepresentable},
        {"3000-01-01T00:00:00Z", DateTimeParseError::Unrepresentable},
        {"0000-01-01T00:00:00Z", DateTimeParseError::Unrepresentable},
        {"9999-12-31T23:59:59.999999999Z", DateTimeParseError::Unrepresentable},
    };
    for (const auto& [text, error] : cases) {
        const auto parsed = parse_rfc3339(text);
        ASSERT_FALSE(parsed.has_value()) << text;
        EXPECT_EQ(parsed.error(), error) << text;
    }
    EXPECT_EQ(text(DateTimeParseError::Invalid), "input contains invalid characters");
    EXPECT_EQ(text(DateTimeParseError::Unrepresentable), "date-time is outside the representable range");
    EXPECT_EQ(fmt::format("{}", DateTimeParseError::TooLong), "trailing input");
    EXPECT_EQ(debug(parse_rfc3339("x")), "Err(Invalid)");
}

TEST(DateTimeTest, CoarserTargetTypesHoldWiderRangesAndTruncate) {
    const auto micros = parse_rfc3339<microseconds>("9999-12-31T23:59:59.9999999Z");
    ASSERT_TRUE(micros.has_value());
    EXPECT_EQ(format_rfc3339(*micros), "9999-12-31T23:59:59.999999Z");
    const auto before_epoch = parse_rfc3339<microseconds>("1969-12-31T23:59:59.9999995Z");
    ASSERT_TRUE(before_epoch.has_value());
    EXPECT_EQ(before_epoch->time_since_epoch(), -1us);  // towards the past, as the digits are dropped
    const auto secs = parse_rfc3339<seconds>("0000-01-01T00:00:00.9+01:00");
    ASSERT_TRUE(secs.has_value());
    EXPECT_EQ(format_rfc3339(*secs), "-0001-12-31T23:00:00Z");
    // A 32-bit seconds count ends in 2038.
    EXPECT_EQ(parse_rfc3339<duration<std::int32_t>>("2038-01-19T03:14:08Z").error(),
              DateTimeParseError::Unrepresentable);
    EXPECT_TRUE(parse_rfc3339<duration<std::int32_t>>("2038-01-19T03:14:07Z").has_value());
}

TEST(DateTimeTest, NineDigitTextRoundTrips) {
    for (const UtcTime time : {UtcTime::min(), UtcTime{} - 1ns, UtcTime{}, at(2024, 2, 29, 23, 59, 59, 1),
                               at(2000, 1, 1, 0, 0, 0, 999'999'999), UtcTime::max()}) {
        EXPECT_EQ(parse_rfc3339(format_rfc3339(time, FractionDigits::Nanos)), time);
        EXPECT_EQ(parse_rfc3339(format_rfc3339(time, FractionDigits::Auto, ZoneForm::Offset)), time);
    }
}

}  // namespace
}  // namespace datetime_test
}  // namespace platform::text

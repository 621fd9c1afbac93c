#include "zq_core/utils/time.h"

#include <array>
#include <charconv>
#include <chrono>
#include <limits>

#include <fmt/core.h>

#include "platform/log/log.h"

namespace zq_core::utils {

namespace {

constexpr std::string_view log_target = "zq_core::utils::time";

using std::chrono::system_clock;

// Time since the epoch in `Unit`, truncated toward zero; 0 (with an error event) before the epoch.
template <class Unit>
std::uint64_t unsigned_since_epoch() {
    const auto count = std::chrono::duration_cast<Unit>(system_clock::now().time_since_epoch()).count();
    if (count < 0) {
        KN_LOG_ERROR(log_target, "System clock reads before the Unix epoch");
        return 0;
    }
    return static_cast<std::uint64_t>(count);
}

std::expected<std::int64_t, domain::GeneralError> parse_millis(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars takes a leading "-" itself; a second sign ("+-5") or anything after the digits is refused.
    const bool bad_sign = text.size() != digits.size() && !digits.empty() && digits.front() == '-';
    if (ec != std::errc{} || end != digits.data() + digits.size() || bad_sign) {
        return std::unexpected(domain::GeneralError(fmt::format("Invalid delivery date timestamp: {}", text)));
    }
    return value;
}

constexpr std::array<std::string_view, 12> month_abbreviations = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

std::uint64_t now_secs() { return unsigned_since_epoch<std::chrono::seconds>(); }

std::uint64_t now_millis() { return unsigned_since_epoch<std::chrono::milliseconds>(); }

std::int64_t now_nanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(system_clock::now().time_since_epoch()).count();
}

std::string now_rfc3339_millis() {
    const std::uint64_t millis = now_millis();
    const std::chrono::sys_time<std::chrono::milliseconds> time{
        std::chrono::milliseconds(static_cast<std::int64_t>(millis))};
    return platform::text::format_rfc3339(time, platform::text::FractionDigits::Millis);
}

std::expected<DateTime, domain::GeneralError> datetime_from_millis(std::int64_t millis) {
    constexpr std::int64_t per_milli = 1'000'000;
    if (millis > std::numeric_limits<std::int64_t>::max() / per_milli ||
        millis < std::numeric_limits<std::int64_t>::min() / per_milli) {
        return std::unexpected(domain::GeneralError(fmt::format("Timestamp out of range: {}", millis)));
    }
    return DateTime(std::chrono::nanoseconds(millis * per_milli));
}

std::expected<std::string, domain::GeneralError> get_delivery_date(std::string_view millis_text,
                                                                   domain::Exchange exchange) {
    using domain::Exchange;
    if (exchange != Exchange::BinanceOption && exchange != Exchange::OkxOption && exchange != Exchange::BybitOption &&
        exchange != Exchange::GateIoOption) {
        KN_LOG_WARN(log_target, "Only option need delivery date");
        return std::string("NOTIMPLEMENTED");
    }
    const auto millis = parse_millis(millis_text);
    if (!millis) return std::unexpected(millis.error());
    const auto time = datetime_from_millis(*millis);
    if (!time) return std::unexpected(time.error());

    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(*time)};
    const int year = static_cast<int>(date.year());
    const unsigned month = static_cast<unsigned>(date.month());
    const unsigned day = static_cast<unsigned>(date.day());
    const int short_year = ((year % 100) + 100) % 100;
    switch (exchange) {
        case Exchange::BybitOption:
            // "%e%b%y" in upper case: the day padded with a blank ( 5APR24).
            return fmt::format("{:>2}{}{:02}", day, month_abbreviations[month - 1], short_year);
        case Exchange::GateIoOption: return fmt::format("{:04}{:02}{:02}", year, month, day);
        default:  // BinanceOption, OkxOption: "%y%m%d"
            return fmt::format("{:02}{:02}{:02}", short_year, month, day);
    }
}

}  // namespace zq_core::utils

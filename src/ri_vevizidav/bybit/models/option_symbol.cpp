/*
 * Builds option names in one shared helper that runs in two modes: the strict one reports the
 * first date or type it cannot read, the lenient one always yields a name. Both take the delivery
 * date through the text overload, which parses milliseconds and hands the time to the formatting
 * overload. The price text is copied unchecked in either mode.
 */
#include "ri_vevizidav/bybit/models/option_symbol.h"

#include <chrono>

#include <fmt/format.h>

#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit::models {

namespace {
constexpr std::string_view month_abbreviations[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Date, price and C/P joined by "-". Lenient: a part that does not read is left empty (a type counts as a put).
std::expected<std::string, zq_core::domain::GeneralError> option_name(
    const std::optional<zq_core::domain::ExtraParams>& extra_params, bool lenient) {
    using zq_core::domain::extra_param;
    std::string price;
    std::string date;
    std::string type;
    if (const std::string* given = extra_param(extra_params, "option_price")) price = *given;
    if (const std::string* millis = extra_param(extra_params, "option_delivery_date")) {
        auto read = option_delivery_date(*millis);
        if (!read && !lenient) return std::unexpected(std::move(read.error()));
        // Only the lenient mode gets here with a failed read, and the date then stays empty.
        date = read.value_or(std::string{});
    }
    if (const std::string* given = extra_param(extra_params, "option_type")) {
        const auto letter = zq_core::domain::option_letter_of_param(*given);
        if (!letter && !lenient) {
            return std::unexpected(zq_core::domain::GeneralError("invalid option type: " + *given));
        }
        // The put fallback applies to a type that is given but unreadable; a missing type adds no
        // letter.
        type.push_back(letter.value_or('P'));
    }
    // Both separators stay even when parts are empty, so no parameters at all give "--".
    return date + "-" + price + "-" + type;
}

}  // namespace

std::string option_delivery_date(platform::text::UtcTime delivery) {
    // Rounding down rather than toward zero keeps times before 1970 on their own UTC day.
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(delivery)};
    const int year = static_cast<int>(date.year());
    const unsigned month = static_cast<unsigned>(date.month());
    const unsigned day = static_cast<unsigned>(date.day());
    // Only the year is padded: 5 January 2005 gives "5JAN05". Adding 100 before the second
    // remainder keeps a negative year's digits in 0 to 99, as -1 becomes 99.
    return fmt::format("{}{}{:02}", day, month_abbreviations[month - 1], ((year % 100) + 100) % 100);
}

std::expected<std::string, zq_core::domain::GeneralError> option_delivery_date(std::string_view millis_text) {
    const auto millis = zq_core::utils::parse_i64_text(millis_text);
    if (!millis) {
        return std::unexpected(
            zq_core::domain::GeneralError("invalid option delivery date: " + std::string(millis_text)));
    }
    const auto time = zq_core::utils::datetime_from_millis(*millis);
    if (!time) return std::unexpected(time.error());
    return option_delivery_date(*time);
}

std::string option_symbol_from_params(std::string_view base,
                                      const std::optional<zq_core::domain::ExtraParams>& extra_params) {
    std::string symbol(base);
    // Dereferencing without a check relies on the lenient mode never returning an error; a new
    // failure path in the helper must keep that.
    return symbol.append("-").append(*option_name(extra_params, true));
}

std::expected<std::string, zq_core::domain::GeneralError> checked_option_name(
    const std::optional<zq_core::domain::ExtraParams>& extra_params) {
    return option_name(extra_params, false);
}

}  // namespace ri_vevizidav::bybit::models

/*
 * Turns a millisecond timestamp text into the date text of an option exchange. The exchange is
 * looked up in a small table first, and one without a row gets the fallback text before its
 * timestamp is even parsed. Otherwise the text is parsed, converted to a time, cut to its calendar
 * day and formatted; a failure in parsing or conversion is passed on to the caller.
 */
#include "zq_core/domain/delivery_date.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>

#include <fmt/core.h>

#include "platform/log/log.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/utils/time.h"

namespace zq_core::domain {

namespace {

// The target this warning has always been logged under; log filters name it.
constexpr std::string_view log_target = "zq_core::utils::time";

enum class DateForm {
    YyMmDd,    // "%y%m%d": 240329
    DayMonYy,  // "%e%b%y" in upper case, the day padded with a blank: " 5APR24", "29MAR24"
    YyyyMmDd,  // "%Y%m%d": 20240329
};

struct OptionDateForm {
    Exchange exchange;
    DateForm form;
};

// This table alone decides which exchanges have a delivery date, so a new option market needs a
// row here.
constexpr std::array<OptionDateForm, 4> option_date_forms = {{
    {exchanges::BinanceOption, DateForm::YyMmDd},
    {exchanges::OkxOption, DateForm::YyMmDd},
    {exchanges::BybitOption, DateForm::DayMonYy},
    {exchanges::GateIoOption, DateForm::YyyyMmDd},
}};

std::optional<DateForm> date_form_of(Exchange exchange) {
    for (const OptionDateForm& row : option_date_forms) {
        if (row.exchange == exchange) return row.form;
    }
    return std::nullopt;
}

// Accepts the text only if it is used up to its end: "+5" gives 5 and "-5" gives -5, while "12a"
// stops early and is refused. An empty text, a lone "+" and a number beyond 64 bits fail in
// from_chars itself.
std::expected<std::int64_t, GeneralError> parse_millis(std::string_view text) {
    std::string_view digits = text;
    // from_chars does not accept a leading "+", so one is taken off first.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars takes a leading "-" itself; a second sign ("+-5") or anything after the digits is refused.
    const bool bad_sign = text.size() != digits.size() && !digits.empty() && digits.front() == '-';
    if (ec != std::errc{} || end != digits.data() + digits.size() || bad_sign) {
        return std::unexpected(GeneralError(fmt::format("Invalid delivery date timestamp: {}", text)));
    }
    return value;
}

// Indexed from 0 for January, hence the month - 1 where it is used.
constexpr std::array<std::string_view, 12> month_abbreviations = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

std::expected<std::string, GeneralError> get_delivery_date(std::string_view millis_text, Exchange exchange) {
    const std::optional<DateForm> form = date_form_of(exchange);
    if (!form) {
        KN_LOG_WARN(log_target, "Only option need delivery date");
        // This is an ordinary value and not an error, so a caller that tests only for failure goes
        // on with this text.
        return std::string("NOTIMPLEMENTED");
    }
    const auto millis = parse_millis(millis_text);
    if (!millis) return std::unexpected(millis.error());
    const auto time = utils::datetime_from_millis(*millis);
    if (!time) return std::unexpected(time.error());

    // floor rounds towards the past for instants before the epoch too, where a truncating cast
    // would give the following day.
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(*time)};
    const int year = static_cast<int>(date.year());
    const unsigned month = static_cast<unsigned>(date.month());
    const unsigned day = static_cast<unsigned>(date.day());
    // The second modulo keeps the result within 0 to 99 for negative years: 2024 gives 24, and -1
    // gives (-1 + 100) % 100 = 99.
    const int short_year = ((year % 100) + 100) % 100;
    switch (*form) {
        case DateForm::DayMonYy: return fmt::format("{:>2}{}{:02}", day, month_abbreviations[month - 1], short_year);
        case DateForm::YyyyMmDd: return fmt::format("{:04}{:02}{:02}", year, month, day);
        case DateForm::YyMmDd: break;
    }
    return fmt::format("{:02}{:02}{:02}", short_year, month, day);
}

}  // namespace zq_core::domain

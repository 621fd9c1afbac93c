#include "ri_vevizidav/bybit/error_codes.h"

#include <chrono>

#include "zq_core/utils/lenient_number.h"
#include "platform/text/excerpt.h"

namespace ri_vevizidav::bybit {

using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;

std::optional<ExchangeError> error_for_code(std::int64_t code, std::string_view msg) {
    ExchangeErrorKind kind = ExchangeErrorKind::Unknown;
    switch (code) {
        case 0: return std::nullopt;
        case 10003:
        case 10005:
        case 10007:
        case 100028: kind = ExchangeErrorKind::Authentication; break;
        case 110001:
        case 110003:
        case 110008:
        case 110019:
        case 110032:
        case 111010: kind = ExchangeErrorKind::InvalidOrder; break;
        case 110007: kind = ExchangeErrorKind::InsufficientFunds; break;
        default: break;
    }
    return ExchangeError::make(kind, std::string(msg), code);
}

ExchangeError rate_limit_reset(std::optional<std::string_view> reset_header, platform::text::UtcTime now) {
    if (!reset_header) return ExchangeError::make(ExchangeErrorKind::Unknown, std::string{}, std::nullopt);
    for (const char c : *reset_header) {
        if (!(c == '\t' || (c >= 0x20 && c < 0x7f))) {
            return ExchangeError::make(ExchangeErrorKind::Unknown, "failed to get bybit reset timestamp", std::nullopt);
        }
    }
    const auto millis = zq_core::utils::parse_u64_text(*reset_header);
    // The largest instant the clock type holds, in milliseconds (year 2262).
    constexpr std::uint64_t max_millis = static_cast<std::uint64_t>(INT64_MAX / 1'000'000);
    if (!millis || *millis > max_millis) {
        return ExchangeError::make(ExchangeErrorKind::Unknown, "failed to parse the reset timestamp to u64",
                                   std::nullopt);
    }
    const platform::text::UtcTime reset{std::chrono::milliseconds(static_cast<std::int64_t>(*millis))};
    const auto wait = reset > now ? std::chrono::duration_cast<std::chrono::nanoseconds>(reset - now)
                                  : std::chrono::nanoseconds::zero();
    return ExchangeError::rate_limit(wait);
}

std::optional<ExchangeError> error_from_body(std::string_view content, std::optional<std::string_view> reset_header,
                                             platform::text::UtcTime now) {
    auto body = platform::json::from_str<ErrorBody>(content);
    if (!body) {
        std::string message = "Unable to parse response.content: ";
        message.append(platform::text::excerpt(body.error().display()));
        message.push_back('\n');
        message.append(platform::text::excerpt(content));
        return ExchangeError::parsing_error(std::move(message));
    }
    if (body->code == 0) return std::nullopt;
    if (is_rate_limit_code(body->code)) return rate_limit_reset(reset_header, now);
    return error_for_code(body->code, body->msg);
}

}  // namespace ri_vevizidav::bybit

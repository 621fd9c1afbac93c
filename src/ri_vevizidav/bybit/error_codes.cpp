#include "ri_vevizidav/bybit/error_codes.h"

#include <chrono>

#include "zq_core/utils/lenient_number.h"
#include "platform/text/excerpt.h"

namespace ri_vevizidav::bybit {

using zq_core::client::rest::refusal_code;
using zq_core::client::rest::RefusalCode;
using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::ExchangeErrorType;

namespace {

constexpr RefusalCode return_code_rows[] = {
    refusal_code(10002, ExchangeErrorKind::Authentication),
    refusal_code(10003, ExchangeErrorKind::Authentication),
    refusal_code(10004, ExchangeErrorKind::Authentication),  // "error sign!"
    refusal_code(10005, ExchangeErrorKind::Authentication),
    refusal_code(10007, ExchangeErrorKind::Authentication),
    refusal_code(100028, ExchangeErrorKind::Authentication),
    refusal_code(10006, ExchangeErrorKind::RateLimit),
    refusal_code(10018, ExchangeErrorKind::RateLimit),
    refusal_code(110004, ExchangeErrorKind::InsufficientFunds),  // "Insufficient wallet balance"
    refusal_code(110007, ExchangeErrorKind::InsufficientFunds),
    refusal_code(110012, ExchangeErrorKind::InsufficientFunds),  // "Insufficient available balance"
    refusal_code(10001, ExchangeErrorKind::UnviableParameter),   // "params error"
    refusal_code(110001, ExchangeErrorKind::InvalidOrder),
    refusal_code(110003, ExchangeErrorKind::InvalidOrder),
    refusal_code(110008, ExchangeErrorKind::InvalidOrder),
    refusal_code(110017, ExchangeErrorKind::InvalidOrder),  // "Reduce-only rule not satisfied"
    refusal_code(110019, ExchangeErrorKind::InvalidOrder),
    refusal_code(110032, ExchangeErrorKind::InvalidOrder),
    refusal_code(110094, ExchangeErrorKind::InvalidOrder),  // "Order does not meet minimum order value"
    refusal_code(111010, ExchangeErrorKind::InvalidOrder),
    refusal_code(170213, ExchangeErrorKind::OrderNotFound),
};

}  // namespace

const zq_core::client::rest::RefusalCodes return_codes{return_code_rows};

std::optional<ExchangeError> error_for_code(std::int64_t code, std::string_view msg) {
    if (code == 0) return std::nullopt;
    return zq_core::client::rest::coded_refusal(return_codes, code, std::string(msg));
}

std::optional<ExchangeErrorType::RetryAfter> rate_limit_wait(std::optional<std::string_view> reset_header,
                                                             platform::text::UtcTime now) {
    if (!reset_header) return std::nullopt;
    const auto millis = zq_core::utils::parse_u64_text(*reset_header);
    // The largest instant the clock type holds, in milliseconds (year 2262).
    constexpr std::uint64_t max_millis = static_cast<std::uint64_t>(INT64_MAX / 1'000'000);
    if (!millis || *millis > max_millis) return std::nullopt;
    const platform::text::UtcTime reset{std::chrono::milliseconds(static_cast<std::int64_t>(*millis))};
    return reset > now ? std::chrono::duration_cast<std::chrono::nanoseconds>(reset - now)
                       : std::chrono::nanoseconds::zero();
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
    std::optional<ExchangeError> error = error_for_code(body->code, body->msg);
    if (error && error->kind() == ExchangeErrorKind::RateLimit) {
        error->error_type = ExchangeErrorType::rate_limit(rate_limit_wait(reset_header, now));
    }
    return error;
}

}  // namespace ri_vevizidav::bybit

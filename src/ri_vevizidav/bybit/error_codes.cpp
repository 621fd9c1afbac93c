#include "ri_vevizidav/bybit/error_codes.h"

#include <chrono>

#include "zq_core/client/rest/limit_reset.h"
#include "zq_core/client/rest/order_not_found.h"
#include "zq_core/utils/lenient_number.h"
#include "platform/text/excerpt.h"

namespace ri_vevizidav::bybit {

using zq_core::client::rest::refusal_code;
using zq_core::client::rest::refusal_codes;
using zq_core::client::rest::RefusalCode;
using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::ExchangeErrorType;

namespace {

// Bybit's published error list, the derivatives' (1xxxxx) and spot's (17xxxx) codes of the kinds the README types.
constexpr RefusalCode return_code_rows[] = {
    refusal_code(10002, ExchangeErrorKind::Authentication),  // the request time outside the receive window
    refusal_code(10003, ExchangeErrorKind::Authentication),  // "API key is invalid."
    refusal_code(10004, ExchangeErrorKind::Authentication),  // "error sign!"
    refusal_code(10005, ExchangeErrorKind::Authentication),  // permission denied
    refusal_code(10007, ExchangeErrorKind::Authentication),
    refusal_code(10010, ExchangeErrorKind::Authentication),  // the key is bound to other IP addresses
    refusal_code(100028, ExchangeErrorKind::Authentication),
    refusal_code(10000, ExchangeErrorKind::Timeout),             // "Server Timeout"
    refusal_code(10016, ExchangeErrorKind::ServiceUnavailable),  // "Internal server error."
    refusal_code(10006, ExchangeErrorKind::RateLimit),           // "Too many visits!"
    refusal_code(10018, ExchangeErrorKind::RateLimit),           // the IP rate limit
    refusal_code(170005, ExchangeErrorKind::RateLimit),          // spot: too many new orders
    refusal_code(170222, ExchangeErrorKind::RateLimit),          // spot: too many requests in this time frame
    refusal_code(110004, ExchangeErrorKind::InsufficientFunds),  // "Insufficient wallet balance"
    refusal_code(110006, ExchangeErrorKind::InsufficientFunds),  // cannot afford the estimated position margin
    refusal_code(110007, ExchangeErrorKind::InsufficientFunds),  // available balance insufficient
    refusal_code(110012, ExchangeErrorKind::InsufficientFunds),  // "Insufficient available balance"
    refusal_code(110014, ExchangeErrorKind::InsufficientFunds),  // insufficient available balance to add margin
    refusal_code(110044, ExchangeErrorKind::InsufficientFunds),  // "Available margin is insufficient"
    refusal_code(110045, ExchangeErrorKind::InsufficientFunds),  // "Wallet balance is insufficient"
    refusal_code(170033, ExchangeErrorKind::InsufficientFunds),  // spot margin: insufficient account balance
    refusal_code(170131, ExchangeErrorKind::InsufficientFunds),  // spot: "Insufficient balance."
    refusal_code(10001, ExchangeErrorKind::UnviableParameter),   // "params error"
    refusal_code(110003, ExchangeErrorKind::InvalidOrder),       // the price outside the allowed range
    refusal_code(110008, ExchangeErrorKind::InvalidOrder),
    refusal_code(110009, ExchangeErrorKind::InvalidOrder),  // too many stop orders
    refusal_code(110017, ExchangeErrorKind::InvalidOrder),  // "Reduce-only rule not satisfied"
    refusal_code(110019, ExchangeErrorKind::InvalidOrder),
    refusal_code(110020, ExchangeErrorKind::InvalidOrder),  // more than 500 active orders
    refusal_code(110021, ExchangeErrorKind::InvalidOrder),  // beyond the position limit of the open interest
    refusal_code(110032, ExchangeErrorKind::InvalidOrder),
    refusal_code(110040, ExchangeErrorKind::InvalidOrder),           // the order would trigger a liquidation
    refusal_code(110072, ExchangeErrorKind::InvalidOrder),           // the client order id (orderLinkId) is taken
    refusal_codes(110092, 110093, ExchangeErrorKind::InvalidOrder),  // the trigger on the wrong side of the price
    refusal_code(110094, ExchangeErrorKind::InvalidOrder),           // "Order does not meet minimum order value"
    refusal_code(111010, ExchangeErrorKind::InvalidOrder),
    refusal_code(170124, ExchangeErrorKind::InvalidOrder),           // spot: the order amount too large
    refusal_codes(170132, 170137, ExchangeErrorKind::InvalidOrder),  // spot: price or quantity beyond its bounds
    refusal_code(170140, ExchangeErrorKind::InvalidOrder),           // spot: the order value below the minimum
    refusal_code(170141, ExchangeErrorKind::InvalidOrder),           // spot: the client order id is taken
};

}  // namespace

const zq_core::client::rest::RefusalCodes return_codes{.rows = return_code_rows,
                                                       .not_found = zq_core::client::rest::order_not_found::bybit};

namespace {

// The envelope's time alone.
struct AnswerTime {
    std::optional<std::uint64_t> time;
};

}  // namespace

}  // namespace ri_vevizidav::bybit

template <>
struct platform::json::Describe<ri_vevizidav::bybit::AnswerTime> {
    using T = ri_vevizidav::bybit::AnswerTime;
    static constexpr auto description = json::record<T>("AnswerTime", json::field(&T::time, "time").tolerant());
};

namespace ri_vevizidav::bybit {

std::optional<std::uint64_t> answer_time_ms(std::string_view content) {
    auto read = platform::json::from_str<AnswerTime>(content);
    return read ? read->time : std::nullopt;
}

std::optional<ExchangeError> error_for_code(std::int64_t code, std::string_view msg) {
    return zq_core::client::rest::answer_refusal(return_codes, code, std::string(msg));
}

std::optional<ExchangeErrorType::RetryAfter> rate_limit_wait(std::optional<std::string_view> reset_header,
                                                             std::optional<std::uint64_t> answered_ms,
                                                             platform::text::UtcTime now) {
    if (!reset_header) return std::nullopt;
    const auto millis = zq_core::utils::parse_u64_text(*reset_header);
    if (!millis) return std::nullopt;
    return zq_core::client::rest::limit_reset_wait(*millis, answered_ms, now);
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
        error->error_type = ExchangeErrorType::rate_limit(rate_limit_wait(reset_header, body->time, now));
    }
    return error;
}

}  // namespace ri_vevizidav::bybit

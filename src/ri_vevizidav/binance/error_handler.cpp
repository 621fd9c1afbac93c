#include "ri_vevizidav/binance/error_handler.h"

namespace ri_vevizidav::binance {

using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::ExchangeErrorType;

namespace {

bool in(std::int64_t code, std::int64_t low, std::int64_t high) { return code >= low && code <= high; }

}  // namespace

ExchangeError error_from_code(std::int64_t code, std::string msg) {
    if (code == -4057 || code == -4056 || code == -2017 || code == -2015 || code == -2014) {
        return ExchangeError::make(ExchangeErrorKind::Authentication, std::move(msg), code);
    }
    if (code == -1003 || code == -1015) {
        return ExchangeError::make(ExchangeErrorType::rate_limit(std::nullopt), "TOO_MANY_REQUETS", -1003);
    }
    if (code == -1014) return ExchangeError::make(ExchangeErrorKind::OrderNotFound, std::move(msg), code);
    if (in(code, -1008, -1004)) return ExchangeError::make(ExchangeErrorKind::ServiceUnavailable, std::move(msg), code);
    if (in(code, -1106, -1101)) return ExchangeError::make(ExchangeErrorKind::UnviableParameter, std::move(msg), code);
    if (in(code, -1136, -1108)) return ExchangeError::make(ExchangeErrorKind::InvalidOrder, std::move(msg), code);
    return ExchangeError::make(ExchangeErrorKind::Unknown, std::move(msg), code);
}

std::optional<ExchangeError> error_from_response(std::uint16_t status, std::string_view content) {
    const bool success = status >= 200 && status < 300;
    auto body = platform::json::from_str<Error>(content);
    if (body) {
        if (success && (body->code == 0 || body->code == 200)) return std::nullopt;
        return error_from_code(body->code, std::move(body->msg));
    }
    if (success) return std::nullopt;
    return zq_core::client::rest::unreadable_status_error(status, content);
}

std::optional<ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase&,
                                               const zq_core::client::rest::RestResponse& response) {
    return error_from_response(response.status, response.content);
}

}  // namespace ri_vevizidav::binance

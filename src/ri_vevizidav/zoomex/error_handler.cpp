#include "ri_vevizidav/zoomex/error_handler.h"

#include <chrono>
#include <limits>

namespace ri_vevizidav::zoomex {

using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;

namespace {

std::optional<zq_core::domain::ExchangeErrorType::RetryAfter> retry_after(std::optional<std::int64_t> reset_ms,
                                                                          platform::text::UtcTime now) {
    constexpr std::int64_t latest_ms = std::numeric_limits<std::int64_t>::max() / 1'000'000;
    if (!reset_ms || *reset_ms > latest_ms) return std::nullopt;
    const platform::text::UtcTime reset{std::chrono::milliseconds(*reset_ms)};
    if (reset < now) return std::nullopt;
    return reset - now;
}

}  // namespace

const zq_core::client::rest::RefusalCodes return_codes{};

std::optional<ExchangeError> error_from_body(std::string_view content, platform::text::UtcTime now) {
    auto body = platform::json::from_str<Error>(content);
    if (!body) {
        std::string message = "Unable to parse response.content: " + body.error().display() + "\n";
        message.append(zq_core::client::rest::displayed_content(content));
        return ExchangeError::parsing_error(std::move(message));
    }
    if (body->ret_code == 0) return std::nullopt;
    const bool throttled = body->ret_msg == rate_limit_message;
    ExchangeError error = zq_core::client::rest::coded_refusal(return_codes, body->ret_code, std::move(body->ret_msg));
    if (throttled || error.kind() == ExchangeErrorKind::RateLimit) {
        error.error_type = zq_core::domain::ExchangeErrorType::rate_limit(retry_after(body->rate_limit_reset_ms, now));
    }
    return error;
}

std::optional<ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase&,
                                               const zq_core::client::rest::RestResponse& response) {
    const platform::text::UtcTime now =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    return error_from_body(response.content, now);
}

}  // namespace ri_vevizidav::zoomex

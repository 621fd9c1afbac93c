/*
 * Both hooks are stateless adapters: they pick the body, and for errors also the reset-time
 * header, out of a reply and leave the judging to the error-code functions.
 */
#include "ri_vevizidav/bybit/error_handler.h"

#include <chrono>

#include "ri_vevizidav/bybit/error_codes.h"

namespace ri_vevizidav::bybit {

std::optional<zq_core::domain::ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase&,
                                                                const zq_core::client::rest::RestResponse& response) {
    // The system clock's tick varies by platform, so the cast brings it to nanoseconds before it
    // becomes a UtcTime.
    const platform::text::UtcTime now =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    return error_from_body(response.content, response.header.get(rate_limit_reset_header), now);
}

std::optional<std::uint64_t> ErrorHook::answer_time_ms(const zq_core::client::rest::RestResponse& response) {
    return bybit::answer_time_ms(response.content);
}

}  // namespace ri_vevizidav::bybit

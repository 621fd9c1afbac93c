#pragma once

// How Bybit's answers become exchange errors: the error body (code and message under any of Bybit's
// spellings), the classification of return codes, and the retry-after time of a rate limit taken from the
// "X-Bapi-Limit-Reset-Timestamp" header. The REST error hook (error_handler.h) and the batch results
// (models/batch_outcome.h) both use it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/text/datetime.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::bybit {

// The two fields every Bybit answer carries; a complete envelope reads as one.
struct ErrorBody {
    std::string msg;
    std::int64_t code = 0;

    friend bool operator==(const ErrorBody&, const ErrorBody&) = default;
};

inline constexpr std::string_view rate_limit_reset_header = "X-Bapi-Limit-Reset-Timestamp";

// The rate-limit codes, whose answer is decided by the reset header.
constexpr bool is_rate_limit_code(std::int64_t code) { return code == 10006 || code == 10018; }

// The error of a non-zero return code other than a rate limit: Authentication (10003, 10005, 10007, 100028),
// InvalidOrder (110001, 110003, 110008, 110019, 110032, 111010), InsufficientFunds (110007), Unknown otherwise,
// each with the message and the code. None for code 0.
std::optional<zq_core::domain::ExchangeError> error_for_code(std::int64_t code, std::string_view msg);

// The error of a rate-limit code. Without the reset header: Unknown, empty message, no code. With it: RateLimit
// retrying after (reset instant - now). A header that is not a millisecond count in range gives Unknown with
// "failed to parse the reset timestamp to u64"; an instant already past retries at once (zero).
zq_core::domain::ExchangeError rate_limit_reset(std::optional<std::string_view> reset_header,
                                                platform::text::UtcTime now);

// The verdict on one reply body: none when it reads with code 0; the code's error otherwise; ParsingError
// "Unable to parse response.content: " + the reader's error + "\n" + the body when it does not read.
// `reset_header` is the value of the reset header, when the reply has one.
std::optional<zq_core::domain::ExchangeError> error_from_body(std::string_view content,
                                                              std::optional<std::string_view> reset_header,
                                                              platform::text::UtcTime now);

}  // namespace ri_vevizidav::bybit

template <>
struct platform::json::Describe<ri_vevizidav::bybit::ErrorBody> {
    using T = ri_vevizidav::bybit::ErrorBody;
    static constexpr auto description = json::record<T>("Error", json::field(&T::msg, "msg").alias("retMsg", "ret_msg"),
                                                        json::field(&T::code, "code").alias("retCode", "ret_code"));
};

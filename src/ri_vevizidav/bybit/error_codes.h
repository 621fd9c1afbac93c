#pragma once

// How Bybit's answers become exchange errors: the error body (code and message under any of Bybit's spellings), the
// classification of return codes (rows of the kit's refusal codes), and the retry-after time of a rate limit taken from
// the "X-Bapi-Limit-Reset-Timestamp" header, measured from the answer's own "time" (both Bybit's clock). The REST error
// hook (error_handler.h) and the batch results (models/batch_outcome.h) both use it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/text/datetime.h"
#include "zq_core/client/rest/refusal_codes.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::bybit {

// The two fields every Bybit answer carries, and the time it was made (milliseconds, Bybit's clock) where it tells
// one; a complete envelope reads as one.
struct ErrorBody {
    std::string msg;
    std::int64_t code = 0;
    std::optional<std::uint64_t> time;

    friend bool operator==(const ErrorBody&, const ErrorBody&) = default;
};

// When an answer was made, as its envelope's "time" tells it (milliseconds, Bybit's clock); none when it tells none.
std::optional<std::uint64_t> answer_time_ms(std::string_view content);

inline constexpr std::string_view rate_limit_reset_header = "X-Bapi-Limit-Reset-Timestamp";

// Bybit's documented return codes that have a type of their own: 10002 (request time outside the receive window),
// 10003, 10004 ("error sign!"), 10005, 10007, 10010 and 100028 Authentication; 10000 ("Server Timeout") Timeout and
// 10016 ("Internal server error.") ServiceUnavailable, the exchange's own failures to serve, which may pass; 10006
// ("Too many visits!"), 10018, 170005 and 170222 RateLimit; 110004, 110006, 110007, 110012, 110014, 110044, 110045,
// 170033 and 170131 (wallet, available balance and margin) InsufficientFunds; 10001 ("params error") UnviableParameter;
// 110003, 110008, 110009, 110017 (reduce-only rule), 110019, 110020, 110021, 110032, 110040, 110072, 110092, 110093,
// 110094 (below the minimum order value), 111010, 170124, 170132 to 170137, 170140 and 170141 InvalidOrder; its
// answers of an unknown order, 110001 and 170213, OrderNotFound (zq_core/client/rest/order_not_found.h). Every other
// code is Unknown.
// Bybit's IP rate limit, HTTP 403 "access too frequent", is a status rule of the REST framework
// (exchange_error_handler.h).
extern const zq_core::client::rest::RefusalCodes return_codes;

// The error of a non-zero return code: its type in `return_codes`, with Bybit's message and the code. None for 0.
std::optional<zq_core::domain::ExchangeError> error_for_code(std::int64_t code, std::string_view msg);

// How long a rate limit lasts: from the answer's own time (`answered_ms`, Bybit's clock; `now` for an answer that
// tells none) to the instant of the reset header (milliseconds since the epoch), zero when that instant is not
// after it (zq_core/client/rest/limit_reset.h). None without the header, or when it is not a millisecond count in
// range.
std::optional<zq_core::domain::ExchangeErrorType::RetryAfter> rate_limit_wait(
    std::optional<std::string_view> reset_header, std::optional<std::uint64_t> answered_ms,
    platform::text::UtcTime now);

// The verdict on one reply body: none when it reads with code 0; the code's error otherwise, a rate limit lasting
// `rate_limit_wait` of the reset header from the body's "time"; ParsingError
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
                                                        json::field(&T::code, "code").alias("retCode", "ret_code"),
                                                        json::field(&T::time, "time").tolerant());
};

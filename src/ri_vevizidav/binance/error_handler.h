#pragma once

// Binance's error body {"code": <integer>, "msg": <text>} and the one error hook of every Binance market client (and of
// the MEXC and Bitmart clients, whose bodies have the same shape).
//
// - Under a 2xx status a body that reads as `Error` with code 0 or 200 is a success report (cancel-all answers
//   {"code":200,"msg":"The operation of cancel all open order is done."}); any other code is an error; a body that is
//   no error record passes to the operation.
// - Under any other status an error record is mapped by its code (under 401, 418, 429, 503 and 504 the REST layer
//   decides the type and takes the record's code and text); any other body is `unsuccessful_status_error` (`Unknown`
//   "status <N>, content: " + the start of the body, escaped), never a success.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/refusal_codes.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::binance {

struct Error {
    std::string msg;
    std::int64_t code = 0;

    friend bool operator==(const Error&, const Error&) = default;
};

// Binance's documented codes that have a type of their own: -4057, -4056, -2017, -2015, -2014, -1021 (timestamp
// outside the receive window) and -1022 (signature not valid) Authentication; -2018 (balance) and -2019 (margin)
// InsufficientFunds; -1003 (too much request weight) and -1015 (too many new orders) RateLimit; -1008..-1004
// ServiceUnavailable; -1106..-1101 UnviableParameter; -1136..-1108, -2010 (new order rejected) and -2022 (reduce-only
// order rejected) InvalidOrder; its answers of an unknown order OrderNotFound (zq_core/client/rest/order_not_found.h:
// -2013, -1014 and -2011 "Unknown order sent."). Every other code is Unknown: -2011 with another text among them,
// Binance's refusal of a cancel for any other reason ("Order was not canceled due to cancel restrictions."). MEXC's
// and Bitmart's request forms read these codes too, MEXC's markets after their own (mexc/error_handler.h).
extern const zq_core::client::rest::RefusalCodes return_codes;

// The error of a code and message: its type in `codes`, with the message and the code.
zq_core::domain::ExchangeError error_from_code(std::int64_t code, std::string msg,
                                               const zq_core::client::rest::RefusalCodes& codes = return_codes);

// The hook's judgement of one response (see above), its codes typed by `codes`.
std::optional<zq_core::domain::ExchangeError> error_from_response(
    std::uint16_t status, std::string_view content, const zq_core::client::rest::RefusalCodes& codes = return_codes);

// The hook: `error_from_response` with the codes the client's handler carries (its market's), else `return_codes`.
struct ErrorHook {
    static std::optional<zq_core::domain::ExchangeError> handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                                                const zq_core::client::rest::RestResponse& response);
};

static_assert(zq_core::client::rest::ErrorBodyHook<ErrorHook>);

using ExchangeErrorHandler = zq_core::client::rest::ExchangeErrorHandler<ErrorHook>;

}  // namespace ri_vevizidav::binance

template <>
struct platform::json::Describe<ri_vevizidav::binance::Error> {
    using T = ri_vevizidav::binance::Error;
    static constexpr auto description =
        json::record<T>("Error", json::field(&T::msg, "msg"), json::field(&T::code, "code"));
};

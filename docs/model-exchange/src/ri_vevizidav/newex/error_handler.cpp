// Newex's envelope code and its documented refusal codes (error_handler.h).

#include "ri_vevizidav/newex/error_handler.h"

namespace ri_vevizidav::newex {

namespace {

using zq_core::client::rest::refusal_code;
using zq_core::domain::ExchangeErrorKind;

constexpr zq_core::client::rest::RefusalCode codes[] = {
    refusal_code(10006, ExchangeErrorKind::RateLimit),
    refusal_code(10003, ExchangeErrorKind::Authentication),
    refusal_code(30001, ExchangeErrorKind::InsufficientFunds),
    refusal_code(30004, ExchangeErrorKind::OrderNotFound),
};

}  // namespace

const zq_core::client::rest::RefusalCodes return_codes{codes};

std::optional<zq_core::domain::ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase&,
                                                                const zq_core::client::rest::RestResponse& response) {
    auto body = platform::json::from_str<ErrorBody>(response.content);
    // The envelope's code is Newex's verdict under any status, a 2xx one included (0 says the request was done).
    if (body) {
        if (auto refused = zq_core::client::rest::answer_refusal(return_codes, body->code, body->msg)) return refused;
    }
    if (response.status >= 200 && response.status < 300) return std::nullopt;
    return zq_core::client::rest::unsuccessful_status_error(response.status, response.content);
}

}  // namespace ri_vevizidav::newex

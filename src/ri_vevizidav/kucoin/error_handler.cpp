/*
 * Turns KuCoin's answers into typed errors. The hook passes status and body to
 * error_from_response, which judges by the body's code when there is one and by the status
 * otherwise; codes are looked up in one constant table.
 */
#include "ri_vevizidav/kucoin/error_handler.h"

#include "zq_core/client/rest/rest_response.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin {

namespace json = platform::json;
using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;

json::Result CodeText::read(json::ValueRef value, std::int64_t& out) {
    if (!value.is_string())
        return std::unexpected(json::Error::invalid_type(json::Unexpected::of(value), "a code text"));
    // The JSON number 200000 was refused above; the text "200000" gives 200000, and a text that
    // does not parse fails with the parser's own message.
    auto code = zq_core::utils::parse_i64_text(value.as_string());
    if (!code) return std::unexpected(json::Error::custom(code.error()));
    out = *code;
    return {};
}

// Written back as a string, so that read accepts what write produced.
void CodeText::write(json::Output& out, const std::int64_t& value) { out.string(std::to_string(value)); }

namespace {

// Ranges include both ends: 200002 is InvalidOrder, and so are 200001 and 200003, while 200004 has
// its own row.
constexpr zq_core::client::rest::RefusalCode return_code_rows[] = {
    zq_core::client::rest::refusal_codes(200001, 200003, ExchangeErrorKind::InvalidOrder),
    zq_core::client::rest::refusal_code(200004, ExchangeErrorKind::InsufficientFunds),  // spot: "Balance insufficient!"
    zq_core::client::rest::refusal_code(300003, ExchangeErrorKind::InsufficientFunds),  // futures: "Balance not enough"
    // KuCoin's failure to serve, which does not say whether the request was carried out: a placement may have been
    // made (ri_vevizidav/client/order_fate.h).
    zq_core::client::rest::refusal_code(500000, ExchangeErrorKind::ServiceUnavailable),  // "Internal Server Error"
    zq_core::client::rest::refusal_codes(400001, 400007, ExchangeErrorKind::Authentication),
    zq_core::client::rest::refusal_code(411100, ExchangeErrorKind::Authentication),
    zq_core::client::rest::refusal_code(429000, ExchangeErrorKind::RateLimit),
};

// KuCoin's answers say a request was done with 200000.
constexpr std::int64_t done_codes[] = {200000};

}  // namespace

const zq_core::client::rest::RefusalCodes return_codes{return_code_rows, nullptr, done_codes};

std::optional<ExchangeError> error_from_code(std::int64_t code, std::string msg) {
    return zq_core::client::rest::answer_refusal(return_codes, code, std::move(msg));
}

std::optional<ExchangeError> error_from_response(std::uint16_t status, std::string_view content) {
    // The body is tried before the status is considered. Status 200 with code "429000" is
    // therefore a RateLimit error, and status 400 with code "200000" is none.
    auto body = json::from_str<Err>(content);
    if (body) {
        // The code decides the error's type; the message is only carried along, so a missing msg
        // does not change the type.
        std::string message =
            body->msg ? std::move(*body->msg) : std::string(zq_core::client::rest::displayed_content(content));
        return error_from_code(body->code, std::move(message));
    }
    return zq_core::client::rest::unsuccessful_status_error(status, content);
}

std::optional<ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase&,
                                               const zq_core::client::rest::RestResponse& response) {
    return error_from_response(response.status, response.content);
}

}  // namespace ri_vevizidav::kucoin

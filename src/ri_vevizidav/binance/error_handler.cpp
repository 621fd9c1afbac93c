/*
 * Turns a response into either no error or a typed ExchangeError. ErrorHook::handle picks the code
 * table and passes status and body to error_from_response, which tries to read the body as an
 * Error record before the status decides anything. Under a 2xx status such a record may still be a
 * success report, under another status it is an error, and a body that is no record is judged by
 * status and content.
 */
#include "ri_vevizidav/binance/error_handler.h"

#include "zq_core/client/rest/order_not_found.h"

namespace ri_vevizidav::binance {

using zq_core::client::rest::refusal_code;
using zq_core::client::rest::refusal_codes;
using zq_core::client::rest::RefusalCode;
using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;

namespace {

// -1107 lies between the ranges that end at -1106 and -1108 and matches no row, so it stays
// Unknown. -2011 has no row because its type depends on the message text, which a row cannot
// express.
constexpr RefusalCode return_code_rows[] = {
    refusal_code(-4057, ExchangeErrorKind::Authentication),
    refusal_code(-4056, ExchangeErrorKind::Authentication),
    refusal_code(-2017, ExchangeErrorKind::Authentication),
    refusal_code(-2015, ExchangeErrorKind::Authentication),
    refusal_code(-2014, ExchangeErrorKind::Authentication),
    refusal_code(-1021, ExchangeErrorKind::Authentication),     // the timestamp outside the receive window
    refusal_code(-1022, ExchangeErrorKind::Authentication),     // the signature not valid
    refusal_code(-2018, ExchangeErrorKind::InsufficientFunds),  // "Balance is insufficient"
    refusal_code(-2019, ExchangeErrorKind::InsufficientFunds),  // "Margin is insufficient"
    refusal_code(-1003, ExchangeErrorKind::RateLimit),
    refusal_code(-1015, ExchangeErrorKind::RateLimit),
    refusal_codes(-1008, -1004, ExchangeErrorKind::ServiceUnavailable),
    refusal_codes(-1106, -1101, ExchangeErrorKind::UnviableParameter),
    refusal_codes(-1136, -1108, ExchangeErrorKind::InvalidOrder),
    refusal_code(-2010, ExchangeErrorKind::InvalidOrder),
    refusal_code(-2022, ExchangeErrorKind::InvalidOrder),
};

// A success report of Binance's request form (its cancel-all acknowledgement) carries 0 or 200.
constexpr std::int64_t done_codes[] = {0, 200};

}  // namespace

const zq_core::client::rest::RefusalCodes return_codes{return_code_rows, nullptr, done_codes,
                                                       zq_core::client::rest::order_not_found::binance};

ExchangeError error_from_code(std::int64_t code, std::string msg, const zq_core::client::rest::RefusalCodes& codes) {
    return zq_core::client::rest::coded_refusal(codes, code, std::move(msg));
}

std::optional<ExchangeError> error_from_response(std::uint16_t status, std::string_view content,
                                                 const zq_core::client::rest::RefusalCodes& codes) {
    const bool success = status >= 200 && status < 300;
    auto body = platform::json::from_str<Error>(content);
    if (body) {
        // Code 200 or 0 gives an empty result here, while -2019 under status 200 is still
        // InsufficientFunds.
        if (success) return zq_core::client::rest::answer_refusal(codes, body->code, std::move(body->msg));
        // No success codes on this path: status 400 with code 200 is an error all the same.
        return error_from_code(body->code, std::move(body->msg), codes);
    }
    // Also reached by a 2xx body that is no error record, such as an order, which has to come back
    // empty for the operation to read it.
    return zq_core::client::rest::unsuccessful_status_error(status, content);
}

std::optional<ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                               const zq_core::client::rest::RestResponse& response) {
    // Null when the client's handler carries no table of its own.
    const zq_core::client::rest::RefusalCodes* market_codes = handler.refusal_codes();
    return error_from_response(response.status, response.content, market_codes ? *market_codes : return_codes);
}

}  // namespace ri_vevizidav::binance

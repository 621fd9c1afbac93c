/*
 * Turns the body of an OKX REST answer into an exchange error, or into none when the answer may go
 * on to the operation that asked. The hook hands the raw body to error_from_body, which reads the
 * top-level code first and looks at the data items only for codes 1 and 2. Codes that reach
 * error_for_code are classified by one constant table, and entry_error sends a single order's own
 * code through that same table, so both levels give a code the same type.
 */
#include "ri_vevizidav/okx/error_handler.h"

#include <vector>

#include "platform/json/free_value.h"
#include "platform/text/debug.h"
#include "platform/text/excerpt.h"
#include "zq_core/client/rest/order_not_found.h"

namespace ri_vevizidav::okx::detail {

// The "data" items of a code 1 or 2 answer, read only to see whether they carry their own verdicts.
struct EntryVerdicts {
    std::vector<platform::json::Value> data;
};

}  // namespace ri_vevizidav::okx::detail

// Has to stand before every_entry_has_a_verdict: a specialisation must be declared before the
// first use that would instantiate it.
template <>
struct platform::json::Describe<ri_vevizidav::okx::detail::EntryVerdicts> {
    using T = ri_vevizidav::okx::detail::EntryVerdicts;
    static constexpr auto description = json::record<T>("EntryVerdicts", json::field(&T::data, "data"));
};

namespace ri_vevizidav::okx {

using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;

namespace {

bool every_entry_has_a_verdict(std::string_view content) {
    auto read = platform::json::from_str<detail::EntryVerdicts>(content);
    // The empty test matters: the loop below would otherwise run zero times and answer true, and a
    // code 1 or 2 without any items would pass as no error.
    if (!read || read->data.empty()) return false;
    for (const platform::json::Value& item : read->data) {
        if (item.find("sCode") == nullptr) return false;
    }
    return true;
}

}  // namespace

namespace {

// The single rows 51008, 51119, 51127 and 51131 also fall inside the last range, 51000 to 51326,
// and stand ahead of it with the narrower type.
constexpr zq_core::client::rest::RefusalCode return_code_rows[] = {
    // OKX's own failures to serve, which do not say whether the request was carried out: a placement may have been
    // made (ri_vevizidav/client/order_fate.h).
    zq_core::client::rest::refusal_code(50001,
                                        ExchangeErrorKind::ServiceUnavailable),  // "Service temporarily unavailable"
    zq_core::client::rest::refusal_code(50004, ExchangeErrorKind::Timeout),      // "Endpoint request timeout"
    zq_core::client::rest::refusal_code(50011, ExchangeErrorKind::RateLimit),
    zq_core::client::rest::refusal_code(51008, ExchangeErrorKind::InsufficientFunds),
    zq_core::client::rest::refusal_code(51119, ExchangeErrorKind::InsufficientFunds),  // placement: balance
    zq_core::client::rest::refusal_code(51127, ExchangeErrorKind::InsufficientFunds),  // available balance 0
    zq_core::client::rest::refusal_code(51131, ExchangeErrorKind::InsufficientFunds),  // "Insufficient balance"
    zq_core::client::rest::refusal_code(52916, ExchangeErrorKind::InsufficientFunds),
    zq_core::client::rest::refusal_codes(50100, 50120, ExchangeErrorKind::Authentication),
    zq_core::client::rest::refusal_codes(51000, 51326, ExchangeErrorKind::InvalidOrder),
};

}  // namespace

const zq_core::client::rest::RefusalCodes return_codes{.rows = return_code_rows,
                                                       .not_found = zq_core::client::rest::order_not_found::okx};

std::optional<ExchangeError> error_for_code(std::int64_t code, std::string_view msg) {
    return zq_core::client::rest::answer_refusal(return_codes, code, std::string(msg));
}

std::optional<ExchangeError> entry_error(const std::optional<std::string>& code, std::string_view msg) {
    if (!code) return std::nullopt;
    const auto value = zq_core::utils::parse_i64_text(*code);
    if (!value)
        return ExchangeError::parsing_error("Unable to parse order: unreadable sCode " + platform::text::debug(*code));
    return error_for_code(*value, msg);
}

std::string reader_error_text(const platform::json::Error& error) {
    // Only the message is cut; line and column are copied from the full error, so the position
    // still refers to the whole body.
    platform::json::Error cut(platform::text::excerpt(error.message()));
    cut.with_position(error.line(), error.column());
    return platform::text::debug(cut);
}

std::optional<ExchangeError> error_from_body(std::string_view content) {
    auto body = platform::json::from_str<ErrorBody>(content);
    if (!body) {
        std::string message = "Unable to parse response.content: ";
        message.append(reader_error_text(body.error()));
        message.push_back('\n');
        message.append(platform::text::excerpt(content));
        return ExchangeError::parsing_error(std::move(message));
    }
    // The body is read a second time only for these two codes. For example, code 1 with data
    // [{"sCode": "51008"}] gives none here, and entry_error turns that item's 51008 into
    // InsufficientFunds. Code 1 with empty data falls through to the last line and is an error for
    // the whole request.
    if ((body->code == 1 || body->code == 2) && every_entry_has_a_verdict(content)) return std::nullopt;
    if (body->code == 2) {
        // Some of the orders were done, and the answer does not say which: none may be taken as refused.
        std::string message = "Unable to parse response.content: code 2 without every entry's verdict \"sCode\"\n";
        message.append(platform::text::excerpt(content));
        return ExchangeError::parsing_error(std::move(message));
    }
    return error_for_code(body->code, body->msg);
}

std::optional<ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase&,
                                               const zq_core::client::rest::RestResponse& response) {
    // The body alone decides: neither the handler nor the rest of the response is consulted.
    return error_from_body(response.content);
}

}  // namespace ri_vevizidav::okx

/*
 * Turns Bitmart answers into errors, telling two body forms apart. The request form is left to the
 * binance functions, while Bitmart's own form is judged by the code table here. An answer to
 * cancelling all orders may come in either form, so cancel_all_answered tries Bitmart's own first
 * and hands on whatever it can't settle.
 */
#include "ri_vevizidav/bitmart/error_handler.h"

#include <string>

#include "platform/json/read.h"
#include "platform/json/value.h"
#include "ri_vevizidav/binance/rest/market.h"

namespace ri_vevizidav::bitmart {

namespace json = platform::json;
using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::GeneralError;

std::optional<ExchangeError> error_from_response(std::uint16_t status, std::string_view content) {
    return binance::error_from_response(status, content);
}

namespace {

constexpr zq_core::client::rest::RefusalCode own_code_rows[] = {
    zq_core::client::rest::refusal_code(30005, ExchangeErrorKind::Authentication),
    zq_core::client::rest::refusal_code(30007, ExchangeErrorKind::Authentication),
};

constexpr std::int64_t own_done_codes[] = {success_code};

}  // namespace

const zq_core::client::rest::RefusalCodes own_codes{own_code_rows, nullptr, own_done_codes};

std::optional<ExchangeError> refusal(std::int64_t code, std::string_view message) {
    return zq_core::client::rest::answer_refusal(own_codes, code, std::string(message));
}

std::expected<void, GeneralError> cancel_all_answered(const zq_core::client::rest::RestResponse& reply,
                                                      zq_core::client::rest::ReasonCut cut) {
    const auto document = json::parse(reply.content);
    // Bitmart's own form: its success code, or its refusal with a message.
    if (document && document->root().is_object()) {
        const json::ValueRef root = document->root();
        const json::ValueRef code = root.find("code");
        const json::ValueRef message = root.find("message");
        std::int64_t value = 0;
        // A missing code, or one that can't be read as an integer, is no error here: the answer
        // falls through to the request form's readers.
        if (code && json::read_into(code, value)) {
            if (zq_core::client::rest::done_code(own_codes, value)) return {};
            // A code the request form says done with (0, 200) is that form's acknowledgement, read below.
            if (!zq_core::client::rest::done_code(binance::return_codes, value) && message && message.is_string()) {
                // The dereference relies on the return for done codes above, since refusal is
                // empty just for those. Code 30005 with a text message ends here as an
                // Authentication error.
                return std::unexpected(zq_core::domain::to_general_error(*refusal(value, message.as_string())));
            }
        }
    }
    // Else the request form's: the cancelled orders, or its acknowledgement.
    if (document && document->root().is_array()) return binance::cancel_all_listed(reply, cut);
    // Also takes a body that didn't parse and an object without a usable code and message, so the
    // shared reader words the failure.
    return binance::cancel_all_acknowledged(reply, cut);
}

}  // namespace ri_vevizidav::bitmart

#include "ri_vevizidav/bitmart/error_handler.h"

#include <string>

#include "platform/json/read.h"
#include "platform/json/value.h"
#include "platform/text/excerpt.h"

namespace ri_vevizidav::bitmart {

namespace json = platform::json;
using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::GeneralError;

std::optional<ExchangeError> error_from_response(std::uint16_t status, std::string_view content) {
    return binance::error_from_response(status, content);
}

std::optional<ExchangeError> refusal(std::int64_t code, std::string_view message) {
    if (code == success_code) return std::nullopt;
    return ExchangeError::make(ExchangeErrorKind::Unknown, std::string(message), code);
}

std::expected<void, GeneralError> cancel_all_answered(const zq_core::client::rest::RestResponse& reply,
                                                      zq_core::client::rest::ReasonCut cut) {
    constexpr std::string_view what = "cancel all answer";
    auto document = json::parse(reply.content);
    if (!document) return std::unexpected(zq_core::client::rest::parse_failure(what, document.error(), cut));
    const json::ValueRef root = document->root();
    if (root.is_array()) return {};
    if (root.is_object()) {
        const json::ValueRef code = root.find("code");
        std::int64_t value = 0;
        if (code && json::read_into(code, value)) {
            if (value == 0 || value == 200 || value == success_code) return {};
            const json::ValueRef message = root.find("message");
            if (message && message.is_string()) {
                return std::unexpected(zq_core::domain::to_general_error(*refusal(value, message.as_string())));
            }
        }
    }
    return std::unexpected(zq_core::client::rest::parse_failure_text(
        "Unable to parse cancel all answer: ",
        "it names neither the cancelled orders nor a success code: " + platform::text::excerpt(reply.content)));
}

}  // namespace ri_vevizidav::bitmart

/*
 * Judges an answer by its status class first, then by the code in its body; the hook merely passes
 * on the two fields needed.
 */
#include "ri_vevizidav/gmex/error_handler.h"

#include <utility>

#include "platform/json/json.h"

namespace ri_vevizidav::gmex {

const zq_core::client::rest::RefusalCodes return_codes{};

std::optional<zq_core::domain::ExchangeError> error_from_response(std::uint16_t status, std::string_view content) {
    if (status >= 200 && status < 300) {
        auto verdict = platform::json::from_str<AnswerVerdict>(content);
        if (!verdict || !verdict->code) return std::nullopt;
        // Status 200 with {"code":7} still yields a refusal, with the start of the body as its
        // message.
        std::string message = verdict->message ? std::move(*verdict->message)
                                               : std::string(zq_core::client::rest::displayed_content(content));
        // Code 0 gets here too, so `answer_refusal` is what tells done from refused.
        return zq_core::client::rest::answer_refusal(return_codes, *verdict->code, std::move(message));
    }
    auto body = platform::json::from_str<ErrorBody>(content);
    // Both fields are needed here: {"code":7} under status 400 falls through to the status error.
    if (body) return zq_core::client::rest::coded_refusal(return_codes, body->code, std::move(body->message));
    return zq_core::client::rest::unsuccessful_status_error(status, content);
}

std::optional<zq_core::domain::ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase&,
                                                                const zq_core::client::rest::RestResponse& response) {
    return error_from_response(response.status, response.content);
}

}  // namespace ri_vevizidav::gmex

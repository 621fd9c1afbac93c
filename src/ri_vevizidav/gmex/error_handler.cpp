#include "ri_vevizidav/gmex/error_handler.h"

#include <utility>

#include "platform/json/json.h"

namespace ri_vevizidav::gmex {

const zq_core::client::rest::RefusalCodes return_codes{};

zq_core::domain::ExchangeError refusal(std::int64_t code, std::string message) {
    return zq_core::client::rest::coded_refusal(return_codes, code, std::move(message));
}

std::optional<zq_core::domain::ExchangeError> error_from_response(std::uint16_t status, std::string_view content) {
    if (status >= 200 && status < 300) return std::nullopt;
    auto body = platform::json::from_str<ErrorBody>(content);
    if (body) return refusal(body->code, std::move(body->message));
    return zq_core::client::rest::unsuccessful_status_error(status, content);
}

std::optional<zq_core::domain::ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase&,
                                                                const zq_core::client::rest::RestResponse& response) {
    return error_from_response(response.status, response.content);
}

}  // namespace ri_vevizidav::gmex

/*
 * Passes only the response's status and content to the shared status check; the handler argument
 * is ignored, so no client state affects the result.
 */
#include "ri_vevizidav/paradigm/error_handler.h"

namespace ri_vevizidav::paradigm {

std::optional<zq_core::domain::ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase&,
                                                                const zq_core::client::rest::RestResponse& response) {
    return zq_core::client::rest::unsuccessful_status_error(response.status, response.content);
}

}  // namespace ri_vevizidav::paradigm

/*
 * Joins the exchange's debug name and the operation name, used as given, into the message of a
 * general error.
 */
#include "zq_core/client/rest/unsupported_operation.h"

#include <string>

#include "platform/text/debug.h"

namespace zq_core::client::rest {

domain::GeneralError not_implemented(domain::Exchange exchange, std::string_view operation) {
    return domain::GeneralError(platform::text::debug(exchange) + " has yet to implement " + std::string(operation));
}

}  // namespace zq_core::client::rest

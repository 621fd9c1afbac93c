/*
 * Checks order ids before a request uses them. Both id checks word their refusal through one
 * helper, and the request overloads apply the plain check to each id the request carries,
 * returning the first error.
 */
#include "zq_core/domain/sent_order_id.h"

#include "platform/text/debug.h"
#include "zq_core/utils/uri_query_builder.h"

namespace zq_core::domain {
namespace {

GeneralError invalid(std::string_view id, std::string_view what) {
    std::string message("Invalid ");
    message.append(what);
    message.append(": ");
    platform::text::write_str_debug(message, id);
    return GeneralError(std::move(message));
}

}  // namespace

std::expected<std::string_view, GeneralError> checked_order_id(std::string_view id, std::string_view what) {
    if (id.empty()) return std::unexpected(invalid(id, what));
    // The view still points at the caller's characters, so it must not outlive them.
    return id;
}

std::expected<std::string, GeneralError> order_id_segment(std::string_view id, std::string_view what) {
    // The dots are compared before encoding because a dot is an unreserved URL character, which
    // percent-encoding normally leaves as it is.
    if (id.empty() || id == "." || id == "..") return std::unexpected(invalid(id, what));
    std::string segment;
    utils::append_percent_encoded(segment, id);
    return segment;
}

std::expected<void, GeneralError> check_order_ids(const CancelOrderRequest& request) {
    if (auto id = checked_order_id(request.order_id.to_string()); !id) return std::unexpected(std::move(id.error()));
    return {};
}

std::expected<void, GeneralError> check_order_ids(const ReplaceOrderRequest& request) {
    if (auto id = checked_order_id(request.order_id.to_string()); !id) return std::unexpected(std::move(id.error()));
    // An absent client order id passes, but one that is present and empty is refused.
    if (request.client_order_id) {
        if (auto id = checked_order_id(request.client_order_id->value, "client order id"); !id) {
            return std::unexpected(std::move(id.error()));
        }
    }
    return {};
}

}  // namespace zq_core::domain

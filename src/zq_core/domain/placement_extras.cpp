/*
 * Supplies the non-template parts of the extras gate: matching a table row to an order type,
 * wording the refusal and listing the request's keys in a fixed order.
 */
#include "zq_core/domain/placement_extras.h"

#include <algorithm>

#include "platform/text/debug.h"
#include "zq_core/domain/refused_before_sending.h"

namespace zq_core::domain {

bool carries(CarriedBy carried_by, const OrderType& type) {
    switch (carried_by) {
        case CarriedBy::Every: return true;
        case CarriedBy::Plain: return !type.is_stop();
        case CarriedBy::Stop: return type.is_stop();
    }
    // Reached only for a value outside the enumerators, which then carries nothing.
    return false;
}

GeneralError refused_extra(Exchange exchange, std::string_view key, const OrderType* on) {
    std::string message = platform::text::debug(exchange) + " does not support ";
    message.append(key);
    if (on != nullptr) {
        message.append(" on a ");
        message.append(name(on->kind));
        message.append(" order");
    }
    message.append(": the order is not placed without it");
    return refused_before_sending(std::move(message));
}

// The views point into the request's own keys, so the request must outlive the result and its
// extras stay unmodified meanwhile. Absent extras give an empty list.
std::vector<std::string_view> extra_keys(const OrderRequest& request) {
    std::vector<std::string_view> keys;
    if (!request.extra_params) return keys;
    keys.reserve(request.extra_params->size());
    for (const auto& entry : *request.extra_params) keys.emplace_back(entry.first);
    std::ranges::sort(keys);
    return keys;
}

}  // namespace zq_core::domain

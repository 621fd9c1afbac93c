/*
 * Looks for the two protection keys in an order's extras and returns an error for the first found,
 * so an order with both is told of takeProfit only.
 */
#include "zq_core/domain/order_protection.h"

#include <string>
#include <string_view>

#include "platform/text/debug.h"

namespace zq_core::domain {

std::expected<void, GeneralError> refuse_protection(const OrderRequest& request, Exchange exchange) {
    if (!request.extra_params) return {};
    for (const std::string_view key : {"takeProfit", "stopLoss"}) {
        // The key's presence is enough: an empty value is refused too.
        if (request.extra_params->contains(std::string(key))) {
            return std::unexpected(GeneralError(platform::text::debug(exchange) + " does not support " +
                                                std::string(key) + ": the order is not placed without it"));
        }
    }
    return {};
}

}  // namespace zq_core::domain

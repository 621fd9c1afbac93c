/*
 * Both queries visit the held reply and test at compile time whether its type has the field, so a
 * Heartbeat counts as not refused and gives a null text.
 */
#include "ri_vevizidav/bybit/models/operation.h"

namespace ri_vevizidav::bybit::models {

bool Operation::refused() const {
    return std::visit(
        [](const auto& reply) {
            if constexpr (requires { reply.success; }) return !reply.success;
            return false;
        },
        static_cast<const variant&>(*this));
}

const std::string* Operation::ret_msg() const {
    return std::visit(
        [](const auto& reply) -> const std::string* {
            // The pointer leads into this object and dangles once the operation is reassigned or
            // destroyed.
            if constexpr (requires { reply.ret_msg; }) return &reply.ret_msg;
            return nullptr;
        },
        static_cast<const variant&>(*this));
}

}  // namespace ri_vevizidav::bybit::models

#include "kestrelon/server/mirrored_orders.h"

namespace kestrelon::server {

void MirroredOrders::follower_placed(const platform::text::Uuid& request, Copy copy) {
    placed_.put(request, std::move(copy));
}

std::optional<MirroredOrders::Copy> MirroredOrders::leader_answered(const platform::text::Uuid& request,
                                                                    const std::optional<std::string>& leader_order_id) {
    const auto placed = placed_.values.find(request);
    if (placed == placed_.values.end()) return std::nullopt;
    Copy copy = std::move(placed->second);
    placed_.erase(request);
    if (!leader_order_id) return copy;
    copies_.put(*leader_order_id, std::move(copy.order_id));
    return std::nullopt;
}

std::optional<std::string> MirroredOrders::copy_of(const std::string& leader_order_id) const {
    const auto found = copies_.values.find(leader_order_id);
    if (found == copies_.values.end()) return std::nullopt;
    return found->second;
}

}  // namespace kestrelon::server

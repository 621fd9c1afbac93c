#include "kestrelon/server/mirrored_orders.h"

namespace kestrelon::server {

void MirroredOrders::follower_placed(const platform::text::Uuid& request, std::string follower_order_id) {
    placed_.put(request, std::move(follower_order_id));
}

void MirroredOrders::leader_answered(const platform::text::Uuid& request,
                                     const std::optional<std::string>& leader_order_id) {
    const auto placed = placed_.values.find(request);
    if (placed == placed_.values.end()) return;
    if (leader_order_id) copies_.put(*leader_order_id, std::move(placed->second));
    placed_.erase(request);
}

std::optional<std::string> MirroredOrders::copy_of(const std::string& leader_order_id) const {
    const auto found = copies_.values.find(leader_order_id);
    if (found == copies_.values.end()) return std::nullopt;
    return found->second;
}

}  // namespace kestrelon::server

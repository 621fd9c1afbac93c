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
    copies_.put(*leader_order_id, std::move(copy));
    return std::nullopt;
}

std::optional<MirroredOrders::Copy> MirroredOrders::copy_of(const std::string& leader_order_id) const {
    const auto found = copies_.values.find(leader_order_id);
    if (found == copies_.values.end()) return std::nullopt;
    return found->second;
}

void MirroredOrders::cancel_when_shown(const std::string& leader_order_id, Copy copy) {
    copies_.erase(leader_order_id);
    std::string order_id = copy.order_id;
    to_cancel_.put(order_id, std::move(copy));
}

std::optional<MirroredOrders::Copy> MirroredOrders::shown(const std::string& order_id) {
    const auto found = to_cancel_.values.find(order_id);
    if (found == to_cancel_.values.end()) return std::nullopt;
    Copy copy = std::move(found->second);
    to_cancel_.erase(order_id);
    return copy;
}

}  // namespace kestrelon::server

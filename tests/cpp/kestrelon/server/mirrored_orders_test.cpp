// What a follower keeps of its copies of the leader's orders: a copy that has ended is released, and one that ends
// before the hub has joined it to the leader's order (a market order fills as its placement is answered) is not
// joined or followed at all; a resting copy stays joined however many copies come and go after it.

#include "kestrelon/server/mirrored_orders.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrelon::server {
namespace mirrored_orders_test {
namespace {

using zq_core::domain::OrderSide;
using zq_core::domain::OrderStatus;

const zq_core::domain::CurrencyPair kBtc("BTC", "USDT");

// The follower's copy `copy` of the leader's order `leader`, placed and answered by both.
void joined(MirroredOrders& orders, const std::string& copy, const std::string& leader) {
    const auto request = platform::text::Uuid::new_v4();
    orders.follower_placed(request, MirroredOrders::Copy{copy, kBtc});
    orders.opened(MirroredOrders::Copy{copy, kBtc}, OrderSide::Buy);
    EXPECT_FALSE(orders.leader_answered(request, leader).has_value());
}

zq_core::domain::UnifiedOrderUpdate update_of(const std::string& copy, OrderStatus status, double filled) {
    zq_core::domain::UnifiedOrderUpdate update;
    update.client_order_id = copy;
    update.symbol = kBtc;
    update.status = status;
    update.size = 0.01;
    update.filled_size = filled;
    return update;
}

TEST(MirroredOrders, AnEndedCopyIsReleasedAndOneEndedBeforeItIsJoinedIsNeverJoined) {
    MirroredOrders orders;
    joined(orders, "resting", "leader-0");
    joined(orders, "c-1", "leader-1");
    ASSERT_TRUE(orders.copy_of("leader-1").has_value());
    orders.copy_ended("c-1");
    EXPECT_FALSE(orders.copy_of("leader-1").has_value());

    // Filled before the hub recorded it: neither joined to the leader's order nor followed for late fills.
    orders.copy_ended("c-2");
    joined(orders, "c-2", "leader-2");
    EXPECT_FALSE(orders.copy_of("leader-2").has_value());
    orders.closed(kBtc, OrderSide::Buy);
    EXPECT_FALSE(orders.late_fill(update_of("c-2", OrderStatus::Filled, 0.01)).has_value());

    // Many copies come and end after the resting one: it stays joined, for the leader's cancel to reach.
    for (int i = 3; i < 3 + static_cast<int>(MirroredOrders::kRemembered) * 2; ++i) {
        const std::string copy = "c-" + std::to_string(i);
        joined(orders, copy, "leader-" + std::to_string(i));
        (void)orders.late_fill(update_of(copy, OrderStatus::Filled, 0.01));
        orders.copy_ended(copy);
    }
    const auto resting = orders.copy_of("leader-0");
    ASSERT_TRUE(resting.has_value());
    EXPECT_EQ(resting->order_id, "resting");
}

}  // namespace
}  // namespace mirrored_orders_test
}  // namespace kestrelon::server

// The active-order list, indexed by client order id, against the plain list it stands for: random adds, fills,
// removals and lookups (ids repeated now and then) must give the same answers and the same snapshots, in placement
// order; a snapshot never changes once taken, and snapshots share one list while nothing changes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kestrelon/trader/active_order.h"

namespace kestrelon::trader {
namespace trader_active_order_test {
namespace {

using zq_core::domain::OrderSide;

// The list as a plain vector: each lookup walks it and takes the earliest placed order with the id.
struct PlainList {
    std::vector<ActiveOrder> orders;

    auto find(const std::string& id) {
        return std::find_if(orders.begin(), orders.end(),
                            [&](const ActiveOrder& o) { return o.client_order_id == id; });
    }
    bool contains(const std::string& id) { return find(id) != orders.end(); }
    bool remove(const std::string& id) {
        const auto found = find(id);
        if (found == orders.end()) return false;
        orders.erase(found);
        return true;
    }
    void follow_fill(const std::string& id, double remain) {
        const auto found = find(id);
        if (found == orders.end()) return;
        found->fill(remain);
        if (found->params.quantity <= 0.0) orders.erase(found);
    }
};

TEST(ActiveOrdersTest, AnswersAsThePlainListItStandsForAndKeepsEverySnapshotAsTaken) {
    std::mt19937 random(20240101);
    for (int scenario = 0; scenario < 50; ++scenario) {
        ActiveOrders orders;
        PlainList plain;
        std::vector<std::pair<ActiveOrderList, std::vector<ActiveOrder>>> held;  // each snapshot and what it showed
        int placed = 0;
        for (int step = 0; step < 300; ++step) {
            // Ids of up to 40 orders, so that some repeat while an earlier order of that id is still tracked.
            const std::string id = "id-" + std::to_string(std::uniform_int_distribution<>(0, 40)(random));
            const int what = std::uniform_int_distribution<>(0, 9)(random);
            if (what < 4) {
                const double quantity = std::uniform_int_distribution<>(1, 4)(random) * 0.5;
                const auto side = what % 2 == 0 ? OrderSide::Buy : OrderSide::Sell;
                auto order = ActiveOrder::create(quantity, placed % 3 ? std::optional(110.0) : std::nullopt,
                                                 std::nullopt, side, id);
                ++placed;
                orders.push(order);
                plain.orders.push_back(order);
            } else if (what < 6) {
                ASSERT_EQ(orders.remove(id), plain.remove(id)) << "scenario " << scenario << ", step " << step;
            } else if (what < 8) {
                const double remain = std::uniform_int_distribution<>(0, 3)(random) * 0.5;
                orders.follow_fill(id, remain);
                plain.follow_fill(id, remain);
            } else if (what == 8) {
                ASSERT_EQ(orders.contains(id), plain.contains(id)) << "scenario " << scenario << ", step " << step;
            } else {
                held.emplace_back(orders.snapshot(), plain.orders);
            }
            ASSERT_EQ(orders.snapshot(), plain.orders) << "scenario " << scenario << ", step " << step;
        }
        for (const auto& [snapshot, shown] : held) EXPECT_EQ(snapshot, shown) << "scenario " << scenario;
    }
}

TEST(ActiveOrdersTest, SnapshotsShareOneListUntilItChanges) {
    ActiveOrders orders;
    orders.push(ActiveOrder::create(1.0, std::nullopt, std::nullopt, OrderSide::Buy, "a"));
    orders.push(ActiveOrder::create(2.0, std::nullopt, std::nullopt, OrderSide::Sell, "b"));
    const ActiveOrderList first = orders.snapshot();
    const ActiveOrderList second = orders.snapshot();
    EXPECT_EQ(&first.orders(), &second.orders());

    orders.follow_fill("b", 1.5);
    const ActiveOrderList after = orders.snapshot();
    EXPECT_NE(&after.orders(), &first.orders());
    EXPECT_EQ(first[1].params.quantity, 2.0);
    EXPECT_EQ(after[1].params.quantity, 1.5);
    EXPECT_FALSE(orders.contains("c"));
    EXPECT_FALSE(orders.remove("c"));
    EXPECT_TRUE(orders.remove("a"));
    EXPECT_EQ(orders.snapshot().size(), 1u);
}

}  // namespace
}  // namespace trader_active_order_test
}  // namespace kestrelon::trader

// A list that names a record twice (in one answer, or on two pages whose boundary moved) tells it once, by the
// exchange's id: an execution by its id, the first listing kept; an order by its id, its later listing (the later
// read) in the place of the first. Records without an id are kept.

#include "zq_core/domain/listed_once.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq_core::domain {
namespace listed_once_test {
namespace {

UnifiedFill fill(std::string id, std::string order, double quantity) {
    UnifiedFill f;
    f.fill_id = std::move(id);
    f.exchange_order_id = ExchangeOrderId(std::move(order));
    f.quantity = quantity;
    return f;
}

UnifiedGetOrder order(std::string id, double filled) {
    UnifiedGetOrder o;
    o.exchange_order_id = ExchangeOrderId(std::move(id));
    o.filled_quantity = filled;
    return o;
}

TEST(ListedOnce, AnExecutionOrAnOrderListedTwiceIsToldOnceByItsId) {
    std::vector<UnifiedFill> fills{fill("e1", "o1", 0.004), fill("e2", "o1", 0.006), fill("e1", "o1", 0.004),
                                   fill("", "o2", 1), fill("", "o2", 1)};
    drop_repeats(fills);
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[0].fill_id, "e1");
    EXPECT_EQ(fills[1].fill_id, "e2");
    EXPECT_EQ(fills[2].fill_id, "");
    EXPECT_EQ(fills[3].fill_id, "");

    std::vector<UnifiedGetOrder> orders{order("o1", 0), order("o2", 0.004), order("o3", 0), order("o2", 0.006)};
    drop_repeats(orders);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[1].exchange_order_id.value, "o2");
    EXPECT_EQ(orders[1].filled_quantity, 0.006);

    UnifiedOrderActivity activity;
    activity.open = {UnifiedOrderState{order("o1", 0)}, UnifiedOrderState{order("o1", 0.004)}};
    activity.changed = {UnifiedOrderState{order("o9", 1)}, UnifiedOrderState{order("o9", 1)}};
    activity.fills = {fill("e1", "o1", 0.004), fill("e1", "o1", 0.004)};
    drop_repeats(activity);
    ASSERT_EQ(activity.open.size(), 1u);
    EXPECT_EQ(activity.open[0].order.filled_quantity, 0.004);
    EXPECT_EQ(activity.changed.size(), 1u);
    EXPECT_EQ(activity.fills.size(), 1u);
}

}  // namespace
}  // namespace listed_once_test
}  // namespace zq_core::domain

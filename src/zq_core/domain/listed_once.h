#pragma once

// An exchange's list may name a record twice: in one answer, or on two pages whose boundary moved between their reads
// (an order placed or ended meanwhile shifts every record after it). Its records are known by the exchange's ids, as
// the stream's pushes are, and told once: an execution by its id ("execId"), an order by its exchange id ("orderId"),
// the later listing of an order (the later read) in the place of the first. Records without an id are kept as they
// are.

#include <vector>

#include "zq_core/domain/order_activity.h"

namespace zq_core::domain {

void drop_repeats(std::vector<UnifiedGetOrder>& orders);
void drop_repeats(std::vector<UnifiedOrderState>& orders);
void drop_repeats(std::vector<UnifiedFill>& fills);
// Each of the activity's lists (the open orders, the history's, the fills).
void drop_repeats(UnifiedOrderActivity& activity);

}  // namespace zq_core::domain

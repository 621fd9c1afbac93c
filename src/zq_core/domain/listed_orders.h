#pragma once

// An account's open orders as a list read them: the orders that read, and the records of the list that did not,
// each named (zq_core/client/rest/list_pages.h names them in a WARN as it reads them, the others kept). A road that
// must know every open order to act (a stop that cancels what the list names, a recovery that judges the orders it
// knew by what is listed, a count of what open orders had filled) takes a list with unread records as one it could
// not read, and says what it lacks (`unread_orders_text`), never that such an order is not open.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/partial_list.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace zq_core::domain {

// Open orders of a list, with the list's records that did not read.
template <class Order>
struct ListedOrdersOf : std::vector<Order> {
    ListedOrdersOf() = default;
    ListedOrdersOf(std::vector<Order> orders, std::vector<UnreadOrderRecord> unread_records = {})
        : std::vector<Order>(std::move(orders)), unread(std::move(unread_records)) {}
    std::vector<UnreadOrderRecord> unread;
};

// A market client's open orders (its records of the venue's own).
template <class Orig>
using ListedOrders = ListedOrdersOf<UnifiedOrder<Orig>>;

// The unified open orders.
using UnifiedOpenOrders = ListedOrdersOf<UnifiedGetOrder>;

// The records a list could not read as unread orders: each named by its member `id_key` ("ordId"; empty where the
// record holds none as a text) and why it did not read.
std::vector<UnreadOrderRecord> unread_orders(const std::vector<platform::json::UnreadElement>& unread,
                                             std::string_view id_key);

// "the records of orders 1001 (missing field `pnl`) and of an order without its id (...) did not read".
std::string unread_orders_text(const std::vector<UnreadOrderRecord>& unread);

}  // namespace zq_core::domain

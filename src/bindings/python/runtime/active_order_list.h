#pragma once

// The Python form of the trader's active-order lists. In a backtest `on_active_order_interval` may come with
// every candle while thousands of orders rest, so a list is not converted whole each time. Each call gets a new
// list and an `ActiveOrder` per order that only it holds: whatever a strategy does to what it received never
// reaches a later call. The object handed out for an order last time is handed out again only when nobody
// else holds it any more and it still shows the order as the trader has it (every field compared); otherwise
// the order is converted anew. A strategy that keeps nothing and changes nothing thus costs a comparison per
// order and the conversion of the orders that are new or changed since the last list.
//
//     ActiveOrderObjects objects;                 // one per handler table
//     nb::object list = objects.list_of(orders);  // [ActiveOrder, ...] in the trader's order
//
// Used on the loop's thread with the interpreter lock held.

#include <nanobind/nanobind.h>

#include "bindings/python/bridge/py_ref.h"
#include "kestrelon/trader/active_order.h"

namespace bindings::python::runtime {

class ActiveOrderObjects {
public:
    // Raises a Python error (as nb::python_error or a conversion error) when an object cannot be built.
    nanobind::object list_of(const kestrelon::trader::ActiveOrderList& orders);

private:
    // The object handed out last for the order with this id, looked for from `from` on (the trader's list
    // keeps its order: orders leave anywhere and new ones come last); null when there is none.
    PyObject* earlier(const std::string& client_order_id, Py_ssize_t& from) const;

    // The walk is bound by memory: each comparison reads an object, the text of its id and that of the order's
    // id, all spread over the heap. Asking for what the comparisons a few orders on will read lets those reads
    // overlap (the order at `index` meets the object at `from` when the list only grew or lost orders).
    void read_ahead(const kestrelon::trader::ActiveOrderList& orders, Py_ssize_t index, Py_ssize_t from) const;

    bridge::PyRef handed_;  // a list of the objects handed out last, in their order; none before the first
};

}  // namespace bindings::python::runtime

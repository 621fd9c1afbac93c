#include "bindings/python/runtime/active_order_list.h"

#include <bit>
#include <cstdint>
#include <optional>

#include "bindings/python/models/enum_conversions.h"
#include "bindings/python/models/records.h"
#include "bindings/python/runtime/conversions.h"
#include "bindings/python/support/errors.h"

namespace bindings::python::runtime {

namespace nb = nanobind;

namespace {

// Equal bit for bit: -0.0 is not 0.0, and a NaN is the NaN it was.
bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool same(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

// Whether the parameters of `shown` (a handed-out object's record) read as those of `order` converted would.
bool shows(const models::ActiveOrderParams& shown, const kestrelon::trader::ActiveOrderParams& order) {
    const auto side = models::from_core(order.side);
    return side && shown.side == *side && same(shown.quantity, order.quantity) &&
           same(shown.take_profit, order.take_profit) && same(shown.stop_loss, order.stop_loss);
}

const models::ActiveOrder& record_of(PyObject* object) {
    return *nb::inst_ptr<models::ActiveOrder>(nb::handle(object));
}

}  // namespace

PyObject* ActiveOrderObjects::earlier(const std::string& client_order_id, Py_ssize_t& from) const {
    if (!handed_) return nullptr;
    const Py_ssize_t count = PyList_GET_SIZE(handed_.ptr());
    for (Py_ssize_t at = from; at < count; ++at) {
        PyObject* object = PyList_GET_ITEM(handed_.ptr(), at);
        if (record_of(object).client_order_id == client_order_id) {
            from = at + 1;
            return object;
        }
    }
    // A new order: it comes after every order still listed, so the earlier objects not passed are gone.
    from = count;
    return nullptr;
}

void ActiveOrderObjects::read_ahead(const kestrelon::trader::ActiveOrderList& orders, Py_ssize_t index,
                                    Py_ssize_t from) const {
    constexpr Py_ssize_t kNear = 4;  // its texts, once the object has come in
    constexpr Py_ssize_t kFar = 8;   // the object
    if (index + kNear < static_cast<Py_ssize_t>(orders.size())) {
        __builtin_prefetch(orders[static_cast<std::size_t>(index + kNear)].client_order_id.data());
    }
    if (!handed_) return;
    const Py_ssize_t handed = PyList_GET_SIZE(handed_.ptr());
    if (from + kFar < handed) {
        const char* object = reinterpret_cast<const char*>(PyList_GET_ITEM(handed_.ptr(), from + kFar));
        __builtin_prefetch(object);
        __builtin_prefetch(object + 64);
    }
    if (from + kNear < handed) {
        __builtin_prefetch(record_of(PyList_GET_ITEM(handed_.ptr(), from + kNear)).client_order_id.data());
    }
}

nb::object ActiveOrderObjects::list_of(const kestrelon::trader::ActiveOrderList& orders) {
    const auto count = static_cast<Py_ssize_t>(orders.size());
    nb::object objects = nb::steal(PyList_New(count));
    if (!objects.is_valid()) throw nb::python_error();
    Py_ssize_t from = 0;
    Py_ssize_t index = 0;
    for (const auto& order : orders) {
        read_ahead(orders, index, from);
        PyObject* last = earlier(order.client_order_id, from);
        // Held by `handed_` alone (the list it was handed out in is gone and nobody kept the object), and
        // its client order id is the order's.
        if (last != nullptr && bridge::held_alone(last) && shows(record_of(last).params, order.params)) {
            Py_INCREF(last);
            PyList_SET_ITEM(objects.ptr(), index++, last);
            continue;
        }
        auto converted = to_active_order(order);
        if (!converted) support::raise_exception(converted.error());
        PyList_SET_ITEM(objects.ptr(), index++, nb::cast(std::move(*converted)).release().ptr());
    }
    handed_ = bridge::PyRef(objects);
    // The handler's own list: what it does to it reaches neither the objects kept here nor a later call.
    nb::object list = nb::steal(PyList_GetSlice(objects.ptr(), 0, count));
    if (!list.is_valid()) throw nb::python_error();
    return list;
}

}  // namespace bindings::python::runtime

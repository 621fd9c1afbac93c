#include "bindings/python/runtime/handler_call_context.h"

#include <utility>

#include <nanobind/nanobind.h>

namespace bindings::python::runtime {

namespace nb = nanobind;

namespace {

using kestrelon::runtime::HandlerCall;

constexpr const char* kCapsuleName = "kestrelon.handler_call";

// The variable, made on first use and kept for the process.
PyObject* variable() {
    static PyObject* const made = PyContextVar_New("kestrelon_handler_call", nullptr);
    return made;
}

void free_call(PyObject* capsule) { delete static_cast<HandlerCall*>(PyCapsule_GetPointer(capsule, kCapsuleName)); }

// The variable's value naming `call`: a new reference, nullptr with the error set when it cannot be made.
PyObject* new_value(const HandlerCall& call) {
    auto* held = new HandlerCall(call);
    PyObject* capsule = PyCapsule_New(held, kCapsuleName, &free_call);
    if (capsule == nullptr) delete held;
    return capsule;
}

}  // namespace

HandlerCall current_handler_call() {
    PyObject* var = variable();
    if (var == nullptr) {
        PyErr_Clear();
        return {};
    }
    PyObject* value = nullptr;
    if (PyContextVar_Get(var, nullptr, &value) != 0) {
        PyErr_Clear();
        return {};
    }
    HandlerCall call;
    if (value != nullptr && PyCapsule_IsValid(value, kCapsuleName)) {
        call = *static_cast<HandlerCall*>(PyCapsule_GetPointer(value, kCapsuleName));
    }
    Py_XDECREF(value);
    return call;
}

HandlerCallScope::HandlerCallScope(const HandlerCall& call) {
    PyObject* var = variable();
    PyObject* capsule = var != nullptr ? new_value(call) : nullptr;
    if (capsule != nullptr) token_ = PyContextVar_Set(var, capsule);
    Py_XDECREF(capsule);
    // Without the variable the call's requests name no call, and a backtest refuses them: nothing is lost silently.
    if (token_ == nullptr) PyErr_Clear();
}

HandlerCallScope::~HandlerCallScope() {
    if (token_ == nullptr) return;
    if (PyContextVar_Reset(variable(), token_) != 0) PyErr_Clear();
    Py_DECREF(token_);
}

bool makes_coroutine_only(PyObject* handler) {
    PyObject* function = PyMethod_Check(handler) ? PyMethod_GET_FUNCTION(handler) : handler;
    if (!PyFunction_Check(function)) return false;
    const auto* code = reinterpret_cast<PyCodeObject*>(PyFunction_GET_CODE(function));
    return (code->co_flags & CO_COROUTINE) != 0;
}

namespace {

// The objects `object` refers to, as its type shows them to the garbage collector (gc.get_referents), up to
// `kRoom`; `count` is -1 when there are more, or they cannot be told.
struct Referents {
    static constexpr int kRoom = 40;
    PyObject* found[kRoom];
    int count = 0;
};

int note_referent(PyObject* object, void* referents) {
    auto* r = static_cast<Referents*>(referents);
    if (r->count == Referents::kRoom) return 1;
    r->found[r->count++] = object;
    return 0;
}

Referents referents_of(PyObject* object) {
    Referents r;
    const traverseproc traverse = Py_TYPE(object)->tp_traverse;
    if (traverse == nullptr || traverse(object, &note_referent, &r) != 0) r.count = -1;
    return r;
}

// A context's table of variables: the one object it refers to that is no context (the other is the context it
// was entered from, if any); nullptr when that cannot be told.
PyObject* vars_of(PyObject* context) {
    const Referents r = referents_of(context);
    PyObject* vars = nullptr;
    for (int i = 0; i < r.count; ++i) {
        if (Py_IS_TYPE(r.found[i], &PyContext_Type)) continue;
        if (vars != nullptr) return nullptr;
        vars = r.found[i];
    }
    return vars;
}

// The root of a table of variables when it holds `value` itself (borrowed: it lives as long as the table, which
// never changes); nullptr otherwise.
PyObject* root_holding(PyObject* vars, PyObject* value) {
    const Referents table = referents_of(vars);
    if (table.count != 1) return nullptr;
    const Referents root = referents_of(table.found[0]);
    for (int i = 0; i < root.count; ++i) {
        if (root.found[i] == value) return table.found[0];
    }
    return nullptr;
}

// The thread's current context (borrowed); nullptr before the thread has one.
PyObject* current_context() { return PyThreadState_Get()->context; }

}  // namespace

HandlerCallContexts::~HandlerCallContexts() { forget(); }

void HandlerCallContexts::forget() {
    Py_CLEAR(context_);
    root_ = nullptr;
    Py_CLEAR(vars_);
    Py_CLEAR(outer_vars_);
    Py_CLEAR(value_);
    named_ = nullptr;
}

bool HandlerCallContexts::reusable(PyObject* current) const {
    // Held here alone: the context (the last call's task has let it go), the value (here and in the table's root).
    if (context_ == nullptr || vars_ == nullptr || outer_vars_ == nullptr || Py_REFCNT(context_) != 1 ||
        Py_REFCNT(value_) != 2) {
        return false;
    }
    // The caller's variables are still those the context was copied from, and the context's own are as made.
    if (current == nullptr || vars_of(current) != outer_vars_ || vars_of(context_) != vars_) return false;
    // The table is this context's alone (a copy of the context would share it), and so is its root, which holds the
    // value itself (a table made from this one would share the root or hold the value too).
    return Py_REFCNT(vars_) == 2 && Py_REFCNT(root_) == 1;
}

HandlerCall HandlerCallContexts::next_call(const HandlerCall& last) {
    found_reusable_ = reusable(current_context());
    const bool named = found_reusable_ && named_->same_call(last);
    return HandlerCall::begin_after(last, named ? 2 : 1);
}

nb::object HandlerCallContexts::context_for(const HandlerCall& call) {
    const bool found = std::exchange(found_reusable_, false);
    if (found || reusable(current_context())) {
        *named_ = call;
        return nb::borrow(context_);
    }
    forget();
    nb::object context = nb::steal(PyContext_CopyCurrent());
    if (!context.is_valid()) throw nb::python_error();
    PyObject* var = variable();
    nb::object value = nb::steal(var != nullptr ? new_value(call) : nullptr);
    if (!value.is_valid() || PyContext_Enter(context.ptr()) != 0) {
        PyErr_Clear();
        return context;
    }
    PyObject* outer_vars = vars_of(context.ptr());
    PyObject* token = PyContextVar_Set(var, value.ptr());
    if (PyContext_Exit(context.ptr()) != 0 || token == nullptr) {
        PyErr_Clear();
        Py_XDECREF(token);
        return context;
    }
    Py_DECREF(token);
    // Kept to be handed out again, when the tables could be told (else it is this call's alone).
    PyObject* vars = vars_of(context.ptr());
    PyObject* root = vars != nullptr ? root_holding(vars, value.ptr()) : nullptr;
    if (outer_vars != nullptr && root != nullptr && outer_vars != vars) {
        context_ = nb::object(context).release().ptr();
        vars_ = Py_NewRef(vars);
        root_ = root;
        outer_vars_ = Py_NewRef(outer_vars);
        value_ = value.release().ptr();
        named_ = static_cast<HandlerCall*>(PyCapsule_GetPointer(value_, kCapsuleName));
    }
    return context;
}

}  // namespace bindings::python::runtime

#include "bindings/python/bridge/handler_start.h"

#include <nanobind/nanobind.h>

namespace bindings::python::bridge {

namespace nb = nanobind;

namespace {

// Taken from the helpers once; kept for the rest of the process.
struct Helpers {
    PyObject* task_type = nullptr;      // HandlerTask
    PyObject* current_tasks = nullptr;  // asyncio's loop -> running task
    PyObject* enter_task = nullptr;
    PyObject* leave_task = nullptr;
    PyObject* ensure_future = nullptr;
    PyObject* get_running_loop = nullptr;
    PyObject* future_set_exception = nullptr;  // asyncio's Python Future.set_exception
    PyObject* finished = nullptr;              // the FINISHED state
    // Attribute names.
    PyObject* loop = nullptr;
    PyObject* callbacks = nullptr;
    PyObject* coro = nullptr;
    PyObject* context = nullptr;
    PyObject* state = nullptr;
    PyObject* result = nullptr;
    PyObject* must_cancel = nullptr;
    PyObject* first_step_ended = nullptr;
    PyObject* first_step_waits = nullptr;
};
Helpers helpers;

// The task of the last call that nobody kept, reset, ready for the next call; taken while a call runs (a
// handler may start another).
PyObject* spare_task = nullptr;

PyObject* intern(const char* text) {
    PyObject* name = PyUnicode_InternFromString(text);
    if (name == nullptr) throw nb::python_error();
    return name;
}

PyObject* take(PyObject* helpers_scope, const char* name) {
    PyObject* value = PyDict_GetItemString(helpers_scope, name);  // borrowed
    if (value == nullptr) throw std::runtime_error(std::string("bridge helpers lack ") + name);
    Py_INCREF(value);
    return value;
}

// Whether only the caller holds `object`: one reference and no weak reference.
bool held_alone(PyObject* object) {
    if (Py_REFCNT(object) != 1) return false;
    const Py_ssize_t offset = Py_TYPE(object)->tp_weaklistoffset;
    return offset <= 0 || *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(object) + offset) == nullptr;
}

// The task's attributes as a new task of the call has them; every other attribute goes (the class gives the
// rest: pending, not cancelled, not named yet).
bool set_up(PyObject* task, PyObject* coro, PyObject* loop, PyObject* context) {
    PyObject* callbacks = PyList_New(0);
    if (callbacks == nullptr) return false;
    const bool ok = PyObject_SetAttr(task, helpers.loop, loop) == 0 &&
                    PyObject_SetAttr(task, helpers.callbacks, callbacks) == 0 &&
                    PyObject_SetAttr(task, helpers.coro, coro) == 0 &&
                    PyObject_SetAttr(task, helpers.context, context) == 0;
    Py_DECREF(callbacks);
    return ok;
}

// Empties the task's own attributes, so that it holds nothing of its last call.
bool clear(PyObject* task) {
    PyObject* dict = PyObject_GenericGetDict(task, nullptr);
    if (dict == nullptr) return false;
    PyDict_Clear(dict);
    Py_DECREF(dict);
    return true;
}

// A task for the call: the spare one when there is one, else a new HandlerTask.
PyObject* new_task(PyObject* coro, PyObject* loop, PyObject* context) {
    if (PyObject* task = spare_task) {
        spare_task = nullptr;
        if (clear(task) && set_up(task, coro, loop, context)) return task;
        Py_DECREF(task);
        return nullptr;
    }
    PyObject* args[] = {coro, loop, context};
    return PyObject_Vectorcall(helpers.task_type, args, 3, nullptr);
}

// A finished task nobody else holds becomes the spare: emptied and marked finished (a pending task that is
// destroyed is reported).
void keep_as_spare(PyObject* task) {
    if (spare_task == nullptr && clear(task) && PyObject_SetAttr(task, helpers.state, helpers.finished) == 0) {
        spare_task = task;
        return;
    }
    PyErr_Clear();
    Py_DECREF(task);
}

bool call_two(PyObject* function, PyObject* a, PyObject* b) {
    PyObject* args[] = {a, b};
    PyObject* result = PyObject_Vectorcall(function, args, 2, nullptr);
    Py_XDECREF(result);
    return result != nullptr;
}

PyObject* call_method_one(PyObject* self, PyObject* name, PyObject* arg) {
    return PyObject_CallMethodOneArg(self, name, arg);
}

// Whether the step left work for asyncio's own ending of a task: a cancellation asked for, or done callbacks.
int needs_full_ending(PyObject* task) {
    PyObject* must_cancel = PyObject_GetAttr(task, helpers.must_cancel);
    if (must_cancel == nullptr) return -1;
    const int cancel = PyObject_IsTrue(must_cancel);
    Py_DECREF(must_cancel);
    if (cancel != 0) return cancel;
    PyObject* callbacks = PyObject_GetAttr(task, helpers.callbacks);
    if (callbacks == nullptr) return -1;
    const int any = PyObject_IsTrue(callbacks);
    Py_DECREF(callbacks);
    return any;
}

// The exception being raised, normalised, with its traceback; clears the error indicator.
PyObject* fetch_exception() {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return value;
}

// Raises `error` again (its reference is taken), with its traceback.
void raise_again(PyObject* error) {
    PyObject* traceback = PyException_GetTraceback(error);
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(error));
    Py_INCREF(type);
    PyErr_Restore(type, error, traceback);
}

PyObject* step_fastcall(PyObject*, PyObject* const* args, Py_ssize_t count) {
    if (count < 1 || count > 2) {
        PyErr_SetString(PyExc_TypeError, "step(awaitable, loop=None)");
        return nullptr;
    }
    return start_handler(args[0], count == 2 && args[1] != Py_None ? args[1] : nullptr);
}

PyMethodDef step_definition{"step", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(step_fastcall)),
                            METH_FASTCALL, "Starts a handler's awaitable as a task of its own (see handler_start.h)."};

}  // namespace

void load_handler_start(PyObject* scope) {
    if (helpers.task_type != nullptr) return;
    helpers.task_type = take(scope, "HandlerTask");
    helpers.current_tasks = take(scope, "_current_tasks");
    helpers.enter_task = take(scope, "_enter_task");
    helpers.leave_task = take(scope, "_leave_task");
    helpers.ensure_future = take(scope, "_ensure_future");
    helpers.get_running_loop = take(scope, "_get_running_loop");
    PyObject* future = take(scope, "_PyFuture");
    helpers.future_set_exception = PyObject_GetAttrString(future, "set_exception");
    Py_DECREF(future);
    if (helpers.future_set_exception == nullptr) throw nb::python_error();
    helpers.finished = take(scope, "_FINISHED");
    helpers.loop = intern("_loop");
    helpers.callbacks = intern("_callbacks");
    helpers.coro = intern("_coro");
    helpers.context = intern("_context");
    helpers.state = intern("_state");
    helpers.result = intern("_result");
    helpers.must_cancel = intern("_must_cancel");
    helpers.first_step_ended = intern("_kn_first_step_ended");
    helpers.first_step_waits = intern("_kn_first_step_waits");
}

PyObject* step_function_object() {
    PyObject* function = PyCFunction_New(&step_definition, nullptr);
    if (function == nullptr) throw nb::python_error();
    return function;
}

PyObject* start_handler(PyObject* awaitable, PyObject* loop_or_null) {
    if (!PyCoro_CheckExact(awaitable)) return PyObject_CallOneArg(helpers.ensure_future, awaitable);
    nb::object loop = loop_or_null != nullptr ? nb::borrow(loop_or_null)
                                              : nb::steal(PyObject_CallNoArgs(helpers.get_running_loop));
    if (!loop.is_valid()) return nullptr;
    nb::object context = nb::steal(PyContext_CopyCurrent());
    if (!context.is_valid()) return nullptr;
    nb::object task = nb::steal(new_task(awaitable, loop.ptr(), context.ptr()));
    if (!task.is_valid()) return nullptr;

    nb::object outer = nb::borrow(PyDict_GetItemWithError(helpers.current_tasks, loop.ptr()));
    if (!outer.is_valid() && PyErr_Occurred()) return nullptr;
    if (outer.is_valid() && !call_two(helpers.leave_task, loop.ptr(), outer.ptr())) return nullptr;
    if (!call_two(helpers.enter_task, loop.ptr(), task.ptr())) {
        if (outer.is_valid()) {
            PyObject* error = fetch_exception();
            (void)call_two(helpers.enter_task, loop.ptr(), outer.ptr());
            if (error != nullptr) raise_again(error);
        }
        return nullptr;
    }

    // The first step, in the task's own context.
    PyObject* yielded = nullptr;
    PySendResult sent = PYGEN_ERROR;
    if (PyContext_Enter(context.ptr()) == 0) {
        sent = PyIter_Send(awaitable, Py_None, &yielded);
        PyObject* pending = sent == PYGEN_ERROR ? fetch_exception() : nullptr;
        if (PyContext_Exit(context.ptr()) != 0) PyErr_Clear();
        if (pending != nullptr) raise_again(pending);
    }
    nb::object value = nb::steal(yielded);

    // What asyncio's task step does with the outcome, while the task is still the running one.
    nb::object answer;            // the call's result; invalid with the error set when it failed
    PyObject* raising = nullptr;  // KeyboardInterrupt or SystemExit: set on the task, then raised on
    bool returned = false;        // finished normally, nobody waiting on it: see below
    if (sent == PYGEN_RETURN) {
        const int full = needs_full_ending(task.ptr());
        if (full > 0) {
            nb::object stop = nb::steal(PyObject_CallOneArg(PyExc_StopIteration, value.ptr()));
            if (stop.is_valid()) {
                nb::object ended = nb::steal(call_method_one(task.ptr(), helpers.first_step_ended, stop.ptr()));
                if (ended.is_valid()) answer = task;
            }
        } else if (full == 0) {
            returned = true;
            answer = nb::none();
        }
    } else if (sent == PYGEN_NEXT) {
        nb::object waits = nb::steal(call_method_one(task.ptr(), helpers.first_step_waits, value.ptr()));
        if (waits.is_valid()) answer = task;
    } else if (PyObject* error = fetch_exception(); error == nullptr) {
        PyErr_SetString(PyExc_SystemError, "a handler's step failed without an exception");
    } else if (PyErr_GivenExceptionMatches(error, PyExc_KeyboardInterrupt) ||
               PyErr_GivenExceptionMatches(error, PyExc_SystemExit)) {
        PyObject* args[] = {task.ptr(), error};
        PyObject* set = PyObject_Vectorcall(helpers.future_set_exception, args, 2, nullptr);
        Py_XDECREF(set);
        PyErr_Clear();
        raising = error;
    } else {
        nb::object ended = nb::steal(call_method_one(task.ptr(), helpers.first_step_ended, error));
        Py_DECREF(error);
        if (ended.is_valid()) answer = task;
    }

    // The task stops running here; the one that ran before goes on.
    PyObject* failure = answer.is_valid() || raising != nullptr ? nullptr : fetch_exception();
    const bool left = call_two(helpers.leave_task, loop.ptr(), task.ptr());
    const bool back = left && (!outer.is_valid() || call_two(helpers.enter_task, loop.ptr(), outer.ptr()));
    if (!left || !back) {
        Py_XDECREF(failure);
        Py_XDECREF(raising);
        return nullptr;
    }
    if (raising != nullptr) {
        raise_again(raising);
        return nullptr;
    }
    if (failure != nullptr || !answer.is_valid()) {
        if (failure != nullptr) raise_again(failure);
        return nullptr;
    }
    if (returned) {
        if (held_alone(task.ptr())) {
            // Nobody can see the task any more: it needs no result, and serves the next call.
            keep_as_spare(task.release().ptr());
        } else if (PyObject_SetAttr(task.ptr(), helpers.state, helpers.finished) != 0 ||
                   PyObject_SetAttr(task.ptr(), helpers.result, value.ptr()) != 0) {
            return nullptr;  // (finished without the callbacks' round: nobody waits on it)
        }
    }
    return answer.release().ptr();
}

}  // namespace bindings::python::bridge

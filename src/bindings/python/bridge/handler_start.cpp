#include "bindings/python/bridge/handler_start.h"

#include "bindings/python/bridge/py_ref.h"

#include <stdexcept>
#include <string>
#include <utility>

#include <nanobind/nanobind.h>

namespace bindings::python::bridge {

namespace nb = nanobind;

namespace {

// Taken from the helpers once; kept for the rest of the process.
struct Helpers {
    PyObject* task_type = nullptr;      // HandlerTask
    PyObject* current_tasks = nullptr;  // asyncio's loop -> running task (a dict)
    PyObject* ensure_future = nullptr;
    PyObject* get_running_loop = nullptr;
    PyObject* future_set_exception = nullptr;  // asyncio's Python Future.set_exception
    PyObject* finished = nullptr;              // the FINISHED state
    PyObject* pending = nullptr;               // the PENDING state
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

// A task and its own attributes, which are plain values in its dict (none of them is a descriptor).
struct Task {
    nb::object object;
    nb::object dict;

    bool set(PyObject* name, PyObject* value) const { return PyDict_SetItem(dict.ptr(), name, value) == 0; }
    // The attribute when the task has its own, else nullptr (check PyErr_Occurred).
    PyObject* own(PyObject* name) const { return PyDict_GetItemWithError(dict.ptr(), name); }
};

// The attributes of a task the call sets up (the class gives the rest: not cancelled, not named yet).
bool set_up(const Task& task, PyObject* coro, PyObject* loop, PyObject* context) {
    nb::object callbacks = nb::steal(PyList_New(0));
    return callbacks.is_valid() && task.set(helpers.loop, loop) && task.set(helpers.callbacks, callbacks.ptr()) &&
           task.set(helpers.coro, coro) && task.set(helpers.context, context) &&
           task.set(helpers.state, helpers.pending);
}

// A task for the call: the spare one when there is one, else a new HandlerTask. Invalid with the error set
// on failure.
Task new_task(PyObject* coro, PyObject* loop, PyObject* context) {
    Task task;
    if (PyObject* spare = spare_task) {
        spare_task = nullptr;
        task.object = nb::steal(spare);
        task.dict = nb::steal(PyObject_GenericGetDict(spare, nullptr));
        if (!task.dict.is_valid() || !set_up(task, coro, loop, context)) return Task{};
        return task;
    }
    PyObject* args[] = {coro, loop, context};
    task.object = nb::steal(PyObject_Vectorcall(helpers.task_type, args, 3, nullptr));
    if (!task.object.is_valid()) return Task{};
    task.dict = nb::steal(PyObject_GenericGetDict(task.object.ptr(), nullptr));
    if (!task.dict.is_valid()) return Task{};
    return task;
}

// A finished task nobody else holds becomes the spare: emptied of everything of its call and marked finished.
// It is marked finished even when it is not kept (another thread's loop may have left a spare meanwhile): asyncio
// reports a task destroyed while it reads as pending, and an emptied one has no loop to report it to.
void keep_as_spare(Task task) {
    PyDict_Clear(task.dict.ptr());
    if (!task.set(helpers.state, helpers.finished)) {
        PyErr_Clear();
        return;
    }
    if (spare_task == nullptr) spare_task = task.object.release().ptr();
}

// The task running on `loop` becomes `task`: asyncio's `_leave_task(loop, outer)` for the one running now, if
// any, then `_enter_task(loop, task)`, as one change of asyncio's table of running tasks (which its own C
// task changes the same way).
bool switch_to(PyObject* loop, PyObject* task) { return PyDict_SetItem(helpers.current_tasks, loop, task) == 0; }

// `task` stops running on `loop` and `outer` (or nullptr) goes on: `_leave_task(loop, task)`, with its check,
// then `_enter_task(loop, outer)`.
bool switch_back(PyObject* loop, PyObject* task, PyObject* outer) {
    PyObject* running = PyDict_GetItemWithError(helpers.current_tasks, loop);
    if (running != task) {
        if (running == nullptr && PyErr_Occurred()) return false;
        PyErr_Format(PyExc_RuntimeError, "Leaving task %R does not match the current task %R.", task,
                     running != nullptr ? running : Py_None);
        return false;
    }
    if (outer != nullptr) return PyDict_SetItem(helpers.current_tasks, loop, outer) == 0;
    return PyDict_DelItem(helpers.current_tasks, loop) == 0;
}

PyObject* call_method_one(PyObject* self, PyObject* name, PyObject* arg) {
    return PyObject_CallMethodOneArg(self, name, arg);
}

// Whether the step left work for asyncio's own ending of a task: a cancellation asked for, or done callbacks.
int needs_full_ending(const Task& task) {
    if (PyObject* must_cancel = task.own(helpers.must_cancel)) {
        const int cancel = PyObject_IsTrue(must_cancel);
        if (cancel != 0) return cancel;
    } else if (PyErr_Occurred()) {
        return -1;
    }
    PyObject* callbacks = task.own(helpers.callbacks);
    if (callbacks == nullptr) return PyErr_Occurred() ? -1 : 0;
    return PyObject_IsTrue(callbacks);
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
    if (count < 1 || count > 3) {
        PyErr_SetString(PyExc_TypeError, "step(awaitable, loop=None, method=None)");
        return nullptr;
    }
    const char* method = nullptr;
    if (count == 3 && args[2] != Py_None) {
        method = PyUnicode_AsUTF8(args[2]);
        if (method == nullptr) return nullptr;
    }
    return start_handler(args[0], count >= 2 && args[1] != Py_None ? args[1] : nullptr, nullptr, method);
}

// What cannot be awaited, handed to `ensure_future` in place of a handler's coroutine: asyncio's TypeError ("An
// asyncio.Future, a coroutine or an awaitable is required") named for the handler, whose plain `def` made it.
PyObject* ensure_future_of(PyObject* awaitable, const char* method) {
    PyObject* future = PyObject_CallOneArg(helpers.ensure_future, awaitable);
    if (future != nullptr || method == nullptr || !PyErr_ExceptionMatches(PyExc_TypeError)) return future;
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError,
                 "%s returned %s, which cannot be awaited: a strategy's handler is a coroutine function, written "
                 "`async def %s(self, ...)`",
                 method, awaitable == Py_None ? "None" : Py_TYPE(awaitable)->tp_name, method);
    return nullptr;
}

PyMethodDef step_definition{"step", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(step_fastcall)),
                            METH_FASTCALL, "Starts a handler's awaitable as a task of its own (see handler_start.h)."};

}  // namespace

void load_handler_start(PyObject* scope) {
    if (helpers.task_type != nullptr) return;
    helpers.task_type = take(scope, "HandlerTask");
    helpers.current_tasks = take(scope, "_current_tasks");
    if (!PyDict_Check(helpers.current_tasks)) throw std::runtime_error("asyncio keeps its running tasks otherwise");
    helpers.ensure_future = take(scope, "_ensure_future");
    helpers.get_running_loop = take(scope, "_get_running_loop");
    PyObject* future = take(scope, "_PyFuture");
    helpers.future_set_exception = PyObject_GetAttrString(future, "set_exception");
    Py_DECREF(future);
    if (helpers.future_set_exception == nullptr) throw nb::python_error();
    helpers.finished = take(scope, "_FINISHED");
    helpers.pending = take(scope, "_PENDING");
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

PyObject* start_handler(PyObject* awaitable, PyObject* loop_or_null, PyObject* context_or_null, const char* method) {
    if (!PyCoro_CheckExact(awaitable)) return ensure_future_of(awaitable, method);
    nb::object loop =
        loop_or_null != nullptr ? nb::borrow(loop_or_null) : nb::steal(PyObject_CallNoArgs(helpers.get_running_loop));
    if (!loop.is_valid()) return nullptr;
    nb::object context = context_or_null != nullptr ? nb::borrow(context_or_null) : nb::steal(PyContext_CopyCurrent());
    if (!context.is_valid()) return nullptr;
    Task task = new_task(awaitable, loop.ptr(), context.ptr());
    if (!task.object.is_valid()) return nullptr;

    // The task running here (the replay's, say) is left for the step and resumed after it.
    nb::object outer = nb::borrow(PyDict_GetItemWithError(helpers.current_tasks, loop.ptr()));
    if (!outer.is_valid() && PyErr_Occurred()) return nullptr;
    if (!switch_to(loop.ptr(), task.object.ptr())) return nullptr;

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
        const int full = needs_full_ending(task);
        if (full > 0) {
            nb::object stop = nb::steal(PyObject_CallOneArg(PyExc_StopIteration, value.ptr()));
            if (stop.is_valid()) {
                nb::object ended = nb::steal(call_method_one(task.object.ptr(), helpers.first_step_ended, stop.ptr()));
                if (ended.is_valid()) answer = task.object;
            }
        } else if (full == 0) {
            returned = true;
            answer = nb::none();
        }
    } else if (sent == PYGEN_NEXT) {
        nb::object waits = nb::steal(call_method_one(task.object.ptr(), helpers.first_step_waits, value.ptr()));
        if (waits.is_valid()) answer = task.object;
    } else if (PyObject* error = fetch_exception(); error == nullptr) {
        PyErr_SetString(PyExc_SystemError, "a handler's step failed without an exception");
    } else if (PyErr_GivenExceptionMatches(error, PyExc_KeyboardInterrupt) ||
               PyErr_GivenExceptionMatches(error, PyExc_SystemExit)) {
        PyObject* args[] = {task.object.ptr(), error};
        PyObject* set = PyObject_Vectorcall(helpers.future_set_exception, args, 2, nullptr);
        Py_XDECREF(set);
        PyErr_Clear();
        raising = error;
    } else {
        nb::object ended = nb::steal(call_method_one(task.object.ptr(), helpers.first_step_ended, error));
        Py_DECREF(error);
        if (ended.is_valid()) answer = task.object;
    }

    // The task stops running here; the one that ran before goes on.
    PyObject* failure = answer.is_valid() || raising != nullptr ? nullptr : fetch_exception();
    if (!switch_back(loop.ptr(), task.object.ptr(), outer.ptr())) {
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
        if (held_alone(task.object.ptr())) {
            // Nobody can see the task any more: it needs no result, and serves the next call.
            keep_as_spare(std::move(task));
        } else if (!task.set(helpers.state, helpers.finished) || !task.set(helpers.result, value.ptr())) {
            return nullptr;  // (finished without the callbacks' round: nobody waits on it)
        }
    }
    return answer.release().ptr();
}

}  // namespace bindings::python::bridge

#include "bindings/python/bridge/python_helpers.h"

namespace bindings::python::bridge {

namespace nb = nanobind;

namespace {

constexpr const char* kSource = R"PY(
import asyncio
from types import CoroutineType

_ensure_future = asyncio.ensure_future
_get_running_loop = asyncio.get_running_loop
_CancelledError = asyncio.CancelledError


class RunFuture(asyncio.Future):
    _kn_on_cancel = None
    _kn_cancel_requested = False
    _kn_cancel_message = None

    def cancel(self, msg=None):
        if self.done():
            return False
        if not self._kn_cancel_requested:
            self._kn_cancel_requested = True
            self._kn_cancel_message = msg
            hook = self._kn_on_cancel
            if hook is not None:
                hook()
        return True

    def _kn_finish_cancelled(self):
        return asyncio.Future.cancel(self, self._kn_cancel_message)


class _Resume:
    """Continues a coroutine that was stepped outside any task, from the point where it waits."""

    __slots__ = ("_coro", "_pending")

    def __init__(self, coro, pending):
        self._coro = coro
        self._pending = pending

    def __await__(self):
        coro, value = self._coro, self._pending
        self._coro = self._pending = None
        while True:
            try:
                sent = yield value
            except BaseException as exc:
                try:
                    value = coro.throw(exc)
                except StopIteration as stop:
                    return stop.value
            else:
                try:
                    value = coro.send(sent)
                except StopIteration as stop:
                    return stop.value


def _outcome(task):
    if task.cancelled():
        return _CancelledError()
    return task.exception()


def resume(coro, pending, done):
    task = _ensure_future(_Resume(coro, pending))
    task.add_done_callback(lambda task: done(_outcome(task)))


def drive(awaitable, done):
    if type(awaitable) is CoroutineType:
        try:
            pending = awaitable.send(None)
        except StopIteration:
            done(None)
            return
        except (KeyboardInterrupt, SystemExit) as exc:
            done(exc)
            raise
        except BaseException as exc:
            done(exc)
            return
        task = _ensure_future(_Resume(awaitable, pending))
    else:
        try:
            task = _ensure_future(awaitable)
        except BaseException as exc:
            done(exc)
            return
    task.add_done_callback(lambda task: done(_outcome(task)))


class _Replay:
    """Runs a backtest replay stepper (replay_stepper.h) on this loop until the replay ends."""

    __slots__ = ("_stepper", "_limit")

    def __init__(self, stepper, limit):
        self._stepper = stepper
        self._limit = limit

    def __await__(self):
        stepper, limit = self._stepper, self._limit
        loop = _get_running_loop()
        while True:
            pause, first, second = stepper.run()
            if pause == 0:
                return
            if pause == 1:
                yield
            elif pause == 3:
                stepper.update_ended((yield from first))
            else:
                try:
                    task = _ensure_future(first if pause == 4 else _Resume(first, second))
                except BaseException as exc:
                    stepper.handler_ended(exc, False)
                    continue
                waiter = loop.create_future()

                def wake(_=None, waiter=waiter):
                    if not waiter.done():
                        waiter.set_result(None)

                timer = loop.call_later(limit, wake)
                task.add_done_callback(wake)
                try:
                    yield from waiter
                finally:
                    timer.cancel()
                    task.remove_done_callback(wake)
                if task.done():
                    stepper.handler_ended(_outcome(task), False)
                else:
                    stepper.handler_ended(None, True)


def replay(stepper, limit, done):
    task = _ensure_future(_Replay(stepper, limit))
    task.add_done_callback(lambda task: done(_outcome(task)))
)PY";

PyObject* run_future = nullptr;
PyObject* drive = nullptr;
PyObject* resume = nullptr;
PyObject* replay = nullptr;

}  // namespace

void load_python_helpers() {
    if (drive != nullptr) return;
    nb::dict scope;
    scope["__name__"] = "kestrelon._bridge";
    scope["__builtins__"] = nb::module_::import_("builtins");
    nb::object code = nb::steal(Py_CompileString(kSource, "<kestrelon bridge>", Py_file_input));
    if (!code.is_valid()) throw nb::python_error();
    nb::object result = nb::steal(PyEval_EvalCode(code.ptr(), scope.ptr(), scope.ptr()));
    if (!result.is_valid()) throw nb::python_error();
    // Kept for the rest of the process (never released, so nothing touches them during finalisation).
    run_future = nb::object(scope["RunFuture"]).release().ptr();
    drive = nb::object(scope["drive"]).release().ptr();
    resume = nb::object(scope["resume"]).release().ptr();
    replay = nb::object(scope["replay"]).release().ptr();
}

nb::handle run_future_type() { return run_future; }
nb::handle drive_function() { return drive; }
nb::handle resume_function() { return resume; }
nb::handle replay_function() { return replay; }

}  // namespace bindings::python::bridge

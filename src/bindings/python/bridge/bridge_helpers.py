"""The pieces of the bridge that are plainest in Python itself. Compiled into the extension module at build
time and run once when it is imported (see python_helpers.h)."""

import asyncio
from asyncio import tasks as _tasks

_ensure_future = asyncio.ensure_future
_get_running_loop = asyncio.get_running_loop
_CancelledError = asyncio.CancelledError
_current_tasks = _tasks._current_tasks
_register_task = _tasks._register_task
_task_names = _tasks._task_name_counter
_PyFuture = asyncio.futures._PyFuture
_get_loop = asyncio.futures._get_loop
_FINISHED = asyncio.futures._FINISHED
_PENDING = asyncio.futures._PENDING


class RunFuture(asyncio.Future):
    """A future whose cancellation asks the work behind it to wind down and becomes cancelled only when it has."""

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

    # It is also a coroutine that awaits itself, so that what takes only coroutines (asyncio.create_task,
    # TaskGroup.create_task) takes it: the task ends as the run does, and cancelling the task cancels the run,
    # the task ending once the run has wound down.
    _kn_waiting = None

    def send(self, value):
        if self._kn_waiting is None:
            self._kn_waiting = self.__await__()
        return self._kn_waiting.send(value)

    def throw(self, exc, value=None, traceback=None):
        if isinstance(exc, type):
            exc = exc() if value is None else value
        if isinstance(exc, _CancelledError) and not self.done():
            # Cancelled before the task first waited: the run is asked to wind down, and waited for.
            self.cancel(exc.args[0] if exc.args else None)
            self._kn_waiting = self.__await__()
            return self._kn_waiting.send(None)
        if self._kn_waiting is None:
            self._kn_waiting = self.__await__()
        return self._kn_waiting.throw(exc)

    def close(self):
        self._kn_waiting = None


class HandlerTask(_tasks._PyTask):
    """The task a strategy handler runs as. Its first step runs at once, where the handler is called, instead of
    one loop turn later (`step`): a handler that finishes without waiting costs no turn of the loop, and one that
    waits goes on as this same task. Inside it `current_task()`, cancellation, `asyncio.timeout` and context
    variables behave as in any task (each call runs in its own copy of the caller's context)."""

    # What asyncio's own Task sets up, without scheduling the first step and without the registration that only a
    # task that waits needs.
    _num_cancels_requested = 0
    _must_cancel = False
    _fut_waiter = None

    def __init__(self, coro, loop, context):
        self._loop = loop
        self._callbacks = []
        self._coro = coro
        self._context = context

    def __getattr__(self, name):
        if name == "_name":  # named on first use
            self._name = f"Task-{_task_names()}"
            return self._name
        raise AttributeError(name)

    def _kn_first_step_ended(self, exc):
        """What asyncio's task step does when the coroutine raised `exc` (StopIteration included)."""
        if isinstance(exc, StopIteration):
            if self._must_cancel:
                self._must_cancel = False
                _PyFuture.cancel(self, msg=self._cancel_message)
            else:
                _PyFuture.set_result(self, exc.value)
        elif isinstance(exc, _CancelledError):
            self._cancelled_exc = exc
            _PyFuture.cancel(self)
        else:
            _PyFuture.set_exception(self, exc)

    def _kn_first_step_waits(self, result):
        """What asyncio's task step does when the coroutine yielded `result`."""
        loop = self._loop
        blocking = getattr(result, "_asyncio_future_blocking", None)
        if blocking is not None:
            if _get_loop(result) is not loop:
                error = RuntimeError(f"Task {self!r} got Future {result!r} attached to a different loop")
                loop.call_soon(self._Task__step, error, context=self._context)
            elif blocking:
                if result is self:
                    error = RuntimeError(f"Task cannot await on itself: {self!r}")
                    loop.call_soon(self._Task__step, error, context=self._context)
                else:
                    result._asyncio_future_blocking = False
                    result.add_done_callback(self._Task__wakeup, context=self._context)
                    self._fut_waiter = result
                    if self._must_cancel:
                        if result.cancel(msg=self._cancel_message):
                            self._must_cancel = False
            else:
                error = RuntimeError(f"yield was used instead of yield from in task {self!r} with {result!r}")
                loop.call_soon(self._Task__step, error, context=self._context)
        elif result is None:
            loop.call_soon(self._Task__step, context=self._context)
        else:
            loop.call_soon(self._Task__step, RuntimeError(f"Task got bad yield: {result!r}"), context=self._context)
        _register_task(self)


# step(awaitable, loop=None): starts a handler's awaitable as a task of its own, its first step at once; None when
# it has finished normally, else its task. Installed by the module (handler_start.cpp), which drives the
# HandlerTask above.
step = None


def outcome(task):
    """None when the task ended normally, else the exception it ended with (CancelledError when cancelled)."""
    if task.cancelled():
        return _CancelledError()
    return task.exception()


def drive(awaitable, done):
    """Runs a handler's awaitable (see `step`) and calls `done(None)` or `done(exception)` when it has ended."""
    try:
        task = step(awaitable)
    except (KeyboardInterrupt, SystemExit) as exc:
        done(exc)
        raise
    except BaseException as exc:
        done(exc)
        return
    if task is None:
        done(None)
    elif task.done():
        done(outcome(task))
    else:
        task.add_done_callback(lambda task: done(outcome(task)))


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
            pause, task = stepper.run()
            if pause == 0:
                return
            if pause == 1:
                yield
            elif pause == 3:
                stepper.update_ended((yield from task))
            else:
                # A handler that waits: at most `limit` seconds, then it is left running.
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
                    stepper.handler_ended(outcome(task), False)
                else:
                    stepper.handler_ended(None, True)


def replay(stepper, limit, done):
    """Runs the stepper as a task of this loop and calls `done` as `drive` does."""
    task = _ensure_future(_Replay(stepper, limit))
    task.add_done_callback(lambda task: done(outcome(task)))


def traceback_text(exception):
    """The exception's traceback as Python prints it."""
    import traceback

    return "".join(traceback.format_exception(exception))


def _started_by_multiprocessing():
    """Whether multiprocessing started this process (a Pool's worker, a Process): its parent ends it with SIGTERM
    (Pool.terminate, Process.terminate) and waits for it to go, so SIGTERM keeps its default there. A spawned child
    has no parent process yet while it imports the parent's main module; it is marked as inheriting then."""
    import sys

    multiprocessing = sys.modules.get("multiprocessing")
    if multiprocessing is None:
        return False
    return (multiprocessing.parent_process() is not None or
            getattr(multiprocessing.current_process(), "_inheriting", False))


class _RunSignals:
    """The signals that reach the runs going on in the main thread. While one goes on: SIGTERM (what service
    managers send) ends every run as Ctrl-C does, unless the process has a SIGTERM handler of its own or
    multiprocessing started it; a SIGINT is
    first told to the runs (so that a cancelled run knows Ctrl-C cancelled it), then handled by the handler in
    place, which asyncio.run's cancels the running task with. A handler installed while they run (the strategy's)
    is kept: only the ones put in place here are taken away, once the last run has ended."""

    def __init__(self):
        self.runs = []  # each run's on_signal(name)
        self.undo = []

    def tell(self, name):
        for on_signal in list(self.runs):
            on_signal(name)

    def watch(self, future, on_signal):
        import threading

        if threading.current_thread() is not threading.main_thread():
            return  # only the main thread's handlers are run
        if not self.runs:
            self.install()
        self.runs.append(on_signal)
        future.add_done_callback(lambda _: self.ended(on_signal))

    def ended(self, on_signal):
        self.runs.remove(on_signal)
        if not self.runs:
            undo, self.undo = self.undo, []
            for step in undo:
                step()

    def install(self):
        import signal

        if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL and not _started_by_multiprocessing():
            self.put_in_place(signal.SIGTERM, lambda signum, frame: self.tell("SIGTERM"))
        previous = signal.getsignal(signal.SIGINT)
        if callable(previous):
            def noting(signum, frame):
                self.tell("SIGINT")
                return previous(signum, frame)

            self.put_in_place(signal.SIGINT, noting)

    def put_in_place(self, signum, handler):
        """`handler` for `signum` until the last run has ended; then the one it replaced is back, unless another
        has replaced `handler` meanwhile."""
        import signal

        previous = signal.signal(signum, handler)

        def restore():
            if signal.getsignal(signum) is handler:
                signal.signal(signum, previous)

        self.undo.append(restore)


_run_signals = _RunSignals()


def watch_run_signals(future, on_signal):
    """While the run behind `future` goes on: `on_signal("SIGTERM")` on SIGTERM, `on_signal("SIGINT")` before
    Ctrl-C's own handling (see _RunSignals)."""
    _run_signals.watch(future, on_signal)

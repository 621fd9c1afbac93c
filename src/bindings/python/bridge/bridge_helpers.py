"""The pieces of the bridge that are plainest in Python itself. Compiled into the extension module at build
time and run once when it is imported (see python_helpers.h)."""

import asyncio
from asyncio import tasks as _tasks
from functools import partial as _partial

_ensure_future = asyncio.ensure_future
_wait = asyncio.wait
_get_running_loop = asyncio.get_running_loop
_get_running_loop_or_none = asyncio.events._get_running_loop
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


class _Outcome:
    """The outcome of one trader call, held by the coroutine the call gives (`trader_call`) until that coroutine awaits
    it. The call went out when it was made, so a coroutine that goes without having awaited it (dropped, or its task
    cancelled before its first step) leaves an outcome nobody learns of: a failure is then reported once it comes,
    naming the call, through the loop's exception handler, where asyncio would only say "Future exception was never
    retrieved"."""

    __slots__ = ("future", "name")

    def __init__(self, future, name):
        self.future = future
        self.name = name

    def __del__(self):
        future = self.future
        if future is None:
            return
        report = _partial(_report_unawaited, self.name)
        loop = future.get_loop()
        if _get_running_loop_or_none() is loop:
            future.add_done_callback(report)
        elif not loop.is_closed():
            loop.call_soon_threadsafe(future.add_done_callback, report)


def _report_unawaited(name, future):
    if future.cancelled():
        return
    error = future.exception()  # retrieved here: asyncio's own line is not written
    if error is not None:
        future.get_loop().call_exception_handler(
            {"message": f"{name}() was never awaited, and it failed: {error}", "exception": error})


def trader_call(name):
    """The makers of the coroutines the trader call `name` ("StrategyTrader.open") gives, `(make, answered)`:
    `make(future)` wraps the call's future (the request already sent) in a coroutine of that name, which gives the
    call's result or raises its failure; `answered(value)` is the coroutine of a call answered already, which gives
    `value`. A coroutine is what `create_task`, `ensure_future`, `gather`, `wait_for` and `await` all take, and what a
    type checker flags when it is left unawaited; Python warns "coroutine 'StrategyTrader.open' was never awaited"
    when it goes unawaited."""

    async def call(outcome):
        future = outcome.future
        outcome.future = None
        return await future

    async def answered(value):
        return value

    for function in (call, answered):
        function.__name__ = name.rpartition(".")[2]
        function.__qualname__ = name

    def make(future):
        return call(_Outcome(future, name))

    return make, answered


def _retrieve(task):
    """Takes the task's outcome, so that asyncio does not report a failure nobody retrieved: once its run is over, how
    a handler ended ("Failed strategy order: the run has ended") is no error of the run's."""
    if not task.cancelled():
        task.exception()


class RunTasks:
    """The tasks of one run that may still be going on its loop: handler calls that wait, and the backtest's
    replay. Once the run is over nothing waits for them any more; `end` cancels those still going and waits for
    them, so that none outlives the start() of its run, and takes their outcomes (`_retrieve`)."""

    __slots__ = ("_going",)

    def __init__(self):
        self._going = {}  # task -> the handler it runs (None: the replay)

    def add(self, task, method=None):
        if task.done():
            return
        self._going[task] = method
        task.add_done_callback(self._ended)

    def _ended(self, task):
        self._going.pop(task, None)

    async def end(self, limit, timed_out, hurried=lambda: False):
        """Cancels the tasks still going and waits for them to end, at most `limit` seconds: a handler that catches
        the cancellation is waited for too. `timed_out(method)` for each handler still going then. A cancellation
        of this wait is held until it is over, unless `hurried()` says the user wants out at once (Ctrl-C again):
        then nothing more is waited for. The value says whether a cancellation came."""
        if not self._going:
            return False
        for task in list(self._going):
            task.add_done_callback(_retrieve)
            task.cancel()
        loop = _get_running_loop()
        deadline = loop.time() + limit
        cancelled = False
        while self._going and not hurried():
            # A task counts as ended once done, even if its done callbacks never ran (a KeyboardInterrupt raised
            # inside the loop's machinery can lose them).
            for task in [task for task in self._going if task.done()]:
                del self._going[task]
            left = deadline - loop.time()
            if not self._going or left <= 0:
                break
            try:
                await _wait(list(self._going), timeout=left)
            except _CancelledError:
                cancelled = True
        if not hurried():
            for method in self._going.values():
                if method is not None:
                    timed_out(method)
        self._going.clear()
        return cancelled


async def start_run(begin, limit, timed_out):
    """What Runtime.start() gives (runtime_class.cpp). Its first step takes the run guard and starts the run:
    `begin(tasks)` gives the RunFuture of the run, or raises when another start of the same Runtime runs. Once the
    run is over, however it ended, what it left going on the loop is ended (`RunTasks.end`, at once after a second
    Ctrl-C or SIGTERM) before this returns or raises; a run that SIGTERM stopped then raises SystemExit(143)
    (`_RunSignals.run_over`), so that the process's own code unwinds (its `finally:` blocks, context managers and
    `atexit` handlers run) and it exits with the status SIGTERM gives, PID 1 included."""
    tasks = RunTasks()
    hurried = _run_signals.hurry_check()
    future = begin(tasks)
    try:
        try:
            await future
        except (Exception, _CancelledError):  # KeyboardInterrupt and SystemExit go on at once
            await tasks.end(limit, timed_out, hurried)
            raise
        if await tasks.end(limit, timed_out, hurried):
            raise _CancelledError()
    finally:
        leaving = _leaving_with_the_exit()
        if _run_signals.run_over(future) and not leaving:
            raise SystemExit(SIGTERM_EXIT_STATUS)


def _leaving_with_the_exit():
    """Whether the start() ending now is cancelled by the loop's shutdown after a second SIGTERM raised its
    SystemExit(143) where the main thread stood: that one is leaving the loop already, and a second one raised by the
    cancelled task would be an exception of a task that nobody retrieves (asyncio logs it, with its traceback)."""
    import sys

    return _run_signals.exit_raised and isinstance(sys.exc_info()[1], _CancelledError)


start_run.__name__ = "start"
start_run.__qualname__ = "Runtime.start"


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

    def __del__(self):
        # A Ctrl-C (or sys.exit()) raised in the handler ends its task and goes on from the loop to whoever runs it,
        # with its traceback: retrieved here, asyncio does not report it again as an exception nobody retrieved.
        if self._state == _FINISHED and isinstance(self._exception, (KeyboardInterrupt, SystemExit)):
            _PyFuture.exception(self)
        super().__del__()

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


# step(awaitable, loop=None, method=None): starts a handler's awaitable as a task of its own, its first step at once;
# None when it has finished normally, else its task; what cannot be awaited raises TypeError, naming the handler
# `method` where it is given. Installed by the module (handler_start.cpp), which drives the HandlerTask above.
step = None


def outcome(task):
    """None when the task ended normally, else the exception it ended with (CancelledError when cancelled)."""
    if task.cancelled():
        return _CancelledError()
    return task.exception()


def drive(awaitable, done, tasks=None, method=None):
    """Runs a handler's awaitable (see `step`) and calls `done(None)` or `done(exception)` when it has ended. A
    call that waits is one of the run's `tasks` (RunTasks) while it goes on."""
    try:
        task = step(awaitable, None, method)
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
        if tasks is not None:
            tasks.add(task, method)


def _resolve(waiter):
    if not waiter.done():
        waiter.set_result(None)


class _Replay:
    """Runs a backtest replay stepper (replay_stepper.h) on this loop until the replay ends."""

    __slots__ = ("_stepper", "_limit", "_tasks")

    def __init__(self, stepper, limit, tasks):
        self._stepper = stepper
        self._limit = limit
        self._tasks = tasks

    def __await__(self):
        stepper, limit, tasks = self._stepper, self._limit, self._tasks
        loop = _get_running_loop()
        while True:
            pause, task = stepper.run()
            if pause == 0:
                return
            if pause == 1:
                # The loop's other work runs before the next slice: what is ready, the timers due by now, and the
                # tasks those timers wake (a bare yield would run the next slice before a woken task's step).
                waiter = loop.create_future()
                loop.call_at(loop.time(), _resolve, waiter)
                yield from waiter
            elif pause == 3:
                stepper.update_ended((yield from task))
            else:
                # A handler that waits: at most `limit` seconds, then it is left running (to the run's end).
                if tasks is not None:
                    tasks.add(task, stepper.waiting_method)
                waiter = loop.create_future()

                def wake(_=None, waiter=waiter):
                    if not waiter.done():
                        waiter.set_result(None)

                timer = loop.call_later(limit, wake)
                task.add_done_callback(wake)
                try:
                    yield from waiter
                except _CancelledError:
                    # The run is over: a handler that ended meanwhile is no longer reported.
                    if task.done():
                        _retrieve(task)
                    raise
                finally:
                    timer.cancel()
                    task.remove_done_callback(wake)
                if task.done():
                    stepper.handler_ended(outcome(task), False)
                else:
                    stepper.handler_ended(None, True)


def replay(stepper, limit, done, tasks=None):
    """Runs the stepper as a task of this loop, one of the run's `tasks` with the handlers it waits for, and calls
    `done` as `drive` does."""
    task = _ensure_future(_Replay(stepper, limit, tasks))
    task.add_done_callback(lambda task: done(outcome(task)))
    if tasks is not None:
        tasks.add(task)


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


# The parts of the loop's own machinery: a KeyboardInterrupt raised while one of them runs can leave the loop's state
# half updated (a future done whose callbacks never ran), so a second Ctrl-C that lands there is raised from a
# callback of its own instead, between two of the loop's steps.
_MACHINERY = (_tasks.__file__.rpartition("/")[0] + "/", "<kestrelon bridge>")


def _in_machinery(frame):
    """Whether the code a signal interrupted (`frame`, the innermost) is the loop's own; a strategy's code it calls
    (a handler's step) is not: an interrupt raised there ends the task cleanly."""
    import selectors

    if frame is None:
        return True
    name = frame.f_code.co_filename
    return name.startswith(_MACHINERY) or name == selectors.__file__


def _raise_interrupt():
    raise KeyboardInterrupt()


# The exit status of a process SIGTERM ends (128 + 15), which a SIGTERM the module took gives as SystemExit's code.
SIGTERM_EXIT_STATUS = 143


def _raise_exit():
    raise SystemExit(SIGTERM_EXIT_STATUS)


def _exit_where_it_stands(frame):
    """SystemExit(143) where the main thread stands (`frame`), as a second Ctrl-C raises KeyboardInterrupt: from a
    callback of its own between two steps of the loop when that is inside the loop's machinery."""
    _run_signals.exit_raised = True
    loop = _get_running_loop_or_none()
    if loop is not None and _in_machinery(frame):
        loop.call_soon_threadsafe(_raise_exit)
        return
    raise SystemExit(SIGTERM_EXIT_STATUS)


class _RunSignals:
    """The signals that reach the runs going on in the main thread, and the module's calls waiting there. While a
    run goes on: SIGTERM (what service managers send) ends every run as Ctrl-C does, unless the process has a SIGTERM
    handler of its own or multiprocessing started it; each start() it stopped then raises SystemExit(143) once its
    run has ended (a backtest's finished passes written, a live run ended in order), which `except Exception` does not
    take, so that the process's own code unwinds and it exits with SIGTERM's status, PID 1 of its namespace too (a
    container without an init, for which the kernel drops a signal left to its default action). A second SIGTERM
    raises SystemExit(143) where the main thread stands (a handler that does not let go), as a second Ctrl-C raises
    KeyboardInterrupt, and ends the runs' winding down at once; so does a SIGTERM while a call of the module waits
    outside any run (`Runtime.connect`, a `Trader`'s). Either also sets the exit's deadline (exit_deadline.h): a
    process a blocked write keeps alive 5 s later ends with status 143 then. A SIGINT is first told to the runs (so that a cancelled run
    knows Ctrl-C cancelled it), then handled by the handler in place, which asyncio.run's cancels the running task
    with; a second one raises KeyboardInterrupt, which is raised between two steps of the loop when it came inside
    the loop's machinery. A handler installed meanwhile (the strategy's) is kept: only the ones put in place here are
    taken away, once the last run and wait have ended."""

    def __init__(self):
        self.runs = []  # each run's on_signal(name)
        self.waits = set()  # the module's futures the main thread waits on outside the runs
        self.undo = []
        self.sigints = 0  # SIGINTs seen so far
        self.stops = 0  # SIGINTs and SIGTERMs seen so far
        self.starts = set()  # the run futures whose start() is not over yet
        self.terminating = False  # a SIGTERM stopped the runs: each start() it stopped raises SystemExit(143)
        self.exit_raised = False  # ... and a second one raised it where the main thread stood

    def tell(self, name, frame=None):
        self.stops += 1
        if name == "SIGINT":
            self.sigints += 1
        elif self.terminating or (not self.starts and self.waits):
            _arm_exit_deadline()  # noqa: F821 (installed by the module): a write that blocks for good ends too
            for on_signal in list(self.runs):
                on_signal(name)
            _exit_where_it_stands(frame)
            return
        elif self.starts:
            self.terminating = True
        for on_signal in list(self.runs):
            on_signal(name)

    def hurry_check(self):
        """For a start() beginning now: whether Ctrl-C or SIGTERM came again, after the one that stopped its run (or
        once its winding down began), so that nothing more is waited for."""
        begun = self.stops
        ending = []

        def hurried():
            if not ending:
                ending.append(self.stops)
            return self.stops - begun >= 2 or self.stops > ending[0]

        return hurried

    def watch(self, future, on_signal):
        import threading

        if threading.current_thread() is not threading.main_thread():
            return  # only the main thread's handlers are run
        if not self.runs and not self.waits:
            self.install()
        self.runs.append(on_signal)
        self.starts.add(future)
        future.add_done_callback(lambda _: self.ended(on_signal))

    def watch_wait(self, future):
        """While `future`, a call of the module outside any run, is waited on in the main thread, a SIGTERM ends the
        wait with SystemExit(143) (the call is cancelled as the loop winds down), as it ends a run."""
        if self.runs or future.done():
            return
        import threading

        if threading.current_thread() is not threading.main_thread():
            return
        if not self.waits:
            self.install()
        self.waits.add(future)
        future.add_done_callback(self.wait_over)

    def wait_over(self, future):
        self.waits.discard(future)
        self.let_go()

    def ended(self, on_signal):
        self.runs.remove(on_signal)
        self.let_go()

    def let_go(self):
        if not self.runs and not self.waits:
            undo, self.undo = self.undo, []
            for step in undo:
                step()

    def run_over(self, future):
        """The start() of `future` is over: whether a SIGTERM stopped its run, so that it raises SystemExit(143)."""
        self.starts.discard(future)
        if not self.terminating:
            return False
        if not self.starts:
            self.terminating = False
            self.exit_raised = False
        return True

    def install(self):
        import signal

        if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL and not _started_by_multiprocessing():
            self.put_in_place(signal.SIGTERM, lambda signum, frame: self.tell("SIGTERM", frame))
        previous = signal.getsignal(signal.SIGINT)
        if callable(previous):
            def noting(signum, frame):
                self.tell("SIGINT")
                try:
                    return previous(signum, frame)
                except KeyboardInterrupt:
                    loop = _get_running_loop_or_none()
                    if loop is None or not _in_machinery(frame):
                        raise
                    loop.call_soon_threadsafe(_raise_interrupt)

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
    Ctrl-C's own handling (see _RunSignals); a start() that SIGTERM stopped raises SystemExit(143)."""
    _run_signals.watch(future, on_signal)


def watch_wait(future):
    """While the main thread waits on `future`, a call of the module, a SIGTERM ends the wait with SystemExit(143)."""
    _run_signals.watch_wait(future)

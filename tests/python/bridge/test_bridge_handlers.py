import asyncio

from kestrelon import _testing


class Strategy:
    def __init__(self):
        self.calls = []

    async def immediate(self, *args):
        self.calls.append(args)
        return "ignored"

    async def waits(self, *args):
        await asyncio.sleep(0.001)
        self.calls.append(args)

    async def awaits_the_system(self, value):
        self.calls.append(await _testing.sleep_value(1, value))

    async def raises(self):
        raise ValueError("boom")

    async def cancelled(self):
        raise asyncio.CancelledError()

    def plain(self):
        return None


async def test_handlers_receive_their_arguments_and_complete():
    s = Strategy()
    assert await _testing.call_handler(s, "immediate", (1, "a"), 3) == [("completed", "")] * 3
    assert await _testing.call_handler(s, "waits", (2,), 2) == [("completed", "")] * 2
    assert await _testing.call_handler(s, "awaits_the_system", ("v",), 1) == [("completed", "")]
    assert s.calls == [(1, "a")] * 3 + [(2,)] * 2 + ["v"]


async def test_handler_runs_on_the_loop_thread():
    import threading

    seen = []

    class S:
        async def where(self):
            seen.append((threading.get_ident(), asyncio.get_running_loop()))

    await _testing.call_handler(S(), "where", (), 1)
    assert seen == [(threading.get_ident(), asyncio.get_running_loop())]


async def test_failures_are_reported_with_the_exception_display():
    s = Strategy()
    assert await _testing.call_handler(s, "missing", (), 1) == [
        ("call_failed", "AttributeError: 'Strategy' object has no attribute 'missing'")]
    [(kind, text)] = await _testing.call_handler(s, "immediate", (), 1)
    assert kind == "completed"
    assert await _testing.call_handler(s, "raises", (), 1) == [("await_failed", "ValueError: boom")]
    assert await _testing.call_handler(s, "cancelled", (), 1) == [("await_failed", "CancelledError: ")]
    assert await _testing.call_handler(s, "plain", (), 1) == [
        ("await_failed", "TypeError: An asyncio.Future, a coroutine or an awaitable is required")]
    [(kind, text)] = await _testing.call_handler(s, "raises", (1, 2), 1)
    assert kind == "call_failed" and text.startswith("TypeError: ")


async def test_concurrent_handler_calls_interleave_on_the_loop():
    order = []
    gate = asyncio.Event()

    class S:
        async def first(self):
            order.append("first starts")
            await gate.wait()
            order.append("first ends")

        async def second(self):
            order.append("second")
            gate.set()

    results = await asyncio.gather(_testing.call_handler(S(), "first", (), 1), _testing.call_handler(S(), "second", (), 1))
    assert results == [[("completed", "")], [("completed", "")]]
    assert order[-1] == "first ends" and sorted(order) == ["first ends", "first starts", "second"]


async def test_each_call_gets_a_fresh_task_whether_or_not_an_earlier_call_kept_its_own():
    import weakref

    kept, watched = [], []

    class S:
        async def mark(self, n):
            task = asyncio.current_task()
            # Nothing an earlier call did to its task shows here.
            assert not task.done() and not hasattr(task, "mark") and task.get_name() != "renamed"
            task.mark = n
            task.set_name("renamed")
            if n % 2:
                kept.append((n, task))
            if n % 3 == 0:
                watched.append((n, weakref.ref(task)))
            return n

    for n in range(8):
        assert await _testing.call_handler(S(), "mark", (n,), 1) == [("completed", "")]
    # A task somebody holds is finished with its call's result and belongs to that call alone.
    assert [(n, task.done(), task.result(), task.mark) for n, task in kept] == [(n, True, n, n) for n in (1, 3, 5, 7)]
    assert len({id(task) for _, task in kept}) == 4
    for n, ref in watched:
        task = ref()
        assert task is None or (task.done() and task.result() == n and task.mark == n)

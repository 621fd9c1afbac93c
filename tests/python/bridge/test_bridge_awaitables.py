import asyncio
import gc
import weakref

import pytest

from kestrelon import _testing


async def test_result_is_delivered_on_the_loop():
    value = object()
    assert await _testing.sleep_value(1, value) is value


async def test_awaitable_is_a_future_of_the_running_loop():
    future = _testing.sleep_value(1, "x")
    assert isinstance(future, asyncio.Future)
    assert future.get_loop() is asyncio.get_running_loop()
    assert await future == "x"


async def test_failure_is_a_plain_exception_with_the_text():
    with pytest.raises(Exception) as error:
        await _testing.sleep_fail(1, "the work failed")
    assert type(error.value) is Exception and str(error.value) == "the work failed"


async def test_a_burst_completes_every_future_in_order():
    results = await asyncio.gather(*[_testing.sleep_value(2, i) for i in range(500)])
    assert results == list(range(500))


async def test_cancelling_the_future_cancels_the_work():
    before = _testing.cancelled_work_count()
    task = asyncio.ensure_future(_testing.sleep_value(60_000, "never"))
    await asyncio.sleep(0.01)
    task.cancel()
    with pytest.raises(asyncio.CancelledError):
        await task
    for _ in range(200):
        if _testing.cancelled_work_count() > before:
            break
        await asyncio.sleep(0.005)
    assert _testing.cancelled_work_count() == before + 1


async def test_a_future_cancelled_before_completion_is_left_alone():
    future = _testing.sleep_value(20, "late")
    future.cancel()
    await asyncio.sleep(0.05)  # the completion arrives and must be skipped without an error
    assert future.cancelled()


def test_calling_without_a_running_loop_raises_at_once():
    with pytest.raises(RuntimeError, match="no running event loop"):
        _testing.sleep_value(1, None)


async def test_references_held_by_the_work_are_released():
    class Payload:
        pass

    payload = Payload()
    watch = weakref.ref(payload)
    assert await _testing.sleep_value(1, payload) is payload
    del payload
    for _ in range(50):
        gc.collect()
        if watch() is None:
            break
        await _testing.sleep_value(1, None)  # the next delivery releases what was dropped off the loop
    assert watch() is None

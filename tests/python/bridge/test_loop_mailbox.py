"""The loop's mailbox is bounded: senders on other threads wait for room, nothing is lost or reordered, and a
sender that could never be given room (the loop's own thread) is not made to wait."""

import asyncio
import os
import threading

import pytest

from kestrelon import _testing

CAPACITY = 16


@pytest.fixture
def small_mailbox(monkeypatch):
    """A loop of its own, whose mailbox (made on first use) holds CAPACITY items."""
    monkeypatch.setenv("KESTRELON_LOOP_MAILBOX_CAPACITY", str(CAPACITY))
    loop = asyncio.new_event_loop()
    yield loop
    loop.close()


async def arrived(records, total, limit=60):
    async with asyncio.timeout(limit):
        while len(records) < total:
            await asyncio.sleep(0.005)


def per_sender(records):
    seen = {}
    for sender, index in records:
        seen.setdefault(sender, []).append(index)
    return seen


@pytest.mark.parametrize("threads, coroutines", [(4, 0), (0, 4), (3, 3)])
def test_a_burst_far_past_the_bound_arrives_complete_and_in_order(small_mailbox, threads, coroutines):
    per = 2000
    records = []

    async def main():
        peak = await _testing.mailbox_burst(lambda s, i: records.append((s, i)), threads, coroutines, per)
        await arrived(records, (threads + coroutines) * per)
        return peak

    peak = small_mailbox.run_until_complete(main())
    assert per_sender(records) == {s: list(range(per)) for s in range(threads + coroutines)}
    assert 0 < peak <= CAPACITY


def test_the_loop_thread_is_never_made_to_wait(small_mailbox):
    records = []

    async def main():
        for unlocked in (False, True):
            records.clear()
            # Nothing runs the mailbox while this call lasts: a wait for room would never end.
            _testing.mailbox_post_here(lambda s, i: records.append(i), CAPACITY * 5, unlocked)
            assert records == []
            await arrived(records, CAPACITY * 5)
            assert records == list(range(CAPACITY * 5))

    small_mailbox.run_until_complete(main())


def test_senders_waiting_on_a_busy_loop_go_on_when_it_runs_again(small_mailbox):
    records = []
    blocked = threading.Event()

    async def main():
        burst = asyncio.ensure_future(_testing.mailbox_burst(lambda s, i: records.append((s, i)), 2, 2, 500))
        await asyncio.sleep(0)
        # The loop's thread is busy (as with a handler that computes for a while): the senders fill the
        # mailbox and wait; the loop then takes everything in order.
        blocked.wait(0.3)
        await burst
        await arrived(records, 4 * 500)

    small_mailbox.run_until_complete(main())
    assert per_sender(records) == {s: list(range(500)) for s in range(4)}


def test_the_default_capacity_is_thousands_of_items():
    assert "KESTRELON_LOOP_MAILBOX_CAPACITY" not in os.environ
    records = []

    async def main():
        peak = await _testing.mailbox_burst(lambda s, i: records.append((s, i)), 2, 2, 3000)
        await arrived(records, 4 * 3000)
        return peak

    loop = asyncio.new_event_loop()
    try:
        peak = loop.run_until_complete(main())
    finally:
        loop.close()
    assert peak <= 4096 and len(records) == 12000


def open_descriptors():
    return len(os.listdir("/proc/self/fd"))


def test_a_loop_keeps_one_wake_up_descriptor_however_often_its_mailbox_is_made_again():
    # Each awaitable below is made and completed alone, so the loop's mailbox can go and come back between them;
    # the loop is woken through the same descriptor every time, and closing the loop lets it go.
    async def main(times):
        for i in range(times):
            assert await _testing.sleep_value(0, i) == i

    loop = asyncio.new_event_loop()
    try:
        loop.run_until_complete(main(5))
        opened = open_descriptors()
        loop.run_until_complete(main(300))
        assert open_descriptors() == opened
    finally:
        loop.close()


def test_work_finishing_after_its_loop_closed_is_dropped_and_a_new_loop_is_served():
    started = asyncio.new_event_loop()

    async def begin():
        return asyncio.ensure_future(_testing.sleep_value(200, "late"))

    pending = started.run_until_complete(begin())
    started.close()  # the work ends later, for a loop that is gone
    assert not pending.done()

    async def main():
        return await _testing.sleep_value(300, "fresh")

    fresh = asyncio.new_event_loop()
    try:
        assert fresh.run_until_complete(main()) == "fresh"
    finally:
        fresh.close()


class MeddlingLoop(asyncio.SelectorEventLoop):
    """A loop whose first `add_reader` (the mailbox watching its wake-up descriptor) lets another thread's loop
    make and drop a mailbox meanwhile, as any Python code run there may let other threads in."""

    meddled = False

    def add_reader(self, fd, callback, *args):
        if not self.meddled:
            self.meddled = True
            async def elsewhere():
                await _testing.sleep_value(0, None)

            other = threading.Thread(target=lambda: asyncio.run(elsewhere()))
            other.start()
            other.join()
        return super().add_reader(fd, callback, *args)


def test_a_mailbox_made_while_another_loop_makes_its_own_stays_its_loops_only_one():
    # Work begun before and after the other thread's mailbox came and went is served by one mailbox: a second one
    # for the same loop would take over the wake-ups, and the first work would never complete.
    async def main():
        first = asyncio.ensure_future(_testing.sleep_value(100, "first"))
        second = await _testing.sleep_value(0, "second")
        async with asyncio.timeout(60):
            return await first, second

    loop = MeddlingLoop()
    try:
        assert loop.run_until_complete(main()) == ("first", "second")
        assert loop.meddled
    finally:
        loop.close()

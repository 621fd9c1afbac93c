import logging
import time

import pytest

from kestrelon import _testing


def records_of(caplog, name):
    return [r for r in caplog.records if r.name == name]


@pytest.mark.parametrize("from_pool", [False, True])
@pytest.mark.parametrize(
    "level, target, logger, number",
    [
        ("info", "kestrelon::runtime", "kestrelon.runtime", 20),
        ("warn", "bybit::ws::client", "bybit.ws.client", 30),
        ("error", "zq_core", "zq_core", 40),
        ("info", "ri_vevizidav::bybit::linear::rest", "ri_vevizidav.bybit.linear.rest", 20),
    ],
)
def test_passing_events_become_records_of_the_target_logger(caplog, from_pool, level, target, logger, number):
    caplog.set_level(logging.DEBUG)
    _testing.log(level, target, f"hello from {target}", from_pool)
    [record] = records_of(caplog, logger)
    assert (record.levelno, record.getMessage()) == (number, f"hello from {target}")
    assert record.pathname.endswith(".cpp") and record.lineno > 0


@pytest.mark.parametrize(
    "level, target",
    [
        ("info", "bybitx"),  # shares leading letters only
        ("error", "hyper::client"),  # an outside library
        ("error", "platform::async::task"),
    ],
)
def test_filtered_events_never_reach_python(caplog, level, target):
    caplog.set_level(logging.DEBUG)
    logging.getLogger(target.replace("::", ".")).setLevel(logging.DEBUG)
    _testing.log(level, target, "dropped", False)
    assert [r for r in caplog.records if r.getMessage() == "dropped"] == []


def test_lines_below_info_reach_a_logger_of_the_tree_set_to_their_level_and_never_the_roots_alone(caplog):
    caplog.set_level(logging.DEBUG)  # the root at DEBUG, as `basicConfig(level=logging.DEBUG)` sets it
    _testing.log("debug", "kestrelon::runtime", "not asked for", False)
    runtime_logger, tree = logging.getLogger("kestrelon.runtime"), logging.getLogger("kestrelon")
    try:
        runtime_logger.setLevel(logging.DEBUG)
        _testing.log("debug", "kestrelon::runtime", "asked for", False)
        _testing.log("trace", "kestrelon::runtime", "below the logger's level", False)
        _testing.log("debug", "kestrelon::strategy", "another logger of the tree", False)
        runtime_logger.setLevel(logging.NOTSET)
        tree.setLevel(logging.DEBUG)  # the tree's root: every logger below it
        _testing.log("debug", "kestrelon::runtime::x", "asked for by the tree", False)
    finally:
        runtime_logger.setLevel(logging.NOTSET)
        tree.setLevel(logging.NOTSET)
    assert [r.getMessage() for r in caplog.records if r.name.startswith("kestrelon")] == [
        "asked for", "asked for by the tree"]


def test_the_python_logger_level_decides_after_the_filter(caplog):
    caplog.set_level(logging.DEBUG)
    logging.getLogger("kestrelon.quiet").setLevel(logging.ERROR)
    _testing.log("warn", "kestrelon::quiet", "not enabled", False)
    _testing.log("error", "kestrelon::quiet", "enabled", False)
    assert [r.getMessage() for r in records_of(caplog, "kestrelon.quiet")] == ["enabled"]


def test_events_python_would_drop_are_not_even_built():
    parent, child = logging.getLogger("ri_vevizidav"), logging.getLogger("ri_vevizidav.sample.detail")
    saved = parent.level, child.level
    try:
        parent.setLevel(logging.WARNING)
        assert not _testing.log_enabled("info", "ri_vevizidav::sample")
        assert _testing.log_enabled("warn", "ri_vevizidav::sample")
        child.setLevel(logging.INFO)  # a more verbose logger below a quiet one
        assert _testing.log_enabled("info", "ri_vevizidav::sample::detail::x")
        assert not _testing.log_enabled("debug", "ri_vevizidav::sample::detail")  # never below info
        logging.disable(logging.WARNING)
        assert not _testing.log_enabled("warn", "ri_vevizidav::sample::detail")
        assert _testing.log_enabled("error", "ri_vevizidav::sample::detail")
    finally:
        logging.disable(logging.NOTSET)
        parent.setLevel(saved[0])
        child.setLevel(saved[1])
    parent.setLevel(logging.INFO)
    try:
        assert _testing.log_enabled("info", "ri_vevizidav::sample")
    finally:
        parent.setLevel(saved[0])


@pytest.mark.filterwarnings("ignore::pytest.PytestUnraisableExceptionWarning")
def test_a_failing_handler_does_not_reach_the_emitter():
    class Broken(logging.Handler):
        def emit(self, record):
            raise RuntimeError("handler broke")

        def handleError(self, record):
            raise

    logger = logging.getLogger("kestrelon.broken")
    logger.addHandler(Broken())
    try:
        _testing.log("error", "kestrelon::broken", "goes nowhere", False)  # must not raise here
    finally:
        logger.handlers.clear()


def test_an_event_of_a_pool_thread_never_waits_for_the_interpreter_lock_and_still_reaches_python(caplog):
    """While this thread holds the interpreter lock (a strategy's handler running), a pool thread that logs (a
    copy-trading follower's request, say) hands its event off and goes on: the work of the asynchronous runtime never
    queues behind the lock. The event reaches its logger once the lock is free."""
    caplog.set_level(logging.INFO)
    assert _testing.log_from_pool_while_locked("kestrelon::server", "written while the lock was held", 30), \
        "the pool thread waited for the interpreter lock to log"
    deadline = time.monotonic() + 30
    while not records_of(caplog, "kestrelon.server"):
        assert time.monotonic() < deadline, "the handed-off event never reached its logger"
        time.sleep(0.01)
    [record] = records_of(caplog, "kestrelon.server")
    assert (record.levelno, record.getMessage()) == (20, "written while the lock was held")

import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes"))
import stand_ins as stand_in_module  # noqa: E402

# A child Python process that a test starts and that dies of a fatal signal (a crash in native code) prints the
# Python traceback of each of its threads, so the failure shows where it happened.
os.environ.setdefault("PYTHONFAULTHANDLER", "1")


@pytest.fixture(scope="session")
def stand_ins():
    """The market-data and Bybit stand-ins, one set for the whole session, with the environment pointing the
    module at them. Session scope because the endpoint overrides are read once per process."""
    with stand_in_module.running() as running:
        with stand_in_module.environment_set(running.environment):
            yield running


@pytest.fixture
def run_dir(tmp_path, monkeypatch):
    """A fresh working directory: a backtest writes performance.json into it."""
    monkeypatch.chdir(tmp_path)
    return tmp_path

"""`make stand-ins` and `make live-stand-ins` end on a SIGINT to make alone: make hands the signal to no child and
waits for them, so the stand-ins watch the make that runs them (`--make-pid`). Here a parent of make's manner stands in
for it: it catches SIGINT, and on it drops its handler, waits for its child and ends by the signal. A script's
background make ignores SIGINT and is ended with SIGTERM, which make hands to the shell that runs the stand-ins, not to
them: they end with the make they watch."""

import contextlib
import os
import signal
import subprocess
import sys
import textwrap

import pytest
from live_stand_ins import wait_for

STAND_INS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fakes", "stand_ins.py")

PARENT = textwrap.dedent("""
    import os, signal, subprocess, sys
    interrupted = []
    def interrupt(number, frame):
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        interrupted.append(number)
    if sys.argv[3] == "interactive":
        signal.signal(signal.SIGINT, interrupt)
    else:  # a background job of a script: SIGINT ignored, SIGTERM ends it at once
        signal.signal(signal.SIGINT, signal.SIG_IGN)
    child = subprocess.Popen([sys.executable, sys.argv[1], "--market-data-port", "0", "--bybit-port", "0",
                              "--ca-dir", sys.argv[2], "--make-pid", str(os.getpid())])
    print("child", child.pid, flush=True)
    os.waitpid(child.pid, 0)
    if interrupted:
        os.kill(os.getpid(), signal.SIGINT)
""")


@pytest.mark.parametrize("manner, stop, ended_by", [
    ("interactive", signal.SIGINT, -signal.SIGINT),
    ("background", signal.SIGTERM, -signal.SIGTERM),
], ids=["a SIGINT to make", "a SIGTERM to a background make"])
def test_the_stand_ins_end_with_the_make_that_runs_them(tmp_path, manner, stop, ended_by):
    parent = subprocess.Popen([sys.executable, "-c", PARENT, STAND_INS, str(tmp_path), manner], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    child = None
    try:
        for line in parent.stdout:
            if line.startswith("child "):
                child = int(line.split()[1])
            if line.startswith("export DATASOURCE_WS_URL"):
                break
        else:
            raise AssertionError("the stand-ins ended early")
        parent.send_signal(stop)
        assert parent.wait(timeout=60) == ended_by
        # The stand-ins, which the parent started, end by themselves and remove their CA file.
        wait_for(lambda: not os.path.exists(f"/proc/{child}") or open(f"/proc/{child}/stat").read().split()[2] == "Z",
                 "the stand-ins to end")
        assert not os.listdir(tmp_path)
    finally:
        if parent.poll() is None:
            parent.kill()
            parent.wait()
        if child is not None and os.path.exists(f"/proc/{child}"):
            with contextlib.suppress(ProcessLookupError):
                os.kill(child, signal.SIGKILL)

"""`make stand-ins` and `make live-stand-ins` end on a SIGINT to make alone, as a script sends it: make hands the
signal to no child and waits for them, so the stand-ins watch the make that runs them (`--make-pid`). Here a parent of
make's manner stands in for it: it catches SIGINT, and on it drops its handler, waits for its child and ends by the
signal."""

import os
import signal
import subprocess
import sys
import textwrap

STAND_INS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fakes", "stand_ins.py")

PARENT = textwrap.dedent("""
    import os, signal, subprocess, sys
    interrupted = []
    def interrupt(number, frame):
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        interrupted.append(number)
    signal.signal(signal.SIGINT, interrupt)
    child = subprocess.Popen([sys.executable, sys.argv[1], "--market-data-port", "0", "--bybit-port", "0",
                              "--ca-dir", sys.argv[2], "--make-pid", str(os.getpid())])
    os.waitpid(child.pid, 0)
    if interrupted:
        os.kill(os.getpid(), signal.SIGINT)
""")


def test_a_sigint_to_the_make_that_runs_them_ends_the_stand_ins(tmp_path):
    parent = subprocess.Popen([sys.executable, "-c", PARENT, STAND_INS, str(tmp_path)], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    try:
        for line in parent.stdout:
            if line.startswith("export DATASOURCE_WS_URL"):
                break
        else:
            raise AssertionError("the stand-ins ended early")
        parent.send_signal(signal.SIGINT)
        assert parent.wait(timeout=60) == -signal.SIGINT
    finally:
        if parent.poll() is None:
            parent.kill()
            parent.wait()
    assert not os.listdir(tmp_path)  # the stand-ins removed their CA file as they stopped

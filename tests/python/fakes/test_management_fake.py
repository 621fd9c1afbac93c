"""The management stand-in (tests/fakes/management.py) between calls and at its stop: its own thread sleeps until it
is asked to stop, in every mode, and it stops at once when asked, with a call stalled in it, also when its parent
left the stop signals blocked (as the threads of kestrelon's runtime do). gRPC runs in the stand-in and in a client
process of its own, never in this one."""

import json
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest
from interruptible import interruptible

MANAGEMENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fakes", "management.py")
TOKEN = "fake-test-token"
STOP_SIGNALS = {signal.SIGTERM, signal.SIGINT}
LIMIT = 60  # seconds: generous, for a busy machine

MODES = {
    "serving": [],
    "stall": ["--fault", "stall"],
    "stall-connect": ["--fault", "stall-connect"],
    "refuse": ["--fault", "refuse"],
}

# A client that makes one call without a deadline and says so once its channel is up; the call then waits for the
# stand-in's answer.
CLIENT = textwrap.dedent("""
    import sys, grpc
    channel = grpc.insecure_channel(sys.argv[1])
    grpc.channel_ready_future(channel).result(timeout=60)
    call = channel.unary_unary("/zq.management.services.SecretService/GetSecretsByUser")
    answer = call.future(b"", metadata=[("authorization", "Token " + sys.argv[2])])
    print("calling", flush=True)
    try:
        answer.result()
        print("answered", flush=True)
    except grpc.RpcError as error:
        print("ended:", error.code().name, flush=True)
""")


def start(tmp_path, extra, blocked=False):
    """The stand-in and its address; started with the stop signals blocked when `blocked`."""
    secrets = tmp_path / "secrets.json"
    secrets.write_text(json.dumps([]))
    before = signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS) if blocked else None
    try:
        command = [sys.executable, MANAGEMENT, "--port", "0", "--token", TOKEN, "--secrets", str(secrets), *extra]
        process = subprocess.Popen(interruptible(command), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    finally:
        if before is not None:
            signal.pthread_sigmask(signal.SIG_SETMASK, before)
    line = process.stdout.readline()
    assert "listening: " in line, line
    return process, line.split("listening: ", 1)[1].strip()


def wakes(pid):
    """How often the stand-in's own thread (its first) has been switched to so far."""
    with open(f"/proc/{pid}/task/{pid}/status") as status:
        return sum(int(line.split()[1]) for line in status if "ctxt_switches" in line)


def threads(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def wait_until(condition, what):
    deadline = time.monotonic() + LIMIT
    while not condition():
        assert time.monotonic() < deadline, f"not within {LIMIT}s: {what}"
        time.sleep(0.05)


def stop(process):
    process.terminate()
    try:
        return process.wait(timeout=LIMIT)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def call_in_flight(process, url):
    """A client whose call has reached one of the stand-in's workers (the first call starts one)."""
    before = threads(process.pid)
    client = subprocess.Popen([sys.executable, "-c", CLIENT, url.split("://", 1)[1], TOKEN], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    assert client.stdout.readline().strip() == "calling"
    wait_until(lambda: threads(process.pid) > before, "the call to reach a worker")
    return client


@pytest.mark.parametrize("blocked", [False, True], ids=["signals as usual", "stop signals blocked by its parent"])
@pytest.mark.parametrize("mode", MODES)
def test_the_stand_in_sleeps_until_asked_to_stop_and_then_stops_at_once(mode, blocked, tmp_path):
    process, url = start(tmp_path, MODES[mode], blocked)
    client = call_in_flight(process, url) if mode == "stall" else None
    try:
        # Its own thread goes to sleep once it serves, and nothing wakes it for a whole second: a thread that polls
        # never gets that far.
        def asleep_for_a_second():
            seen = wakes(process.pid)
            time.sleep(1)
            return wakes(process.pid) == seen

        wait_until(asleep_for_a_second, "the stand-in's own thread to sleep for a second")
    finally:
        assert stop(process) == 0
    if client is not None:
        # The stop ended the stalled call.
        assert client.communicate(timeout=LIMIT)[0].strip() == "ended: UNAVAILABLE"

"""A `Runtime.connect` that raises has closed what it opened before it raises, whatever the garbage collector does: in a
child process, after a good run, the descriptors after failed connects (an unknown symbol, an exchange host that
refuses connections, a limit on threads or on descriptors) are those the good run left; a limit met is named."""

import json
import os
import socket
import subprocess
import sys
import textwrap

import pytest

SCRIPT = textwrap.dedent("""
    import asyncio, datetime as dt, gc, json, os, sys
    from kestrelon import models as m, runtime
    sys.path.insert(0, E2E_DIR)
    from e2e_support import Quiet
    UTC = dt.timezone.utc
    kind, room = sys.argv[1], int(sys.argv[2])

    def config(exchange=m.Exchange.BybitLinear, topic="candles-1m-BTC/USDT-bybit_linear"):
        return m.RuntimeConfig(m.RuntimeMode.Backtest, exchange, [], [topic], False, 1,
                               start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                               end_time=dt.datetime(2024, 1, 1, 1, tzinfo=UTC), data_count=3, initial_capital=1000.0)

    def descriptors():
        kinds = {}
        for fd in os.listdir("/proc/self/fd"):
            try:
                target = os.readlink(f"/proc/self/fd/{fd}")
            except OSError:
                continue
            kind_of = target.split(":")[0] if not target.startswith("/") else "file"
            kind_of = "anon_inode:" + target.split(":", 1)[1] if kind_of == "anon_inode" else kind_of
            kinds[kind_of] = kinds.get(kind_of, 0) + 1
        return kinds

    async def main():
        gc.disable()  # what a failed connect leaves must not wait for a collection
        rt = await runtime.Runtime.connect(config(), Quiet())
        await rt.start()
        del rt
        after_good = descriptors()
        failing = config()
        if kind == "unknown symbol":
            failing = config(topic="candles-1m-FOO/USDT-bybit_linear")
        elif kind == "refused host":
            failing = config(m.Exchange.BinanceLinear, "candles-1m-BTC/USDT-binance_linear")
        elif kind == "thread limit":
            group = os.environ["PIDS_CGROUP"]
            with open(group + "/cgroup.procs", "w") as file:
                file.write(str(os.getpid()))
            with open(group + "/pids.current") as file:
                current = int(file.read())
            with open(group + "/pids.max", "w") as file:
                file.write(str(current))
        import resource
        limits = resource.getrlimit(resource.RLIMIT_NOFILE)
        if kind == "descriptor limit":
            free = [number for number in range(4096) if not os.path.exists(f"/proc/self/fd/{number}")]
            resource.setrlimit(resource.RLIMIT_NOFILE, (free[room], limits[1]))  # `room` descriptors left
        error = None
        for _ in range(3 if kind == "descriptor limit" else 20):  # each takes 2 s there
            try:
                await runtime.Runtime.connect(failing, Quiet())
            except Exception as raised:
                error = f"{type(raised).__name__}: {raised}"
        resource.setrlimit(resource.RLIMIT_NOFILE, limits)
        print(json.dumps({"good": after_good, "failed": descriptors(), "error": error}), flush=True)
    asyncio.run(main())
    """).replace("E2E_DIR", repr(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e")))


def pids_cgroup(tmp_path):
    """A pids cgroup of the test's own (cgroup v1 or v2) in which a child may limit its threads, or a skip where the
    machine gives none."""
    for root in ("/sys/fs/cgroup/pids", "/sys/fs/cgroup"):
        group = os.path.join(root, f"kestrelon-test-{os.getpid()}-{tmp_path.name}")
        try:
            os.mkdir(group)
        except OSError:
            continue
        if os.path.exists(os.path.join(group, "pids.max")):
            return group
        os.rmdir(group)
    pytest.skip("this machine gives no pids cgroup to limit a process's threads")


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]  # nothing listens there once it is closed


@pytest.mark.parametrize("kind, room", [("unknown symbol", 0), ("refused host", 0), ("thread limit", 0),
                                        ("descriptor limit", 0), ("descriptor limit", 1)])
def test_failed_connects_leave_no_descriptor_open(stand_ins, tmp_path, kind, room):
    env = dict(os.environ)
    group = None
    if kind == "refused host":
        env["KESTRELON_ENDPOINT_OVERRIDES"] += f",https://fapi.binance.com=https://127.0.0.1:{closed_port()}"
    elif kind == "thread limit":
        group = pids_cgroup(tmp_path)
        env["PIDS_CGROUP"] = group
    try:
        done = subprocess.run([sys.executable, "-c", SCRIPT, kind, str(room)], cwd=tmp_path, env=env,
                              capture_output=True, text=True, timeout=240)
    finally:
        if group is not None:
            os.rmdir(group)  # the child has ended: the group is empty
    assert done.returncode == 0, done.stderr[-3000:]
    result = json.loads(done.stdout.splitlines()[-1])
    assert result["error"], result
    if kind == "thread limit":
        assert "Failed to start the HTTP transport thread: Resource temporarily unavailable" in result["error"], result
        assert "a limit on the process's threads or address space was met" in result["error"], result
    if kind == "descriptor limit":
        # The limit is named, whatever libcurl could not open (the socket, the CA file), and nothing is sent again.
        assert "Too many open files: the process has run out of descriptors (ulimit -n " in result["error"], result
        assert "retries remaining" not in done.stderr, done.stderr[-3000:]
    assert result["failed"] == result["good"], result

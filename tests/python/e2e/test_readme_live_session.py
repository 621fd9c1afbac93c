"""The live session, followed as its text says: the README's first live run (the live stand-ins command prints the
environment, the live strategy, saved unchanged into a file, trades as a LiveTestnet run), then its walk-through in
docs/live-runs.md (with its replacements the strategy trades on the inverse market, and as a Live run; its follower
request makes the follower's user a follower whose trade reaches the strategy, until its removal; its `Trader`
session, saved unchanged into a file too, trades the follower's account as it says)."""

import json
import os
import re
import signal
import socket
import subprocess
import sys
import textwrap
import threading
import urllib.request

import kestrelon
from live_stand_ins import wait_for
from interruptible import interruptible

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
STAND_INS = os.path.join(ROOT, "tests", "fakes", "stand_ins.py")
LIMIT = 120  # seconds; each step takes a few


def read(*path):
    return open(os.path.join(ROOT, *path), encoding="utf-8").read()


def indented_block(after):
    """The indented block that follows the first blank line of `after`."""
    block = re.search(r"\n\n((?:    .*\n|\n)+)", after).group(1)
    return textwrap.dedent(block).strip() + "\n"


def first_live_run_text():
    """The README's first live run."""
    return read("README.md").split("## A first live run\n", 1)[1].split("\n## ", 1)[0]


def walk_through_text():
    """docs/live-runs.md from the walk-through's continuation on: the inverse market, a Live run with a follower, the
    `Trader` session."""
    return read("docs", "live-runs.md").split("## The live walk-through, continued\n", 1)[1]


def start_live_stand_ins(ca_dir, bybit_port):
    """The live stand-ins command on a free market-data port; the process and the environment its `export` lines
    give, evaluated by a shell as a user pasting them would."""
    module_dir = os.path.dirname(os.path.abspath(kestrelon.__file__))
    process = subprocess.Popen([sys.executable, STAND_INS, "--live", "--market-data-port", "0", "--bybit-port",
                                str(bybit_port), "--ca-dir", ca_dir], stdout=subprocess.PIPE, text=True,
                               env={**os.environ, "PYTHONPATH": module_dir})
    exports = []
    for line in process.stdout:
        if line.startswith("export "):
            exports.append(line.strip())
        if line.startswith("export AUTH0_PUBLIC_KEY="):  # the last one
            names = [line[len("export "):].split("=", 1)[0] for line in exports]
            shell = "\n".join(exports) + "\n" + "\n".join(f'printf "%s\\0" "${name}"' for name in names)
            values = subprocess.run(["bash", "-c", shell], capture_output=True, text=True, check=True).stdout
            return process, dict(zip(names, values.split("\0")))
    process.wait(timeout=10)
    raise AssertionError(f"the live stand-ins command ended early (exit code {process.returncode})")


class Run:
    """The README's live strategy as a process of its own, its printed lines collected as they come."""

    def __init__(self, directory, environment, *arguments, script="live_strategy.py"):
        self.process = subprocess.Popen(interruptible([sys.executable, script, *arguments]), cwd=directory,
                                        env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines, self.errors = [], []
        self.readers = [threading.Thread(target=self._read, args=(stream, kept), daemon=True)
                        for stream, kept in ((self.process.stdout, self.lines), (self.process.stderr, self.errors))]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _read(stream, kept):
        for line in stream:
            kept.append(line.rstrip("\n"))

    def printed(self, line):
        wait_for(lambda: line in self.lines or self.process.poll() is not None, repr(line), limit=LIMIT)
        assert line in self.lines, f"the run ended early: {self.lines} {self.errors[-40:]}"

    def interrupt(self):
        """Ctrl-C; the exit code."""
        self.process.send_signal(signal.SIGINT)
        code = self.process.wait(timeout=LIMIT)
        for reader in self.readers:
            reader.join(timeout=LIMIT)
        return code

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def follower_call(method, address, token, body=None):
    request = urllib.request.Request(f"http://{address}/followers", method=method,
                                     data=body and json.dumps(body).encode(),
                                     headers={"Authorization": f"Bearer {token}", "Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=LIMIT) as answer:
        return answer.status, answer.read().decode()


def test_readme_live_session_runs_on_the_live_stand_ins(tmp_path):
    first = first_live_run_text()
    strategy = indented_block(first.split("save this as `live_strategy.py`", 1)[1])
    (tmp_path / "live_strategy.py").write_text(strategy)
    testnet_output = indented_block(first.split("Run it as a LiveTestnet run", 1)[1]).splitlines()[1:4]
    text = walk_through_text()
    # The same session on the inverse market, with the walk-through's replacements, printing what it says.
    inverse_text = " ".join(text.split("The same session trades Bybit's inverse", 1)[1].split("\n\n", 1)[0].split())
    for new, old in re.findall(r"`([^`]+)` for `([^`]+)`", inverse_text):
        assert strategy.count(old) == 1, (old, strategy)
        strategy = strategy.replace(old, new)
    (tmp_path / "live_inverse_strategy.py").write_text(strategy)
    inverse_output = re.findall(r"`((?:order update|trade) [^`]+)`", inverse_text)
    assert len(inverse_output) == 2, inverse_text
    follower_block = indented_block(text.split("and later remove it:", 1)[1])
    (tmp_path / "trader_session.py").write_text(indented_block(text.split("Save this as `trader_session.py`", 1)[1]))
    trader_command, trader_output = indented_block(text.split("the follower's account is such an account", 1)[1]) \
        .splitlines()[:2]
    follower_body = json.loads(re.search(r"-d '(.*?)'", follower_block, re.S).group(1))
    created, removed = [line for line in follower_block.splitlines() if line.startswith("Follower with ")]

    # The live session needs no port but the market-data stand-in's: a Bybit port another program holds is no bar.
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        stand_ins, exported = start_live_stand_ins(str(tmp_path / "build" / "stand-ins"), taken.getsockname()[1])
    module_dir = os.path.dirname(os.path.abspath(kestrelon.__file__))
    environment = {**os.environ, **exported, "PYTHONPATH": module_dir}
    runs = []
    try:
        testnet = Run(tmp_path, environment)
        runs.append(testnet)
        testnet.printed(testnet_output[-1])
        assert testnet.lines[:3] == testnet_output, testnet.lines
        assert testnet.interrupt() == 0, testnet.errors[-40:]
        assert "Received SIGINT, shutting down..." in testnet.errors

        inverse = Run(tmp_path, environment, script="live_inverse_strategy.py")
        runs.append(inverse)
        inverse.printed(inverse_output[-1])
        assert inverse_output[0] in inverse.lines, inverse.lines
        assert inverse.interrupt() == 0, inverse.errors[-40:]

        with socket.socket() as free:
            free.bind(("127.0.0.1", 0))
            address = f"127.0.0.1:{free.getsockname()[1]}"
        live = Run(tmp_path, {**environment, "KESTRELON_SERVER_ADDRESS": address}, "live")
        runs.append(live)
        live.printed(testnet_output[0])  # the server listens before the first candle's order
        token = (tmp_path / "build" / "stand-ins" / "follower-token").read_text()
        assert follower_call("POST", address, token, follower_body) == (200, created)
        live.printed('follower stand-in|follower traded "buy" 0.01')
        assert follower_call("DELETE", address, token) == (200, removed)
        assert live.interrupt() == 0, live.errors[-40:]
        for planted in (token, "stand-in-leader-secret", "stand-in-follower-secret"):
            assert planted not in "\n".join(live.errors + live.lines)

        # The Trader session as its command line says, on the follower's account.
        arguments = trader_command.split("python3 ", 1)[1].split()
        session = subprocess.run([sys.executable, *arguments], cwd=tmp_path, env=environment, capture_output=True,
                                 text=True, timeout=LIMIT)
        assert session.returncode == 0, session.stderr[-4000:]
        assert session.stdout.splitlines() == [trader_output], session.stdout
    finally:
        for run in runs:
            run.kill()
        stand_ins.send_signal(signal.SIGTERM)
        assert stand_ins.wait(timeout=30) == 0

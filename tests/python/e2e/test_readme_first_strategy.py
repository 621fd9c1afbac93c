"""The README's first strategy, run as its text says: the stand-ins command prints the environment, and the
strategy, saved unchanged into a file, runs with it and writes performance.json."""

import json
import os
import re
import signal
import subprocess
import sys
import textwrap

import kestrelon

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
STAND_INS = os.path.join(ROOT, "tests", "fakes", "stand_ins.py")
LIMIT = 300  # seconds; the run takes a few


def readme_first_strategy():
    """The indented block that follows "Save this as `first_strategy.py`:" in the README."""
    text = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    after = text.split("Save this as `first_strategy.py`:\n\n", 1)[1]
    block = re.match(r"((?:    .*\n|\n)+)", after).group(1)
    return textwrap.dedent(block).strip() + "\n"


def start_stand_ins(ca_dir):
    """The stand-ins command on free ports; the process and the variables of its `export` lines."""
    process = subprocess.Popen([sys.executable, STAND_INS, "--market-data-port", "0", "--bybit-port", "0",
                                "--ca-dir", ca_dir], stdout=subprocess.PIPE, text=True)
    environment = {}
    for line in process.stdout:
        if line.startswith("export "):
            name, _, value = line[len("export "):].strip().partition("=")
            environment[name] = value
        if len(environment) == 4:
            return process, environment
    process.wait(timeout=10)
    raise AssertionError(f"the stand-ins command ended early (exit code {process.returncode})")


def test_readme_first_strategy_runs_offline_with_the_printed_environment(tmp_path):
    (tmp_path / "first_strategy.py").write_text(readme_first_strategy())
    process, exported = start_stand_ins(str(tmp_path / "ca"))
    try:
        assert set(exported) == {"KESTRELON_ENDPOINT_OVERRIDES", "SSL_CERT_FILE", "DATASOURCE_RESTFUL_HOST",
                                 "DATASOURCE_WS_URL"}
        assert os.path.isfile(exported["SSL_CERT_FILE"])
        module_dir = os.path.dirname(os.path.abspath(kestrelon.__file__))
        environment = {**os.environ, **exported, "PYTHONPATH": module_dir}
        run = subprocess.run([sys.executable, "first_strategy.py"], cwd=tmp_path, env=environment,
                             capture_output=True, text=True, timeout=LIMIT)
        assert run.returncode == 0, run.stderr[-4000:]
    finally:
        process.send_signal(signal.SIGTERM)
        assert process.wait(timeout=30) == 0
    performance = json.loads((tmp_path / "performance.json").read_text())
    assert performance[0]["id"] == "default_permutation"
    assert performance[0]["trades"]["BTC/USDT"], "the strategy buys on every rising candle"

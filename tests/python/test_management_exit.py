"""Python exits after a lookup from the management service, or while one is in flight: the interpreter ends as
Python would end it (exit code 0, no gRPC assertion, no hang). The stand-in runs in a process of its own; the
interpreter that imports kestrelon is a child of the test."""

import contextlib
import json
import os
import re
import subprocess
import sys
import textwrap

import pytest

STAND_IN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes", "management.py")
TOKEN = "exit-test-token"
SECRETS = [
    {"id": "s1", "values": {"type": "exchange", "data": {"exchange": "bybit_linear", "api_key": "the-key",
                                                          "api_secret": "x", "environment": "testnet"}}},
]


@contextlib.contextmanager
def stand_in(tmp_path, *extra):
    secrets = tmp_path / "secrets.json"
    secrets.write_text(json.dumps(SECRETS))
    process = subprocess.Popen([sys.executable, STAND_IN, "--port", "0", "--token", TOKEN, "--secrets", str(secrets),
                                *extra], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        match = re.search(r"listening: (\S+)", process.stdout.readline())
        assert match, "the management stand-in did not start"
        yield match.group(1)
    finally:
        process.terminate()
        process.wait(timeout=60)


SCENARIOS = {
    # The lookup has ended; its channel and the client's connectivity watch are released on the way out.
    "after a lookup": ([], "api key: the-key", """
        async def main():
            return await _testing.management_lookup("s1", TOKEN)
        print("api key:", asyncio.run(main()))
    """),
    # The call is still waiting for the service's answer when the interpreter exits.
    "with a call in flight": (["--fault", "stall"], "api key: none yet", """
        async def main():
            asyncio.ensure_future(_testing.management_lookup("s1", TOKEN))
            await asyncio.sleep(1)
            print("api key: none yet")
        loop = asyncio.new_event_loop()
        loop.run_until_complete(main())
    """),
}


@pytest.mark.parametrize("scenario", SCENARIOS)
def test_exit_after_a_management_lookup_is_clean(scenario, tmp_path):
    fault, printed, body = SCENARIOS[scenario]
    script = f"import asyncio\nfrom kestrelon import _testing\nTOKEN = {TOKEN!r}\n" + textwrap.dedent(body)
    with stand_in(tmp_path, *fault) as url:
        env = dict(os.environ, MANAGEMENT_API_URL=url)
        for _ in range(5):
            done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=env, capture_output=True,
                                  text=True, timeout=120)
            assert "assertion failed" not in done.stderr, done.stderr[-3000:]
            assert "Fatal Python error" not in done.stderr and "Segmentation fault" not in done.stderr
            assert done.returncode == 0, done.stderr[-3000:]
            assert printed in done.stdout

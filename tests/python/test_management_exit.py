"""Python exits after a lookup from the management service, or while one is in flight: the interpreter ends as
Python would end it (exit code 0, no gRPC assertion, no hang). The stand-in runs in a process of its own; the
interpreter that imports kestrelon is a child of the test."""

import contextlib
import json
import os
import subprocess
import sys
import textwrap

import live_stand_ins
import pytest

TOKEN = "exit-test-token"
SECRETS = [
    {"id": "s1", "values": {"type": "exchange", "data": {"exchange": "bybit_linear", "api_key": "the-key",
                                                          "api_secret": "x", "environment": "testnet"}}},
]


@contextlib.contextmanager
def stand_in(tmp_path, *extra):
    secrets = tmp_path / "secrets.json"
    secrets.write_text(json.dumps(SECRETS))
    with live_stand_ins.management_stand_in(secrets, TOKEN, *extra) as url:
        yield url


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

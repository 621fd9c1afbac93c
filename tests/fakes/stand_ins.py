"""Starts the local stand-ins a run needs (the market-data service and Bybit's public REST API over TLS) and
gives the environment that points kestrelon at them. Used by the pytest fixtures, the demo and examples.

    with stand_ins.running() as running:
        os.environ.update(running.environment)
        ...  # Runtime.connect(...) / await runtime.start()

The stand-ins run on their own event loop in a background thread, on free loopback ports, so the caller's
loop is free for the run. KESTRELON_ENDPOINT_OVERRIDES is read once per process: set the environment before
the process builds its first exchange URL, and keep one set of stand-ins for the whole process.
"""

from __future__ import annotations

import asyncio
import contextlib
import dataclasses
import os
import ssl
import sys
import tempfile
import threading
from typing import Iterator

import trustme

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bybit  # noqa: E402
import market_data  # noqa: E402

# The Bybit REST origins the endpoint table holds (mainnet, testnet).
BYBIT_REST_ORIGINS = ("https://api.bybit.com", "https://api-testnet.bybit.com")


@dataclasses.dataclass
class RunningStandIns:
    market_data: market_data.MarketDataFake
    bybit: bybit.BybitFake
    ca_file: str
    environment: dict[str, str]


def _server_context(authority: trustme.CA) -> ssl.SSLContext:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    authority.issue_cert("127.0.0.1", "localhost").configure_cert(context)
    return context


@contextlib.contextmanager
def running(*, market_data_options: dict | None = None, instruments: list[dict] | None = None,
            ca_dir: str | None = None) -> Iterator[RunningStandIns]:
    """Both stand-ins, for the duration of the block. `market_data_options` go to MarketDataFake (e.g. seed,
    now_ms); `instruments` replaces the Bybit stand-in's instrument list. The test CA's certificate is written
    into `ca_dir` (a temporary directory by default)."""
    authority = trustme.CA()
    with contextlib.ExitStack() as stack:
        directory = ca_dir or stack.enter_context(tempfile.TemporaryDirectory(prefix="kestrelon-stand-ins-"))
        ca_file = os.path.join(directory, "test-ca.pem")
        authority.cert_pem.write_to_path(ca_file)

        data = market_data.MarketDataFake(**(market_data_options or {}))
        exchange = bybit.BybitFake(_server_context(authority), instruments)
        loop = asyncio.new_event_loop()
        started = threading.Event()
        failure: list[BaseException] = []

        def run() -> None:
            asyncio.set_event_loop(loop)
            try:
                loop.run_until_complete(data.start())
                loop.run_until_complete(exchange.start())
            except BaseException as error:  # reported to the caller below
                failure.append(error)
            started.set()
            if not failure:
                loop.run_forever()
            loop.run_until_complete(exchange.stop())
            loop.run_until_complete(data.stop())
            loop.close()

        thread = threading.Thread(target=run, name="kestrelon-stand-ins", daemon=True)
        thread.start()
        started.wait()
        if failure:
            thread.join(timeout=10)
            raise failure[0]
        try:
            overrides = ",".join(f"{origin}={exchange.origin}" for origin in BYBIT_REST_ORIGINS)
            environment = {
                "KESTRELON_ENDPOINT_OVERRIDES": overrides,
                "SSL_CERT_FILE": ca_file,
                "DATASOURCE_RESTFUL_HOST": data.http_url,
                "DATASOURCE_WS_URL": data.ws_url,
            }
            yield RunningStandIns(data, exchange, ca_file, environment)
        finally:
            loop.call_soon_threadsafe(loop.stop)
            thread.join(timeout=10)


@contextlib.contextmanager
def environment_set(environment: dict[str, str]) -> Iterator[None]:
    """`os.environ` updated with `environment` for the block, restored afterwards."""
    saved = {name: os.environ.get(name) for name in environment}
    os.environ.update(environment)
    try:
        yield
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value

"""Starts the local stand-ins a run needs (the market-data service and Bybit's public REST API over TLS) and
gives the environment that points kestrelon at them. Used by the pytest fixtures, the demo, examples and
`make stand-ins`.

From a shell (runs until Ctrl-C and prints the `export` lines for the shell that runs a strategy):

    python3 tests/fakes/stand_ins.py [--market-data-port 18080] [--bybit-port 18443] [--ca-dir DIR] [--live]

With --live (`make live-stand-ins`) it also starts what a live session needs: the build's Bybit stand-ins (signed
v5 REST API and private stream, the leader's account and a follower's), the management service holding the
follower's secret, and an identity provider's token of the follower's user; the keys files, the token and the
identity provider's public key are written into the --ca-dir. Bybit's hosts then lead to the build's stand-ins, whose
ports are free ones, so --bybit-port is not used.

From Python:

    with stand_ins.running() as running:
        os.environ.update(running.environment)
        ...  # Runtime.connect(...) / await runtime.start()

The stand-ins run on their own event loop in a background thread, on free loopback ports, so the caller's
loop is free for the run. KESTRELON_ENDPOINT_OVERRIDES is read once per process: set the environment before
the process builds its first exchange URL, and keep one set of stand-ins for the whole process.
"""

from __future__ import annotations

import argparse
import asyncio
import contextlib
import dataclasses
import json
import os
import shlex
import signal
import ssl
import sys
import tempfile
import threading
from typing import Iterator

import trustme

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bybit  # noqa: E402
import market_data  # noqa: E402

# The Bybit REST and private-stream origins the endpoint tables hold (mainnet, testnet).
BYBIT_REST_ORIGINS = ("https://api.bybit.com", "https://api-testnet.bybit.com")
BYBIT_STREAM_ORIGINS = ("wss://stream.bybit.com", "wss://stream-testnet.bybit.com")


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
            ca_dir: str | None = None, market_data_port: int = 0, bybit_port: int = 0) -> Iterator[RunningStandIns]:
    """Both stand-ins, for the duration of the block. `market_data_options` go to MarketDataFake (e.g. seed,
    now_ms); `instruments` replaces the Bybit stand-in's instrument list. The test CA's certificate is written
    into `ca_dir` (a temporary directory by default) as a file of this instance's own,
    test-ca-<market-data port>-<Bybit port>-<random>.pem, made anew (never one that exists already), so that every
    set of stand-ins keeps its own: one started beside it on other ports, and one on the same ports from the same
    tree (in another network namespace or container); it is removed when the block ends. The ports default to free
    ones."""
    authority = trustme.CA()
    with contextlib.ExitStack() as stack:
        directory = ca_dir or stack.enter_context(tempfile.TemporaryDirectory(prefix="kestrelon-stand-ins-"))

        data = market_data.MarketDataFake(**(market_data_options or {}))
        exchange = bybit.BybitFake(_server_context(authority), instruments)
        loop = asyncio.new_event_loop()
        started = threading.Event()
        failure: list[BaseException] = []

        def run() -> None:
            asyncio.set_event_loop(loop)
            try:
                loop.run_until_complete(data.start(port=market_data_port))
                loop.run_until_complete(exchange.start(port=bybit_port))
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
            # Named after the ports the stand-ins got, with a part of its own: another set of stand-ins never
            # replaces or removes it, whatever its ports.
            descriptor, ca_file = tempfile.mkstemp(prefix=f"test-ca-{data.port}-{exchange.port}-", suffix=".pem",
                                                   dir=directory)
            os.close(descriptor)
            stack.callback(lambda: os.path.exists(ca_file) and os.remove(ca_file))
            os.chmod(ca_file, 0o644)
            authority.cert_pem.write_to_path(ca_file)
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


# The live session's accounts on the Bybit stand-ins; made-up keys that no exchange knows.
LEADER_KEY, LEADER_SECRET = "stand-in-leader-key", "stand-in-leader-secret"
FOLLOWER_KEY, FOLLOWER_SECRET = "stand-in-follower-key", "stand-in-follower-secret"
FOLLOWER_SECRET_ID = "follower-secret"
FOLLOWER_USER, FOLLOWER_EMAIL = "stand-in|follower", "follower@example.com"


def _write_private(path: str, text: str) -> None:
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w", encoding="utf-8") as file:
        file.write(text)


def start_live_session(stack: contextlib.ExitStack, directory: str) -> tuple[dict[str, str], list[str], str]:
    """The stand-ins of a live session, kept running by `stack`: the environment that points a run at them (the
    Bybit origins of both networks, REST and private stream), notes on the files written into `directory` and the
    path of the identity provider's public key."""
    import identity
    import live_stand_ins

    bybit = stack.enter_context(live_stand_ins.bybit_stand_ins(LEADER_KEY, LEADER_SECRET,
                                                               [(FOLLOWER_KEY, FOLLOWER_SECRET)]))
    provider = identity.IdentityStandIn(domain="identity.stand-in.example", audience="https://kestrelon.stand-in")
    token = provider.token(FOLLOWER_USER, FOLLOWER_EMAIL, lifetime=7 * 24 * 3600)
    files = {name: os.path.join(directory, name) for name in (
        "testnet-keys.json", "mainnet-keys.json", "testnet-inverse-keys.json", "mainnet-inverse-keys.json",
        "secrets.json", "follower-token", "identity-public.pem")}
    # The same accounts trade Bybit's linear and inverse markets: a keys file of each (a keys file holds one key),
    # and the follower's secret holds both.
    for network in ("testnet", "mainnet"):
        for market, name in (("bybit_linear", f"{network}-keys.json"),
                             ("bybit_inverse", f"{network}-inverse-keys.json")):
            _write_private(files[name], json.dumps([{
                "exchange": market, "api_key": LEADER_KEY, "api_secret": LEADER_SECRET, "environment": network}]))
    _write_private(files["secrets.json"], json.dumps([{"id": FOLLOWER_SECRET_ID, "values": {"type": "exchange", "data": {
        "exchange": market, "api_key": FOLLOWER_KEY, "api_secret": FOLLOWER_SECRET,
        "environment": "mainnet"}}} for market in ("bybit_linear", "bybit_inverse")]))
    _write_private(files["follower-token"], token)
    _write_private(files["identity-public.pem"], provider.public_pem)
    management = stack.enter_context(live_stand_ins.management_stand_in(files["secrets.json"], token))
    stream_origin = bybit["stream"].split("/v5/")[0]
    overrides = [f"{origin}={bybit['rest']}" for origin in BYBIT_REST_ORIGINS]
    overrides += [f"{origin}={stream_origin}" for origin in BYBIT_STREAM_ORIGINS]
    environment = {
        "KESTRELON_ENDPOINT_OVERRIDES": ",".join(overrides),
        "SSL_CERT_FILE": bybit["ca"],
        "MANAGEMENT_API_URL": management,
        "AUTH0_DOMAIN": provider.domain,
        "AUTH0_AUDIENCE": provider.audience,
    }
    notes = [
        f"LiveTestnet keys file: {files['testnet-keys.json']}; Live keys file: {files['mainnet-keys.json']}",
        f"(bybit_inverse's: {files['testnet-inverse-keys.json']}, {files['mainnet-inverse-keys.json']})",
        f"The follower's user: {FOLLOWER_USER} ({FOLLOWER_EMAIL}); its bearer token is in {files['follower-token']},",
        f"its Bybit secret in the management service has the id {FOLLOWER_SECRET_ID!r}.",
    ]
    return environment, notes, files["identity-public.pem"]


def _catches_sigint(pid: int) -> bool | None:
    """Whether process `pid` has a handler of its own for SIGINT (Linux: its /proc status); None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (signal.SIGINT - 1)))
    except OSError:
        return None
    return False


def _stop_with_interrupted(pid: int) -> None:
    """Stops this process (as Ctrl-C does) once `pid`, the `make` that started it, is interrupted or has ended: make
    hands SIGINT to nobody (it expects its children to have had it from the terminal too) and waits for them, so a
    SIGINT sent to make alone would leave the stand-ins running; make drops its own SIGINT handler as it takes the
    signal, and that is watched for. A make started where SIGINT is ignored (a script's background job) catches none:
    a SIGTERM ends it (`kill <make's pid>`), and its end is watched for, as make hands SIGTERM to the shell that runs
    this, not to this."""
    catches = _catches_sigint(pid)
    if catches is None:
        return  # no make to watch

    def watch() -> None:
        while _catches_sigint(pid) == catches:
            threading.Event().wait(0.2)
        os.kill(os.getpid(), signal.SIGINT)

    threading.Thread(target=watch, daemon=True, name="make-watch").start()


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(
        description="Runs the market-data and Bybit stand-ins until Ctrl-C and prints the environment to export.")
    parser.add_argument("--market-data-port", type=int, default=market_data.DEFAULT_PORT,
                        help=f"default {market_data.DEFAULT_PORT}, the address kestrelon uses by default; 0: any free")
    parser.add_argument("--bybit-port", type=int, default=18443,
                        help="default 18443; 0: any free port; not used with --live")
    parser.add_argument("--ca-dir", help="where to write the test CA's certificate (default: a temporary directory)")
    parser.add_argument("--live", action="store_true",
                        help="also Bybit's signed API and private stream, the management service and a follower's token")
    parser.add_argument("--make-pid", type=int,
                        help="the make that runs this: its interruption stops the stand-ins as Ctrl-C does")
    args = parser.parse_args(argv)
    if args.ca_dir:
        os.makedirs(args.ca_dir, exist_ok=True)
    # Ctrl-C stops the stand-ins even when started where SIGINT is ignored (a background job); so does SIGTERM.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    if args.make_pid:
        _stop_with_interrupted(args.make_pid)
    # A live session sends nothing to the instrument-list stand-in: it takes a free port, never one asked for.
    bybit_port = 0 if args.live else args.bybit_port
    with contextlib.suppress(KeyboardInterrupt), contextlib.ExitStack() as stack:
        stand_ins = stack.enter_context(running(ca_dir=args.ca_dir and os.path.abspath(args.ca_dir),
                                                market_data_port=args.market_data_port, bybit_port=bybit_port))
        environment = dict(stand_ins.environment)
        if args.live:
            live, notes, public_key = start_live_session(stack, os.path.dirname(stand_ins.ca_file))
            environment.update(live)
            print(f"# market-data stand-in at {stand_ins.market_data.http_url}; Bybit's signed API and private "
                  f"stream, the management service and the identity provider's token are up; Ctrl-C stops them all.",
                  flush=True)
            for note in notes:
                print(f"# {note}", flush=True)
        else:
            print(f"# market-data stand-in at {stand_ins.market_data.http_url}, Bybit stand-in at "
                  f"{stand_ins.bybit.origin}; Ctrl-C stops both.", flush=True)
        # Each instance has a CA file of its own: one started beside it, on other ports or the same ones elsewhere,
        # leaves this one alone.
        print(f"# This instance's test CA: {environment['SSL_CERT_FILE']}", flush=True)
        print("# Run these in the shell that runs your strategy (SSL_CERT_FILE makes it trust only the test CA):",
              flush=True)
        for name, value in environment.items():
            print(f"export {name}={shlex.quote(value)}", flush=True)
        if args.live:
            print(f'export AUTH0_PUBLIC_KEY="$(cat {shlex.quote(public_key)})"', flush=True)
        while True:
            signal.pause()
    return 0


if __name__ == "__main__":
    sys.exit(main())

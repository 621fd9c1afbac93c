"""What the Python benchmarks share: a strategy whose handlers do nothing (each benchmark's strategy overrides only
the handlers it measures), the process's memory figures, and a case run in a fresh process."""

import json
import os
import signal
import subprocess
import sys
import textwrap


def case_in_fresh_process(script, *arguments):
    """The figures a benchmark's case prints as its last line (one JSON value), from `script` run anew with
    `arguments`, so that no case inherits another's memory or warmed caches."""
    out = subprocess.run([sys.executable, script, *map(str, arguments)], check=True, capture_output=True,
                         text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def interrupt(process, limit=120):
    """Ends a run's process as Ctrl-C ends it, killing it when it has not ended within `limit` seconds."""
    process.send_signal(signal.SIGINT)
    try:
        process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def status_mb(field):
    """A memory figure of this process from /proc/self/status ("VmRSS", "VmHWM"), in MB; None when absent."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return round(int(line.split()[1]) / 1024.0, 1)
    return None


class Quiet:
    async def on_init(self, trader):
        pass

    async def on_candle_closed(self, trader, topic, symbol, data):
        pass

    async def on_order_update(self, trader, update):
        pass

    async def on_trade(self, trader, trade):
        pass

    async def on_market_update(self, trader, equity, available_balance):
        pass

    async def on_active_order_interval(self, trader, orders):
        pass

    async def on_backtest_complete(self, trader):
        pass


# The end of a LiveTestnet run's script (its Strategy defined before it): the run on BTC/USDT with the keys file that is
# its first argument, printing "connected" once connected, until Ctrl-C.
LIVE_RUN_END = textwrap.dedent("""
    config = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [],
                             ["candles-1m-BTC/USDT-bybit_linear"], False, 1, api_key="key", api_secret="secret",
                             exchange_keys=sys.argv[1], data_count=3)

    async def run():
        connected = await runtime.Runtime.connect(config, Strategy())
        print("connected", flush=True)
        await connected.start()
    with contextlib.suppress(KeyboardInterrupt):
        asyncio.run(run())
""")


def live_run_environment(market, bybit, folder, key, secret):
    """A keys file of the Bybit testnet account (key, secret) in `folder`, and the environment of a run on the
    market-data stand-in `market` and the Bybit stand-ins `bybit`: (keys path, environment)."""
    keys = os.path.join(folder, "keys.json")
    with open(keys, "w") as f:
        json.dump([{"exchange": "bybit_linear", "api_key": key, "api_secret": secret, "environment": "testnet"}], f)
    os.chmod(keys, 0o600)
    stream_origin = bybit["stream"].split("/v5/")[0]
    return keys, {**os.environ, **market.environment, "SSL_CERT_FILE": bybit["ca"],
                  "KESTRELON_ENDPOINT_OVERRIDES": f"https://api-testnet.bybit.com={bybit['rest']},"
                                                  f"wss://stream-testnet.bybit.com={stream_origin}"}

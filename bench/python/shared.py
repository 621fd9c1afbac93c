"""What the Python benchmarks share: a strategy whose handlers do nothing (each benchmark's strategy overrides only
the handlers it measures), the process's memory figures, and a case run in a fresh process."""

import json
import subprocess
import sys


def case_in_fresh_process(script, *arguments):
    """The figures a benchmark's case prints as its last line (one JSON value), from `script` run anew with
    `arguments`, so that no case inherits another's memory or warmed caches."""
    out = subprocess.run([sys.executable, script, *map(str, arguments)], check=True, capture_output=True,
                         text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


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

"""What the Python benchmarks share: a strategy whose handlers do nothing (each benchmark's strategy overrides only
the handlers it measures), and the process's memory figures."""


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

"""The backtest's candle calls: each row is converted to Python once and every call gets its own copy of the
window; handlers that finish without waiting and handlers that wait both run in replay order."""

import asyncio
import datetime as dt

import pytest

from kestrelon import _testing, models as m, runtime

TOPIC = "candles-1m-BTC/USDT-bybit_linear|Normalized"
KEY = "candles-1m-BTC/USDT-bybit_linear"
UTC = dt.timezone.utc
FIRST_START = 1_704_067_200_000  # the generated candles start at 2024-01-01T00:00:00Z, one a minute


def config(window):
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                           start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                           end_time=dt.datetime(2024, 1, 1, 1, tzinfo=UTC), data_count=window,
                           initial_capital=1000.0)


class Recorder:
    def __init__(self, mode):
        self.mode = mode
        self.windows = []

    async def on_init(self, trader):
        pass

    async def on_candle_closed(self, trader, topic, symbol, data):
        assert topic.startswith(KEY) and list(data) == [topic]
        rows = data[topic]
        self.windows.append([row["start"] for row in rows])
        if self.mode == "mutate":
            for row in rows:
                row["start"] = "changed"
                row["extra"] = "x"
            rows.clear()
            data.clear()
        elif self.mode == "wait":
            await asyncio.sleep(0)
            await asyncio.sleep(0.001)
        elif self.mode == "raise" and len(self.windows) % 2:
            raise ValueError("odd call")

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


@pytest.fixture
def generated_candles(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    _testing.use_test_services(12)
    yield
    _testing.use_test_services(None)


@pytest.mark.parametrize("mode", ["plain", "mutate", "wait", "raise"])
async def test_each_call_gets_the_sliding_window_untouched_by_earlier_calls(generated_candles, mode):
    strategy = Recorder(mode)
    rt = await runtime.Runtime.connect(config(4), strategy)
    try:
        await asyncio.wait_for(rt.start(), 30)
    except Exception as error:  # how the run ends is the runtime's business; the calls are checked here
        assert "on_candle_closed" not in str(error)

    starts = [str(FIRST_START + i * 60_000) for i in range(12)]
    # The warm-up fills the window with the latest rows; the replay then pushes every row in time order.
    assert len(strategy.windows) == 12
    window = starts[-4:]
    expected = []
    for start in starts:
        window = (window + [start])[-4:]
        expected.append(window)
    assert strategy.windows == expected

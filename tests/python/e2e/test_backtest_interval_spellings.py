"""Every spelling of a candle interval that a `RuntimeConfig` takes runs a backtest against the market-data stand-in:
the service is asked for the series in a text it reads, and the strategy gets its candles under the topic as it was
written, one interval apart."""

import calendar
import datetime as dt

import pytest

from e2e_support import UTC, Quiet, backtest_config, run_backtest

MINUTE = dt.timedelta(minutes=1)
DAY = dt.timedelta(days=1)
START = dt.datetime(2024, 1, 1, tzinfo=UTC)  # a Monday: on the grid of every interval but 3d
MONTH = None  # a calendar month

# Each spelling docs/configuration.md lists beside the intervals' short forms, and the length of its candles.
SPELLINGS = {
    "1": MINUTE, "3": 3 * MINUTE, "5": 5 * MINUTE, "15": 15 * MINUTE, "30": 30 * MINUTE, "60": 60 * MINUTE,
    "120": 120 * MINUTE, "240": 240 * MINUTE, "360": 360 * MINUTE, "720": 720 * MINUTE,
    "1D": DAY, "D": DAY, "d": DAY, "3D": 3 * DAY, "W": 7 * DAY, "w": 7 * DAY, "1W": 7 * DAY, "M": MONTH, "m": MONTH,
}


def after(when, length, count):
    if length is not MONTH:
        return when + count * length
    month = when.month - 1 + count
    return when.replace(year=when.year + month // 12, month=month % 12 + 1)


class Closes(Quiet):
    def __init__(self):
        self.topics, self.starts = set(), []

    async def on_candle_closed(self, trader, topic, symbol, data):
        self.topics.add(topic)
        self.starts.append(int(data[topic][-1]["start"]))


@pytest.mark.parametrize("spelling", SPELLINGS)
async def test_every_interval_spelling_runs_a_backtest(stand_ins, run_dir, spelling):
    length = SPELLINGS[spelling]
    topic = f"candles-{spelling}-BTC/USDT-bybit_linear"
    strategy = Closes()
    config = backtest_config(0, topics=(topic,), start_time=START, end_time=after(START, length, 3), data_count=1)
    await run_backtest(config, strategy)

    assert strategy.topics == {topic}
    assert len(strategy.starts) >= 3, strategy.starts
    for earlier, later in zip(strategy.starts, strategy.starts[1:]):
        begun = dt.datetime.fromtimestamp(earlier / 1000, UTC)
        step = (calendar.monthrange(begun.year, begun.month)[1] * DAY if length is MONTH else length)
        assert later - earlier == step // dt.timedelta(milliseconds=1)

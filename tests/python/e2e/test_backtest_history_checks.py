"""A backtest's history answer is checked before it is replayed: a row that is no candle fails the run before
anything is replayed, a candle sent twice and an update of the open candle are left out (said at WARNING), and a
series or warm-up shorter than was asked is said at WARNING, naming the topic, the count and the stretch."""

import datetime as dt
import json
import logging

import pytest

from kestrelon import models as m

from e2e_support import BTC, KEY, MINUTE_MS, T0, T0_MS, Quiet, backtest_config, read_performance, run_backtest

ETH_TOPIC = "candles-1m-ETH/USDT-bybit_linear"
DATA_TOPIC = "funding|BTCUSDT|bybit_linear"


def minute_of(row):
    return (int(row["start"]) - T0_MS) // MINUTE_MS


def changed(rows, minute, **fields):
    """The rows with the row of `minute` changed: each field set, or removed when None."""
    out = []
    for row in rows:
        if minute_of(row) == minute:
            row = {k: v for k, v in {**row, **fields}.items() if v is not None}
        out.append(row)
    return out


def warnings_of(caplog):
    return [r.getMessage() for r in caplog.records if r.levelno == logging.WARNING]


class Windows(Quiet):
    """Records each call's window (minutes from T0) per topic, and the current price known in it."""

    def __init__(self):
        self.windows, self.prices = {}, []

    async def on_candle_closed(self, trader, topic, symbol, data):
        self.windows.setdefault(topic, []).append([minute_of(row) for row in data[topic]])
        self.prices.append(await trader.get_current_price(symbol))

    async def on_datasource_interval(self, trader, topic, data):
        self.windows.setdefault(topic, []).append(None)


@pytest.mark.parametrize("in_warm_up, minute, fields, fault", [
    (False, 5, {"open": "0", "high": "0", "low": "0", "close": "0"}, '"open" is "0", not above 0'),
    (False, 5, {"low": "0"}, '"low" is "0", not above 0'),
    (False, 5, {"volume": None}, '"volume" is missing'),
    (False, 5, {"high": "n/a"}, '"high" is "n/a", not a number'),
    (False, 5, {"close": "101.00"}, '"close" is "101.00", outside "low"–"high" ("100.00"–"100.00")'),
    (False, 5, {"high": "99.50", "low": "100.50"}, '"high" is "99.50", below "low" ("100.50")'),
    (True, -2, {"close": "abc"}, '"close" is "abc", not a number'),
], ids=["zero prices", "a low of 0", "no volume", "an unreadable high", "a close above the high",
        "a high below the low around the open and close", "an unreadable close in the warm-up"])
async def test_a_row_that_is_no_candle_fails_the_run_before_anything_is_replayed(stand_ins, served_market, run_dir,
                                                                              in_warm_up, minute, fields, fault):
    served_market(lambda topic, rows, warm_up: changed(rows, minute, **fields) if warm_up == in_warm_up else rows)
    strategy = Windows()
    with pytest.raises(Exception) as error:
        await run_backtest(backtest_config(10), strategy)
    start = (T0 + dt.timedelta(minutes=minute)).strftime("%Y-%m-%dT%H:%M:%SZ")
    assert str(error.value) == (f"An error occurred while executing the runtime: Failed to read the history of {KEY} "
                                f"row {start}: {fault}")
    assert strategy.windows == {}
    assert not (run_dir / "performance.json").exists()


@pytest.mark.parametrize("fields, row, fault", [
    ({"start": str(T0_MS + 5 * MINUTE_MS + 30_000)}, "2024-03-01T00:05:30Z",
     '"start" is off the 1m grid: a 1m candle starts a whole number of 1m after 1970-01-01T00:00:00Z'),
    ({"open": "5e-324", "high": "5e-324", "low": "5e-324", "close": "5e-324"}, "2024-03-01T00:05:00Z",
     '"open" is "5e-324", which is 0 at the tick of BTC/USDT (0.1)'),
    ({"start": "-5"}, "6 of 10", 'Received NaN time in data: "start" is "-5", below 0 (a start is a whole number of '
     'milliseconds since 1970-01-01T00:00:00Z, written in decimal digits)'),
    ({"start": "1740961200000.5"}, "6 of 10", 'Received NaN time in data: "start" is "1740961200000.5", not a whole '
     'number of milliseconds (a start is a whole number of milliseconds since 1970-01-01T00:00:00Z, written in '
     'decimal digits)'),
], ids=["a start off the grid", "prices the tick cuts to 0", "a negative start", "a start with a fraction"])
async def test_a_candle_off_its_grid_or_below_its_tick_fails_the_run(stand_ins, served_market, run_dir, fields, row,
                                                                   fault):
    await assert_refused(served_market, lambda rows: changed(rows, 5, **fields), row, fault)


async def assert_refused(served_market, edit, row, fault):
    """The span's rows as `edit(rows)` gives them fail the run before anything is replayed, naming the row and fault."""
    served_market(lambda topic, rows, warm_up: rows if warm_up else edit(rows))
    strategy = Windows()
    with pytest.raises(Exception) as error:
        await run_backtest(backtest_config(10), strategy)
    assert str(error.value) == (f"An error occurred while executing the runtime: Failed to read the history of {KEY} "
                                f"row {row}: {fault}")
    assert strategy.windows == {}


@pytest.mark.parametrize("value, shown", [(17, "17"), (True, "true"), (100.5, "100.5"),
                                          ({"n": 1}, "an object")])
async def test_a_row_value_that_is_not_text_names_the_topic_the_row_and_the_member(stand_ins, served_market, run_dir,
                                                                                   value, shown):
    served_market(lambda topic, rows, warm_up: rows if warm_up else changed(rows, 5, trades=value))
    with pytest.raises(Exception) as error:
        await run_backtest(backtest_config(10), Windows())
    text = str(error.value)
    assert text.startswith("An error occurred while executing the runtime: Failed to retrieve historical data: "), text
    assert text.endswith(f": the history of {KEY}|Normalized row 2024-03-01T00:05:00Z: \"trades\" is {shown}, not a "
                         "JSON string: every value of a history row must be a JSON string"), text


@pytest.mark.parametrize("in_warm_up", [False, True], ids=["span", "warm-up"])
async def test_an_answer_that_names_its_topic_twice_fails_the_run_naming_it(stand_ins, served_market, run_dir,
                                                                            in_warm_up):
    # The topic's rows in two lists under its name, the only way to interleave two series' rows in one answer: which
    # of them, or both, are its history cannot be told, and half of them were once replayed as if that were all.
    def halves(topic, rows, warm_up):
        return (rows[:len(rows) // 2], rows[len(rows) // 2:]) if warm_up == in_warm_up else rows

    served_market(halves)
    strategy = Windows()
    with pytest.raises(Exception) as error:
        await run_backtest(backtest_config(10), strategy)
    text = str(error.value)
    assert text.startswith("An error occurred while executing the runtime: "), text
    assert "error decoding response body for url (" in text, text
    assert text.endswith(f": not a history answer: it names the topic {KEY}|Normalized twice: a history answer holds "
                         "each topic once, with all its rows"), text
    assert strategy.windows == {}
    assert not (run_dir / "performance.json").exists()


async def test_each_candle_is_replayed_once_and_never_an_update_of_the_open_candle(stand_ins, served_market, run_dir,
                                                                                  caplog):
    def serve(topic, rows, warm_up):
        if warm_up:
            return rows + rows[-1:]  # the last warm-up candle sent again
        open_update = {**rows[7], "low": "50.00", "close": "55.00", "confirm": "false"}
        last_open = {**rows[9], "confirm": "false"}  # the backtest ends while its last candle is open
        # A run of rows repeated (as a service that pages or merges may), a row sent twice, an update of a candle
        # before its close.
        return rows[:6] + rows[3:6] + rows[6:7] * 2 + [open_update] + rows[7:9] + [last_open]

    served_market(serve)

    class Trading(Windows):
        async def on_candle_closed(self, trader, topic, symbol, data):
            await super().on_candle_closed(trader, topic, symbol, data)
            await trader.open(symbol, m.OrderSide.Buy, 0.1)
            if minute_of(data[topic][-1]) == 6:
                await trader.open(symbol, m.OrderSide.Buy, 0.1, limit=60.0)  # only the open candle's update reaches it

    strategy = Trading()
    with caplog.at_level(logging.WARNING, logger="kestrelon"):
        await run_backtest(backtest_config(10), strategy)

    windows = strategy.windows[KEY]
    assert [window[-1] for window in windows] == list(range(9))
    assert windows[0] == [-4, -3, -2, -1, 0]
    assert all(window == sorted(set(window)) for window in windows)
    assert strategy.prices == [100.0] * 9
    [record] = read_performance(run_dir)
    trades = record["trades"]["BTC/USDT"]
    assert [(t["time"], t["price"]) for t in trades] == [(str(T0_MS + i * MINUTE_MS), 100.0) for i in range(9)]
    warnings = warnings_of(caplog)
    assert (f"[Runtime] Left out 1 row of the history of {KEY} for the warm-up: 1 repeating an earlier candle's "
            "start") in warnings
    assert (f"[Runtime] Left out 6 rows of the history of {KEY} for the backtest's span: 4 repeating an earlier "
            'candle\'s start, 2 updates of the open candle ("confirm": "false")') in warnings
    assert (f"[Runtime] {KEY} has 9 of the 10 candles from 2024-03-01T00:00:00Z to before 2024-03-01T00:10:00Z "
            "(they run from 2024-03-01T00:00:00Z to before 2024-03-01T00:09:00Z; 1 stretch is missing, from "
            "2024-03-01T00:09:00Z to before 2024-03-01T00:10:00Z): the backtest replays only those") in warnings


@pytest.mark.parametrize("serve, row, fault", [
    # A merge by start of the 1m and 5m series: each 5m row just before the 1m row of its start.
    (lambda rows: [r for row in rows for r in (
        [{**row, "end": str(int(row["start"]) + 5 * MINUTE_MS - 1), "high": "104.00"}] if minute_of(row) % 5 == 0
        else []) + [row]],
     "2024-03-01T00:00:00Z", f'"end" is "{T0_MS + 5 * MINUTE_MS - 1}", where a 1m candle of this start ends at '
     f'"{T0_MS + MINUTE_MS - 1}" (its start + 1m − 1 ms)'),
    # A second row of 00:06 with a 3 % higher close, sent before the true one.
    (lambda rows: [r for row in rows for r in (
        [{**row, "high": "103.00", "close": "103.00"}] if minute_of(row) == 6 else []) + [row]],
     "2024-03-01T00:06:00Z", '"close" is "103.00" in the first row of this start and "100.00" in a later one'),
], ids=["5m rows mixed into a 1m answer", "a higher close before the true row"])
async def test_rows_of_one_start_that_differ_fail_the_run_naming_the_start_and_the_field(stand_ins, served_market,
                                                                                        run_dir, serve, row, fault):
    await assert_refused(served_market, serve, row, fault)


def moved(row, minutes):
    """The row as the candle `minutes` later."""
    start = int(row["start"]) + minutes * MINUTE_MS
    return {**row, "start": str(start), "end": str(start + MINUTE_MS - 1)}


def higher(row):
    return {**row, "high": "101.00", "close": "101.00"}


# (the warm-up's answer, the span's answer) from the rows each would be, and the start and fault that refuse the run
ACROSS_ANSWERS = {
    # A span answer that reaches back into the warm-up (as for a series missing candles in the span).
    "a span answer repeating the warm-up's candles": (
        lambda warm: warm, lambda warm, rows: warm[-3:] + rows, None, None),
    "a span answer with another close for a warm-up candle": (
        lambda warm: warm, lambda warm, rows: [warm[-3], higher(warm[-2]), warm[-1]] + rows,
        "2024-02-29T23:58:00Z", '"close" is "100.00" in the warm-up\'s answer and "101.00" in the span\'s answer'),
    # A warm-up answer that reaches into the span: its candle of the start is the span's, with another close.
    "a warm-up answer with another close for the span's first candle": (
        lambda warm: warm + [higher(moved(warm[-1], 1))], lambda warm, rows: rows,
        "2024-03-01T00:00:00Z", '"close" is "101.00" in the warm-up\'s answer and "100.00" in the span\'s answer'),
}


@pytest.mark.parametrize("case", ACROSS_ANSWERS)
async def test_a_candle_is_one_fact_across_the_warm_up_and_the_span_answers(served_market, run_dir, case):
    warm_edit, span_edit, row, fault = ACROSS_ANSWERS[case]
    answered = {}

    def serve(topic, rows, warm_up):
        if warm_up:
            answered["warm-up"] = rows
            return warm_edit(rows)
        return span_edit(answered["warm-up"], rows)

    served_market(serve)
    strategy = Windows()
    if fault is None:
        await run_backtest(backtest_config(10), strategy)
        assert strategy.windows[KEY][0] == [-4, -3, -2, -1, 0]
        assert [window[-1] for window in strategy.windows[KEY]] == list(range(10))
        return
    with pytest.raises(Exception) as error:
        await run_backtest(backtest_config(10), strategy)
    assert str(error.value) == (f"An error occurred while executing the runtime: Failed to read the history of {KEY} "
                                f"row {row}: {fault}")
    assert strategy.windows == {}


async def test_a_data_row_sent_twice_is_delivered_once_and_rows_of_one_start_that_differ_each(
        stand_ins, served_market, run_dir, monkeypatch, caplog):
    served_market(lambda topic, rows, warm_up: rows)
    # "0.10" repeats "0.1": a number written two ways is one value, as in candles.
    row = lambda minute, value: {"start": str(T0_MS + minute * MINUTE_MS), "value": value, "volume": "1"}  # noqa: E731
    monkeypatch.setattr(stand_ins.market_data, "data_history",
                        lambda topic: [row(2, "0.1"), row(4, "0.2"), row(2, "0.10"), row(4, "0.3"), row(4, "0.2")])

    class Data(Quiet):
        def __init__(self):
            self.values = []

        async def on_datasource_interval(self, trader, topic, data):
            self.values.append(data[topic][-1]["value"])

    strategy = Data()
    with caplog.at_level(logging.WARNING, logger="kestrelon"):
        await run_backtest(backtest_config(10, data_topics=[DATA_TOPIC]), strategy)
    assert strategy.values == ["0.1", "0.2", "0.3"]
    assert (f"[Runtime] Left out 2 rows of the history of {DATA_TOPIC} for the backtest's span: 2 repeating an "
            "earlier row") in warnings_of(caplog)


def hourly_data_before_t0(topic):
    return [{"start": str(T0_MS - hours * 3_600_000), "value": "0.1", "volume": "1"} for hours in (3, 2, 1)]


SHORT = [
    ("the span capped to its last half", [KEY], [], lambda topic, rows, warm_up: rows if warm_up else rows[5:],
     [f"[Runtime] {KEY} has 5 of the 10 candles from 2024-03-01T00:00:00Z to before 2024-03-01T00:10:00Z (they run "
      "from 2024-03-01T00:05:00Z to before 2024-03-01T00:10:00Z; 1 stretch is missing, from 2024-03-01T00:00:00Z to "
      "before 2024-03-01T00:05:00Z): the backtest replays only those"],
     {KEY: [-4, -3, -2, -1, 5]}),
    ("a span with two gaps", [KEY], [], lambda topic, rows, warm_up: rows if warm_up else rows[:3] + rows[5:8],
     [f"[Runtime] {KEY} has 6 of the 10 candles from 2024-03-01T00:00:00Z to before 2024-03-01T00:10:00Z (they run "
      "from 2024-03-01T00:00:00Z to before 2024-03-01T00:08:00Z; 2 stretches are missing, the first from "
      "2024-03-01T00:03:00Z to before 2024-03-01T00:05:00Z): the backtest replays only those"],
     {KEY: [-4, -3, -2, -1, 0]}),
    ("a warm-up of 3 candles of 5", [KEY], [], lambda topic, rows, warm_up: rows[-3:] if warm_up else rows,
     [f"[Runtime] The warm-up of {KEY} has 3 of the 5 candles asked for (data_count), from 2024-02-29T23:57:00Z to "
      "before 2024-03-01T00:00:00Z: its window starts with those"],
     {KEY: [-3, -2, -1, 0]}),
    ("a warm-up answer without one of the topics", [KEY, ETH_TOPIC], [],
     lambda topic, rows, warm_up: None if warm_up and "ETH" in topic else rows,
     [f"[Runtime] The warm-up of {ETH_TOPIC} has none of the 5 candles asked for (data_count): its window starts "
      "empty"],
     {KEY: [-4, -3, -2, -1, 0], ETH_TOPIC: [0]}),
    ("a data topic with no row in the span", [KEY], [DATA_TOPIC], lambda topic, rows, warm_up: rows,
     [f"[Runtime] {DATA_TOPIC} has no row from 2024-03-01T00:00:00Z to before 2024-03-01T00:10:00Z: the backtest "
      "replays none of it",
      f"[Runtime] The warm-up of {DATA_TOPIC} has 3 of the 5 rows asked for (data_count), from 2024-02-29T21:00:00Z "
      "to 2024-02-29T23:00:00Z: its window starts with those"],
     {KEY: [-4, -3, -2, -1, 0]}),
]


@pytest.mark.parametrize("name, topics, data_topics, serve, expected, first_windows", SHORT,
                         ids=[case[0] for case in SHORT])
async def test_a_history_shorter_than_asked_is_said_and_replayed_as_it_is(stand_ins, served_market, run_dir,
                                                                         monkeypatch, caplog, name, topics,
                                                                         data_topics, serve, expected, first_windows):
    served_market(serve)
    monkeypatch.setattr(stand_ins.market_data, "data_history", hourly_data_before_t0)
    strategy = Windows()
    config = backtest_config(10, topics=topics, data_topics=data_topics)
    with caplog.at_level(logging.WARNING, logger="kestrelon"):
        await run_backtest(config, strategy)
    warnings = warnings_of(caplog)
    for line in expected:
        assert line in warnings, json.dumps(warnings, indent=1)
    assert {topic: windows[0] for topic, windows in strategy.windows.items()} == first_windows
    assert read_performance(run_dir)  # the run ends as usual, with what it replayed


class TwoPasses(Quiet):
    def __init__(self):
        self.passes = 0

    async def on_backtest_complete(self, trader):
        self.passes += 1
        if self.passes == 1:
            await trader.continue_permutations("second")


async def test_the_record_says_how_many_candles_were_replayed_of_how_many_the_span_holds(stand_ins, served_market,
                                                                                        run_dir):
    # A service that caps its answers at 4 rows for BTC, and has nothing of SOL in the span: each record of the file
    # tells it, beside ETH's full span.
    sol = "candles-1m-SOL/USDT-bybit_linear"

    def serve(topic, rows, warm_up):
        if warm_up or "ETH" in topic:
            return rows
        return rows[-4:] if "BTC" in topic else []

    served_market(serve)
    await run_backtest(backtest_config(10, topics=[KEY, ETH_TOPIC, sol]), TwoPasses())
    records = read_performance(run_dir)
    assert len(records) == 2
    for record in records:
        assert list(record)[-3:] == ["candles", "market", "settlement"]
        assert record["candles"] == {
            KEY: {"replayed": 4, "in_span": 10, "from": str(T0_MS + 6 * MINUTE_MS), "to": str(T0_MS + 10 * MINUTE_MS)},
            ETH_TOPIC: {"replayed": 10, "in_span": 10, "from": str(T0_MS), "to": str(T0_MS + 10 * MINUTE_MS)},
            sol: {"replayed": 0, "in_span": None, "from": None, "to": None},
        }

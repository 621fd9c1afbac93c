"""A live run's market data and a backtest of the same rows, end to end against the market-data stand-in serving a
series and a stream of the test's own (its rows right and wrong) and the C++ Bybit stand-ins: the live run hands its
handlers the same windows, call by call, as the backtest does, and what it leaves out it says. Candles without
"confirm" are closed ones; a start that is a JSON number, a "confirm" that is a JSON true and a key named twice are
left out with a WARNING naming the row, and the history asked again gives the candles they stood for; a warm-up row a
day ahead is left out; data rows the stream missed while it was down are asked of the history again."""

import asyncio
import datetime as dt
import json
import signal
import textwrap
import time

from e2e_support import MINUTE_MS, T0, T0_MS, TOPIC, Quiet, backtest_config, run_backtest
from test_live_session import LIMIT, PRELUDE, RUN_WITH_KEYS_FILE, bybit_stand_ins, keys_run, read_until

STREAM_TOPIC = TOPIC + "|Normalized"
DATA_TOPIC = "funding|BTCUSDT|bybit_linear"


def candle(i, confirm="true"):
    """Row of the minute `i` after T0, as the service writes it; `confirm` None leaves the key out."""
    start = T0_MS + i * MINUTE_MS
    row = {"start": str(start), "end": str(start + MINUTE_MS - 1), "open": "100", "high": "120", "low": "90",
           "close": f"{100 + i}", "volume": "5"}
    if confirm is not None:
        row["confirm"] = confirm
    return row


def message(topic, row):
    return json.dumps([topic, row], separators=(",", ":"))


class Listed:
    """A candle topic's history: the `count` latest of `rows` that close by the end asked for, and `extra` after them
    (rows no history should hold)."""

    def __init__(self, rows, extra=()):
        self.rows, self.extra = rows, list(extra)

    def rows_before(self, end_ms, count):
        closed = [row for row in self.rows if int(row["start"]) + MINUTE_MS <= end_ms]
        return closed[max(len(closed) - count, 0):] + self.extra


def live_script(data_topics=()):
    """A LiveTestnet run printing the window of each call: "candle" or "data" and its [start, close or value] pairs."""
    return PRELUDE + textwrap.dedent("""
        import json
        class Strategy(Quiet):
            async def on_candle_closed(self, trader, topic, symbol, data):
                print("candle", json.dumps([[int(row["start"]), row["close"]] for row in data[topic]]), flush=True)
            async def on_datasource_interval(self, trader, topic, data):
                print("data", json.dumps([[int(row["start"]), row["value"]] for row in data[topic]]), flush=True)
    """) + RUN_WITH_KEYS_FILE.replace("[], [TOPIC]", f"{list(data_topics)!r}, [TOPIC]")


def windows(lines, kind):
    return [json.loads(line.split(" ", 1)[1]) for line in lines if line.startswith(kind + " ")]


def run_live(stand_ins, tmp_path, text, done):
    """The run of `text` until `done(lines)` holds of its printed lines, then Ctrl-C: its lines and its log."""
    log = tmp_path / "run.log"
    lines = []
    with bybit_stand_ins() as bybit, keys_run(stand_ins, tmp_path, bybit, text, log) as process:
        read_until(process, lines, done, log)
        process.send_signal(signal.SIGINT)
        assert process.wait(timeout=LIMIT) == 3, log.read_text()[-6000:]
    return lines, log.read_text()


class Recording(Quiet):
    """A backtest's strategy recording each call's window as the live script prints it."""

    def __init__(self):
        self.calls = []

    async def on_candle_closed(self, trader, topic, symbol, data):
        self.calls.append(("candle", [[int(row["start"]), row["close"]] for row in data[topic]]))

    async def on_datasource_interval(self, trader, topic, data):
        self.calls.append(("data", [[int(row["start"]), row["value"]] for row in data[topic]]))


def test_stream_rows_of_odd_form_are_left_out_and_said_and_the_run_calls_as_a_backtest(stand_ins, run_dir, tmp_path,
                                                                                       monkeypatch):
    """The warm-up ends at minute 4 (and its answer holds a row a day ahead); the stream sends minutes 5 to 11: 5, 6
    and 11 without "confirm", 6 with a start that is a JSON number, 8 with a "confirm" of JSON true, 9 naming its close
    twice, and a message of three elements."""
    fake = stand_ins.market_data
    history = [candle(i, None if i in (6, 8) else "true") for i in range(0, 13)]
    tomorrow = (int(time.time() * 1000) // MINUTE_MS + 24 * 60) * MINUTE_MS
    ahead = dict(candle(0), start=str(tomorrow), end=str(tomorrow + MINUTE_MS - 1))
    series = Listed(history, extra=[ahead])
    monkeypatch.setattr(fake, "series", lambda topic: series)
    monkeypatch.setattr(fake, "now_ms", T0_MS + 5 * MINUTE_MS)
    monkeypatch.setattr(fake, "live_period", 0.02)
    number_start = message(STREAM_TOPIC, candle(6)).replace(f'"start":"{T0_MS + 6 * MINUTE_MS}"',
                                                            f'"start":{T0_MS + 6 * MINUTE_MS}')
    true_confirm = message(STREAM_TOPIC, candle(8)).replace('"confirm":"true"', '"confirm":true')
    close_twice = message(STREAM_TOPIC, candle(9)).replace('"volume"', '"close":"1","volume"')
    monkeypatch.setattr(fake, "live_script", [
        message(STREAM_TOPIC, candle(5, None)), number_start, message(STREAM_TOPIC, candle(7)), true_confirm,
        close_twice, json.dumps([STREAM_TOPIC, candle(10), 1]), message(STREAM_TOPIC, candle(10)),
        message(STREAM_TOPIC, candle(11, None))])
    monkeypatch.setattr(fake, "_script_at", 0)

    lines, err = run_live(stand_ins, tmp_path, live_script(),
                          lambda lines: any(w[-1][0] == T0_MS + 11 * MINUTE_MS for w in windows(lines, "candle")))

    backtest = Recording()
    config = backtest_config(12, start_time=T0 + dt.timedelta(minutes=5), data_count=3)
    asyncio.run(run_backtest(config, backtest))
    assert [("candle", window) for window in windows(lines, "candle")] == backtest.calls, (lines, backtest.calls)
    assert len(backtest.calls) == 7
    topic = "candles-1m-BTC/USDT-bybit_linear"
    for said in ('Left out the stream\'s row of ' + topic + ': "start" is ' + str(T0_MS + 6 * MINUTE_MS) +
                 ', not a JSON string: every value of a row must be a JSON string',
                 "Left out the stream's row 2024-03-01T00:08:00Z of " + topic +
                 ': "confirm" is true, not a JSON string',
                 "Left out the stream's row 2024-03-01T00:09:00Z of " + topic + ': "close" is named twice in the row',
                 "Left out the stream's row of " + topic + ": not a stream message of a topic and a row",
                 "Left out 1 row of the history of " + topic + " for the warm-up: row "):
        assert "WARNING kestrelon.runtime [Runtime] " + said in err, (said, err[-6000:])
    # The candles the rows left out stood for came from the history asked again: no stretch is missing.
    assert "the run goes on without" not in err, err[-6000:]


def expect_the_data_windows_of_a_backtest(stand_ins, tmp_path, monkeypatch, count, answered, sent):
    """Data rows 0 to `count - 1`, a minute apart from T0 (row i's value "0.i"). A live run from minute 3 whose
    history answers the rows before each number of `answered` in turn (the warm-up's, then each ask after it) and
    whose stream sends the rows numbered in `sent` ("!drop" drops it) hands its handler the windows a backtest of
    every row from minute 3 does, one for each row from 3 on, and says nothing of a repeat or of rows missing."""
    fake = stand_ins.market_data
    rows = [{"start": str(T0_MS + i * MINUTE_MS), "value": f"0.{i}"} for i in range(count)]
    answers = iter([rows[:n] for n in answered])
    monkeypatch.setattr(fake, "data_history", lambda topic: next(answers, rows))
    monkeypatch.setattr(fake, "now_ms", T0_MS + 3 * MINUTE_MS)
    monkeypatch.setattr(fake, "live_period", 0.02)
    monkeypatch.setattr(fake, "live_script", [i if i == "!drop" else message(DATA_TOPIC + "|Normalized", rows[i])
                                              for i in sent])
    monkeypatch.setattr(fake, "_script_at", 0)
    last = T0_MS + (count - 1) * MINUTE_MS
    lines, err = run_live(stand_ins, tmp_path, live_script([DATA_TOPIC]),
                          lambda lines: any(w[-1][0] == last for w in windows(lines, "data")))

    backtest = Recording()
    monkeypatch.setattr(fake, "data_history", lambda topic: rows)
    config = backtest_config(count, start_time=T0 + dt.timedelta(minutes=3), data_count=3, data_topics=[DATA_TOPIC])
    asyncio.run(run_backtest(config, backtest))
    data_calls = [call for call in backtest.calls if call[0] == "data"]
    assert [("data", window) for window in windows(lines, "data")] == data_calls, (lines, data_calls)
    assert [window[-1][0] for _kind, window in data_calls] == [T0_MS + i * MINUTE_MS for i in range(3, count)]
    assert "repeats a row its window holds" not in err and "may be missing" not in err, err[-6000:]


def test_data_rows_the_stream_missed_while_it_was_down_are_asked_of_the_history_again(stand_ins, run_dir, tmp_path,
                                                                                        monkeypatch):
    """The stream sends data rows 3 and 4, is dropped, and comes back with 7 and 8: the history asked again holds 5
    and 6, which reach the handler in their place, as a backtest of rows 0 to 8 has them."""
    # The warm-up's answer, then the one asked again after the drop.
    expect_the_data_windows_of_a_backtest(stand_ins, tmp_path, monkeypatch, 9, answered=(3, 7),
                                          sent=(3, 4, "!drop", 7, 8))


INTERVALS = {"1m": MINUTE_MS, "5m": 5 * MINUTE_MS, "1h": 60 * MINUTE_MS}


def interval_topic(interval):
    return f"candles-{interval}-BTC/USDT-bybit_linear"


class Aggregated:
    """The candles of one interval of a one-minute market whose minute `i` after T0 closes at 100 + i / 100: each
    candle closes at its last minute's close, as a service aggregates them; a history request gets the `count` latest
    that close by the end it asks for."""

    def __init__(self, interval):
        self.length = INTERVALS[interval]

    def row(self, start, confirm="true"):
        last = (start + self.length - T0_MS) // MINUTE_MS - 1
        return {"start": str(start), "end": str(start + self.length - 1), "open": "100", "high": "120", "low": "90",
                "close": f"{100 + last / 100:.2f}", "volume": "5", "confirm": confirm}

    def rows_before(self, end_ms, count):
        last_close = (end_ms - T0_MS) // self.length * self.length + T0_MS
        first = last_close - count * self.length
        return [self.row(start) for start in range(first, last_close, self.length)]


def test_the_candles_of_every_interval_the_stream_did_not_send_are_delivered_at_once_in_the_backtests_order(
        stand_ins, run_dir, tmp_path, monkeypatch):
    """1m, 5m and 1h of one market; the warm-up is read half a minute before 01:00, the stream begins with the updates
    of the candles that open at 01:00 (the 1h first), and after 01:05 it is dropped, coming back with the updates of
    01:10: the candles of each interval that closed meanwhile are asked of the history at those updates and delivered
    in the backtest's order, each handler reading the price of the candle that closed last."""
    fake = stand_ins.market_data
    series = {interval: Aggregated(interval) for interval in INTERVALS}
    monkeypatch.setattr(fake, "series", lambda topic: series[topic.split("-")[1]])
    hour = T0_MS + 60 * MINUTE_MS
    monkeypatch.setattr(fake, "now_ms", hour - 30_000)
    monkeypatch.setattr(fake, "live_period", 0.02)

    def sent(interval, minute, confirm="true"):
        return message(interval_topic(interval) + "|Normalized",
                       series[interval].row(hour + minute * MINUTE_MS, confirm))

    script = [sent("1h", 0, "false"), sent("5m", 0, "false"), sent("1m", 0, "false")]
    script += [sent("1m", minute) for minute in range(0, 5)] + [sent("5m", 0)]
    script += ["!drop", sent("1m", 10, "false"), sent("5m", 10, "false"), sent("1m", 10)]
    monkeypatch.setattr(fake, "live_script", script)
    monkeypatch.setattr(fake, "_script_at", 0)
    topics = [interval_topic(interval) for interval in ("1h", "5m", "1m")]
    text = PRELUDE + textwrap.dedent("""
        import json
        class Strategy(Quiet):
            async def on_candle_closed(self, trader, topic, symbol, data):
                window = [int(row["start"]) for row in data[topic]]
                print("candle", json.dumps([topic, window, await trader.get_current_price(symbol)]), flush=True)
    """) + RUN_WITH_KEYS_FILE.replace("[TOPIC]", repr(topics)).replace("data_count=3", "data_count=5")
    last = hour + 10 * MINUTE_MS
    lines, err = run_live(stand_ins, tmp_path, text,
                          lambda lines: any(json.loads(line.split(" ", 1)[1])[1][-1] == last
                                            for line in lines if line.startswith("candle ")))

    class Prices(Quiet):
        def __init__(self):
            self.calls = []

        async def on_candle_closed(self, trader, topic, symbol, data):
            window = [int(row["start"]) for row in data[topic]]
            self.calls.append([topic, window, await trader.get_current_price(symbol)])

    backtest = Prices()
    config = backtest_config(71, topics=topics, start_time=T0 + dt.timedelta(minutes=59, seconds=30), data_count=5)
    asyncio.run(run_backtest(config, backtest))
    live = [json.loads(line.split(" ", 1)[1]) for line in lines if line.startswith("candle ")]
    assert live == backtest.calls, (live, backtest.calls)
    # Each stretch was asked at the update that says it closed: one request per interval at the joint, two after the
    # drop, none waiting for a later close.
    assert "the run goes on without" not in err, err[-6000:]


def test_a_data_row_published_while_the_warm_up_is_read_is_asked_of_the_history_as_the_stream_begins(
        stand_ins, run_dir, tmp_path, monkeypatch):
    """The warm-up's history ends at row 2; row 3 is published while it is read, so the stream begins at row 4 after
    sending row 2 again: the history asked again as the stream begins holds row 3, which reaches the handler in its
    place, as a backtest of rows 0 to 5 has it; the repeat is no WARNING."""
    # The warm-up's answer, then the one asked again as the stream begins.
    expect_the_data_windows_of_a_backtest(stand_ins, tmp_path, monkeypatch, 6, answered=(3, 4), sent=(2, 4, 5))

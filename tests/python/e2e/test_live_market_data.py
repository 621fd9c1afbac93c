"""A live run's market data as a backtest of the same rows has it, end to end against the market-data stand-in and the
C++ Bybit stand-ins: stream rows that the history's checks would refuse (a candle a day ahead, a close of "abc") are
left out and said, the next candles delivered; the candles that closed while the warm-up was read are delivered; the
warm-up's last close is the price before the first live candle, and a market order is priced by it; a data topic
starts with its history, and a repeat and a late row are taken as a backtest takes them."""

import json
import signal
import textwrap
import time

import candles
import market_data
from test_live_session import LIMIT, PRELUDE, RUN_WITH_KEYS_FILE, bybit_stand_ins, keys_run, read_until

MINUTE = 60_000
HOUR = 3_600_000
STREAM_TOPIC = "candles-1m-BTC/USDT-bybit_linear|Normalized"
DATA_TOPIC = "funding|BTCUSDT|bybit_linear"


def script(data_count, data_topics=(), debug=False):
    """A LiveTestnet run printing each call: "candle" with its window's [start, close] pairs and the current price,
    "data" with its window's [start, value] pairs; its first data call prints the current price and buys at market."""
    return PRELUDE + textwrap.dedent(f"""
        import json
        if {debug!r}:
            logging.getLogger("kestrelon.runtime").setLevel(logging.DEBUG)

        class Strategy(Quiet):
            priced = False
            async def on_candle_closed(self, trader, topic, symbol, data):
                pairs = [[int(row["start"]), row["close"]] for row in data[topic]]
                print("candle", json.dumps(pairs), await trader.get_current_price(symbol), flush=True)
            async def on_datasource_interval(self, trader, topic, data):
                if not Strategy.priced:
                    Strategy.priced = True
                    print("priced", await trader.get_current_price(BTC), flush=True)
                    await trader.open(BTC, m.OrderSide.Buy, 0.01)
                print("data", json.dumps([[int(row["start"]), row["value"]] for row in data[topic]]), flush=True)
            async def on_trade(self, trader, trade):
                print("trade", trade.quantity, trade.entry_price, flush=True)
    """) + RUN_WITH_KEYS_FILE.replace("[], [TOPIC]", f"{list(data_topics)!r}, [TOPIC]").replace(
        "data_count=3", f"data_count={data_count}")


def windows(lines, kind="candle"):
    """The windows of each printed call of `kind`, in call order."""
    return [json.loads(line.split(" ", 1)[1].rsplit(" ", 1)[0] if kind == "candle" else line.split(" ", 1)[1])
            for line in lines if line.startswith(kind + " ")]


def prices(lines):
    return [float(line.rsplit(" ", 1)[1]) for line in lines if line.startswith("candle ")]


def candle_row(start, close="100.0"):
    return {"start": str(start), "end": str(start + MINUTE - 1), "open": "100.0", "high": "101.0", "low": "99.0",
            "close": close, "volume": "1.0", "turnover": "100.0", "confirm": "true"}


def run_until(stand_ins, tmp_path, text, done, while_running=lambda lines: None, kind="candle"):
    """The run of `text` until `done(lines)` holds of its printed lines (`while_running` once the first call of `kind`
    has come), then Ctrl-C: its printed lines and its log."""
    log = tmp_path / "run.log"
    lines = []
    with bybit_stand_ins() as bybit, keys_run(stand_ins, tmp_path, bybit, text, log) as process:
        read_until(process, lines, lambda lines: any(line.startswith(kind + " ") for line in lines), log)
        while_running(lines)
        read_until(process, lines, done, log)
        process.send_signal(signal.SIGINT)
        assert process.wait(timeout=LIMIT) == 3, log.read_text()[-6000:]
    return lines, log.read_text()


def assert_whole(candle_windows, count):
    """Each window holds the latest `count` minutes, one after another, and each call's has the next minute."""
    for i, window in enumerate(candle_windows):
        starts = [start for start, _close in window]
        assert len(starts) == count and all(b - a == MINUTE for a, b in zip(starts, starts[1:])), (i, window)
        assert i == 0 or starts[-1] - candle_windows[i - 1][-1][0] == MINUTE, (i, candle_windows)
        assert all(float(close) > 0 for _start, close in window), (i, window)


def test_stream_rows_the_history_would_refuse_are_left_out_and_the_next_candles_delivered(stand_ins, tmp_path,
                                                                                         monkeypatch):
    """A candle a day ahead, a close of "abc" and a row of a topic the run did not subscribe come on the stream, after
    the two candles of the warm-up that a service sends again on subscribing."""
    monkeypatch.setattr(stand_ins.market_data, "live_period", 0.05)
    monkeypatch.setattr(stand_ins.market_data, "faults", market_data.Faults(ws_resend_confirmed=2))
    monkeypatch.setattr(stand_ins.market_data, "_live_minute", None)

    def send_faulty_rows(lines):
        last = windows(lines)[-1][-1][0]
        # A day ahead of the present (the stand-in's stream runs in the past: market_data.LIVE_LEAD_MS).
        stand_ins.market_data.send_live(STREAM_TOPIC, candle_row(int(time.time() * 1000) // MINUTE * MINUTE + 86_400_000))
        stand_ins.market_data.send_live(STREAM_TOPIC, candle_row(last + MINUTE, close="abc"))
        stand_ins.market_data.send_live("candles-1m-ETH/USDT-bybit_linear|Normalized", candle_row(last))

    lines, err = run_until(stand_ins, tmp_path, script(3, debug=True),
                           lambda lines: len(windows(lines)) >= 5, send_faulty_rows)
    candle_windows = windows(lines)
    assert_whole(candle_windows, 3)
    # The price is the last close every time: neither row moved it.
    assert prices(lines) == [float(window[-1][1]) for window in candle_windows], lines
    assert "WARNING kestrelon.runtime [Runtime] Left out the stream's row" in err, err[-6000:]
    assert "ahead of the present" in err and '"close" is "abc", not a number' in err, err[-6000:]
    assert err.count("a topic the run did not subscribe: its rows are left out") == 1, err[-6000:]
    # The candles sent again are skipped, said on the DEBUG line a logger at DEBUG receives.
    assert "DEBUG kestrelon.runtime A candle of " + STREAM_TOPIC + " starting at" in err, err[-6000:]
    assert "Fatal failure" not in err


def test_the_candles_that_closed_while_the_warm_up_was_read_are_delivered(stand_ins, tmp_path, monkeypatch):
    """The history answers the warm-up three minutes behind the stream: the run asks it again for those three."""
    monkeypatch.setattr(stand_ins.market_data, "live_period", 0.05)
    monkeypatch.setattr(stand_ins.market_data, "faults", market_data.Faults(history_lag=3))
    requests = len(stand_ins.market_data.stats.history_requests)
    lines, err = run_until(stand_ins, tmp_path, script(5), lambda lines: len(windows(lines)) >= 5)
    assert_whole(windows(lines), 5)
    asked = stand_ins.market_data.stats.history_requests[requests:]
    assert [request["query"]["count"] for request in asked] == ["5", "3"], asked
    assert "start" not in asked[0]["query"] and "start" in asked[1]["query"], asked
    assert "Neither the warm-up nor the stream has" not in err and "did not send" not in err, err[-6000:]


def test_the_warm_ups_close_is_the_price_before_the_first_live_candle(stand_ins, tmp_path):
    """A data row is the stream's first: its handler reads the price and buys at market before any live candle (the
    stream's candles wait until it has)."""
    present = stand_ins.market_data._now_ms()
    stand_ins.market_data.send_live(DATA_TOPIC + "|Normalized", {"start": str(present), "value": "0.5"})
    stand_ins.market_data.live_paused.set()
    try:
        lines, err = run_until(stand_ins, tmp_path, script(3, [DATA_TOPIC]),
                               lambda lines: any(line.startswith("trade ") for line in lines) and windows(lines),
                               lambda lines: stand_ins.market_data.live_paused.clear(), kind="priced")
    finally:
        stand_ins.market_data.live_paused.clear()
    [priced] = [float(line.split()[1]) for line in lines if line.startswith("priced ")]
    # The first live candle's window: the warm-up's last two candles and it.
    first = windows(lines)[0]
    assert priced == float(first[-2][1]), (priced, first)
    assert "trade 0.01 27000.5" in lines, lines
    placed = [line for line in err.splitlines() if "[PLACE_ORDER]" in line]
    assert placed and f"price: {priced}," in placed[0], placed  # the market order goes out priced by it


def test_a_data_topic_starts_with_its_history_and_takes_a_repeat_and_a_late_row_as_a_backtest(stand_ins, tmp_path):
    """The window of `data_count` 50 rows: its history, then the stream's rows; a row of the window sent again, and a
    row older than the newest, come on the stream."""
    sent = {}

    def send_repeat_and_late_row(lines):
        window = windows(lines, "data")[-1]
        sent["repeat"], sent["late"] = window[10], [window[20][0] + HOUR // 2, "7.5"]
        topic = DATA_TOPIC + "|Normalized"
        repeat = stand_ins.market_data.data_row(topic, (window[10][0] - candles.ANCHOR_MS) // HOUR)
        assert [int(repeat["start"]), repeat["value"]] == window[10]
        stand_ins.market_data.send_live(topic, repeat)
        stand_ins.market_data.send_live(topic, {"start": str(sent["late"][0]), "value": "7.5"})

    def late_row_delivered(lines):
        return any(sent["late"] in window for window in windows(lines, "data"))

    lines, err = run_until(stand_ins, tmp_path, script(50, [DATA_TOPIC]), late_row_delivered,
                           send_repeat_and_late_row, kind="data")
    data_windows = windows(lines, "data")
    history = stand_ins.market_data.data_history(DATA_TOPIC + "|Normalized")
    assert len(data_windows[0]) == 50, data_windows[0]
    assert data_windows[0][:49] == [[int(row["start"]), row["value"]] for row in history[-49:]], data_windows[0]
    for window in data_windows:
        assert [start for start, _ in window] == sorted(start for start, _ in window), window
        assert window.count(sent["repeat"]) <= 1, window
    assert "it repeats a row its window holds" in err, err[-6000:]
    assert "came after newer ones: it is put in its place in the window" in err, err[-6000:]

#!/usr/bin/env python3
"""kestrelon side by side with two Python backtesting engines, backtesting.py and backtrader, on the same
generated one-minute candles, with the same two strategies:

  noop  a strategy that does nothing with each candle;
  sma   SMA 10/30 stop-and-reverse: each engine's strategy keeps its own running closes (no precomputed
        indicator arrays); on a cross it closes the position held the other way and opens 0.01 BTC the new way
        with a market order.

    PYTHONPATH=build-bench/python python3 bench/python/bench_peers.py --peers-python build-bench/peers/bin/python \
        [--candles 1000000] [--runs 3] [--kestrelon-alone]

The peers live in a virtual environment of the benchmark build only (scripts/bench.sh installs them); kestrelon
never depends on them. Every case runs in a fresh process (its peak memory is its own); the runs are
interleaved (run 1 of every case, then run 2, ...) so that the machine's load falls on all alike, and the
median of the runs is reported. Candles per second count the strategy's run only: kestrelon's from its first
`on_candle_closed` to `on_backtest_complete` (the history download excluded), backtesting.py's `Backtest.run()` and
backtrader's `Cerebro.run()` (each engine's own preparation of the candles included).

kestrelon's window holds 100 rows and its `active_order_interval` is a day (1,440 minutes): the peers have no
periodic callback, and with 1 minute over one-minute candles every candle also costs an
`on_active_order_interval` call. kestrelon's two strategies with interval 1 are measured too (`noop_interval_1`,
`sma_interval_1`), and each of its four cases is also given as nanoseconds per replayed candle, the figure a change
to the replay's path per candle moves.

The strategies' entries and closed trades are checked to agree across the engines (the same crosses on the same
candles); a disagreement is printed and marked in the figures. Prints one JSON object on stdout and the table on
stderr.
"""

import argparse
import collections
import datetime as dt
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOPIC = "candles-1m-BTC/USDT-bybit_linear"
END = dt.datetime(2024, 6, 1, tzinfo=dt.timezone.utc)
WINDOW = 100
QUANTITY = 0.01
DAY_MINUTES = 1440


def peak_rss_mb():
    """This process's peak resident size (VmHWM: unlike ru_maxrss it does not carry over the parent's peak
    across fork and exec, and the parent here holds the stand-in's generated candles)."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return round(int(line.split()[1]) / 1024, 1)
    return round(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024, 1)


class SmaSignal:
    """SMA 10/30 crosses from running closes: `push(close)` gives +1 when the fast average crossed above the slow
    one on this close, -1 when below, else 0. The same code decides in every engine."""

    __slots__ = ("closes", "fast_sum", "slow_sum", "previous")
    FAST, SLOW = 10, 30

    def __init__(self):
        self.closes = collections.deque()
        self.fast_sum = self.slow_sum = 0.0
        self.previous = None

    def push(self, close):
        closes = self.closes
        closes.append(close)
        self.fast_sum += close
        self.slow_sum += close
        if len(closes) > self.FAST:
            self.fast_sum -= closes[-self.FAST - 1]
        if len(closes) > self.SLOW:
            self.slow_sum -= closes.popleft()
        if len(closes) < self.SLOW:
            return 0
        current = self.fast_sum / self.FAST > self.slow_sum / self.SLOW
        previous, self.previous = self.previous, current
        if previous is None or previous == current:
            return 0
        return 1 if current else -1


# --- kestrelon --------------------------------------------------------------------------------------------


def kestrelon_case(strategy_name, candles, workdir):
    import asyncio
    import logging

    from kestrelon import models as m, runtime

    class Base:
        def __init__(self):
            self.count = 0
            self.first = self.last = None
            self.first_start = None
            self.entries = self.fills = 0

        def stamp(self, data, topic):
            # The clock is read at the first candle and at the run's end only, so that the no-op strategy
            # costs a test and an addition per candle, as the peers' no-op costs nothing.
            if self.first is None:
                self.first = time.perf_counter()
                self.first_start = int(data[topic][-1]["start"])
            self.count += 1

        async def on_init(self, trader): pass
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update): pass
        async def on_trade(self, trader, trade): self.fills += 1
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader):
            self.last = time.perf_counter()

    class NoOp(Base):
        async def on_candle_closed(self, trader, topic, symbol, data):
            if self.first is None:
                self.stamp(data, topic)
            else:
                self.count += 1

    class Sma(Base):
        def __init__(self):
            super().__init__()
            self.signal = SmaSignal()

        async def on_candle_closed(self, trader, topic, symbol, data):
            self.stamp(data, topic)
            cross = self.signal.push(float(data[topic][-1]["close"]))
            if not cross:
                return
            side = m.OrderSide.Buy if cross > 0 else m.OrderSide.Sell
            position = await trader.position(symbol)
            held_against = position.short if cross > 0 else position.long
            if held_against.quantity > 0:
                await trader.close(m.OrderSide.Sell if cross > 0 else m.OrderSide.Buy, held_against.quantity, symbol)
            await trader.open(symbol, side, QUANTITY)
            self.entries += 1

    interval = 1 if strategy_name.endswith("_interval_1") else DAY_MINUTES
    strategy = Sma() if strategy_name.startswith("sma") else NoOp()
    config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, interval,
                             start_time=END - dt.timedelta(minutes=candles), end_time=END, data_count=WINDOW,
                             initial_capital=1_000_000.0)
    logging.basicConfig(level=logging.WARNING)
    os.chdir(workdir)

    async def run():
        rt = await runtime.Runtime.connect(config, strategy)
        await rt.start()

    began = time.perf_counter()
    asyncio.run(run())
    return {
        "candles": strategy.count,
        # From the connection to the first candle: the history's download, reading and check, and the warm-up.
        "load_seconds": round(strategy.first - began, 3),
        "first_start": strategy.first_start,
        "candles_per_second": round(strategy.count / (strategy.last - strategy.first)),
        "entries": strategy.entries,
        # stop-and-reverse: every entry after the first also closes the previous one (two fills)
        "closed_trades": max(0, (strategy.fills - 1) // 2),
    }


# --- the peers ----------------------------------------------------------------------------------------------


def load_frame(path):
    import numpy as np
    import pandas as pd

    table = np.load(path)
    index = pd.to_datetime(table["start"], unit="ms", utc=True).tz_localize(None)
    frame = pd.DataFrame({"Open": table["open"], "High": table["high"], "Low": table["low"],
                          "Close": table["close"], "Volume": table["volume"]}, index=index)
    return frame, int(table["start"][0])


def backtesting_case(strategy_name, path):
    import warnings

    from backtesting import Backtest, Strategy

    warnings.filterwarnings("ignore")
    frame, first_start = load_frame(path)
    # backtesting.py trades whole units: one unit is 0.01 BTC (prices scaled to it), bought with `size=1`.
    frame["Signal"] = frame["Close"]  # the closes the signal reads, unscaled
    frame[["Open", "High", "Low", "Close"]] *= QUANTITY

    class NoOp(Strategy):
        def init(self):
            self.entries = 0

        def next(self):
            pass

    class Sma(Strategy):
        def init(self):
            self.entries = 0
            self.signal = SmaSignal()

        def next(self):
            cross = self.signal.push(self.data.Signal[-1])
            if not cross:
                return
            if self.position:
                self.position.close()
            if cross > 0:
                self.buy(size=1)
            else:
                self.sell(size=1)
            self.entries += 1

    backtest = Backtest(frame, Sma if strategy_name == "sma" else NoOp, cash=1_000_000, commission=0,
                        trade_on_close=True)
    began = time.perf_counter()
    result = backtest.run()
    elapsed = time.perf_counter() - began
    return {
        "candles": len(frame),
        "first_start": first_start,
        "candles_per_second": round(len(frame) / elapsed),
        "entries": result._strategy.entries,
        "closed_trades": int(result["# Trades"]),
    }


def backtrader_case(strategy_name, path):
    import backtrader as bt

    frame, first_start = load_frame(path)
    counts = {"entries": 0, "closed": 0}

    class NoOp(bt.Strategy):
        def next(self):
            pass

    class Sma(bt.Strategy):
        def __init__(self):
            self.signal = SmaSignal()

        def next(self):
            cross = self.signal.push(self.data.close[0])
            if not cross:
                return
            if self.position.size:
                self.close()
            if cross > 0:
                self.buy(size=QUANTITY)
            else:
                self.sell(size=QUANTITY)
            counts["entries"] += 1

        def notify_trade(self, trade):
            if trade.isclosed:
                counts["closed"] += 1

    cerebro = bt.Cerebro(stdstats=False)
    cerebro.adddata(bt.feeds.PandasData(dataname=frame))
    cerebro.addstrategy(Sma if strategy_name == "sma" else NoOp)
    cerebro.broker.setcash(1_000_000.0)
    cerebro.broker.set_coc(True)  # market orders fill at the close of the candle that placed them
    began = time.perf_counter()
    cerebro.run()
    elapsed = time.perf_counter() - began
    return {
        "candles": len(frame),
        "first_start": first_start,
        "candles_per_second": round(len(frame) / elapsed),
        "entries": counts["entries"],
        "closed_trades": counts["closed"],
    }


def make_candles(path, candles):
    """The candles the stand-in serves for the backtest's range, as kestrelon reads them (two decimals)."""
    import numpy as np

    sys.path.insert(0, os.path.join(ROOT, "tests", "fakes"))
    import candles as candle_series

    series = candle_series.CandleSeries(TOPIC, 60_000)
    end_ms = int(END.timestamp() * 1000)
    first = series.index_of(end_ms) - candles
    rows = series.candles(first, candles)
    columns = {"start": np.array([row[0] for row in rows], dtype=np.int64)}
    for i, name in enumerate(("open", "high", "low", "close"), start=2):
        columns[name] = np.array([float(f"{row[i]:.2f}") for row in rows])
    columns["volume"] = np.array([float(f"{row[6]:.4f}") for row in rows])
    with open(path, "wb") as out:
        np.savez(out, **columns)


# --- the parent ---------------------------------------------------------------------------------------------

ENGINES = ("kestrelon", "backtesting.py", "backtrader")
# kestrelon's cases: the two strategies with a day's `active_order_interval`, then with 1, as the replay is timed.
KESTRELON_CASES = ("noop", "sma", "noop_interval_1", "sma_interval_1")
REPLAY_LABELS = {"noop": "no-op", "sma": "SMA 10/30", "noop_interval_1": "no-op, interval 1",
                 "sma_interval_1": "SMA 10/30, interval 1"}


def run_child(command, environment, timeout):
    done = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        tail = done.stderr.strip().splitlines()[-3:]
        return {"error": " | ".join(tail) or "failed"}
    figures = json.loads(done.stdout.strip().splitlines()[-1])
    return figures


def parent(options):
    sys.path.insert(0, os.path.join(ROOT, "tests", "fakes"))
    import stand_ins

    peers = None if options.kestrelon_alone else options.peers_python
    if options.kestrelon_alone:
        print("bench_peers: kestrelon alone, as asked", file=sys.stderr)
    elif not peers or not os.path.exists(peers):
        print("bench_peers: no peers environment (scripts/bench.sh installs it); kestrelon alone", file=sys.stderr)
        peers = None
    cases = [("kestrelon", name) for name in KESTRELON_CASES]
    if peers:
        cases += [(engine, name) for engine in ENGINES[1:] for name in ("noop", "sma")]
    me = os.path.abspath(__file__)
    samples = collections.defaultdict(list)
    with tempfile.TemporaryDirectory(prefix="kestrelon-peers-") as workdir, stand_ins.running() as running:
        environment = {**os.environ, **running.environment}
        path = os.path.join(workdir, "candles.npz")
        if peers:
            subprocess.run([peers, me, "--make-candles", path, "--candles", str(options.candles)], check=True,
                           timeout=options.timeout)
        for run in range(options.runs):
            for engine, name in cases:
                python = sys.executable if engine == "kestrelon" else peers
                command = [python, me, "--child", engine, name, "--candles", str(options.candles),
                           "--workdir", workdir, "--data", path]
                figures = run_child(command, environment, options.timeout)
                samples[(engine, name)].append(figures)
                print(f"bench_peers: run {run + 1} {engine} {name}: {figures}", file=sys.stderr)

    results = {}
    for (engine, name), runs in samples.items():
        good = [r for r in runs if "error" not in r]
        if not good:
            results.setdefault(name, {})[engine] = {"error": runs[-1]["error"]}
            continue
        candles_per_second = statistics.median(r["candles_per_second"] for r in good)
        results.setdefault(name, {})[engine] = {
            "candles_per_second": round(candles_per_second),
            "ns_per_candle": round(1e9 / candles_per_second),
            "peak_rss_mb": statistics.median(r["peak_rss_mb"] for r in good),
            **({"load_seconds": statistics.median(r["load_seconds"] for r in good)} if "load_seconds" in good[0] else {}),
            "runs": len(good),
            "candles": good[0]["candles"],
            "first_start": good[0]["first_start"],
            "entries": good[0]["entries"],
            "closed_trades": good[0]["closed_trades"],
        }
    agreement = check_agreement(results)
    print_table(results, agreement, options)
    print(json.dumps({"candles": options.candles, "runs": options.runs, "cases": results, "agreement": agreement}))
    # The figures printed, a comparison that did not run whole is a failure of the benchmark.
    failures = [f"{engine} {name}" for name, engines in results.items() for engine, figures in engines.items()
                if "error" in figures]
    if not peers and not options.kestrelon_alone:
        failures.append("the peers' environment is missing: backtesting.py and backtrader did not run")
    if failures:
        print("bench_peers: failed: " + "; ".join(failures), file=sys.stderr)
        sys.exit(1)


def check_agreement(results):
    """Whether every engine saw the same candles and made the same entries and closed trades."""
    notes = []
    for name, engines in results.items():
        seen = {engine: (f.get("first_start"), f.get("candles"), f.get("entries"), f.get("closed_trades"))
                for engine, f in engines.items() if "error" not in f}
        if len(set(seen.values())) > 1:
            notes.append(f"{name}: engines disagree (first candle, candles, entries, closed trades): {seen}")
    return {"agree": not notes, "notes": notes}


def print_table(results, agreement, options):
    def cell(name, engine, key):
        figures = results.get(name, {}).get(engine)
        if figures is None:
            return "–"
        if "error" in figures:
            return "failed"
        return f"{figures[key]:,}"

    def ratio(name, engine):
        mine = results.get(name, {}).get("kestrelon", {}).get("candles_per_second")
        theirs = results.get(name, {}).get(engine, {}).get("candles_per_second")
        return f"{mine / theirs:.2f}×" if mine and theirs else "–"

    rows = [
        ("no-op, candles/s", "noop", "candles_per_second"),
        ("SMA 10/30 stop-and-reverse, candles/s", "sma", "candles_per_second"),
        ("peak RSS MB, no-op", "noop", "peak_rss_mb"),
        ("peak RSS MB, SMA", "sma", "peak_rss_mb"),
        ("SMA entries / closed trades", "sma", None),
    ]
    lines = [f"bench_peers: {options.candles:,} one-minute candles, {WINDOW}-row window, median of {options.runs}",
             "| | kestrelon | backtesting.py | backtrader | kestrelon ÷ backtesting.py | kestrelon ÷ backtrader |",
             "|---|---|---|---|---|---|"]
    for label, name, key in rows:
        if key is None:
            cells = []
            for engine in ENGINES:
                figures = results.get(name, {}).get(engine)
                cells.append("–" if not figures or "error" in figures
                             else f"{figures['entries']:,} / {figures['closed_trades']:,}")
            lines.append(f"| {label} | " + " | ".join(cells) + " | | |")
            continue
        cells = [cell(name, engine, key) for engine in ENGINES]
        ratios = [ratio(name, engine) for engine in ENGINES[1:]] if key == "candles_per_second" else ["", ""]
        lines.append(f"| {label} | " + " | ".join(cells + ratios) + " |")
    # The replay's cost per candle, with active_order_interval a day and 1 (one on_active_order_interval call per
    # candle more).
    replay = []
    for name in KESTRELON_CASES:
        figures = results.get(name, {}).get("kestrelon", {})
        if "ns_per_candle" in figures:
            replay.append(f"{REPLAY_LABELS[name]} {figures['ns_per_candle']:,} ns ({figures['candles_per_second']:,}/s)")
    if replay:
        lines.append("kestrelon replay per candle: " + "; ".join(replay))
    lines.append("trade counts agree" if agreement["agree"] else "TRADE COUNTS DISAGREE: " + "; ".join(agreement["notes"]))
    print("\n".join(lines), file=sys.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--candles", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--peers-python", default=os.environ.get("KESTRELON_BENCH_PEERS_PYTHON"))
    parser.add_argument("--timeout", type=float, default=1800)
    parser.add_argument("--kestrelon-alone", action="store_true",
                        help="runs kestrelon's cases only; the peers are neither looked for nor missed")
    parser.add_argument("--make-candles", help="(internal) writes the peers' candles to this file")
    parser.add_argument("--child", nargs=2, metavar=("ENGINE", "STRATEGY"), help="(internal) runs one case")
    parser.add_argument("--workdir")
    parser.add_argument("--data")
    options = parser.parse_args()
    if options.make_candles:
        make_candles(options.make_candles, options.candles)
    elif options.child:
        engine, name = options.child
        if engine == "kestrelon":
            figures = kestrelon_case(name, options.candles, options.workdir)
        elif engine == "backtesting.py":
            figures = backtesting_case(name, options.data)
        else:
            figures = backtrader_case(name, options.data)
        figures["peak_rss_mb"] = peak_rss_mb()
        print(json.dumps(figures))
    else:
        parent(options)


if __name__ == "__main__":
    main()

"""A permutation run: `continue_permutations` from `on_backtest_complete` replays the same candles on a fresh
account, and "performance.json" holds one record per permutation."""

import ast
import inspect
import os
import re

import pytest

from kestrelon import models as m, runtime

from e2e_support import BTC, MINUTE_MS, T0_MS, Quiet, backtest_config, candle_index, read_performance, run_backtest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SCRIPT = [(100, 101, 99, 100)] * 3 + [(100, 104, 99, 104)] * 3 + [(104, 105, 103, 104)] * 2


class Permuting(Quiet):
    def __init__(self):
        self.completions = 0
        self.balances = []

    async def on_candle_closed(self, trader, topic, symbol, data):
        i = candle_index(data)
        if i == 2:
            self.balances.append(await trader.get_current_available_balance(symbol))
            await trader.open(symbol, m.OrderSide.Buy, 0.5)
        elif i == 5:
            await trader.close(m.OrderSide.Buy, 0.5, symbol)

    async def on_backtest_complete(self, trader):
        self.completions += 1
        if self.completions < 3:
            await trader.continue_permutations(f"run-{self.completions + 1}", {"fast": self.completions * 5})


async def test_each_permutation_replays_on_a_fresh_account(stand_ins, scripted_market, run_dir):
    scripted_market(SCRIPT)
    strategy = Permuting()
    await run_backtest(backtest_config(len(SCRIPT), permutation_id="base"), strategy)

    assert strategy.completions == 3
    assert strategy.balances == [1000.0] * 3  # every permutation starts from the initial capital
    trades = [{"quantity": 0.5, "side": "Buy", "price": 100.0, "time": str(T0_MS + 2 * MINUTE_MS),
               "trade_type": "Open"},
              {"quantity": 0.5, "side": "Sell", "price": 104.0, "time": str(T0_MS + 5 * MINUTE_MS),
               "trade_type": "Close"}]
    records = read_performance(run_dir)
    assert [(r["id"], r["params"]) for r in records] == [
        ("base", None), ("run-2", "{'fast': 5}"), ("run-3", "{'fast': 10}")]
    assert all(r["trades"] == {"BTC/USDT": trades} for r in records)


# Closes rising by 1 from a flat warm-up at 100: every candle breaks out of the window before it.
RISING = [(100 + i, 100 + i, 100 + i, 100 + i) for i in range(1, 6)]


class Breakout(Quiet):
    """Buys when a close exceeds the highest close of the window before it by more than the threshold of the
    pass; records the starts of every window it is handed."""

    def __init__(self, thresholds):
        self.thresholds = list(thresholds)
        self.windows = [[]]

    async def on_candle_closed(self, trader, topic, symbol, data):
        rows = data[topic]
        self.windows[-1].append([row["start"] for row in rows])
        closes = [float(row["close"]) for row in rows]
        if closes[-1] > max(closes[:-1]) + self.thresholds[len(self.windows) - 1]:
            await trader.open(symbol, m.OrderSide.Buy, 0.1)

    async def on_backtest_complete(self, trader):
        if len(self.windows) < len(self.thresholds):
            self.windows.append([])
            await trader.continue_permutations(f"threshold-{self.thresholds[len(self.windows) - 1]}", {})


async def test_a_later_pass_equals_a_fresh_run_with_its_parameters(stand_ins, scripted_market, run_dir):
    scripted_market(RISING)
    permuted = Breakout([2.0, 0.0])
    await run_backtest(backtest_config(len(RISING)), permuted)
    first, second = read_performance(run_dir)
    fresh = Breakout([0.0])
    await run_backtest(backtest_config(len(RISING)), fresh)
    [alone] = read_performance(run_dir)

    # The second pass starts from the warm-up, as the fresh run does, not from the first pass's last rows.
    assert permuted.windows[1] == fresh.windows[0]
    assert first["trades"] == {"BTC/USDT": []}
    assert second["trades"] == alone["trades"]
    assert len(alone["trades"]["BTC/USDT"]) == len(RISING)


class LoopingSweep(Breakout):
    """Breakout's passes, each asked for from the previous pass's `on_backtest_complete` by a loop over every
    threshold still to run, as a sweep is first written: the call taken is the next pass."""

    def __init__(self, thresholds):
        super().__init__(thresholds[:1])
        self.pending, self.refusals = list(thresholds[1:]), []

    async def on_backtest_complete(self, trader):
        for threshold in list(self.pending):
            try:
                await trader.continue_permutations(f"threshold-{threshold}", {})
            except Exception as error:
                self.refusals.append(str(error))
                continue
            if len(self.thresholds) == len(self.windows):  # the first call taken is the next pass's
                self.pending.remove(threshold)
                self.thresholds.append(threshold)
                self.windows.append([])


async def test_each_call_asking_for_a_pass_is_a_pass_or_a_refusal(stand_ins, scripted_market, run_dir):
    scripted_market(RISING)
    sweep = LoopingSweep([2.0, 0.0, 1.0, 0.0])
    await run_backtest(backtest_config(len(RISING)), sweep)
    records = read_performance(run_dir)

    prefix = "Failed getting strategy performance: "
    one_per_pass = (prefix + "continue_permutations was called already in this on_backtest_complete: one call per "
                    "pass is taken (ask for the next permutation from the next pass's on_backtest_complete)")
    # Pass 1 takes 0.0 and refuses 1.0 and 0.0 again, pass 2 takes 1.0 and refuses 0.0, pass 3 refuses the taken id.
    assert sweep.refusals == [one_per_pass] * 3 + [
        prefix + "the permutation id threshold-0.0 is taken already in this run: give each permutation an id of its "
        "own"]
    assert [r["id"] for r in records] == ["default_permutation", "threshold-0.0", "threshold-1.0"]
    # Every record is its pass's, as a fresh run with its threshold makes it.
    for record, threshold in zip(records, [2.0, 0.0, 1.0]):
        await run_backtest(backtest_config(len(RISING)), Breakout([threshold]))
        [alone] = read_performance(run_dir)
        assert record["trades"] == alone["trades"], threshold
    assert [len(r["trades"]["BTC/USDT"]) for r in records] == [0, len(RISING), 0]


class AsksForAPassMidway(Quiet):
    """Buys on candles 1, 2 and 3 and asks for another pass from `where`, a handler other than
    `on_backtest_complete`."""

    def __init__(self, where):
        self.where, self.refusals, self.completions = where, [], 0

    async def ask_for_a_pass(self, trader, where):
        if where == self.where and not self.refusals:
            try:
                await trader.continue_permutations("midway")
            except Exception as error:
                self.refusals.append(str(error))

    async def on_init(self, trader):
        await self.ask_for_a_pass(trader, "on_init")

    async def on_candle_closed(self, trader, topic, symbol, data):
        if 1 <= candle_index(data) <= 3:
            await trader.open(symbol, m.OrderSide.Buy, 0.1)
            await self.ask_for_a_pass(trader, "on_candle_closed")

    async def on_order_update(self, trader, update):
        await self.ask_for_a_pass(trader, "on_order_update")

    async def on_backtest_complete(self, trader):
        self.completions += 1


@pytest.mark.parametrize("where", ["on_init", "on_candle_closed", "on_order_update"])
async def test_another_pass_is_refused_outside_on_backtest_complete(stand_ins, scripted_market, run_dir, where):
    scripted_market(SCRIPT)
    strategy = AsksForAPassMidway(where)
    await run_backtest(backtest_config(len(SCRIPT), permutation_id="base"), strategy)

    assert strategy.refusals == [
        "Failed getting strategy performance: continue_permutations may only be called from on_backtest_complete"]
    assert strategy.completions == 1
    # The pass keeps its fills.
    [record] = read_performance(run_dir)
    assert record["id"] == "base"
    assert [t["time"] for t in record["trades"]["BTC/USDT"]] == [str(T0_MS + i * MINUTE_MS) for i in (1, 2, 3)]


class FailsInAPass(Permuting):
    """Permuting's two round trips per pass over two passes, raising at `fails_in`: the trade of a pass
    ("pass 1", "pass 2") or the end of the first pass ("complete 1")."""

    def __init__(self, fails_in):
        super().__init__()
        self.fails_in = fails_in

    async def on_trade(self, trader, trade):
        if self.fails_in == f"pass {self.completions + 1}":
            raise RuntimeError("planted failure")

    async def on_backtest_complete(self, trader):
        if self.fails_in == "complete 1":
            raise RuntimeError("planted failure")
        if self.completions == 0:
            await trader.continue_permutations("second")
        self.completions += 1


@pytest.mark.parametrize("fails_in, kept", [("pass 1", None), ("complete 1", ["base"]), ("pass 2", ["base"])])
async def test_a_failed_run_keeps_the_passes_it_finished(stand_ins, scripted_market, run_dir, fails_in, kept):
    scripted_market(SCRIPT)
    with pytest.raises(Exception, match="planted failure"):
        await run_backtest(backtest_config(len(SCRIPT), permutation_id="base"), FailsInAPass(fails_in))

    if kept is None:
        assert not (run_dir / "performance.json").exists()
        return
    records = read_performance(run_dir)
    assert [r["id"] for r in records] == kept  # the pass that failed has no record
    assert [t["side"] for t in records[0]["trades"]["BTC/USDT"]] == ["Buy", "Sell"]
    # The run's own file and performance.json, a copy of it; the writers' lock, and no temporary left.
    names = sorted(p.name for p in run_dir.iterdir())
    assert len(names) == 3 and names[0] == ".performance.json.lock" and names[2] == "performance.json", names
    assert names[1].startswith("performance-")
    assert (run_dir / names[1]).read_bytes() == (run_dir / "performance.json").read_bytes()


class TidiesUpAtTheEnd(Permuting):
    """Permuting's round trip in every pass; at the end of each pass tries a market buy, a resting limit, a stop,
    a close and a cancel, reads the account, and asks for passes until there are `passes`."""

    def __init__(self, passes):
        super().__init__()
        self.passes, self.refusals, self.reads, self.calls = passes, [], [], []

    async def on_order_update(self, trader, update):
        self.calls.append("on_order_update")

    async def on_trade(self, trader, trade):
        self.calls.append("on_trade")

    async def on_backtest_complete(self, trader):
        self.calls.append("on_backtest_complete")
        self.completions += 1
        attempts = [
            lambda: trader.open(BTC, m.OrderSide.Buy, 0.5),
            lambda: trader.open(BTC, m.OrderSide.Buy, 0.5, limit=90.0),
            lambda: trader.order(m.OrderParams(m.OrderSide.Buy, 0.5, BTC, stop=m.StopParams(200.0, m.Direction.Up))),
            lambda: trader.close(m.OrderSide.Buy, 0.5, BTC),
            lambda: trader.cancel("an-order", BTC),
        ]
        for attempt in attempts:
            try:
                await attempt()
                self.refusals.append(None)
            except Exception as error:
                self.refusals.append(str(error))
        position = await trader.position(BTC)
        self.reads.append((position.long.quantity, position.short.quantity, await trader.get_current_price(BTC),
                           await trader.get_current_available_balance(BTC)))
        if self.completions < self.passes:
            await trader.continue_permutations(f"pass-{self.completions + 1}")


async def test_orders_in_on_backtest_complete_are_refused_and_the_next_pass_starts_fresh(
        stand_ins, scripted_market, run_dir):
    scripted_market(SCRIPT)
    swept = TidiesUpAtTheEnd(passes=2)
    await run_backtest(backtest_config(len(SCRIPT), permutation_id="base"), swept)
    first, second = read_performance(run_dir)
    fresh = TidiesUpAtTheEnd(passes=1)
    await run_backtest(backtest_config(len(SCRIPT), permutation_id="pass-2"), fresh)
    [alone] = read_performance(run_dir)

    over = "the pass is over: on_backtest_complete cannot open, order, close or cancel; the next pass starts afresh"
    prefixes = ["Failed strategy order: "] * 3 + ["Failed close order: ", "Failed cancel order: "]
    assert swept.refusals == [prefix + over for prefix in prefixes] * 2
    # The account still answers, flat at the initial capital, with the pass's last close.
    assert swept.reads == [(0.0, 0.0, 104.0, 1000.0)] * 2
    assert swept.balances == [1000.0, 1000.0]
    assert second == alone
    assert first["trades"] == second["trades"]
    # Nothing fills after the last pass: no trade or order update follows its on_backtest_complete.
    assert swept.calls[-1] == "on_backtest_complete"


class AsksWith(Quiet):
    """Asks for a second pass from the first `on_backtest_complete` with the given id (absent: called without)."""

    def __init__(self, *arguments):
        self.arguments, self.refusal = arguments, None

    async def on_backtest_complete(self, trader):
        if self.arguments is None:
            return
        arguments, self.arguments = self.arguments, None
        try:
            await trader.continue_permutations(*arguments)
        except TypeError as error:
            self.refusal = str(error)


async def test_a_permutation_id_is_a_str_or_none_for_a_random_one(stand_ins, scripted_market, run_dir):
    scripted_market(SCRIPT)
    for arguments in [(), (None,), (None, {"fast": 5})]:
        await run_backtest(backtest_config(len(SCRIPT), permutation_id="base"), AsksWith(*arguments))
        ids = [r["id"] for r in read_performance(run_dir)]
        assert ids[0] == "base" and len(ids) == 2 and len(ids[1]) == 36 and ids[1].count("-") == 4, ids
    numbered = AsksWith(3)
    await run_backtest(backtest_config(len(SCRIPT), permutation_id="base"), numbered)
    assert numbered.refusal == ("argument 'permutation_id': 'int' object cannot be converted to 'PyString': a "
                                "permutation id is a str (str(n) for a number), or None for a random UUID")
    assert [r["id"] for r in read_performance(run_dir)] == ["base"]


def documented_continue_permutations():
    """The keywords of `continue_permutations` as docs/backtests.md's table of calls writes it, and the positional
    example of the section on it."""
    text = open(os.path.join(ROOT, "docs", "backtests.md"), encoding="utf-8").read()
    row = next(line for line in text.splitlines() if line.startswith("| `await trader.continue_permutations("))
    call = ast.parse(row.split("`")[1].removeprefix("await "), mode="eval").body
    section = text.split("\n### `continue_permutations`\n", 1)[1].split("\n#", 1)[0]
    example = re.search(r"positional as well: `(continue_permutations\([^`]*\))`", section).group(1)
    return [keyword.arg for keyword in call.keywords], ast.literal_eval("(" + example.split("(", 1)[1][:-1] + ",)")


class AsTheDocsWrite(Quiet):
    """Asks for a second pass with the documented keywords, and a third with the positional example."""

    def __init__(self, keywords, example):
        self.keywords, self.example, self.completions = keywords, example, 0

    async def on_backtest_complete(self, trader):
        self.completions += 1
        if self.completions == 1:
            await trader.continue_permutations(**dict(zip(self.keywords, ["second", {"fast": 5}])))
        elif self.completions == 2:
            await trader.continue_permutations(*self.example)


async def test_continue_permutations_as_the_docs_write_it(stand_ins, scripted_market, run_dir):
    keywords, example = documented_continue_permutations()
    assert keywords == list(inspect.signature(runtime.StrategyTrader.continue_permutations).parameters)[1:]
    scripted_market(SCRIPT)
    strategy = AsTheDocsWrite(keywords, example)
    await run_backtest(backtest_config(len(SCRIPT)), strategy)
    assert strategy.completions == 3
    assert [(r["id"], r["params"]) for r in read_performance(run_dir)] == [
        ("default_permutation", None), ("second", "{'fast': 5}"), (example[0], str(example[1]))]

"""A permutation run: `continue_permutations` from `on_backtest_complete` replays the same candles on a fresh
account, and "performance.json" holds one record per permutation."""

from kestrelon import models as m

from e2e_support import MINUTE_MS, T0_MS, Quiet, backtest_config, candle_index, read_performance, run_backtest

SCRIPT = [(100, 101, 99, 100)] * 3 + [(100, 101, 99, 104)] * 3 + [(104, 105, 103, 104)] * 2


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

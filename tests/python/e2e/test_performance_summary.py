"""The example summary of "performance.json" against the simulated account, in hedge and in one-way mode: the
same calls leave two legs open in hedge mode and net out in one-way mode, and the summary's realised profit and
open positions follow the account in both."""

import datetime as dt
import json
import os
import sys

import pytest
from kestrelon import models as m

from e2e_support import MINUTE_MS, T0_MS, TOPIC, Quiet, ScriptedSeries, backtest_config, candle_index, \
    read_performance, run_backtest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples"))
import performance_summary  # noqa: E402

SCRIPT = [
    (100, 101, 99, 100),   # 0
    (100, 101, 99, 100),   # 1
    (100, 101, 99, 100),   # 2 buy 2 at 100
    (100, 111, 99, 110),   # 3 sell 1 at 110: hedge opens a short leg, one-way closes 1 (+10)
    (110, 121, 109, 120),  # 4 close 1 of the long at 120 (+20)
    (100, 101, 99, 100),   # 5 limit buy 1 at 95, booked while one-way is flat
    (100, 101, 99, 100),   # 6 sell 1 at 100: hedge adds to the short leg, one-way opens a short
    (100, 101, 94, 100),   # 7 the limit buy fills at 95: hedge opens a long, one-way closes the short (+5)
    (100, 101, 99, 100),   # 8 read the account
]


class Legs(Quiet):
    def __init__(self):
        self.position = None
        self.trade_types = []

    async def on_candle_closed(self, trader, topic, symbol, data):
        i = candle_index(data)
        if i == 2:
            await trader.open(symbol, m.OrderSide.Buy, 2.0)
        elif i in (3, 6):
            await trader.open(symbol, m.OrderSide.Sell, 1.0)
        elif i == 4:
            await trader.close(m.OrderSide.Buy, 1.0, symbol)
        elif i == 5:
            await trader.open(symbol, m.OrderSide.Buy, 1.0, limit=95.0)
        elif i == 8:
            self.position = await trader.position(symbol)


@pytest.mark.parametrize("hedge_mode, trade_types, realised, open_positions", [
    (True, ["Open", "Open", "Close", "Open", "Open"], 20.0,
     {"long": {"quantity": 2.0, "avg_price": 97.5}, "short": {"quantity": 2.0, "avg_price": 105.0}}),
    (False, ["Open", "Close", "Close", "Open", "Close"], 35.0, {}),
], ids=["hedge", "one-way"])
async def test_the_summary_follows_the_account(stand_ins, scripted_market, run_dir, hedge_mode, trade_types, realised,
                                               open_positions):
    scripted_market(SCRIPT)
    strategy = Legs()
    await run_backtest(backtest_config(len(SCRIPT), hedge_mode=hedge_mode), strategy)

    [record] = read_performance(run_dir)
    trades = record["trades"]["BTC/USDT"]
    assert [(t["side"], t["quantity"], t["price"]) for t in trades] == [
        ("Buy", 2.0, 100.0), ("Sell", 1.0, 110.0), ("Sell", 1.0, 120.0), ("Sell", 1.0, 100.0), ("Buy", 1.0, 95.0)]
    assert [t["trade_type"] for t in trades] == trade_types

    summary = performance_summary.summarize(record)
    assert summary["realised_pnl"] == realised
    assert summary["open_positions"] == ({"BTC/USDT": open_positions} if open_positions else {})
    # The account holds the same legs.
    legs = {"long": strategy.position.long, "short": strategy.position.short}
    assert {name: {"quantity": leg.quantity, "avg_price": leg.avg_price}
            for name, leg in legs.items() if leg.quantity} == open_positions


def test_a_file_without_trade_types_reads_as_one_way():
    trades = [{"quantity": 2.0, "side": "Buy", "price": 100.0, "time": "1"},
              {"quantity": 3.0, "side": "Sell", "price": 110.0, "time": "2"}]
    summary = performance_summary.summarize({"id": "old", "initial_capital": 1000.0, "trades": {"BTC/USDT": trades}})
    assert summary["realised_pnl"] == 20.0
    assert summary["open_positions"] == {"BTC/USDT": {"short": {"quantity": 1.0, "avg_price": 110.0}}}


def closing(prices, quantity=1.0):
    """Round trips of `quantity` bought at each entry and sold at each exit, one minute apart."""
    trades = []
    for i, (entry, exit_) in enumerate(prices):
        trades.append({"quantity": quantity, "side": "Buy", "price": entry, "time": str(2 * i), "trade_type": "Open"})
        trades.append({"quantity": quantity, "side": "Sell", "price": exit_, "time": str(2 * i + 1),
                       "trade_type": "Close"})
    return trades


@pytest.mark.parametrize("capital, prices, drawdown, share, won", [
    # 10,000 up to 20,000, down to 15,000, then up to 30,000: the fall is 5,000 from the peak of 20,000 before it.
    (10_000.0, [(0.0, 10_000.0), (10_000.0, 5_000.0), (0.0, 15_000.0)], 5_000.0, 25.0, 2),
    # A later, smaller fall from a higher peak does not replace the largest one.
    (1_000.0, [(0.0, 1_000.0), (1_000.0, 500.0), (0.0, 2_000.0), (1_000.0, 600.0)], 500.0, 25.0, 2),
    # Round trips whose profit is float noise (0.1 + 0.2 against 0.3) are neither won nor a fall.
    (1_000.0, [(0.1 + 0.2, 0.3), (0.3, 0.1 + 0.2)], 0.0, 0.0, 0),
], ids=["fall before a higher peak", "the largest fall", "float noise"])
def test_drawdown_is_the_largest_fall_from_the_peak_before_it_and_noise_is_no_win(capital, prices, drawdown, share,
                                                                                   won):
    summary = performance_summary.summarize({"id": "p", "initial_capital": capital,
                                             "trades": {"BTC/USDT": closing(prices)}})
    assert summary["max_drawdown"] == pytest.approx(drawdown)
    assert summary["max_drawdown_pct"] == pytest.approx(share)
    assert summary["winning_trades"] == won


def test_the_drawdown_takes_the_closes_of_all_symbols_in_the_order_they_happened():
    # ETH's 1h candle of 10:00 closed at 11:00: its loss came after BTC's 1m gain of 10:05 and loss of 10:58. In the
    # order of the candles' starts the gain would come last and the largest fall be 50, not 80.
    hour, minute = 3_600_000, 60_000
    ten = 10 * hour

    def trade(side, price, time, trade_type):
        return {"quantity": 1.0, "side": side, "price": price, "time": str(time), "trade_type": trade_type}

    record = {"id": "p", "initial_capital": 1000.0,
              "intervals": {"ETH/USDT": ["OneHour"], "BTC/USDT": ["OneMinute", "OneHour"]},
              "trades": {"ETH/USDT": [trade("Buy", 100.0, ten - hour, "Open"), trade("Sell", 50.0, ten, "Close")],
                         "BTC/USDT": [trade("Buy", 100.0, ten + 4 * minute, "Open"),
                                      trade("Sell", 130.0, ten + 5 * minute, "Close"),
                                      trade("Buy", 100.0, ten + 57 * minute, "Open"),
                                      trade("Sell", 70.0, ten + 58 * minute, "Close")]}}
    summary = performance_summary.summarize(record)
    assert summary["max_drawdown"] == pytest.approx(80.0)
    assert summary["realised_pnl"] == pytest.approx(-50.0)
    assert performance_summary.fill_moment(ten, "OneMonth") - ten == 31 * 24 * hour  # 1970-01-01: January


def test_a_fill_at_a_coarser_candles_later_close_counts_when_it_happened():
    # BTC's day closed at 01-01 00:00 with a loss of 50; its "time" is BTC's latest minute, 12-30 12:00. ETH's gain
    # and loss came before that close: as they happened the largest fall is 80, by "time" it would be 50.
    minute = 60_000
    ts = lambda text: int(dt.datetime.fromisoformat(text).timestamp() * 1000)  # noqa: E731

    def trade(side, price, time, trade_type, **more):
        return {"quantity": 1.0, "side": side, "price": price, "time": str(time), "trade_type": trade_type, **more}

    record = {"id": "p", "initial_capital": 1000.0,
              "intervals": {"BTC/USDT": ["OneMinute", "OneDay"], "ETH/USDT": ["OneMinute"]},
              "trades": {"BTC/USDT": [trade("Buy", 100.0, ts("2023-12-30T11:00+00:00"), "Open"),
                                      trade("Sell", 50.0, ts("2023-12-30T12:00+00:00"), "Close",
                                            filled_at=str(ts("2024-01-01T00:00+00:00")))],
                         "ETH/USDT": [trade("Buy", 100.0, ts("2023-12-31T10:00+00:00"), "Open"),
                                      trade("Sell", 130.0, ts("2023-12-31T10:05+00:00"), "Close"),
                                      trade("Buy", 100.0, ts("2023-12-31T11:00+00:00"), "Open"),
                                      trade("Sell", 70.0, ts("2023-12-31T11:00+00:00") + minute, "Close")]}}
    summary = performance_summary.summarize(record)
    assert summary["max_drawdown"] == pytest.approx(80.0)
    assert summary["realised_pnl"] == pytest.approx(-50.0)


@pytest.mark.parametrize("price, shown", [(0.0005, "0.0005"), (0.00051234, "0.0005123"), (0.5, "0.50"),
                                          (26000.4, "26000.40")])
def test_an_open_position_shows_the_digits_of_its_average_price(price, shown):
    record = {"id": "p", "initial_capital": 1000.0,
              "trades": {"DOGE/USDT": [{"quantity": 1000.0, "side": "Buy", "price": price, "time": "0",
                                        "trade_type": "Open"}]}}
    text = performance_summary.format_summary(performance_summary.summarize(record))
    assert f"DOGE/USDT: long 1000 at {shown} (counted at cost" in text, text


def test_several_files_are_each_summarised_under_their_names(tmp_path, capsys):
    names = []
    for capital in (1000.0, 2000.0):
        path = tmp_path / f"performance-{int(capital)}.json"
        path.write_text(json.dumps([{"id": f"run-{int(capital)}", "initial_capital": capital, "trades": {}}]))
        names.append(str(path))
    assert performance_summary.main(*names) == 0
    printed = capsys.readouterr().out
    assert [line for line in printed.splitlines() if line.startswith(("==", "permutation"))] == [
        f"== {names[0]}", "permutation run-1000", f"== {names[1]}", "permutation run-2000"]


ETH_TOPIC = TOPIC.replace("BTC", "ETH")
BTC, ETH = m.Symbol("BTC", "USDT"), m.Symbol("ETH", "USDT")


def script(prices, candles, length=45):
    """Flat candles at the price `prices` gives from its minute on, but for `candles` (minute -> open, high, low,
    close)."""
    out, price = [], None
    for minute in range(length):
        price = prices.get(minute, price)
        out.append(candles.get(minute, (price,) * 4))
    return out


class OnePortfolio(Quiet):
    """The same orders whichever topic is listed first, each moment's from its first handler call: ETH bought at 10
    (1000) and sold at 20 (900, -100); at 20 both bought; at 30 BTC sold (+50), then ETH (-80). At 40 each opens a
    fraction with a take-profit; both take-profits fill on the candles of 41, in the order those candles are fed."""

    def __init__(self):
        self.moments, self.balance = set(), None

    async def on_candle_closed(self, trader, topic, symbol, data):
        i = (int(data[topic][-1]["start"]) - T0_MS) // MINUTE_MS
        if i in self.moments:
            return
        self.moments.add(i)
        if i == 10:
            await trader.open(ETH, m.OrderSide.Buy, 1.0)
        elif i == 20:
            await trader.close(m.OrderSide.Buy, 1.0, ETH)
            await trader.open(ETH, m.OrderSide.Buy, 1.0)
            await trader.open(BTC, m.OrderSide.Buy, 1.0)
        elif i == 30:
            await trader.close(m.OrderSide.Buy, 1.0, BTC)
            await trader.close(m.OrderSide.Buy, 1.0, ETH)
        elif i == 40:
            await trader.open(BTC, m.OrderSide.Buy, 0.1, take_profit=101.2)
            await trader.open(ETH, m.OrderSide.Buy, 0.3, take_profit=1003.6)
        elif i == 42:
            self.balance = await trader.get_current_available_balance(BTC)


async def test_two_listings_of_one_portfolio_give_the_same_summary_and_balance(stand_ins, run_dir, monkeypatch):
    btc = ScriptedSeries(script({0: 100.0, 30: 150.0, 40: 100.1, 42: 101.0}, {41: (100.1, 101.5, 100.0, 101.0)}))
    eth = ScriptedSeries(script({0: 1000.0, 20: 900.0, 30: 820.0, 40: 1000.3, 42: 1003.0},
                                {41: (1000.3, 1004.0, 1000.0, 1003.0)}))
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: eth if "ETH" in topic else btc)
    summaries, balances = [], []
    for topics in ((TOPIC, ETH_TOPIC), (ETH_TOPIC, TOPIC)):
        strategy = OnePortfolio()
        await run_backtest(backtest_config(45, topics=topics), strategy)
        [record] = read_performance(run_dir)
        assert list(record["trades"]) == [topic.split("-")[2] for topic in topics]  # listed as configured
        summaries.append(performance_summary.summarize(record))
        balances.append(strategy.balance)
    # The closes of 00:31 count together, 1000 - 100 then +50 - 80 as one step: taken one after the other in the
    # file's order of symbols, the fall was 130 with BTC listed first and 180 with ETH first.
    assert summaries[0] == summaries[1]
    assert summaries[0]["max_drawdown"] == pytest.approx(130.0)
    # Summed one fill after the other in the order the candles came, the two balances were 1.1e-13 apart.
    assert balances[0] == balances[1]
    assert balances[0] == pytest.approx(1000.0 - 100.0 + 50.0 - 80.0 + 0.1 * 1.1 + 0.3 * 3.3)

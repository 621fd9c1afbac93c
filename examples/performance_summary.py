#!/usr/bin/env python3
"""Reads the records files a backtest wrote ("performance.json", or a run's own "performance-*.json") and prints,
per permutation, its trades, realised profit and loss, drawdown and final balance.

    python3 examples/performance_summary.py [performance.json ...]
    python3 examples/performance_summary.py performance-*.json    # a sweep's runs, each file in turn

Each file holds one record per permutation: its id and parameters, the initial capital, the backtest range and,
per symbol ("BTC/USDT"), the executed trades in order ({"quantity", "side", "price", "time", "trade_type"}). The
backtest charges no fees, so the figures follow from the trades alone. A trade's "time" is the start of the candle it
filled on, which happened at that candle's close: the drawdown takes the closing trades of all symbols in the order
of those closes (a 1h candle's fill of 10:00 after the 1m fills of 10:05 and 10:59, it happened at 11:00). A fill
that happened at another moment than its "time" plus the symbol's shortest interval (at a coarser candle's later
close, a month closing between two weekly closes, or on a coarser candle that stands in for missing finer ones) says
when in "filled_at", which the drawdown takes instead. The closing trades of one moment count together, as one step
of the balance: the drawdown is measured between moments, never between two fills of one moment, so it does not
depend on the order the file lists its symbols in. Each symbol's trades are booked on a long and a short leg, which
covers both position modes: an "Open" trade adds to the leg of its side, a "Close" trade reduces the leg it trades
against (a Sell the long leg, a Buy the short one), realising profit or loss against that leg's average price, and
what it trades beyond that leg (a one-way position reversed in one fill) opens its own side. A file written before
trades carried "trade_type" is read as one-way: a trade against the open position closes it.

Every figure is in the coin the symbol's contracts settle in, which the record's "settlement" names per symbol
({"BTC/USD": {"coin": "BTC", "inverse": true, "face_value": 1}}, the run's market in "market"): the quote coin of
linear contracts and spot, whose profit is (exit - entry) x quantity, and the base coin of inverse contracts, whose
quantity counts face value in the quote currency: a long's profit is quantity x face value x (1/entry - 1/exit), and
entries average harmonically (1,000 at 20,000 and 1,000 at 25,000 average 22,222.22). A file without "settlement"
reads as linear. A record whose symbols settle in more than one coin (written by an earlier version: a backtest now
refuses such a run) has its realised profit said per coin and no balance, drawdown or capital: they would add one
coin to another.
"""

import calendar
import datetime as dt
import itertools
import json
import math
import sys

OPPOSITE = {"Buy": "Sell", "Sell": "Buy"}
LEG_NAMES = {"Buy": "long", "Sell": "short"}

MINUTE_MS = 60_000
# A tick is replayed at its own moment, its start.
INTERVAL_MS = {"Tick": 0, "OneMinute": MINUTE_MS, "ThreeMinute": 3 * MINUTE_MS, "FiveMinute": 5 * MINUTE_MS,
               "FifteenMinute": 15 * MINUTE_MS, "ThirtyMinute": 30 * MINUTE_MS, "OneHour": 60 * MINUTE_MS,
               "TwoHour": 120 * MINUTE_MS, "FourHour": 240 * MINUTE_MS, "SixHour": 360 * MINUTE_MS,
               "TwelveHour": 720 * MINUTE_MS, "OneDay": 1440 * MINUTE_MS, "ThreeDay": 3 * 1440 * MINUTE_MS,
               "OneWeek": 7 * 1440 * MINUTE_MS, "OneMonth": 31 * 1440 * MINUTE_MS}


def fill_moment(start_ms, interval):
    """When a fill stamped with its candle's start (a trade's "time") happened: at that candle's close, its start plus
    its interval (a month candle's at the start of the next calendar month)."""
    if interval != "OneMonth":
        return start_ms + INTERVAL_MS[interval]
    start = dt.datetime.fromtimestamp(start_ms / 1000, dt.timezone.utc)
    days = calendar.monthrange(start.year, start.month)[1]
    return start_ms + days * 1440 * MINUTE_MS


def fill_interval(record, symbol):
    """The interval of the candles a symbol's fills happen on: its shortest (the simulator is fed a symbol's finer
    candles; a coarser one whose stretch they covered is not fed again)."""
    intervals = record.get("intervals", {}).get(symbol) or ["Tick"]
    return min(intervals, key=lambda name: INTERVAL_MS[name])


# A closing trade's profit or loss within this share of what it traded (price times quantity) is rounding left by
# the average entry price, not a result: a round trip at one price counts as neither won nor lost.
NOISE = 1e-9


def trade_moment(trade, interval):
    """When a trade happened: its "filled_at" if it has one, else the close of the candle its "time" names."""
    if "filled_at" in trade:
        return int(trade["filled_at"])
    return fill_moment(int(trade["time"]), interval)


LINEAR = {"inverse": False, "face_value": 1.0}


def value_of(quantity, price, settlement):
    """What `quantity` at `price` is worth in the settlement coin."""
    if settlement.get("inverse"):
        return quantity * settlement.get("face_value", 1.0) / price
    return quantity * price


def closing_pnl(entry, exit_price, quantity, closes_long, settlement):
    """The profit of closing `quantity` of a leg entered at `entry` at `exit_price`, in the settlement coin."""
    sign = 1 if closes_long else -1
    if settlement.get("inverse"):
        return sign * quantity * settlement.get("face_value", 1.0) * (1.0 / entry - 1.0 / exit_price)
    return sign * (exit_price - entry) * quantity


def replay_trades(trades, interval="Tick", settlement=LINEAR):
    """Books the trades of one symbol, whose fills happen on candles of `interval` and whose contracts count money as
    `settlement` says; returns ((moment, PnL) of each closing trade, closing trades won, the legs still open as
    {"long" or "short": (quantity, average price)})."""
    legs = {"Buy": [0.0, 0.0], "Sell": [0.0, 0.0]}  # the side that opened the leg -> [quantity, average price]
    steps, wins = [], 0
    inverse = settlement.get("inverse", False)
    for trade in trades:
        side, quantity, price = trade["side"], trade["quantity"], trade["price"]
        against = legs[OPPOSITE[side]]
        trade_type = trade.get("trade_type", "Close" if against[0] > 0 else "Open")
        if trade_type == "Close" and against[0] > 0:
            closed = min(quantity, against[0])
            pnl = closing_pnl(against[1], price, closed, side == "Sell", settlement)
            if abs(pnl) <= NOISE * abs(value_of(closed, price, settlement)):
                pnl = 0.0
            wins += pnl > 0
            steps.append((trade_moment(trade, interval), pnl))
            against[0] -= closed
            if against[0] <= 1e-12:
                against[:] = [0.0, 0.0]
            quantity -= closed
        if quantity > 1e-12:
            own = legs[side]
            total = own[0] + quantity
            if inverse:  # harmonic: the total over what each part cost in the coin
                average = total / ((own[0] / own[1] if own[0] > 0 else 0.0) + quantity / price)
            else:
                average = (own[1] * own[0] + price * quantity) / total
            own[:] = [total, average]
    open_legs = {LEG_NAMES[side]: tuple(leg) for side, leg in legs.items() if leg[0] > 0}
    return steps, wins, open_legs


def coin_of(record):
    """The settlement coin of the record's symbols when they share one, else None."""
    coins = {settlement.get("coin") for settlement in record.get("settlement", {}).values()}
    return coins.pop() if len(coins) == 1 else None


def amount_text(amount, coin, signed=False):
    """An amount with its coin: two decimals in a quote coin, eight in a coin of inverse contracts' settlement."""
    digits = 8 if coin and coin not in QUOTE_COINS else 2
    text = f"{amount:+.{digits}f}" if signed else f"{amount:.{digits}f}"
    return f"{text} {coin}" if coin else text


QUOTE_COINS = {"USDT", "USDC", "USD", "BUSD", "FDUSD", "DAI", "EUR", "TRY"}


def summarize(record):
    """The figures of one permutation's record, as a dict."""
    capital = record["initial_capital"]
    fills, wins, steps, open_positions, by_coin = 0, 0, [], {}, {}
    settlements = record.get("settlement", {})
    for symbol, trades in record["trades"].items():
        settlement = settlements.get(symbol, LINEAR)
        symbol_steps, won, open_legs = replay_trades(trades, fill_interval(record, symbol), settlement)
        coin = settlement.get("coin")
        by_coin[coin] = math.fsum([by_coin.get(coin, 0.0)] + [pnl for _, pnl in symbol_steps])
        fills += len(trades)
        wins += won
        steps += symbol_steps
        if open_legs:
            open_positions[symbol] = {leg: {"quantity": quantity, "avg_price": average}
                                      for leg, (quantity, average) in open_legs.items()}
    # Drawdown of the realised balance, closing trades of all symbols in the order they happened (each at its
    # candle's close, or at its "filled_at"): the largest fall from the highest balance before it, and that fall as a
    # share of that peak. The closing trades of one moment are one step, their sum exact (math.fsum), so neither the
    # figure nor its last digits depend on the order of the file's symbols.
    balance = peak = capital
    drawdown = drawdown_share = 0.0
    steps.sort(key=lambda step: step[0])
    for _, moment in itertools.groupby(steps, key=lambda step: step[0]):
        balance += math.fsum(pnl for _, pnl in moment)
        peak = max(peak, balance)
        if peak - balance > drawdown:
            drawdown = peak - balance
            drawdown_share = drawdown / peak if peak > 0 else 0.0
    realised = balance - capital
    return {
        "id": record["id"],
        "params": record.get("params"),
        "fills": fills,
        "closing_trades": len(steps),
        "winning_trades": wins,
        "realised_pnl": realised,
        "max_drawdown": drawdown,
        "max_drawdown_pct": 100.0 * drawdown_share,
        "initial_capital": capital,
        "final_balance": capital + realised,
        "open_positions": open_positions,
        # The coin the figures are in, when the record names one for every symbol alike.
        "coin": coin_of(record),
        # The realised profit per coin, when the symbols settle in several (a file of an earlier version: a backtest
        # now refuses such a run): figures of two coins add up to nothing.
        "realised_by_coin": by_coin if len(by_coin) > 1 else None,
    }


def price_text(price):
    """A price with its digits: two decimals from 1 up, and four significant digits below (a coin at 0.0005123)."""
    if price == 0 or abs(price) >= 1:
        return f"{price:.2f}"
    whole, _, decimals = f"{price:.{3 - math.floor(math.log10(abs(price)))}f}".partition(".")
    return f"{whole}.{decimals.rstrip('0').ljust(2, '0')}"


def format_summary(summary):
    coin = summary.get("coin")
    lines = [
        f"permutation {summary['id']}" + (f" ({summary['params']})" if summary["params"] else ""),
        f"  trades (fills)       {summary['fills']}",
        f"  closing trades       {summary['closing_trades']} ({summary['winning_trades']} won)",
        f"  realised PnL         {amount_text(summary['realised_pnl'], coin, signed=True)}",
        f"  max drawdown         {amount_text(summary['max_drawdown'], coin)} ({summary['max_drawdown_pct']:.2f}%)",
        f"  initial capital      {amount_text(summary['initial_capital'], coin)}",
        f"  final balance        {amount_text(summary['final_balance'], coin)}",
    ]
    if summary.get("realised_by_coin"):
        coins = sorted(summary["realised_by_coin"], key=str)
        lines[3:] = [
            "  realised PnL         " + ", ".join(amount_text(summary["realised_by_coin"][c], c, signed=True)
                                                  for c in coins),
            f"  balance              not summed: the symbols settle in {', '.join(map(str, coins))}, which one "
            "balance cannot add up (a file of an earlier version: a backtest now refuses such a run)",
        ]
    for symbol, legs in summary["open_positions"].items():
        for leg, position in legs.items():
            lines.append(f"  open at the end      {symbol}: {leg} {position['quantity']:g}"
                         f" at {price_text(position['avg_price'])} (counted at cost in the final balance)")
    return "\n".join(lines)


def main(*paths):
    """Summarises every record of each file (performance.json without one), each file under its name when there
    are several."""
    for number, path in enumerate(paths or ("performance.json",)):
        with open(path) as file:
            records = json.load(file)
        if len(paths) > 1:
            print(("\n" if number else "") + f"== {path}")
        for record in records:
            print(format_summary(summarize(record)))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))

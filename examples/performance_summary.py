#!/usr/bin/env python3
"""Reads the "performance.json" a backtest wrote and prints, per permutation and symbol, its trades, realised
profit and loss, drawdown and final balance.

    python3 examples/performance_summary.py [performance.json]

The file holds one record per permutation: its id and parameters, the initial capital, the backtest range and,
per symbol ("BTC/USDT"), the executed trades in order ({"quantity", "side", "price", "time"}). The backtest
charges no fees, so the figures follow from the trades alone. Trades are netted as in one-way position mode:
a trade against the open position closes it (realising profit or loss against the average entry price) and
any rest opens the other way.
"""

import json
import sys


def replay_trades(trades):
    """Nets the trades of one symbol; returns ((time, PnL) of each closing trade, closing trades won, open
    quantity (negative: short), its average price)."""
    quantity, average = 0.0, 0.0
    steps, wins = [], 0
    for trade in trades:
        signed = trade["quantity"] if trade["side"] == "Buy" else -trade["quantity"]
        price = trade["price"]
        if quantity and (quantity > 0) != (signed > 0):
            closed = min(abs(signed), abs(quantity))
            pnl = (price - average) * closed * (1 if quantity > 0 else -1)
            wins += pnl > 0
            steps.append((int(trade["time"]), pnl))
            remaining = quantity + signed
            if abs(remaining) < 1e-12:
                quantity, average = 0.0, 0.0
            elif (remaining > 0) != (quantity > 0):
                quantity, average = remaining, price  # reversed through zero: the rest opened at this price
            else:
                quantity = remaining
        else:
            total = abs(quantity) + abs(signed)
            average = (average * abs(quantity) + price * abs(signed)) / total
            quantity += signed
    return steps, wins, quantity, average


def summarize(record):
    """The figures of one permutation's record, as a dict."""
    capital = record["initial_capital"]
    fills, wins, steps, open_positions = 0, 0, [], {}
    for symbol, trades in record["trades"].items():
        symbol_steps, won, quantity, average = replay_trades(trades)
        fills += len(trades)
        wins += won
        steps += symbol_steps
        if quantity:
            open_positions[symbol] = {"quantity": quantity, "avg_price": average}
    # Drawdown of the realised balance: the largest fall from a peak, closing trades of all symbols in time order.
    balance = peak = capital
    drawdown = 0.0
    for _, pnl in sorted(steps, key=lambda step: step[0]):
        balance += pnl
        peak = max(peak, balance)
        drawdown = max(drawdown, peak - balance)
    realised = balance - capital
    return {
        "id": record["id"],
        "params": record.get("params"),
        "fills": fills,
        "closing_trades": len(steps),
        "winning_trades": wins,
        "realised_pnl": realised,
        "max_drawdown": drawdown,
        "max_drawdown_pct": 100.0 * drawdown / peak if peak else 0.0,
        "initial_capital": capital,
        "final_balance": capital + realised,
        "open_positions": open_positions,
    }


def format_summary(summary):
    lines = [
        f"permutation {summary['id']}" + (f" ({summary['params']})" if summary["params"] else ""),
        f"  trades (fills)       {summary['fills']}",
        f"  closing trades       {summary['closing_trades']} ({summary['winning_trades']} won)",
        f"  realised PnL         {summary['realised_pnl']:+.2f}",
        f"  max drawdown         {summary['max_drawdown']:.2f} ({summary['max_drawdown_pct']:.2f}%)",
        f"  initial capital      {summary['initial_capital']:.2f}",
        f"  final balance        {summary['final_balance']:.2f}",
    ]
    for symbol, position in summary["open_positions"].items():
        lines.append(f"  open at the end      {symbol}: {position['quantity']:+g} at {position['avg_price']:.2f}"
                     " (counted at cost in the final balance)")
    return "\n".join(lines)


def main(path="performance.json"):
    with open(path) as file:
        records = json.load(file)
    for record in records:
        print(format_summary(summarize(record)))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:2]))

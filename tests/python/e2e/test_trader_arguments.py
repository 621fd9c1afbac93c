"""A `Trader` call given an argument its parameter does not take raises TypeError naming the argument, at the call,
and sends nothing; the interpreter goes on, and a later call works. A row per call and argument (None where a value
is required, a value of another type), in a child interpreter on a `Trader` connected to the Bybit stand-ins."""

import textwrap

from test_live_session import PRELUDE, trader_session_requests

SESSION = PRELUDE + textwrap.dedent("""
    BUY, LIMIT, GTC = m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC
    ORDER = (BTC, BUY, LIMIT, GTC, 0.01, 26000.0, False, False, False)

    def with_argument(index, value):
        return ORDER[:index] + (value,) + ORDER[index + 1:]

    CALLS = [
        ("place_order", lambda t: t.place_order(*with_argument(0, None))),
        ("place_order", lambda t: t.place_order(*with_argument(0, "BTCUSDT"))),
        ("place_order", lambda t: t.place_order(*with_argument(1, None))),
        ("place_order", lambda t: t.place_order(*with_argument(2, m.OrderSide.Sell))),
        ("place_order", lambda t: t.place_order(*with_argument(4, None))),
        ("place_order", lambda t: t.place_order(*with_argument(4, "0.01"))),
        ("place_order", lambda t: t.place_order(*with_argument(6, None))),
        ("place_order", lambda t: t.place_order(*ORDER, client_order_id=7)),
        ("place_order", lambda t: t.place_order(*ORDER, extra_params={"category": 1})),
        ("cancel_order", lambda t: t.cancel_order("BTCUSDT", exchange_order_id="1")),
        ("cancel_order", lambda t: t.cancel_order(BTC, exchange_order_id=1)),
        ("cancel_all_orders", lambda t: t.cancel_all_orders(None)),
        ("cancel_all_orders", lambda t: t.cancel_all_orders(symbol=None, extra_params=None)),
        ("cancel_all_orders", lambda t: t.cancel_all_orders(BTC, ["category"])),
        ("get_open_orders", lambda t: t.get_open_orders(1)),
        ("get_open_positions", lambda t: t.get_open_positions(BTC, extra_params="category=linear")),
        ("connect", lambda t: Trader.connect(None, os.environ["ACCESS_TOKEN"], m.Exchange.BybitLinear,
                                             m.Environment.Testnet, False)),
        ("connect", lambda t: Trader.connect(os.environ["SECRET_ID"], os.environ["ACCESS_TOKEN"],
                                             m.Exchange.BybitLinear, "testnet", False)),
    ]

    async def main():
        trader = await connect_trader()
        for name, call in CALLS:
            try:
                await call(trader)
                print(name, "went out", flush=True)
            except Exception as error:
                print(name, type(error).__name__ + ":", error, flush=True)
        placed = await trader.place_order(*ORDER, client_order_id="args-1")
        print("placed", placed.client_order_id, flush=True)
        print("open", [order.client_order_id for order in await trader.get_open_orders(BTC)], flush=True)
        await trader.cancel_all_orders(BTC)
        print("open", [order.client_order_id for order in await trader.get_open_orders(None)], flush=True)
    asyncio.run(main())
""")

NOT_SYMBOL = "cannot be converted to 'Symbol'"
EXPECTED = [
    f"place_order TypeError: argument 'symbol': 'NoneType' object {NOT_SYMBOL}",
    f"place_order TypeError: argument 'symbol': 'str' object {NOT_SYMBOL}",
    "place_order TypeError: argument 'side': 'NoneType' object cannot be converted to 'OrderSide'",
    "place_order TypeError: argument 'order_type': 'OrderSide' object cannot be converted to 'OrderType'",
    "place_order TypeError: argument 'quantity': must be real number, not NoneType",
    "place_order TypeError: argument 'quantity': must be real number, not str",
    "place_order TypeError: argument 'reduce_only': 'NoneType' object cannot be converted to 'PyBool'",
    "place_order TypeError: argument 'client_order_id': 'int' object cannot be converted to 'PyString'",
    "place_order TypeError: argument 'extra_params': 'int' object cannot be converted to 'PyString'",
    f"cancel_order TypeError: argument 'symbol': 'str' object {NOT_SYMBOL}",
    "cancel_order TypeError: argument 'exchange_order_id': 'int' object cannot be converted to 'PyString'",
    f"cancel_all_orders TypeError: argument 'symbol': 'NoneType' object {NOT_SYMBOL}",
    f"cancel_all_orders TypeError: argument 'symbol': 'NoneType' object {NOT_SYMBOL}",
    "cancel_all_orders TypeError: argument 'extra_params': 'list' object cannot be converted to 'PyDict'",
    f"get_open_orders TypeError: argument 'symbol': 'int' object {NOT_SYMBOL}",
    "get_open_positions TypeError: argument 'extra_params': 'str' object cannot be converted to 'PyDict'",
    "connect TypeError: argument 'secret_id': 'NoneType' object cannot be converted to 'PyString'",
    "connect TypeError: argument 'environment': 'str' object cannot be converted to 'Environment'",
    "placed args-1",
    "open ['args-1']",
    "open []",
]


def test_an_argument_a_trader_call_does_not_take_raises_type_error_and_sends_nothing(stand_ins, tmp_path):
    done, [placements, cancellations] = trader_session_requests(stand_ins, tmp_path, SESSION, "/v5/order/create",
                                                                "/v5/order/cancel-all")
    assert done.returncode == 0, done.stderr[-4000:]
    assert done.stdout.splitlines() == EXPECTED, done.stdout
    assert (placements, cancellations) == (1, 1)

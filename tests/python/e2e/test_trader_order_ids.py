"""`Trader.cancel_order` naming its order by an empty exchange or client order id raises before anything is sent: an
empty id names no order, and the exchange would answer for another order, for none, or for all. A `Trader` session
in a child interpreter against the Bybit stand-ins; the order placed before stays open, and no cancellation reached
the stand-ins. Every exchange's client goes through the same check (the factory tests refuse the empty ids on each
exchange's stand-in)."""

import textwrap

from test_live_session import PRELUDE, trader_session_requests

SESSION = PRELUDE + textwrap.dedent("""
    BTC = m.Symbol("BTC", "USDT")
    async def main():
        trader = await Trader.connect(os.environ["SECRET_ID"], os.environ["ACCESS_TOKEN"], m.Exchange.BybitLinear,
                                      m.Environment.Testnet, False)
        await trader.place_order(BTC, m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC, 0.01, 26000.0, False,
                                 False, False, client_order_id="ids-1")
        for named in ({"exchange_order_id": ""}, {"client_order_id": ""}):
            try:
                await trader.cancel_order(BTC, **named)
                print("cancelled", flush=True)
            except Exception as error:
                print("raised:", error, flush=True)
        orders = await trader.get_open_orders(BTC)
        print("open", [order.client_order_id for order in orders], flush=True)
    asyncio.run(main())
""")


def test_a_cancellation_by_an_empty_id_sends_nothing(stand_ins, tmp_path):
    done, [cancellations] = trader_session_requests(stand_ins, tmp_path, SESSION, "/v5/order/cancel")
    assert done.returncode == 0, done.stderr[-4000:]
    refusal = 'raised: An error occurred while calling the exchange\'s rest API: Invalid order id: ""'
    assert done.stdout.splitlines() == [refusal, refusal, "open ['ids-1']"], done.stdout
    assert cancellations == 0

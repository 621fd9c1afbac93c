"""An order whose answer is lost on its way back raises "may have been sent", naming its client order id, never a
send, timeout or parsing error a strategy would retry on; the order reached the exchange once and is found by that id
among the open orders. A `Trader` session in a child interpreter against the Bybit stand-ins, which serve the order
and then spoil its answer."""

import textwrap

import pytest
from test_live_session import KEY, PRELUDE, run_trader_session

SESSION = PRELUDE + textwrap.dedent("""
    BTC = m.Symbol("BTC", "USDT")
    async def main():
        trader = await Trader.connect(os.environ["SECRET_ID"], os.environ["ACCESS_TOKEN"], m.Exchange.BybitLinear,
                                      m.Environment.Testnet, False)
        try:
            await trader.place_order(BTC, m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC, 0.01, 26000.0, False,
                                     False, False, client_order_id="fate-1")
            print("placed", flush=True)
        except Exception as error:
            print("raised:", error, flush=True)
        orders = await trader.get_open_orders(BTC)
        print("open", [order.client_order_id for order in orders], flush=True)
    asyncio.run(main())
""")


@pytest.mark.parametrize("fault", ["drop", "bad-gateway", "truncated"])
def test_an_order_whose_answer_is_lost_may_have_been_sent(stand_ins, tmp_path, fault):
    used = {}

    def spoil_the_order_answer(bybit):
        bybit["fault"]("/v5/order/create", fault)
        used.update(bybit=bybit)

    done = run_trader_session(stand_ins, tmp_path, SESSION, prepare=spoil_the_order_answer)
    out = done.stdout.splitlines()
    assert done.returncode == 0, done.stderr[-4000:]
    assert out[0].startswith("raised: An error occurred while calling the exchange's rest API: Type: MaybeSent "
                             'Message: Order with client order id "fate-1": POST request, request_id: '), out
    assert ", may have been sent: " in out[0], out
    assert out[1] == "open ['fate-1']", out
    # The stand-ins publish each order they take once, as New.
    placed = [o["data"][0] for o in used["bybit"]["orders"] if o["data"][0]["orderLinkId"] == "fate-1"]
    assert [o["orderStatus"] for o in placed] == ["New"]


@pytest.mark.parametrize("code, text", [(10000, "Server Timeout"), (10016, "Internal server error.")])
def test_an_order_the_exchange_made_but_failed_to_answer_may_have_been_sent(stand_ins, tmp_path, code, text):
    """Bybit's own failure to serve the placement (its timeout, its internal error), answered for an order it made,
    does not say the order was refused: it raises "may have been sent" with Bybit's code, and the order is found by
    its client order id."""
    def fail_to_answer(bybit):
        bybit["answer"]("/v5/order/create", 200,
                        {"retCode": code, "retMsg": text, "result": {}, "retExtInfo": {}, "time": 1})

    done = run_trader_session(stand_ins, tmp_path, SESSION, prepare=fail_to_answer)
    out = done.stdout.splitlines()
    assert done.returncode == 0, done.stderr[-4000:]
    assert out[0] == ("raised: An error occurred while calling the exchange's rest API: Type: MaybeSent Message: "
                      f'Order with client order id "fate-1": the order may have been sent: {text} Code Some({code})'), out
    assert out[1] == "open ['fate-1']", out


@pytest.mark.parametrize("status", [200, 429])
def test_a_throttled_order_raises_the_exchanges_code_and_text(stand_ins, tmp_path, status):
    """Bybit's throttling refusal, in a 200 answer or a 429, reaches the caller as a rate limit with its code and
    text, so that a strategy can tell it is throttled and back off."""
    def throttle_the_order(bybit):
        bybit["answer"]("/v5/order/create", status,
                        {"retCode": 10006, "retMsg": "Too many visits!", "result": {}, "retExtInfo": {}, "time": 1})

    done = run_trader_session(stand_ins, tmp_path, SESSION, prepare=throttle_the_order)
    out = done.stdout.splitlines()
    assert done.returncode == 0, done.stderr[-4000:]
    assert out[0].startswith("raised: An error occurred while calling the exchange's rest API: Type: RateLimit("), out
    assert out[0].endswith(" Message: Too many visits! Code Some(10006)"), out


# Bybit's refusals of a short balance or margin, whichever request it refuses: each is InsufficientFunds, with its code
# and text, so that a strategy catching that kind catches them all.
REFUSED = PRELUDE + textwrap.dedent("""
    BTC = m.Symbol("BTC", "USDT")
    async def main():
        trader = await Trader.connect(os.environ["SECRET_ID"], os.environ["ACCESS_TOKEN"], m.Exchange.BybitLinear,
                                      m.Environment.Testnet, False)
        calls = [lambda: trader.place_order(BTC, m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC, 0.01, 26000.0,
                                            False, False, False),
                 lambda: trader.place_order(BTC, m.OrderSide.Sell, m.OrderType.Market, m.TimeInForce.GTC, 0.01, 0.0,
                                            True, False, False),
                 lambda: trader.cancel_order(BTC, client_order_id="c-1")]
        for call in calls:
            try:
                await call()
                print("answered", flush=True)
            except Exception as error:
                print(str(error).split("Type: ", 1)[-1], flush=True)
    asyncio.run(main())
""")


def test_every_short_balance_refusal_is_insufficient_funds(stand_ins, tmp_path):
    refusals = [("/v5/order/create", 110044, "Available margin is insufficient"),
                ("/v5/order/create", 170131, "Insufficient balance."),
                ("/v5/order/cancel", 110045, "Wallet balance is insufficient")]

    def refuse(bybit):
        for path, code, text in refusals:
            bybit["refuse"](KEY, path, code, text)

    done = run_trader_session(stand_ins, tmp_path, REFUSED, prepare=refuse)
    assert done.returncode == 0, done.stderr[-4000:]
    assert done.stdout.splitlines() == [f"InsufficientFunds Message: {text} Code Some({code})"
                                        for _, code, text in refusals], done.stdout

"""The market-data stand-in itself: history, live stream, pings and fault modes, over real loopback HTTP/WS."""

import asyncio
import json
import subprocess
import sys
from decimal import Decimal
from pathlib import Path

import aiohttp
import pytest

import bybit
import candles
from market_data import MarketDataFake

KEY, SECRET = "test-key", "test-secret"
HEADERS = {"x-kestrelon-api-key": KEY, "x-kestrelon-api-secret": SECRET}
NOW_MS = 1_700_000_123_456
BTC_1M = "candles-1m-BTC/USDT-bybit|Normalized"
ETH_1H = "candles-1h-ETH/USDT-binance|Normalized"


@pytest.fixture
async def fake():
    service = MarketDataFake(api_key=KEY, api_secret=SECRET, now_ms=NOW_MS, live_period=0.01,
                             updates_per_candle=3, ping_interval=None)
    await service.start()
    yield service
    await service.stop()


@pytest.fixture
async def session():
    async with aiohttp.ClientSession() as client:
        yield client


async def get_candles(session, fake, topics, count, start=None, headers=HEADERS):
    params = {"topics": json.dumps(topics, separators=(",", ":")), "count": str(count)}
    if start is not None:
        params["start"] = str(start)
    async with session.get(fake.http_url + "/historical_candles_normalized", params=params, headers=headers) as r:
        return r.status, await r.text()


async def subscribe(session, fake, topics, key=KEY, secret=SECRET):
    ws = await session.ws_connect(fake.ws_url, autoping=False)
    await ws.send_str(json.dumps({"api_key": key, "api_secret": secret, "topics": topics}, separators=(",", ":")))
    return ws


async def history_rows_for(session, fake, topics, count, start=None):
    status, text = await get_candles(session, fake, topics, count, start)
    assert status == 200, text
    return json.loads(text)


async def test_history_for_several_topics_is_deterministic_and_consistent(session, fake):
    body = await history_rows_for(session, fake, [BTC_1M, ETH_1H], 5, start=NOW_MS)
    assert list(body) == [BTC_1M, ETH_1H]
    for topic, interval in ((BTC_1M, 60_000), (ETH_1H, 3_600_000)):
        rows = body[topic]
        assert len(rows) == 5
        starts = [int(row["start"]) for row in rows]
        assert all(b - a == interval for a, b in zip(starts, starts[1:]))
        assert starts[-1] + interval <= NOW_MS < starts[-1] + 2 * interval  # the last closed candle
        for row in rows:
            assert all(isinstance(value, str) for value in row.values())
            assert row["confirm"] == "true"
            assert float(row["low"]) <= min(float(row["open"]), float(row["close"]))
            assert float(row["high"]) >= max(float(row["open"]), float(row["close"]))
            assert int(row["end"]) == int(row["start"]) + interval - 1
        assert all(a["close"] == b["open"] for a, b in zip(rows, rows[1:]))

    # The same candles whatever window asks for them.
    earlier = await history_rows_for(session, fake, [BTC_1M], 5, start=NOW_MS - 2 * 60_000)
    assert earlier[BTC_1M][2:] == body[BTC_1M][:3]
    assert await history_rows_for(session, fake, [BTC_1M, ETH_1H], 5, start=NOW_MS) == body


async def test_history_without_start_ends_now_and_empty_topics_give_empty_object(session, fake):
    body = await history_rows_for(session, fake, [BTC_1M], 3)
    assert int(body[BTC_1M][-1]["start"]) == (NOW_MS // 60_000 - 1) * 60_000
    assert await history_rows_for(session, fake, [], 3) == {}


async def test_history_of_data_topics(session, fake):
    topic = "funding|BTCUSDT|bybit|Normalized"
    params = {"topics": json.dumps([topic])}
    async with session.get(fake.http_url + "/historical_data_normalized", params=params, headers=HEADERS) as r:
        assert r.status == 200
        body = await r.json()
    rows = body[topic]
    assert len(rows) == fake.data_rows
    assert all(set(row) == {"start", "value", "volume"} for row in rows)


@pytest.mark.parametrize("headers", [
    {},
    {"x-kestrelon-api-key": KEY},
    {"x-kestrelon-api-key": KEY, "x-kestrelon-api-secret": "wrong"},
    {"x-kestrelon-api-key": "wrong", "x-kestrelon-api-secret": SECRET},
])
async def test_history_checks_the_credential_headers(session, fake, headers):
    status, text = await get_candles(session, fake, [BTC_1M], 1, headers=headers)
    assert (status, json.loads(text)) == (401, {"_error": "Unauthorized"})
    assert SECRET not in json.dumps(fake.stats.to_json())


@pytest.mark.parametrize("params, message", [
    ({"topics": "not json", "count": "1"}, "topics must be a JSON array of strings"),
    ({"topics": "[1]", "count": "1"}, "topics must be a JSON array of strings"),
    ({"topics": json.dumps([BTC_1M])}, "Bad request"),
    ({"topics": json.dumps([BTC_1M]), "count": "-1"}, "Bad request"),
    ({"topics": json.dumps(["candles-2x-BTC/USDT-x"]), "count": "1"}, "Bad request"),
])
async def test_history_errors_are_error_bodies(session, fake, params, message):
    async with session.get(fake.http_url + "/historical_candles_normalized", params=params, headers=HEADERS) as r:
        assert r.status == 400
        body = await r.json()
    assert list(body) == ["_error"] and body["_error"].startswith(message)


async def test_live_candles_update_then_confirm_and_match_history(session, fake):
    ws = await subscribe(session, fake, [BTC_1M])
    received = [json.loads((await ws.receive(timeout=2)).data) for _ in range(6)]
    await ws.close()
    assert [topic for topic, _ in received] == [BTC_1M] * 6
    assert [row["confirm"] for _, row in received] == ["false", "false", "true"] * 2
    first_closed, second_closed = received[2][1], received[5][1]
    assert int(second_closed["start"]) - int(first_closed["start"]) == 60_000
    assert received[0][1]["start"] == first_closed["start"]
    # A confirmed live candle is the candle the history gives for the same time.
    history = await history_rows_for(session, fake, [BTC_1M], 1, start=int(first_closed["start"]) + 60_000)
    assert history[BTC_1M] == [first_closed]
    assert fake.stats.subscriptions == [[BTC_1M]]


async def test_live_intervals_of_a_symbol_follow_one_clock(session, fake):
    five = BTC_1M.replace("-1m-", "-5m-")
    ws = await subscribe(session, fake, [BTC_1M, five])
    received = [json.loads((await ws.receive(timeout=2)).data) for _ in range(2 * 3 * 11)]  # eleven minutes
    await ws.close()
    assert [topic for topic, _ in received] == [BTC_1M, five] * 33
    minutes, fives = [row for _, row in received[0::2]], [row for _, row in received[1::2]]
    assert [a["close"] for a in minutes] == [b["close"] for b in fives]  # one market at every update
    # A five-minute candle is confirmed with its fifth minute, as the history has it, and is open until then.
    closing = [i for i, row in enumerate(minutes)
               if row["confirm"] == "true" and (int(row["end"]) + 1 - candles.ANCHOR_MS) % 300_000 == 0]
    assert len(closing) == 2 and [i for i, row in enumerate(fives) if row["confirm"] == "true"] == closing
    for i in closing:
        history = await history_rows_for(session, fake, [five], 1, start=int(fives[i]["end"]) + 1)
        assert history[five] == [fives[i]]


async def test_subscription_refusals_are_error_bodies(session, fake):
    ws = await subscribe(session, fake, [BTC_1M], secret="wrong")
    assert json.loads((await ws.receive(timeout=2)).data) == {"_error": "Unauthorized"}
    closing = await ws.receive(timeout=2)
    assert closing.type == aiohttp.WSMsgType.CLOSE and closing.data == 1008
    await ws.close()

    ws = await subscribe(session, fake, ["candles-1m-BTCUSDT-x", BTC_1M])
    assert json.loads((await ws.receive(timeout=2)).data) == {"_error": "Invalid topic: candles-1m-BTCUSDT-x"}
    topic, row = json.loads((await ws.receive(timeout=2)).data)
    assert topic == BTC_1M and row["confirm"] == "false"
    await ws.close()


async def test_pings_carry_a_payload_and_pongs_are_recorded(session, fake):
    fake.ping_interval = 0.02
    ws = await subscribe(session, fake, [])
    message = await ws.receive(timeout=2)
    assert message.type == aiohttp.WSMsgType.PING and message.data == fake.ping_payload
    await ws.pong(message.data)
    await ws.ping(b"from-client")
    while (answer := await ws.receive(timeout=2)).type != aiohttp.WSMsgType.PONG:
        pass
    assert answer.data == b"from-client"
    await ws.close()
    assert fake.stats.pongs_received[:1] == [fake.ping_payload]


async def test_websocket_fault_modes(session, fake):
    fake.faults.ws_refuse = (403, '{"_error":"Forbidden"}')
    with pytest.raises(aiohttp.WSServerHandshakeError) as refused:
        await session.ws_connect(fake.ws_url)
    assert refused.value.status == 403
    fake.faults.ws_refuse = None

    fake.faults.ws_drop_after = 2
    ws = await subscribe(session, fake, [BTC_1M])
    kinds = [(await ws.receive(timeout=2)).type for _ in range(3)]
    assert kinds[:2] == [aiohttp.WSMsgType.TEXT] * 2
    assert kinds[2] in (aiohttp.WSMsgType.CLOSED, aiohttp.WSMsgType.ERROR)  # no close frame from the server
    fake.faults.ws_drop_after = None

    fake.faults.ws_close_after = 1
    ws = await subscribe(session, fake, [BTC_1M])
    assert (await ws.receive(timeout=2)).type == aiohttp.WSMsgType.TEXT
    closing = await ws.receive(timeout=2)
    assert closing.type == aiohttp.WSMsgType.CLOSE and closing.data == 1001
    fake.faults.ws_close_after = None

    fake.faults.ws_stall = True
    with pytest.raises(asyncio.TimeoutError):
        await asyncio.wait_for(session.ws_connect(fake.ws_url), 0.2)


async def test_streams_that_send_the_last_confirmed_candles_again(session, fake):
    fake.faults.ws_resend_confirmed = 2
    fake.faults.ws_drop_after = 6  # where a stream ends is then known

    async def stream_rows():
        ws = await subscribe(session, fake, [BTC_1M])
        rows = [json.loads((await ws.receive(timeout=2)).data)[1] for _ in range(6)]
        await ws.close()
        return [(int(row["start"]), row["confirm"]) for row in rows]

    # The first stream: the history's last two candles, then the open one, updated twice and closed, and the next.
    history = (await history_rows_for(session, fake, [BTC_1M], 2, start=NOW_MS))[BTC_1M]
    minute = 60_000
    now = int(history[-1]["start"]) + minute
    assert await stream_rows() == [(int(row["start"]), "true") for row in history] + [
        (now, "false"), (now, "false"), (now, "true"), (now + minute, "false")]
    # The next one sends the two candles the first one closed last again, then goes on where it was dropped.
    assert await stream_rows() == [(now - minute, "true"), (now, "true"), (now + minute, "false"),
                                   (now + minute, "false"), (now + minute, "true"), (now + 2 * minute, "false")]


async def test_history_fault_modes_set_over_the_control_endpoint(session, fake):
    async def control(faults):
        async with session.post(fake.http_url + "/_control/faults", json=faults) as r:
            assert r.status == 200, await r.text()

    await control({"http_error": [503, '{"_error":"maintenance"}']})
    assert await get_candles(session, fake, [BTC_1M], 1) == (503, '{"_error":"maintenance"}')

    await control({"http_drop": True})
    with pytest.raises(aiohttp.ServerDisconnectedError):
        await get_candles(session, fake, [BTC_1M], 1)

    await control({"http_stall": True})
    params = {"topics": json.dumps([BTC_1M]), "count": "1"}
    async with session.get(fake.http_url + "/historical_candles_normalized", params=params, headers=HEADERS) as r:
        assert r.status == 200
        assert await r.content.read(2) == b'{"'
        with pytest.raises(asyncio.TimeoutError):
            await asyncio.wait_for(r.content.read(1), 0.2)

    async with session.delete(fake.http_url + "/_control/faults") as r:
        assert r.status == 200
    assert (await get_candles(session, fake, [BTC_1M], 1))[0] == 200

    async with session.post(fake.http_url + "/_control/faults", json={"explode": True}) as r:
        assert r.status == 400


def test_runs_in_a_thread_for_synchronous_callers():
    import urllib.request

    with MarketDataFake(api_key=KEY, api_secret=SECRET).running_in_thread() as service:
        request = urllib.request.Request(
            service.http_url + "/historical_candles_normalized?topics=%5B%5D&count=1", headers=HEADERS)
        with urllib.request.urlopen(request, timeout=5) as answer:
            assert answer.read() == b"{}"


def test_command_line_serves_on_the_port_given():
    script = Path(__file__).resolve().parents[2] / "fakes" / "market_data.py"
    process = subprocess.Popen([sys.executable, str(script), "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        line = process.stdout.readline()
        assert line.startswith("market-data stand-in listening: http://127.0.0.1:")
        assert "/ws (live)" in line
    finally:
        process.terminate()
        process.wait(timeout=10)


@pytest.mark.parametrize("text, ms", [
    ("1m", 60_000), ("15", 900_000), ("4h", 14_400_000), ("1d", 86_400_000), ("D", 86_400_000),
    ("1w", 604_800_000), ("1M", 2_592_000_000), ("30s", 30_000),
])
def test_interval_texts(text, ms):
    assert candles.parse_interval(text) == ms


@pytest.mark.parametrize("text", ["", "0m", "2x", "m", "1.5h"])
def test_invalid_interval_texts(text):
    with pytest.raises(ValueError):
        candles.parse_interval(text)


def test_generator_gives_any_span_the_same_way():
    series = candles.CandleSeries(BTC_1M, 60_000, seed=7)
    # Across block boundaries and on both sides of the anchor.
    whole = series.candles(-1500, 3000)
    pieces = series.candles(-1500, 1000) + series.candles(-500, 2000)
    assert whole == pieces
    assert candles.CandleSeries(BTC_1M, 60_000, seed=7).candles(700, 5) == whole[2200:2205]
    assert candles.CandleSeries(BTC_1M, 60_000, seed=8).candles(700, 5) != whole[2200:2205]
    assert all(a[5] == b[2] for a, b in zip(whole, whole[1:]))  # close of one is open of the next


def test_the_generator_needs_no_third_party_package():
    """The benchmarks make candles in environments of their own (the peers'), without aiohttp and the like."""
    fakes = Path(candles.__file__).parent
    code = f"import sys; sys.path.insert(0, {str(fakes)!r}); import candles; print(candles.CandleSeries({BTC_1M!r}, " \
           f"60_000).candles(0, 1)[0][0])"
    # -S: no site-packages, so only the standard library can be imported.
    done = subprocess.run([sys.executable, "-S", "-c", code], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert int(done.stdout) == candles.ANCHOR_MS


@pytest.mark.parametrize("topic, interval, spans", [
    (BTC_1M, 60_000, [(-1500, 3000), (1023, 1), (1024, 1024), (5, 0), (-2048, 4096), (-1500, 3000), (7, 2)]),
    # An hour's texts are kept in blocks of 17 hours (about 1024 minutes).
    (ETH_1H, 3_600_000, [(-25, 50), (16, 1), (17, 17), (5, 0), (-34, 68), (-25, 50), (7, 2)]),
])
def test_kept_row_texts_are_the_generated_ones(monkeypatch, topic, interval, spans):
    monkeypatch.setattr(candles, "TEXT_BLOCKS_KEPT", 3)  # evictions happen too
    fresh, kept = (candles.CandleSeries(topic, interval, seed=3) for _ in range(2))
    for first, count in spans:
        expected = ",".join(fresh.rows_json(fresh.candles(first, count))).encode()
        assert kept.rows_text(first, count) == expected, (first, count)


TICKS = {entry["baseCoin"]: Decimal(entry["priceFilter"]["tickSize"]) for entry in bybit.default_instruments()}


@pytest.mark.parametrize("interval, minutes, pair, count", [
    ("5m", 5, "BTC/USDT", 12),
    ("15", 15, "SOL/USDT", 8),       # a bare number counts minutes
    ("1h", 60, "XRP/USDT", 20),      # candles across the generator's blocks of 1024 minutes
    ("1d", 1440, "ETH/USDT", 2),     # whole blocks inside a candle
    ("1w", 10_080, "DOGE/USDT", 1),
    ("4h", 240, "BNB/USDT", 3),      # not in the Bybit stand-in's list: two decimals
])
async def test_every_interval_aggregates_the_symbols_minutes_on_its_tick(session, fake, interval, minutes, pair,
                                                                         count):
    coarse_topic, minute_topic = (f"candles-{i}-{pair}-bybit|Normalized" for i in (interval, "1m"))
    coarse = (await history_rows_for(session, fake, [coarse_topic], count, start=NOW_MS))[coarse_topic]
    end = int(coarse[-1]["end"]) + 1
    ones = (await history_rows_for(session, fake, [minute_topic], count * minutes, start=end))[minute_topic]

    for n, candle in enumerate(coarse):
        span = ones[n * minutes:(n + 1) * minutes]
        assert (candle["start"], candle["end"]) == (span[0]["start"], span[-1]["end"])
        assert {name: Decimal(candle[name]) for name in ("open", "high", "low", "close", "volume", "turnover")} == {
            "open": Decimal(span[0]["open"]), "high": max(Decimal(r["high"]) for r in span),
            "low": min(Decimal(r["low"]) for r in span), "close": Decimal(span[-1]["close"]),
            "volume": sum(Decimal(r["volume"]) for r in span), "turnover": sum(Decimal(r["turnover"]) for r in span),
        }, (interval, n)
    tick = TICKS.get(pair.split("/")[0], Decimal("0.01"))
    for row in coarse + ones:
        for name in ("open", "high", "low", "close"):
            price = Decimal(row[name])
            assert price % tick == 0 and price.as_tuple().exponent == tick.as_tuple().exponent, (name, row)


@pytest.mark.parametrize("interval, on_grid", [
    ("1M", lambda start: (start.day, start.hour, start.minute) == (1, 0, 0)),
    ("1w", lambda start: start.weekday() == 0 and (start.hour, start.minute) == (0, 0)),
    ("3d", lambda start: int(start.timestamp() * 1000) % (3 * 86_400_000) == 0),
    ("12h", lambda start: int(start.timestamp() * 1000) % (12 * 3_600_000) == 0),
])
async def test_candles_lie_on_the_venues_grid(session, fake, interval, on_grid):
    """Months start on the 1st, weeks on Mondays, the rest a whole number of intervals after the epoch; each candle
    ends where the next starts and aggregates the one-minute candles of its own span."""
    import datetime as dt
    topic, minute_topic = (f"candles-{i}-BTC/USDT-bybit|Normalized" for i in (interval, "1m"))
    rows = (await history_rows_for(session, fake, [topic], 14, start=NOW_MS))[topic]
    starts = [dt.datetime.fromtimestamp(int(row["start"]) / 1000, dt.timezone.utc) for row in rows]
    assert all(on_grid(start) for start in starts), [str(start) for start in starts]
    assert all(int(a["end"]) + 1 == int(b["start"]) for a, b in zip(rows, rows[1:]))
    assert int(rows[-1]["end"]) < NOW_MS <= int(rows[-1]["end"]) + 32 * 86_400_000
    last = rows[-1]
    minutes = (int(last["end"]) + 1 - int(last["start"])) // 60_000
    ones = (await history_rows_for(session, fake, [minute_topic], minutes, start=int(last["end"]) + 1))[minute_topic]
    assert (ones[0]["start"], ones[-1]["end"]) == (last["start"], last["end"])
    assert (last["open"], last["close"]) == (ones[0]["open"], ones[-1]["close"])
    assert Decimal(last["high"]) == max(Decimal(r["high"]) for r in ones)

import ssl

import aiohttp
import pytest
import trustme

from bybit import BybitFake, INSTRUMENTS_PATH


@pytest.fixture
async def fake():
    authority = trustme.CA()
    server = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    authority.issue_cert("127.0.0.1").configure_cert(server)
    client = ssl.create_default_context()
    authority.configure_trust(client)
    running = await BybitFake(server).start()
    async with aiohttp.ClientSession(connector=aiohttp.TCPConnector(ssl=client)) as session:
        async def get(**query):
            async with session.get(running.origin + INSTRUMENTS_PATH, params=query) as response:
                assert response.status == 200
                return await response.json()
        yield get
    await running.stop()


async def test_cursor_paging_walks_the_whole_list_once(fake):
    symbols, cursor, pages = [], None, 0
    while True:
        query = {"category": "linear", "limit": "4"}
        if cursor:
            query["cursor"] = cursor
        body = await fake(**query)
        assert (body["retCode"], body["retMsg"], body["result"]["category"]) == (0, "OK", "linear")
        symbols += [entry["symbol"] for entry in body["result"]["list"]]
        pages += 1
        cursor = body["result"]["nextPageCursor"]
        if not cursor:
            break
    assert pages == 2 and symbols == ["BTCUSDT", "ETHUSDT", "SOLUSDT", "XRPUSDT", "DOGEUSDT", "ADAUSDT"]
    # Without a limit everything fits one page of Bybit's default size.
    body = await fake(category="linear")
    assert len(body["result"]["list"]) == 6 and body["result"]["nextPageCursor"] == ""


@pytest.mark.parametrize("query, ret_code, listed", [
    ({"category": "linear", "symbol": "ETHUSDT"}, 0, ["ETHUSDT"]),
    ({"category": "linear", "symbol": "NOPEUSDT"}, 0, []),
    ({"category": "linear", "limit": "0"}, 10001, None),
    ({"category": "linear", "limit": "1001"}, 10001, None),
    ({"category": "linear", "cursor": "garbage!"}, 10001, None),
    ({"category": "spot"}, 0, ["BTCUSDT", "ETHUSDT"]),
    ({"category": "option"}, 10001, None),
    ({}, 10001, None),
])
async def test_filters_and_refusals(fake, query, ret_code, listed):
    body = await fake(**query)
    assert body["retCode"] == ret_code
    if listed is not None:
        assert [entry["symbol"] for entry in body["result"]["list"]] == listed


async def test_the_spot_instruments_carry_an_order_amount_range(fake):
    body = await fake(category="spot", symbol="BTCUSDT")
    assert body["result"]["category"] == "spot"
    [btc] = body["result"]["list"]
    lot = btc["lotSizeFilter"]
    assert (lot["minOrderAmt"], lot["maxOrderAmt"]) == ("1", "2000000")
    assert (lot["minOrderQty"], lot["maxOrderQty"], lot["basePrecision"]) == ("0.000048", "71.73956243", "0.000001")

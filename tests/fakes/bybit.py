#!/usr/bin/env python3
"""Local stand-in for Bybit's public v5 REST market data, over TLS: what a backtest asks an exchange for.

Serves GET /v5/market/instruments-info for the linear category, with Bybit's envelope
({"retCode", "retMsg", "result", "retExtInfo", "time"}), its `symbol` filter and its cursor paging
(`limit` 1..1000, default 500; `nextPageCursor` is empty on the last page).

Run it:     python3 tests/fakes/bybit.py --port 18443 --ca-out /tmp/bybit-ca.pem
Import it:  fake = BybitFake(ssl_context); await fake.start()                     (asyncio)

Point the runtime at it with KESTRELON_ENDPOINT_OVERRIDES=https://api.bybit.com=<fake.origin> and trust
its certificate authority (SSL_CERT_FILE); tests/fakes/stand_ins.py does both.
"""

from __future__ import annotations

import argparse
import asyncio
import base64
import copy
import dataclasses
import json
import os
import ssl
import sys
import time
from typing import Any

from aiohttp import web

INSTRUMENTS_PATH = "/v5/market/instruments-info"
DEFAULT_LIMIT = 500
MAX_LIMIT = 1000
PARAMS_ERROR = 10001

# One linear instrument as Bybit lists it; the table below varies the fields that differ between symbols.
_TEMPLATE: dict[str, Any] = {
    "symbol": "BTCUSDT", "symbolId": 5, "contractType": "LinearPerpetual", "status": "Trading",
    "baseCoin": "BTC", "quoteCoin": "USDT", "launchTime": "1585526400000", "deliveryTime": "0",
    "deliveryFeeRate": "", "priceScale": "2",
    "leverageFilter": {"minLeverage": "1", "maxLeverage": "100.00", "leverageStep": "0.01"},
    "priceFilter": {"minPrice": "0.10", "maxPrice": "1999999.80", "tickSize": "0.10"},
    "lotSizeFilter": {"maxOrderQty": "1190.000", "minOrderQty": "0.001", "qtyStep": "0.001",
                      "postOnlyMaxOrderQty": "1190.000", "maxMktOrderQty": "500.000", "minNotionalValue": "5"},
    "unifiedMarginTrade": True, "fundingInterval": 480, "settleCoin": "USDT", "copyTrading": "both",
    "upperFundingRate": "0.00375", "lowerFundingRate": "-0.00375", "isPreListing": False, "preListingInfo": None,
    "riskParameters": {"priceLimitRatioX": "0.01", "priceLimitRatioY": "0.02"}, "symbolType": "",
}

# (base, price scale, tick size, min price, max price, qty step, min qty, max qty)
_LISTED = [
    ("BTC", "2", "0.10", "0.10", "1999999.80", "0.001", "0.001", "1190.000"),
    ("ETH", "2", "0.01", "0.01", "199999.98", "0.01", "0.01", "7240.00"),
    ("SOL", "3", "0.010", "0.010", "19999.980", "0.1", "0.1", "79770.0"),
    ("XRP", "4", "0.0001", "0.0001", "199.9998", "1", "1", "6170000"),
    ("DOGE", "5", "0.00001", "0.00001", "19.99998", "1", "1", "72860000"),
    ("ADA", "4", "0.0001", "0.0001", "199.9998", "1", "1", "2220000"),
]


def instrument(base: str, price_scale: str, tick: str, min_price: str, max_price: str, step: str, min_qty: str,
               max_qty: str, symbol_id: int) -> dict[str, Any]:
    entry = copy.deepcopy(_TEMPLATE)
    entry.update(symbol=f"{base}USDT", symbolId=symbol_id, baseCoin=base, priceScale=price_scale)
    entry["priceFilter"].update(tickSize=tick, minPrice=min_price, maxPrice=max_price)
    entry["lotSizeFilter"].update(qtyStep=step, minOrderQty=min_qty, maxOrderQty=max_qty, postOnlyMaxOrderQty=max_qty)
    return entry


def default_instruments() -> list[dict[str, Any]]:
    return [instrument(*row, symbol_id=index + 1) for index, row in enumerate(_LISTED)]


def _encode_cursor(offset: int) -> str:
    return base64.urlsafe_b64encode(f"offset={offset}".encode()).decode()


def _decode_cursor(cursor: str) -> int | None:
    try:
        text = base64.urlsafe_b64decode(cursor.encode()).decode()
    except (ValueError, UnicodeDecodeError):
        return None
    name, _, value = text.partition("=")
    return int(value) if name == "offset" and value.isdigit() else None


@dataclasses.dataclass
class Stats:
    """What the stand-in has seen, for tests: each request's path and query text."""

    requests: list[tuple[str, str]] = dataclasses.field(default_factory=list)


class BybitFake:
    """The stand-in exchange. `instruments` is the linear instrument list it serves, in listing order."""

    def __init__(self, ssl_context: ssl.SSLContext | None, instruments: list[dict[str, Any]] | None = None):
        self.ssl_context = ssl_context
        self.instruments = default_instruments() if instruments is None else instruments
        self.stats = Stats()
        self._runner: web.AppRunner | None = None
        self.host = "127.0.0.1"
        self.port = 0

    @property
    def origin(self) -> str:
        """The origin to map https://api.bybit.com (and api-testnet) to."""
        scheme = "https" if self.ssl_context else "http"
        return f"{scheme}://{self.host}:{self.port}"

    def make_app(self) -> web.Application:
        app = web.Application()
        app.router.add_get(INSTRUMENTS_PATH, self._instruments_info)
        return app

    async def start(self, host: str = "127.0.0.1", port: int = 0) -> "BybitFake":
        self._runner = web.AppRunner(self.make_app(), handle_signals=False, shutdown_timeout=0.5, access_log=None)
        await self._runner.setup()
        site = web.TCPSite(self._runner, host, port, ssl_context=self.ssl_context)
        await site.start()
        self.host = host
        self.port = site._server.sockets[0].getsockname()[1]
        return self

    async def stop(self) -> None:
        if self._runner is not None:
            await self._runner.cleanup()
            self._runner = None

    @staticmethod
    def _envelope(ret_code: int, ret_msg: str, result: dict[str, Any]) -> web.Response:
        body = {"retCode": ret_code, "retMsg": ret_msg, "result": result, "retExtInfo": {},
                "time": int(time.time() * 1000)}
        return web.json_response(body)

    def _params_error(self, text: str) -> web.Response:
        return self._envelope(PARAMS_ERROR, text, {})

    async def _instruments_info(self, request: web.Request) -> web.Response:
        self.stats.requests.append((request.path, request.query_string))
        query = request.query
        category = query.get("category")
        if not category:
            return self._params_error("params error: category is required")
        if category != "linear":
            return self._params_error(f"params error: category {category} is not served by this stand-in")
        limit_text = query.get("limit", str(DEFAULT_LIMIT))
        if not limit_text.isdigit() or not 1 <= int(limit_text) <= MAX_LIMIT:
            return self._params_error("params error: limit must be between 1 and 1000")
        limit = int(limit_text)
        listed = self.instruments
        if "symbol" in query:
            listed = [entry for entry in listed if entry["symbol"] == query["symbol"].upper()]
        if "baseCoin" in query:
            listed = [entry for entry in listed if entry["baseCoin"] == query["baseCoin"].upper()]
        offset = 0
        if query.get("cursor"):
            decoded = _decode_cursor(query["cursor"])
            if decoded is None:
                return self._params_error("params error: invalid cursor")
            offset = decoded
        page = listed[offset:offset + limit]
        following = offset + limit
        cursor = _encode_cursor(following) if following < len(listed) else ""
        return self._envelope(0, "OK", {"category": "linear", "list": page, "nextPageCursor": cursor})


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=18443)
    parser.add_argument("--ca-out", required=True, help="where to write the test CA certificate (PEM)")
    args = parser.parse_args(argv)
    import trustme

    authority = trustme.CA()
    authority.cert_pem.write_to_path(args.ca_out)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    authority.issue_cert("127.0.0.1", "localhost").configure_cert(context)

    async def serve() -> None:
        fake = await BybitFake(context).start(port=args.port)
        print(json.dumps({"origin": fake.origin, "ca": os.path.abspath(args.ca_out)}), flush=True)
        await asyncio.Event().wait()

    try:
        asyncio.run(serve())
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

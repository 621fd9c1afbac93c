#!/usr/bin/env python3
"""Local stand-in for Bybit's public v5 REST market data, over TLS: what a backtest asks an exchange for.

Serves GET /v5/market/instruments-info for the linear, inverse and spot categories, with Bybit's envelope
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
import dataclasses
import json
import os
import ssl
import sys
import time
from typing import Any

from aiohttp import web

from bybit_instruments import default_instruments, default_inverse_instruments, default_spot_instruments

INSTRUMENTS_PATH = "/v5/market/instruments-info"
DEFAULT_LIMIT = 500
MAX_LIMIT = 1000
PARAMS_ERROR = 10001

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
    """The stand-in exchange. `instruments` is the linear instrument list it serves, `spot_instruments` the spot one
    (BTCUSDT and ETHUSDT, each with its order-amount range, by default), `inverse_instruments` the inverse one (BTCUSD
    and ETHUSD by default), in listing order."""

    def __init__(self, ssl_context: ssl.SSLContext | None, instruments: list[dict[str, Any]] | None = None,
                 spot_instruments: list[dict[str, Any]] | None = None,
                 inverse_instruments: list[dict[str, Any]] | None = None):
        self.ssl_context = ssl_context
        self.instruments = default_instruments() if instruments is None else instruments
        self.spot_instruments = default_spot_instruments() if spot_instruments is None else spot_instruments
        self.inverse_instruments = default_inverse_instruments() if inverse_instruments is None else inverse_instruments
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
        lists = {"linear": self.instruments, "spot": self.spot_instruments, "inverse": self.inverse_instruments}
        if category not in lists:
            return self._params_error(f"params error: category {category} is not served by this stand-in")
        limit_text = query.get("limit", str(DEFAULT_LIMIT))
        if not limit_text.isdigit() or not 1 <= int(limit_text) <= MAX_LIMIT:
            return self._params_error("params error: limit must be between 1 and 1000")
        limit = int(limit_text)
        listed = lists[category]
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
        return self._envelope(0, "OK", {"category": category, "list": page, "nextPageCursor": cursor})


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

#!/usr/bin/env python3
"""Local stand-in for the market-data service: history over HTTP, live rows over a WebSocket.

Run it:     python3 tests/fakes/market_data.py --port 18080 [--tls-cert CERT --tls-key KEY]
Import it:  fake = MarketDataFake(api_key="k", api_secret="s"); await fake.start()   (asyncio)
            with MarketDataFake(...).running_in_thread() as fake: ...               (any thread)

The protocol is described in docs/market-data-protocol.md. Candles come from tests/fakes/candles.py, so
every request for the same topic and time gets the same rows. Fault modes (refuse, drop, stall) are set
on `fake.faults` in-process, or with POST /_control/faults from another process.
"""

from __future__ import annotations

import argparse
import asyncio
import contextlib
import dataclasses
import hmac
import json
import os
import ssl
import sys
import threading
import time
from typing import Any

from aiohttp import WSMsgType, web

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import candles as candle_series  # noqa: E402

DEFAULT_PORT = 18080
HISTORICAL_DATA_PATH = "/historical_data_normalized"
HISTORICAL_CANDLES_PATH = "/historical_candles_normalized"
WS_PATH = "/ws"
MAX_COUNT = 5_000_000
CHUNK_ROWS = 20_000
# How far before the machine's clock the stand-in's present lies (unless `now_ms` sets it): its live stream runs faster
# than real time, and a year keeps it in the past for a long while (a day and a half of streaming at the default
# speed); once it has caught up with the clock, each row waits for its moment, as a service has no candle of the future.
LIVE_LEAD_MS = 365 * 86_400_000


@dataclasses.dataclass
class Faults:
    """What the stand-in does wrong on purpose. Every field off means a well-behaved service."""

    http_error: tuple[int, str] | None = None  # answer history requests with this status and body
    http_drop: bool = False                    # close history connections without an answer
    http_stall: bool = False                   # send the head and a first chunk, then nothing more
    ws_refuse: tuple[int, str] | None = None   # answer WebSocket upgrades with this status and body
    ws_stall: bool = False                     # never answer WebSocket upgrades
    ws_drop_after: int | None = None           # drop each stream (no close frame) after this many rows
    ws_close_after: int | None = None          # close each stream (close frame 1001) after this many rows
    ws_resend_confirmed: int | None = None     # each stream first sends the n last confirmed candles of every candle
                                               # topic again, then goes on where the topic's last stream left off
    history_lag: int | None = None             # history answers that name no `start` end this many minutes before
                                               # the present (a service whose history lags its live stream)

    @classmethod
    def from_json(cls, value: dict[str, Any]) -> "Faults":
        known = {f.name for f in dataclasses.fields(cls)}
        unknown = set(value) - known
        if unknown:
            raise ValueError(f"unknown fault modes: {sorted(unknown)}")
        fields = dict(value)
        for name in ("http_error", "ws_refuse"):
            if fields.get(name) is not None:
                status, body = fields[name]
                fields[name] = (int(status), str(body))
        return cls(**fields)


@dataclasses.dataclass
class Stats:
    """What the stand-in has seen, for tests. Credentials are never recorded."""

    history_requests: list[dict[str, Any]] = dataclasses.field(default_factory=list)
    ws_connections: int = 0
    subscriptions: list[list[str]] = dataclasses.field(default_factory=list)
    pings_sent: list[bytes] = dataclasses.field(default_factory=list)
    pongs_received: list[bytes] = dataclasses.field(default_factory=list)
    client_messages: list[str] = dataclasses.field(default_factory=list)

    def to_json(self) -> dict[str, Any]:
        return {
            "history_requests": self.history_requests,
            "ws_connections": self.ws_connections,
            "subscriptions": self.subscriptions,
            "pings_sent": [p.decode("utf-8", "replace") for p in self.pings_sent],
            "pongs_received": [p.decode("utf-8", "replace") for p in self.pongs_received],
            "client_messages": self.client_messages,
        }


def error_body(message: str) -> str:
    return json.dumps({"_error": message}, separators=(",", ":"))


def rows_text(series, first: int, count: int) -> bytes:
    """The JSON texts of `count` confirmed rows of a series from `first`, joined with ",". Generated series
    keep their texts; a scripted stand-in for one (tests install their own) needs only candles and rows_json."""
    if isinstance(series, candle_series.CandleSeries):
        return series.rows_text(first, count)
    return ",".join(series.rows_json(series.candles(first, count))).encode()


def history_text(series, end_ms: int, count: int):
    """The lists a topic's answer holds, each the JSON texts of its rows in chunks: one list of the `count` latest
    closed rows that end at or before end_ms, oldest first. A scripted series that misses candles (its
    `candles_before`) counts back over its gaps, as a service does. A series that serves rows of its own (its
    `rows_before`: a test's answer, right or wrong) gives them as they are, or None to leave its topic out of the
    answer; a tuple of row lists is that many lists, each under the topic's name (an answer that names it twice)."""
    if hasattr(series, "rows_before"):
        rows = series.rows_before(end_ms, count)
        if rows is None:
            return None
        parts = rows if isinstance(rows, tuple) else (rows,)
        return [[",".join(json.dumps(row, separators=(",", ":")) for row in part).encode()] for part in parts]
    if hasattr(series, "candles_before"):
        return [[",".join(series.rows_json(series.candles_before(end_ms, count))).encode()]]
    first = series.index_of(end_ms) - count
    return [(rows_text(series, first + offset, min(CHUNK_ROWS, count - offset))
             for offset in range(0, count, CHUNK_ROWS))]


class MarketDataFake:
    """The stand-in service. Credentials: when api_key/api_secret are given, requests must carry exactly
    these; when not, any non-empty pair is accepted (there is no built-in credential)."""

    def __init__(self, *, api_key: str | None = None, api_secret: str | None = None, seed: int = 0,
                 live_period: float = 1.0, updates_per_candle: int = 3, ping_interval: float | None = 20.0,
                 ping_payload: bytes = b"kestrelon-fake", data_rows: int = 100,
                 now_ms: int | None = None, ssl_context: ssl.SSLContext | None = None):
        self.api_key = api_key
        self.api_secret = api_secret
        self.seed = seed
        self.live_period = live_period
        self.updates_per_candle = max(1, updates_per_candle)
        self.ping_interval = ping_interval
        self.ping_payload = ping_payload
        self.data_rows = data_rows
        self.now_ms = now_ms
        self.ssl_context = ssl_context
        self.faults = Faults()
        self.stats = Stats()
        self._series: dict[tuple[str, int], candle_series.CandleSeries] = {}
        self._paths: dict[tuple[int, str], candle_series.MinutePath] = {}  # one market per symbol and exchange
        self._live_minute: int | None = None  # the minute the last live stream was at
        self._sent_live: list[tuple[str, dict[str, str]]] = []  # rows of a test's own, for the next stream step
        # While set, the generated stream sends no step (the rows of `send_live` still go): a test's rows ahead of it.
        self.live_paused = threading.Event()
        # A test's own stream (see `script_live`): the messages every stream sends instead of the generated rows, and how
        # far the streams have got through them.
        self.live_script: list[str] | None = None
        self._script_at = 0
        self._runner: web.AppRunner | None = None
        self._sockets: set[web.WebSocketResponse] = set()
        self.host = "127.0.0.1"
        self.port = 0

    # --- addresses --------------------------------------------------------------------------------

    @property
    def http_url(self) -> str:
        """Base address: the request paths are appended to it (the value for DATASOURCE_RESTFUL_HOST)."""
        scheme = "https" if self.ssl_context else "http"
        return f"{scheme}://{self.host}:{self.port}"

    @property
    def ws_url(self) -> str:
        """The live stream's address (the value for DATASOURCE_WS_URL)."""
        scheme = "wss" if self.ssl_context else "ws"
        return f"{scheme}://{self.host}:{self.port}{WS_PATH}"

    # --- life cycle -------------------------------------------------------------------------------

    def make_app(self) -> web.Application:
        app = web.Application()
        app.router.add_get(HISTORICAL_CANDLES_PATH, self._historical_candles)
        app.router.add_get(HISTORICAL_DATA_PATH, self._historical_data)
        app.router.add_get(WS_PATH, self._stream)
        app.router.add_post("/_control/faults", self._set_faults)
        app.router.add_delete("/_control/faults", self._clear_faults)
        app.router.add_get("/_control/stats", self._get_stats)
        return app

    async def start(self, host: str = "127.0.0.1", port: int = 0) -> "MarketDataFake":
        self._runner = web.AppRunner(self.make_app(), handle_signals=False, handler_cancellation=True,
                                     shutdown_timeout=0.5, access_log=None)
        await self._runner.setup()
        site = web.TCPSite(self._runner, host, port, ssl_context=self.ssl_context)
        await site.start()
        self.host = host
        self.port = site._server.sockets[0].getsockname()[1]  # the port actually bound (port 0: any free)
        return self

    async def stop(self) -> None:
        for ws in list(self._sockets):
            with contextlib.suppress(Exception):
                await ws.close(code=1001, message=b"server shutting down")
        if self._runner is not None:
            await self._runner.cleanup()
            self._runner = None

    @contextlib.contextmanager
    def running_in_thread(self, host: str = "127.0.0.1", port: int = 0):
        """Runs the stand-in on its own event loop in a background thread for the duration of the block."""
        loop = asyncio.new_event_loop()
        started = threading.Event()
        failure: list[BaseException] = []

        def run() -> None:
            asyncio.set_event_loop(loop)
            try:
                loop.run_until_complete(self.start(host, port))
            except BaseException as error:  # reported to the caller below
                failure.append(error)
                started.set()
                return
            started.set()
            loop.run_forever()
            loop.run_until_complete(self.stop())
            loop.close()

        thread = threading.Thread(target=run, name="market-data-fake", daemon=True)
        thread.start()
        started.wait()
        if failure:
            raise failure[0]
        try:
            yield self
        finally:
            loop.call_soon_threadsafe(loop.stop)
            thread.join(timeout=10)

    # --- helpers ----------------------------------------------------------------------------------

    def _now_ms(self) -> int:
        """The stand-in's present, which its history ends at and its live stream starts from."""
        return self.now_ms if self.now_ms is not None else int(time.time() * 1000) - LIVE_LEAD_MS

    @staticmethod
    async def _not_ahead(minute: int, closing: bool) -> None:
        """Waits until the machine's clock has reached a step's rows: the updates of a minute once it has begun, its
        confirmation once it has ended. A stream never sends a candle of the future."""
        due_ms = candle_series.ANCHOR_MS + (minute + (1 if closing else 0)) * 60_000
        wait = due_ms - time.time() * 1000
        if wait > 0:
            await asyncio.sleep(wait / 1000)

    def script_live(self, messages: list[str]) -> None:
        """The stream of a test's own: each stream sends these message texts (right or wrong) one per `live_period`,
        instead of the generated rows, going on where the last stream stopped; "!drop" drops the stream there (TCP
        closed, no close frame), as a connection lost is. Once they are sent the stream stays quiet."""
        self.live_script = list(messages)
        self._script_at = 0

    def send_live(self, topic: str, row: dict[str, str]) -> None:
        """A row of a test's own (right or wrong): the open stream sends it as `[topic, row]` before its next step's
        rows, or the next stream before its first. Safe from any thread."""
        self._sent_live.append((topic, row))

    def _credentials_ok(self, key: str | None, secret: str | None) -> bool:
        if not key or not secret:
            return False
        if self.api_key is not None and not hmac.compare_digest(key.encode(), self.api_key.encode()):
            return False
        if self.api_secret is not None and not hmac.compare_digest(secret.encode(), self.api_secret.encode()):
            return False
        return True

    def series(self, topic: str) -> candle_series.CandleSeries:
        interval_ms, _pair = candle_series.parse_candle_topic(topic)
        key = (topic, interval_ms)
        if key not in self._series:
            self._series[key] = candle_series.CandleSeries(topic, interval_ms, seed=self.seed, paths=self._paths)
        return self._series[key]

    def data_history(self, topic: str) -> list[dict[str, str]]:
        """The history of a data topic: its `data_rows` latest hourly rows before now (tests may serve their own)."""
        last = (self._now_ms() - candle_series.ANCHOR_MS) // 3_600_000 - 1
        return [self.data_row(topic, i) for i in range(last - self.data_rows + 1, last + 1)]

    def data_row(self, topic: str, index: int) -> dict[str, str]:
        """Row `index` of a data topic: an hourly value following the same kind of walk as candles."""
        series = candle_series.RandomWalk(f"data-1h-{topic}/X-x", 3_600_000, seed=self.seed)
        (start, _end, _o, _h, _l, close, volume, _t), = series.candles(index, 1)
        return {"start": str(start), "value": f"{close:.6f}", "volume": f"{volume:.4f}"}

    def _check_topics(self, request: web.Request) -> list[str] | web.Response:
        text = request.query.get("topics")
        try:
            topics = json.loads(text) if text is not None else None
        except ValueError:
            topics = None
        if not isinstance(topics, list) or not all(isinstance(t, str) for t in topics):
            return web.Response(status=400, text=error_body("topics must be a JSON array of strings"),
                                content_type="application/json")
        return topics

    async def _fault_answer(self, request: web.Request) -> web.StreamResponse | None:
        if self.faults.http_drop:
            request.transport.close()
            raise asyncio.CancelledError()
        if self.faults.http_error is not None:
            status, body = self.faults.http_error
            return web.Response(status=status, text=body, content_type="application/json")
        return None

    async def _stall(self, request: web.Request) -> web.StreamResponse:
        response = web.StreamResponse(status=200, headers={"Content-Type": "application/json"})
        await response.prepare(request)
        await response.write(b'{"')
        await asyncio.Event().wait()  # until the client goes away (the handler is cancelled)
        return response

    def _record(self, request: web.Request) -> None:
        self.stats.history_requests.append({
            "path": request.path,
            "query": dict(request.query),
            "has_api_key": "x-kestrelon-api-key" in request.headers,
            "has_api_secret": "x-kestrelon-api-secret" in request.headers,
        })

    # --- history ----------------------------------------------------------------------------------

    async def _historical_candles(self, request: web.Request) -> web.StreamResponse:
        self._record(request)
        if (faulty := await self._fault_answer(request)) is not None:
            return faulty
        if not self._credentials_ok(request.headers.get("x-kestrelon-api-key"),
                                    request.headers.get("x-kestrelon-api-secret")):
            return web.Response(status=401, text=error_body("Unauthorized"), content_type="application/json")
        topics = self._check_topics(request)
        if isinstance(topics, web.Response):
            return topics
        try:
            count = int(request.query["count"])
            end_ms = int(request.query["start"]) if "start" in request.query else \
                self._now_ms() - (self.faults.history_lag or 0) * 60_000
            if not 0 <= count <= MAX_COUNT:
                raise ValueError("count out of range")
            series = [self.series(topic) for topic in topics]
        except (KeyError, ValueError) as error:
            return web.Response(status=400, text=error_body(f"Bad request: {error}"),
                                content_type="application/json")
        if self.faults.http_stall:
            return await self._stall(request)

        response = web.StreamResponse(status=200, headers={"Content-Type": "application/json"})
        await response.prepare(request)
        await response.write(b"{")
        answered = 0
        for topic, one in zip(topics, series):
            lists = history_text(one, end_ms, count)
            for chunks in lists or ():
                await response.write((("," if answered else "") + json.dumps(topic) + ":[").encode())
                answered += 1
                for chunk, rows in enumerate(chunks):
                    await response.write(b"," + rows if chunk else rows)
                await response.write(b"]")
        await response.write(b"}")
        await response.write_eof()
        return response

    async def _historical_data(self, request: web.Request) -> web.StreamResponse:
        self._record(request)
        if (faulty := await self._fault_answer(request)) is not None:
            return faulty
        if not self._credentials_ok(request.headers.get("x-kestrelon-api-key"),
                                    request.headers.get("x-kestrelon-api-secret")):
            return web.Response(status=401, text=error_body("Unauthorized"), content_type="application/json")
        topics = self._check_topics(request)
        if isinstance(topics, web.Response):
            return topics
        for topic in topics:
            if len(topic.split("|")) < 3:
                return web.Response(status=400, text=error_body(f"Invalid topic: {topic}"),
                                    content_type="application/json")
        if self.faults.http_stall:
            return await self._stall(request)
        body = {topic: self.data_history(topic) for topic in topics}
        return web.json_response(body, dumps=lambda v: json.dumps(v, separators=(",", ":")))

    # --- live stream ------------------------------------------------------------------------------

    async def _stream(self, request: web.Request) -> web.StreamResponse:
        if self.faults.ws_stall:
            await asyncio.Event().wait()
        if self.faults.ws_refuse is not None:
            status, body = self.faults.ws_refuse
            return web.Response(status=status, text=body, content_type="application/json")
        ws = web.WebSocketResponse(autoping=False, max_msg_size=1 << 20)
        await ws.prepare(request)
        self.stats.ws_connections += 1
        self._sockets.add(ws)
        tasks: list[asyncio.Task] = []
        try:
            first = await ws.receive()
            topics = await self._subscribe(ws, first)
            if topics is None:
                return ws
            tasks.append(asyncio.create_task(self._feed(ws, request, topics)))
            if self.ping_interval:
                tasks.append(asyncio.create_task(self._pinger(ws)))
            await self._read_client(ws)
        finally:
            for task in tasks:
                task.cancel()
            self._sockets.discard(ws)
        return ws

    async def _subscribe(self, ws: web.WebSocketResponse, message) -> list[str] | None:
        """Checks the subscription message; on refusal sends an error body and closes (1008)."""
        if message.type != WSMsgType.TEXT:
            return None
        self.stats.client_messages.append("<subscription>")
        try:
            subscription = json.loads(message.data)
            key, secret, topics = subscription["api_key"], subscription["api_secret"], subscription["topics"]
            if not isinstance(topics, list) or not all(isinstance(t, str) for t in topics):
                raise ValueError("topics must be an array of strings")
        except (ValueError, KeyError, TypeError) as error:
            await ws.send_str(error_body(f"Invalid subscription: {error}"))
            await ws.close(code=1008, message=b"invalid subscription")
            return None
        if not self._credentials_ok(key, secret):
            await ws.send_str(error_body("Unauthorized"))
            await ws.close(code=1008, message=b"unauthorized")
            return None
        valid = []
        for topic in topics:
            try:
                if topic.lower().startswith("candles"):
                    self.series(topic)
                elif len(topic.split("|")) < 3:
                    raise ValueError(topic)
                valid.append(topic)
            except ValueError:
                await ws.send_str(error_body(f"Invalid topic: {topic}"))
        self.stats.subscriptions.append(topics)
        return valid

    async def _read_client(self, ws: web.WebSocketResponse) -> None:
        async for message in ws:
            if message.type == WSMsgType.PING:
                await ws.pong(message.data)
            elif message.type == WSMsgType.PONG:
                self.stats.pongs_received.append(bytes(message.data))
            elif message.type == WSMsgType.TEXT:
                self.stats.client_messages.append(message.data)

    async def _pinger(self, ws: web.WebSocketResponse) -> None:
        while not ws.closed:
            await asyncio.sleep(self.ping_interval)
            self.stats.pings_sent.append(self.ping_payload)
            await ws.ping(self.ping_payload)

    async def _feed(self, ws: web.WebSocketResponse, request: web.Request, topics: list[str]) -> None:
        """Live rows: for every candle topic, updates of the open candle ("confirm" "false") and then the
        closed candle ("confirm" "true"). One clock drives every topic, faster than real time (but never past the
        machine's clock): a minute per `updates_per_candle` periods, so the intervals of a symbol move with one market
        and a longer candle is confirmed after its last minute. Data topics get one row per period."""
        if self.live_script is not None:
            await self._feed_script(ws, request)
            return
        candle_topics = [t for t in topics if t.lower().startswith("candles")]
        data_topics = [t for t in topics if t not in candle_topics]
        minute = (self._now_ms() - candle_series.ANCHOR_MS) // 60_000
        data_index = (self._now_ms() - candle_series.ANCHOR_MS) // 3_600_000
        sent = 0
        step = 0
        resend = self.faults.ws_resend_confirmed
        if resend:
            # As a service that sends the last confirmed candles on subscribing does, after a reconnection too; the
            # stream goes on where the previous one was.
            if self._live_minute is not None:
                minute = self._live_minute
            for topic in candle_topics:
                series = self.series(topic)
                current = series.index_of(candle_series.ANCHOR_MS + minute * 60_000)
                for row in series.rows_json(series.candles(current - resend, resend)):
                    await ws.send_str(f"[{json.dumps(topic)},{row}]")
                    sent += 1
                    if await self._stream_fault(ws, request, sent):
                        return
        while not ws.closed:
            share = (step % self.updates_per_candle + 1) / self.updates_per_candle
            while True:
                while self._sent_live:
                    topic, row = self._sent_live.pop(0)
                    await ws.send_str(json.dumps([topic, row], separators=(",", ":")))
                if not self.live_paused.is_set() or ws.closed:
                    break
                await asyncio.sleep(0.01)
            await self._not_ahead(minute, share == 1)
            for topic in candle_topics:
                series = self.series(topic)
                candle, closed = series.live_candle(minute, share)
                row = series.rows_json([candle], "true" if closed else "false")[0]
                await ws.send_str(f"[{json.dumps(topic)},{row}]")
                sent += 1
                if await self._stream_fault(ws, request, sent):
                    return
            if share == 1:
                minute += 1
                self._live_minute = minute
            for topic in data_topics:
                row = json.dumps(self.data_row(topic, data_index), separators=(",", ":"))
                await ws.send_str(f"[{json.dumps(topic)},{row}]")
                sent += 1
                if await self._stream_fault(ws, request, sent):
                    return
            data_index += 1
            step += 1
            await asyncio.sleep(self.live_period)

    async def _feed_script(self, ws: web.WebSocketResponse, request: web.Request) -> None:
        """A test's own stream (`script_live`), from where the last stream stopped."""
        while not ws.closed and self._script_at < len(self.live_script):
            message = self.live_script[self._script_at]
            self._script_at += 1
            if message == "!drop":
                request.transport.close()
                return
            await ws.send_str(message)
            await asyncio.sleep(self.live_period)
        while not ws.closed:
            await asyncio.sleep(self.live_period)

    async def _stream_fault(self, ws: web.WebSocketResponse, request: web.Request, sent: int) -> bool:
        if self.faults.ws_drop_after is not None and sent >= self.faults.ws_drop_after:
            request.transport.close()
            return True
        if self.faults.ws_close_after is not None and sent >= self.faults.ws_close_after:
            await ws.close(code=1001, message=b"going away")
            return True
        return False

    # --- control ----------------------------------------------------------------------------------

    async def _set_faults(self, request: web.Request) -> web.Response:
        try:
            self.faults = Faults.from_json(await request.json())
        except (ValueError, TypeError) as error:
            return web.Response(status=400, text=error_body(str(error)), content_type="application/json")
        return web.json_response(dataclasses.asdict(self.faults))

    async def _clear_faults(self, request: web.Request) -> web.Response:
        self.faults = Faults()
        return web.json_response(dataclasses.asdict(self.faults))

    async def _get_stats(self, request: web.Request) -> web.Response:
        return web.json_response(self.stats.to_json())


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description="Local stand-in for the market-data service.")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT, help=f"default {DEFAULT_PORT}; 0 picks a free port")
    parser.add_argument("--tls-cert", help="PEM certificate chain: serve https:// and wss://")
    parser.add_argument("--tls-key", help="PEM private key of --tls-cert")
    parser.add_argument("--api-key", default=os.environ.get("KESTRELON_FAKE_API_KEY"),
                        help="accept only this key (default: any non-empty key)")
    parser.add_argument("--api-secret", default=os.environ.get("KESTRELON_FAKE_API_SECRET"),
                        help="accept only this secret (default: any non-empty secret)")
    parser.add_argument("--seed", type=int, default=0, help="seed of the candle series")
    parser.add_argument("--live-period", type=float, default=1.0, help="seconds between live updates")
    parser.add_argument("--updates-per-candle", type=int, default=3, help="live updates per candle, the last confirmed")
    parser.add_argument("--ping-interval", type=float, default=20.0, help="seconds between pings; 0 disables")
    args = parser.parse_args(argv)
    if bool(args.tls_cert) != bool(args.tls_key):
        parser.error("--tls-cert and --tls-key go together")
    context = None
    if args.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)

    fake = MarketDataFake(api_key=args.api_key, api_secret=args.api_secret, seed=args.seed,
                          live_period=args.live_period, updates_per_candle=args.updates_per_candle,
                          ping_interval=args.ping_interval or None, ssl_context=context)

    async def serve() -> None:
        await fake.start(args.host, args.port)
        print(f"market-data stand-in listening: {fake.http_url} (history), {fake.ws_url} (live)", flush=True)
        try:
            await asyncio.Event().wait()
        finally:
            await fake.stop()

    with contextlib.suppress(KeyboardInterrupt):
        asyncio.run(serve())
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The copy-trading server's HTTP API on loopback: authentication before content type before body, the fixed
routes, the limits (each followed by a /ping that still answers) and the listener's address rules."""

import asyncio
import base64
import http.client
import json
import socket
import ssl
import time

import aiohttp
import multidict
import pytest
import trustme
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa

from kestrelon import _testing

AUDIENCE = "https://api.kestrelon.test"
DOMAIN = "tenant.example.com"

_KEY = rsa.generate_private_key(public_exponent=65537, key_size=2048)
PUBLIC_PEM = _KEY.public_key().public_bytes(
    serialization.Encoding.PEM, serialization.PublicFormat.SubjectPublicKeyInfo).decode()


def _b64(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def token(sub: str = "auth0|7", email: str = "f@example.com") -> str:
    header = _b64(json.dumps({"alg": "RS256", "typ": "JWT"}).encode())
    now = int(time.time())
    payload = _b64(json.dumps({
        "iss": f"https://{DOMAIN}/", "aud": [AUDIENCE], "sub": sub, "email": email, "azp": "client",
        "exp": now + 3600, "iat": now, "scope": "openid email", "permissions": [],
    }).encode())
    signature = _KEY.sign(f"{header}.{payload}".encode(), padding.PKCS1v15(), hashes.SHA256())
    return f"{header}.{payload}.{_b64(signature)}"


ENVIRONMENT = {"AUTH0_PUBLIC_KEY": PUBLIC_PEM, "AUTH0_DOMAIN": DOMAIN, "AUTH0_AUDIENCE": AUDIENCE,
               "KESTRELON_SERVER_ADDRESS": "127.0.0.1:0"}

BODY = {"secretId": "secret-1", "copyTradeId": "ct-1",
        "parameters": {"exchange": "bybit_linear", "symbol": {"base": "BTC", "quote": "USDT"},
                       "initialCapital": 1000, "copyStopLoss": 0.2, "inverse": False, "activeOrderInterval": 5}}


@pytest.fixture
def server():
    port, stop = _testing.start_copy_trading_server(ENVIRONMENT, head_timeout_ms=500, max_connections=4)
    yield f"http://127.0.0.1:{port}", port
    stop()


async def answer(method: str, url: str, *, headers=None, data=None):
    async with aiohttp.ClientSession(timeout=aiohttp.ClientTimeout(total=30)) as session:
        # Only the headers the case gives: no Content-Type of the client's own choosing.
        async with session.request(method, url, headers=headers or {}, data=data,
                                   skip_auto_headers=("Content-Type",)) as response:
            return response.status, await response.text(), response.headers


async def ping(base: str) -> None:
    status, text, _ = await answer("GET", base + "/ping")
    assert (status, text) == (200, "PONG")


def message(text):
    """The JSON body of a refusal, as read."""
    return {"message": text}


async def test_followers_operations_take_their_inputs_in_order(server):
    base, _ = server
    good = {"Authorization": f"Bearer {token()}"}
    json_type = {"Content-Type": "application/json"}
    body = json.dumps(BODY)
    # A body that does not read is answered in JSON, as every other refusal is: {"message": ...}.
    not_found_for_null = message('parse request payload error: Expected input type "CreateFollowerRequest", found '
                                 'null.')
    bitmart = dict(BODY, parameters=dict(BODY["parameters"], exchange="bitmart_spot"))
    cases = [
        # (method, headers, body, status, text)
        ("POST", {}, "not json", 401, "authorization error"),
        ("POST", {"Authorization": "Bearer nonsense", "Content-Type": "text/plain"}, "x", 401, "authorization error"),
        ("POST", {"Authorization": f"Basic {token()}"}, body, 401, "authorization error"),
        ("POST", good, body, 415, "the client request does not include the `Content-Type` header"),
        ("POST", {**good, "Content-Type": "text/plain"}, body, 415,
         "the `Content-Type` requested by the client is not supported: text/plain"),
        ("POST", {**good, "Content-Type": "nonsense"}, body, 415,
         "the `Content-Type` requested by the client is not supported: nonsense"),
        ("POST", {**good, **json_type}, "", 400, not_found_for_null),
        ("POST", {**good, **json_type}, "{", 400, None),
        ("POST", {**good, **json_type}, json.dumps(bitmart), 400,
         message('parse request payload error: Expected input type "Exchange", found "bitmart_spot". '
                 '(occurred while parsing "Params") (occurred while parsing "CreateFollowerRequest")')),
        ("DELETE", {**good, **json_type}, "this body is never read", 404, None),
        ("POST", {**good, "Content-Type": "application/vnd.test+json; charset=utf-8"}, body, 200,
         "Follower with user id auth0|7 and email f@example.com was successfully created."),
        ("POST", {**good, **json_type}, body, 400, None),
        ("DELETE", good, None, 200, "Follower with user_id auth0|7 and email f@example.com was removed"),
        ("DELETE", good, None, 404, None),
        ("PUT", good, None, 405, None),
    ]
    for method, headers, data, status, text in cases:
        got_status, got_text, got_headers = await answer(method, base + "/followers", headers=headers, data=data)
        assert got_status == status, (method, headers, data, got_text)
        if isinstance(text, dict):
            assert json.loads(got_text) == text, (method, headers, data)
            assert got_headers["Content-Type"] == "application/json; charset=utf-8"
        elif text is not None:
            assert got_text == text, (method, headers, data)
        if status == 400 and data == "{":
            reason = json.loads(got_text)["message"]
            assert reason.startswith("parse request payload error: EOF while parsing an object")
        if status == 405:
            assert got_headers["Allow"] == "POST, DELETE"
        assert token() not in got_text
    status, text, headers = await answer("DELETE", base + "/followers", headers=good)
    assert json.loads(text) == {"message": "Failed to find follower with user_id auth0|7 and email f@example.com"}
    assert headers["Content-Type"] == "application/json; charset=utf-8"
    assert (await answer("GET", base + "/nothing-here"))[0] == 404


async def test_refuses_what_would_reach_the_log_or_confuse_the_caller(server):
    base, _ = server
    good = {"Authorization": f"Bearer {token()}", "Content-Type": "application/json"}

    def body(copy_trade_id="ct-1", interval=5):
        return json.dumps(dict(BODY, copyTradeId=copy_trade_id,
                               parameters=dict(BODY["parameters"], activeOrderInterval=interval)))

    def typed(path, value):
        """The good body with the member at `path` given `value`, its status and the refusal naming it."""
        body = json.loads(json.dumps(BODY))
        at = body
        for key in path[:-1]:
            at = at[key]
        at[path[-1]] = value
        records = {1: ' (occurred while parsing "CreateFollowerRequest")',
                   3: ' (occurred while parsing "CurrencyPair") (occurred while parsing "Params") (occurred while '
                      'parsing "CreateFollowerRequest")'}[len(path)]
        return json.dumps(body), 400, message(f"parse request payload error: Expected input type \"string\", found "
                                              f"{json.dumps(value)}.{records}")

    control = message("Invalid copyTradeId: it must not hold control characters")
    interval = message("Invalid parameters: activeOrderInterval must be from 1 to 52596000 minutes (100 years)")
    twice = multidict.CIMultiDict([("Authorization", f"Bearer {token()}"), ("Authorization", f"Bearer {token('x')}"),
                                   ("Content-Type", "application/json")])
    cases = [
        # (headers, body, status, answer)
        (good, body("ct\n2026-12-28T04:00:00Z  INFO kestrelon::server: Stopped follower"), 400, control),
        (good, body("ct\r"), 400, control),
        (good, body("ct\u0085"), 400, control),
        (good, body("a" * 257), 400, message("Invalid copyTradeId: it must be at most 256 characters long")),
        (good, body(interval=0), 400, interval),
        (good, body(interval=52596001), 400, interval),
        (twice, body(), 400, message("the client request holds more than one `Authorization` header")),
        # A text of /specs is a JSON string.
        *((good, *typed(path, value)) for path, value in (
            (["copyTradeId"], 7), (["copyTradeId"], True), (["copyTradeId"], 0.5), (["secretId"], 42),
            (["secretId"], False), (["parameters", "symbol", "base"], 1), (["parameters", "symbol", "quote"], True))),
        *(({**good, "Authorization": f"Bearer {token(sub=blank)}"}, body(), 401, "authorization error")
          for blank in ("   ", "\u00a0", "\u3000", "\u2003\u2003", "\u200b")),
    ]
    for headers, data, status, expected in cases:
        got_status, got_text, _ = await answer("POST", base + "/followers", headers=headers, data=data)
        assert got_status == status, (data, got_text)
        assert (json.loads(got_text) if isinstance(expected, dict) else got_text) == expected, data
    for headers in (twice, *({"Authorization": f"Bearer {token(sub=blank)}"} for blank in (" ", "\u3000"))):
        assert (await answer("DELETE", base + "/followers", headers=headers))[0] in (400, 401)
    # Nothing was created by any of them.
    status, _, _ = await answer("DELETE", base + "/followers", headers={"Authorization": f"Bearer {token()}"})
    assert status == 404


async def test_fixed_routes(server):
    base, port = server
    assert (await answer("GET", base + "/ping"))[:2] == (200, "PONG")
    status, text, _ = await answer("GET", base + "/specs")
    document = json.loads(text)
    assert status == 200
    assert document["info"]["title"] == "Kestrelon Runtime Server"
    assert document["info"]["license"] == {"name": "Proprietary", "url": f"http://127.0.0.1:{port}/license"}
    # Every status a client can get is named, with whether it may try again.
    post = document["paths"]["/followers"]["post"]["responses"]
    assert set(post) == {"200", "400", "401", "404", "413", "415", "422", "431", "500", "501", "502", "503"}
    assert {status for status, answer in post.items() if answer["x-retryable"]} == {"500", "502", "503"}
    assert set(document["paths"]["/followers"]) == {"post", "delete"}
    for path in ("/docs", "/docs/oauth-receiver.html"):
        status, page, headers = await answer("GET", base + path)
        assert status == 200 and headers["Content-Type"].startswith("text/html")
        assert "http://" not in page and "https://" not in page and "//" not in page.replace("://", "")
    status, text, _ = await answer("GET", base + "/license")
    assert status == 200 and "proprietary" in text


def test_heads_and_methods_read_on_one_kept_alive_connection(server):
    # A HEAD answer that carried its body made the next answer on the connection begin "PONGHTTP/1.1 200 OK".
    _, port = server
    client = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        lengths = {}
        for path in ("/ping", "/specs", "/license", "/docs"):
            client.request("GET", path)
            response = client.getresponse()
            lengths[path] = len(response.read())
            assert response.status == 200 and lengths[path] > 0, path
        for path in ("/ping", "/specs", "/license", "/docs"):
            client.request("HEAD", path)
            response = client.getresponse()
            assert response.status == 200, path
            assert int(response.headers["Content-Length"]) == lengths[path], path
            assert response.read() == b"", path
            for method in ("PUT", "PATCH", "TRACE", "OPTIONS", "DELETE", "POST"):
                client.request(method, path, body=b"x" if method in ("PUT", "PATCH", "POST") else None)
                response = client.getresponse()
                assert (response.status, response.headers["Allow"], response.read()) == (
                    405, "GET, HEAD", b"Method Not Allowed"), (method, path)
        client.request("HEAD", "/followers")
        response = client.getresponse()
        assert (response.status, response.headers["Allow"], response.read()) == (405, "POST, DELETE", b"")
        client.request("GET", "/ping")
        assert client.getresponse().read() == b"PONG"
    finally:
        client.close()


async def test_requests_the_server_does_not_serve_are_refused_and_closed(server):
    base, port = server
    cases = [
        # (request, status line): a coding the server does not implement, and HTTP/1.1 without one Host
        (b"POST /followers HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
         b"HTTP/1.1 501 Not Implemented\r\n"),
        (b"GET /ping HTTP/1.1\r\n\r\n", b"HTTP/1.1 400 Bad Request\r\n"),
        (b"GET /ping HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", b"HTTP/1.1 400 Bad Request\r\n"),
    ]
    for request, status_line in cases:
        # raw_exchange reads to the end: the server closes the connection after the answer.
        assert (await raw_exchange(port, request)).startswith(status_line), request
    await ping(base)


async def raw_exchange(port: int, data: bytes, *, read: bool = True) -> bytes:
    reader, writer = await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port), 30)
    writer.write(data)
    await writer.drain()
    received = await asyncio.wait_for(reader.read(), 30) if read else b""
    writer.close()
    return received


async def test_limits_are_answered_and_the_server_goes_on(server):
    base, port = server
    oversized = b"POST /followers HTTP/1.1\r\nHost: x\r\nContent-Length: 10000000\r\n\r\n"
    assert (await raw_exchange(port, oversized)).startswith(b"HTTP/1.1 413")
    await ping(base)

    chunk = b"1000\r\n" + b"a" * 4096 + b"\r\n"
    chunked = b"POST /followers HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk * 20
    assert (await raw_exchange(port, chunked)).startswith(b"HTTP/1.1 413")
    await ping(base)

    big_head = b"GET /ping HTTP/1.1\r\nHost: x\r\nX-Big: " + b"b" * 9000 + b"\r\n\r\n"
    assert (await raw_exchange(port, big_head)).startswith(b"HTTP/1.1 431")
    await ping(base)

    # A client stalled mid-head is dropped once the (shortened) head timeout passes.
    stalled = await raw_exchange(port, b"GET /ping HTTP/1.1\r\nHost: x\r\n")
    assert stalled == b""
    await ping(base)


async def test_connections_over_the_cap_are_refused(server):
    base, port = server
    held = [await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port), 30) for _ in range(4)]
    try:
        refused = await raw_exchange(port, b"GET /ping HTTP/1.1\r\nHost: x\r\n\r\n")
        assert refused.startswith(b"HTTP/1.1 503")
    finally:
        for _, writer in held:
            writer.close()
    for _ in range(600):  # the server notices the closed connections shortly
        try:
            await ping(base)
            break
        except AssertionError:
            await asyncio.sleep(0.05)
    await ping(base)


def _tls_environment(tmp_path, authority):
    certificate = authority.issue_cert("127.0.0.1")
    cert_file = tmp_path / "server.pem"
    key_file = tmp_path / "server.key"
    certificate.cert_chain_pems[0].write_to_path(str(cert_file))
    certificate.private_key_pem.write_to_path(str(key_file))
    return dict(ENVIRONMENT, KESTRELON_SERVER_ADDRESS="0.0.0.0:0", KESTRELON_SERVER_TLS_CERT=str(cert_file),
                KESTRELON_SERVER_TLS_KEY=str(key_file))


@pytest.mark.parametrize("tls", [False, True], ids=["http", "https"])
def test_a_client_writing_its_body_apart_reads_the_refusal_for_room(tmp_path, tls):
    # Python's http.client writes the head and then the body: a refusal sent straight after the head, and the
    # close, met the body with a broken pipe instead of the 503.
    authority = trustme.CA()
    environment = _tls_environment(tmp_path, authority) if tls else ENVIRONMENT
    port, stop = _testing.start_copy_trading_server(environment, head_timeout_ms=120_000, max_connections=2)
    context = ssl.create_default_context()
    authority.configure_trust(context)
    held = []
    try:
        for _ in range(2):  # two connections reading a head that never ends hold the server's room
            connection = socket.create_connection(("127.0.0.1", port), timeout=30)
            held.append(context.wrap_socket(connection, server_hostname="127.0.0.1") if tls else connection)
            held[-1].sendall(b"POST /followers HTTP/1.1\r\nHost: x\r\n")
        for _ in range(3):
            client = (http.client.HTTPSConnection("127.0.0.1", port, timeout=30, context=context) if tls
                      else http.client.HTTPConnection("127.0.0.1", port, timeout=30))
            client.request("POST", "/followers", body=json.dumps(BODY).encode(),
                           headers={"Authorization": f"Bearer {token()}", "Content-Type": "application/json"})
            response = client.getresponse()
            assert (response.status, response.read()) == (503, b"Service Unavailable")
            client.close()
    finally:
        for connection in held:
            connection.close()
        stop()


async def user_ping(port: int, address: str) -> bytes:
    """All the server sends to a `GET /ping` from `address` until it closes the connection."""
    reader, writer = await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0)), 30)
    writer.write(b"GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    try:
        return await asyncio.wait_for(reader.read(), 30)
    finally:
        writer.close()


async def test_one_address_with_300_idle_or_slow_connections_leaves_room_for_another():
    port, stop = _testing.start_copy_trading_server(ENVIRONMENT)  # the default limits
    held = []
    try:
        for index in range(300):
            reader, writer = await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port), 30)
            held.append(writer)
            if index < 150:  # idle: kept alive after one answer (or refused at the address's bound)
                writer.write(b"GET /ping HTTP/1.1\r\nHost: x\r\n\r\n")
                await asyncio.wait_for(reader.readuntil(b"PONG"), 30)
            else:  # slow: a head that never ends
                writer.write(b"GET /ping HTTP/1.1\r\nHost: x\r\n")
            await writer.drain()
        answer = await user_ping(port, "127.0.0.2")
        assert answer.startswith(b"HTTP/1.1 200") and answer.endswith(b"PONG")
    finally:
        for writer in held:
            writer.close()
        stop()


async def test_a_flood_beyond_every_limit_still_answers_a_user_503():
    # 4 connections served and 256 refusals reading their request, all held by silent connections from eight
    # addresses; the connections beyond are answered at once, a user's request and a trickled head among them.
    port, stop = _testing.start_copy_trading_server(ENVIRONMENT, max_connections=4)
    held = []
    try:
        for index in range(300):
            _, writer = await asyncio.wait_for(
                asyncio.open_connection("127.0.0.1", port, local_addr=(f"127.0.1.{1 + index % 8}", 0)), 30)
            held.append(writer)
        trickler_reader, trickler = await asyncio.wait_for(
            asyncio.open_connection("127.0.0.1", port, local_addr=("127.0.0.3", 0)), 30)
        trickler.write(b"GET /ping HTTP/1.1\r\n")
        await trickler.drain()
        answer = await user_ping(port, "127.0.0.2")
        assert answer.startswith(b"HTTP/1.1 503") and answer.endswith(b"Service Unavailable"), answer
        trickled = await asyncio.wait_for(trickler_reader.read(), 30)
        trickler.close()
        assert trickled.startswith(b"HTTP/1.1 503"), trickled
    finally:
        for writer in held:
            writer.close()
        stop()


def _other_local_address() -> str | None:
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        try:
            probe.connect(("192.0.2.1", 9))  # no packet is sent; picks the outgoing interface
            address = probe.getsockname()[0]
        except OSError:
            return None
    return None if address.startswith("127.") else address


async def test_loopback_bind_is_not_reachable_from_other_addresses(server):
    _, port = server
    other = _other_local_address()
    if other is None:
        pytest.skip("the machine (or network namespace) has no non-loopback address to try")
    with pytest.raises(OSError):
        await asyncio.wait_for(asyncio.open_connection(other, port), 30)


def test_non_loopback_address_needs_tls_settings():
    with pytest.raises(RuntimeError, match="KESTRELON_SERVER_TLS_CERT"):
        _testing.start_copy_trading_server(dict(ENVIRONMENT, KESTRELON_SERVER_ADDRESS="0.0.0.0:0"))


async def test_non_loopback_address_serves_https(tmp_path):
    authority = trustme.CA()
    port, stop = _testing.start_copy_trading_server(_tls_environment(tmp_path, authority))
    try:
        context = ssl.create_default_context()
        authority.configure_trust(context)
        async with aiohttp.ClientSession(timeout=aiohttp.ClientTimeout(total=30)) as session:
            async with session.get(f"https://127.0.0.1:{port}/ping", ssl=context) as response:
                assert (response.status, await response.text()) == (200, "PONG")
            async with session.get(f"https://127.0.0.1:{port}/specs", ssl=context) as response:
                licence = (await response.json())["info"]["license"]["url"]
                assert licence == f"https://127.0.0.1:{port}/license"  # where the client reached the server
            with pytest.raises(aiohttp.ClientError):
                async with session.get(f"http://127.0.0.1:{port}/ping") as response:
                    await response.text()
    finally:
        stop()
